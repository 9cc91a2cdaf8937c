#pragma once

#include "platform/FileItem.h"
#include "ui/main/Vouching.h"

#include <QByteArray>
#include <QList>

#include <functional>

// Takes items out of the import folder without ever removing what a sender put
// there meanwhile, and without leaving anything half removed under a listed
// name. An item leaves its name only once the name is seen to hold it, in one
// rename, for a private folder beside it (".ormelin-retrait" for a file being
// removed, ".ormelin-comparaison" for a copied item being compared with its
// copy, beside a note naming the copy, or for a file that waits to be
// removed, until all of it is removed; "-2", "-3"... when the name is taken
// there) where it keeps its whole name: senders never make such names, the
// inbox never lists them, and the listing gives back whatever a kill left
// there, and judges again what could not be removed yet, before it lists the
// folder. Its bytes go only once it is vouched for again there (Vouching).
// Paths are native.
class ReceivedRemoval {
public:
    enum Result {
        Removed,
        Gone,         // nothing held the name
        NotTheSame,   // another file holds the name: it stays there
        Modified,     // the file holds the name, changed since: it stays there
        RemoveFailed, // the file stays under its name (or under a name the inbox lists)
        Reopened,     // unchanged, but a writer holds it open again: it stays under its name
        Waiting,      // it left its name; only a minute without a change since will
                      // vouch for it (no lease could be had): a later listing removes it
    };
    // Removes the file name of folder only when it is the file of identity,
    // as filed, still holding the bytes stored from it, and vouching vouches
    // for it again once its name has left (see Vouching::removeFile): one a
    // sender reopened or changed meanwhile (rewritten in place with its time
    // set back too) stays under its name. A name that holds anything else keeps it the whole time.
    // Should the file taken be another after all (a sender's rename in
    // between), it is put back under name without replacing anything or,
    // when a new file took the name meanwhile, under a free name beside it
    // that the inbox lists ("B (2).txt"). whileTaken runs while the file is
    // under its private name (tests act there).
    // keepFolder: the private folder stays, empty, for the next removal of a
    // run (the run ends with a listing, which removes it; so does endRun).
    static Result removeIfSame(const QByteArray& folder, const QByteArray& name,
                               const FileItem::Identity& identity, const QByteArray& stored,
                               const Vouching& vouching,
                               const std::function<void()>& whileTaken = {},
                               bool keepFolder = false);
    // Removes the private folder a run of removals kept, once empty.
    static void endRun(const QByteArray& folder);

    enum TreeResult {
        TreeRemoved,
        TreeGone,     // nothing held the name
        TreeReplaced, // another item holds the name: it stays there
        TreeStays,    // it could not leave its name: nothing was removed
        TreeLeft,     // it left its name, but not all of it could be removed
        TreeReturned, // it left its name; what was not vouched for went back
        TreeWaits,    // it left its name; what is left waits for a minute to vouch for it
    };
    // What a removal left of the tree.
    struct TreeRest {
        // TreeLeft: where the rest, all of it in the copy, stays hidden
        // beside the note naming the copy; every listing compares it again.
        QByteArray left;
        // Where what is left waits hidden, vouched for but for a minute
        // without a change (TreeWaits), or stuck (TreeLeft).
        QByteArray waiting;
        // TreeReturned: where what was not vouched for went back, under a
        // listed name, or where it waits hidden for a listing to give it back.
        QByteArray returned;
        // The items that went back (a new folder as a whole), under returned;
        // as paths from the folder that held the tree ("B/nouveau.pdf").
        QList<QByteArray> changed;
    };
    // Removes the item at path, a source whose copy is at copy, when it is
    // still the item of identity (device and inode), once it has left its name
    // in one rename: a kill midway leaves nothing under that name. Then only
    // what vouching vouches for again is removed, item by item: a file or a
    // link whose bytes or target are the copy's and that checked holds
    // unchanged (checked: what the check before the copy vouched for; null
    // when there was none, as for tools), a folder once empty. What is not
    // vouched for (added, changed or reopened since) has its copy taken out
    // of the copy's tree (it may be half) and goes back beside the item under
    // its name, or a free one the inbox lists when a new item took it; what
    // waits for its minute, or could not be removed, stays hidden. While it
    // is compared, a note beside it names the copy, and what was vouched for
    // is on record before its name leaves (what stays, once the removal
    // ends): what a kill or a refusal leaves is judged again by the next
    // listing, never removed blind, and a copy it does not vouch for leaves
    // the document. TreeStays also when that record could not be written.
    // whileAside runs once it has left its name (tests act there); eachFile
    // after each file judged.
    static TreeResult removeTreeIfSame(const QByteArray& path, const FileItem::Identity& identity,
                                       const QByteArray& copy, const Vouching& vouching,
                                       const Vouching::Checked* checked,
                                       const std::function<void()>& whileAside, TreeRest& rest,
                                       const std::function<void()>& eachFile = {});

