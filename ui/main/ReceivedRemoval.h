#pragma once

#include "platform/FileItem.h"

#include <QByteArray>
#include <QList>

#include <functional>

// Takes items out of the import folder without ever removing what a sender put
// there meanwhile, and without leaving anything half removed under a listed
// name. An item leaves its name only once the name is seen to hold it, in one
// rename, for a private folder beside it (".ormelin-retrait" for a file being
// removed, ".ormelin-comparaison" for a copied item being compared with its
// copy, beside a note naming the copy, until all of it is removed; "-2",
// "-3"... when the name is taken there) where it keeps its whole name: senders
// never make such names, the inbox never lists them, and the listing gives
// back whatever a kill left there, and compares again what could not be
// removed yet, before it lists the folder. Paths are native.
class ReceivedRemoval {
public:
    enum Result {
        Removed,
        Gone,         // nothing held the name
        NotTheSame,   // another file holds the name: it stays there
        Modified,     // the file holds the name, changed since: it stays there
        RemoveFailed, // the file stays under its name (or under a name the inbox lists)
    };
    // Removes the file name of folder only when it is the file of identity. A
    // name that holds anything else keeps it the whole time. Should the file
    // taken be another after all (a sender's rename in between), it is put back
    // under name without replacing anything or, when a new file took the name
    // meanwhile, under a free name beside it that the inbox lists ("B
    // (2).txt"). whileTaken runs while the file is under its private name
    // (tests act there).
    static Result removeIfSame(const QByteArray& folder, const QByteArray& name,
                               const FileItem::Identity& identity,
                               const std::function<void()>& whileTaken = {});

    enum TreeResult {
        TreeRemoved,
        TreeGone,     // nothing held the name
        TreeReplaced, // another item holds the name: it stays there
        TreeStays,    // it could not leave its name: nothing was removed
        TreeLeft,     // it left its name, but not all of it could be removed
        TreeReturned, // it left its name; what was added or changed since went back
    };
    // What a removal left of the tree.
    struct TreeRest {
        // TreeLeft: where the rest, all of it in the copy, stays hidden
        // beside the note naming the copy; every listing compares it again.
        QByteArray left;
        // TreeReturned: where the rest went back, under a listed name, or
        // where it waits hidden for a listing to give it back.
        QByteArray returned;
        // The items added or changed since the copy was made (a new folder as a
        // whole), under returned; as paths from the folder that held the tree
        // ("B/nouveau.pdf").
        QList<QByteArray> changed;
    };
    // Removes the item at path, a source whose copy is at copy, when it is
    // still the item of identity (device and inode), once it has left its name
    // in one rename: a kill midway leaves nothing under that name. Then only
    // what is the same as its copy is removed, item by item: a file or a link
    // whose bytes or target are the copy's and that did not change since they
    // were compared, a folder once empty. Whatever else it holds (added or
    // changed since the copy) goes back beside it under its name, or a free
    // one the inbox lists when a new item took it; what is the same but could
    // not be removed goes back with it, or, when nothing else is left, stays
    // hidden. While it is compared, a note beside it names the copy: what a
    // kill or a refusal leaves is compared again by the next listing, never
    // removed blind. whileAside runs once it has left its name (tests act
    // there).
    static TreeResult removeTreeIfSame(const QByteArray& path, const FileItem::Identity& identity,
                                       const QByteArray& copy,
                                       const std::function<void()>& whileAside, TreeRest& rest);

    // What giveBack gave back from removals in progress, as paths in the
    // folder under the names they got: the items added or changed since they
    // were compared with their copy ("B/nouveau.pdf", "B (2)/nouveau.pdf"),
    // and whole items that nothing shows to be the same as a copy ("B").
    struct GivenBack {
        QList<QByteArray> changed;
        QList<QByteArray> whole;
        bool isEmpty() const { return changed.isEmpty() && whole.isEmpty(); }
    };
    // What a kill, or a removal that could not finish, left in folder, among
    // its names: a file taken away gets its name back (or a free one the
    // inbox lists); an item being compared is compared again with the copy
    // its note names, item by item: what is still the same is removed, what
    // was added or changed gets a listed name back (with what could not be
    // removed), what is the same but cannot be removed yet stays. With no note,
    // or its copy gone, it gets a listed name back whole; so does what an
    // earlier version left to be removed (".ormelin-suppression", without a
    // note). What came back from a removal is added to told. numbered: folder
    // is a dossier's, whose names made of digits are its documents': nothing
    // goes back under one ("7 (2)"). True when an item got a name back: the
    // folder's listed names changed.
    static bool giveBack(const QByteArray& folder, const QList<QByteArray>& names,
                         GivenBack* told = nullptr, bool numbered = false);
    // A name of the items taken away: never a received item of its own.
    static bool isPrivateName(const QByteArray& name);
    // What stays hidden in folder under private names, as paths inside it
    // (".ormelin-retrait/B.txt"): items that could not be given back (taken);
    // items being compared that are all the same as their copy, whose removal
    // could not be finished (removing: ".ormelin-comparaison/element/B").
    struct Hidden {
        QList<QByteArray> taken;
        QList<QByteArray> removing;
    };
    static Hidden hidden(const QByteArray& folder);
    // The free name number k (2, 3...) for a file that cannot have name back:
    // " (k)" before its first ".txt", or after the name when it holds none.
    static QByteArray freeName(const QByteArray& name, int k);
};