    // What giveBack gave back from removals in progress, as paths in the
    // folder under the names they got: the attachments added, changed or
    // reopened since they were compared with their copy ("B/nouveau.pdf",
    // "B (2)/nouveau.pdf"), whole items that nothing shows to be the same as
    // a copy ("B"), and received files, filed as read, that changed or were
    // reopened while they waited to be removed ("B.txt").
    // A listing also settles the rows a kill interrupted (FilingRecord):
    // received items made whole (filed: their document stored, with its
    // attachments, and they left the folder), undone (no document for them,
    // all of them in view), or stored though still in view (storedLeft);
    // one whose received file changed since it was stored is in received.
    // Also: stored, but neither undone nor made whole: their attachments
    // could not go into the document (withoutAttachments), or the copy of
    // them was taken out but the document could not be (notUndone); another
    // file took the received file's name since (replaced); and the records
    // acted on by nobody, not being this user's own (foreign, their names).
    struct GivenBack {
        QList<QByteArray> changed;
        QList<QByteArray> whole;
        QList<QByteArray> received;
        QList<QByteArray> filed = {};
        QList<QByteArray> undone = {};
        QList<QByteArray> storedLeft = {};
        QList<QByteArray> withoutAttachments = {};
        QList<QByteArray> notUndone = {};
        QList<QByteArray> replaced = {};
        QList<QByteArray> foreign = {};
        bool isEmpty() const {
            return changed.isEmpty() && whole.isEmpty() && received.isEmpty() && filed.isEmpty() &&
                   undone.isEmpty() && storedLeft.isEmpty() && withoutAttachments.isEmpty() &&
                   notUndone.isEmpty() && replaced.isEmpty() && foreign.isEmpty();
        }
    };
    // What a kill, or a removal that could not finish, left in folder, among
    // its names: a file taken away gets its name back (or a free one the
    // inbox lists); an item being compared is judged again, item by item,
    // with the copy its note names and what is on record: what vouching
    // vouches for is removed, what it does not gets a listed name back, what
    // still waits or cannot be removed stays. With no note, or its copy gone,
    // it gets a listed name back whole; so does what an earlier version left
    // to be removed (".ormelin-suppression", without a note). What came back
    // from a removal is added to told. numbered: folder is a dossier's, whose
    // names made of digits are its documents': nothing goes back under one
    // ("7 (2)"). Nothing is judged while another program holds the folder's
    // lock (FolderLock), or while that lock cannot be taken (Blocked): what it
    // hid may not be on record yet, and is left for a later listing; nor once
    // another program took that lock over from this one. With told, what
    // comes back is on record in folder before it does, until giveBack
    // returns: what an earlier listing killed meanwhile gave back is added to
    // told too, under the names it has now. cameBack runs
    // once each item is back in view (tests act there). True when an item got
    // a name back: the folder's listed names changed.
    static bool giveBack(const QByteArray& folder, const QList<QByteArray>& names,
                         const Vouching& vouching, GivenBack* told = nullptr, bool numbered = false,
                         const std::function<void()>& cameBack = {});
    // Puts the received file that was taken away from name of folder for its
    // removal back in view, under name or a free name the inbox lists: where
    // it is now; the empty path when none waits there.
    static QByteArray takenBack(const QByteArray& folder, const QByteArray& name);
    // A name of the items taken away, of the note of what a listing gives
    // back, of the folder's lock (FolderLock), or of a filing's or a move's
    // record (FilingRecord, MoveRecord): never a received item of its own.
    static bool isPrivateName(const QByteArray& name);
    // What stays hidden in folder under private names, as paths inside it
    // (".ormelin-retrait/B.txt"): items that could not be given back (taken);
    // items being compared that are all the same as their copy, whose removal
    // could not be finished (removing: ".ormelin-comparaison/element/B");
    // items vouched for that wait for a minute without a change (waiting).
    struct Hidden {
        QList<QByteArray> taken;
        QList<QByteArray> removing;
        QList<QByteArray> waiting;
    };
    static Hidden hidden(const QByteArray& folder);
    // The free name number k (2, 3...) for a file that cannot have name back:
    // " (k)" before its first ".txt", or after the name when it holds none.
    static QByteArray freeName(const QByteArray& name, int k);
};
