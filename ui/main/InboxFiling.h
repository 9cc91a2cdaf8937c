#pragma once

#include "platform/FileItem.h"
#include "platform/FolderLock.h"
#include "platform/FolderWatch.h"
#include "platform/ItemsProgress.h"
#include "platform/Progress.h"
#include "platform/Prompter.h"
#include "ui/main/FilingRecord.h"
#include "ui/main/InboxItem.h"
#include "ui/main/ReceivedRemoval.h"
#include "ui/main/Vouching.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

class Clock;
class GestionDossier;
class GestionPatients;
class hprim;

// Files received items into their patients' dossiers, one inbox row at a time.
//
// What it guarantees: a document is stored before anything leaves the import
// folder; a received file is read through one descriptor and leaves its name
// only when the name holds that same, unchanged file; a file that changed
// since it was listed or while it was read, that is still being written or
// whose writer nothing shows to have finished (or one of its attachments'),
// or that could not leave the import folder, is not filed at all; nor is one
// while another program takes items out of the import folder or files into
// the same dossier (FolderLock); a refused document or a failed move leaves
// the file and its attachment folder where they were (the new row is removed
// again); what was stored but is still in the import folder, changed or not,
// or whose name another file took, is reported, never counted as filed.
class InboxFiling {
public:
    enum Outcome {
        Filed,
        Missing,          // no item of that name in the import folder
        Unreadable,       // not something the inbox can read: passed over, no dialog
        Changed,          // the file changed since it was listed, or while it was read
        NoPatient,        // no exact match and no patient chosen
        StoreNotOpened,   // the patient's document store did not open
        NotStored,        // the database refused the document
        MoveFailed,       // the attachments could not be moved (document removed again)
        StoredNotRemoved, // stored, but the received file is still in the import folder
        StoredReplaced,   // stored; another file took its name before removal and stays
        StoredModified,   // stored as read; the file changed since and stays
        StoredReopened,   // stored as read; a writer opened the file again and it stays
        BeingReceived,    // still being written (seen, or held for writing), just modified,
                          // or nothing vouches that its writer has finished
        NotRemovable,     // it could not have left the import folder: not stored
        NotUndone,        // the attachments could not be moved, nor the document removed again
        SourceLeft,       // filed; the attachments' original, copied across disks, stays hidden
        ChangesReturned,  // filed; attachments added or changed while copied across disks
                          // are back in the import folder
        Busy,             // another program took items out of the import folder, or of the
                          // patient's dossier folder, the whole wait: not stored
        Blocked,          // the lock of the import folder or of the patient's dossier folder
                          // cannot be taken (FolderLock::Blocked): not stored
        Cancelled,        // the user stopped the run while it waited for another program:
                          // not stored; the later rows of the run are not filed either
        LockLost,         // another program took over the lock of the import folder or of the
                          // dossier folder meanwhile (this one did not show in time that it
                          // lived): not stored, the file and its attachments stay
        StoredLockLost,   // the same, once the attachments were in the dossier: stored with
                          // them, but the received file stays in the import folder
    };

    // The moments between the steps of filing one row (tests act there).
    enum Step {
        Read,          // the file's bytes are in; its identity is not checked yet
        PatientChosen, // nothing stored yet
        Stored,        // the document is stored; the attachments are still in place
        Moved,         // the attachments are in the dossier; the file is not removed yet
        Taken,         // the received file has left its name; it is not removed yet
        SourceAside,   // across disks: the copied source has left its name, not removed yet
        Copied,        // across disks: the copy is in the dossier; the source is still in place
        OnRecord,      // the row is on record (FilingRecord), its insert not yet committed
    };

    struct Result {
        Outcome outcome = Missing;
        qint64 patient = -1;
        qint64 numero = -1; // the new document's number while stored
    };

    // The files a run leaves in the import folder that the user must hear of,
    // as shown.
    struct Left {
        // Stored, but still there: filing them again stores them twice.
        QStringList storedNotRemoved;
        // Stored, but another file has taken their name since: that file is
        // not stored.
        QStringList replaced;
        // Stored as read, but their file changed since and is still there:
        // the changes are not stored.
        QStringList modified;
        // Stored as read, but a sender opened their file again to write in
        // it before it was removed: it is still there, and what is written
        // next is not stored.
        QStringList reopened;
        // Stored without their attachments, everything still there, each
        // with its document: "B.txt (dossier 12, document 5)".
        QStringList notUndone;
        // Not filed, or stored without their attachments (notUndone): the
        // copy of their attachments could not be taken out of the dossier
        // again, where it stays: "B.txt (dossier 12 : 5-copie)", or under
        // the document's number when it could not even leave that.
        QStringList copiesLeft;
        // One of them at least stays under a "-copie" name, which the next
        // copy across disks into that dossier removes; a number stays.
        bool copyNamedLeft = false;
        // Not filed: they could not have left the import folder.
        QStringList notRemovable;
        // Not filed: still being written, or not shown to be done.
        QStringList beingReceived;
        // Not filed: another program was at work in the import folder or in
        // the patient's dossier folder (FolderLock) the whole wait...
        QStringList busy;
        // ...each, in the same order, with what held it, as told: "le dossier
        // d'importation est occupé par Ormelin, ouvert …".
        QStringList busyBy;
        // Not filed: the lock of the import folder or of the patient's dossier
        // folder cannot be taken (FolderLock::Blocked)...
        QStringList blocked;
        // ...each, in the same order, with that folder as told ("le dossier
        // d'importation") and its lock file's path, as shown.
        QStringList blockedFolder;
        QStringList blockedLock;
        // Not filed: another program took over the lock of the import folder
        // or of the dossier folder while they were filed; they stay whole.
        QStringList lockLost;
        // Stored with their attachments, but another program took over the
        // import folder's lock before their file left it: it stays there.
        QStringList storedLockLost;
        // Stored with their attachments, copied across disks, whose original
        // could not be removed: it stays under a private name the inbox never
        // lists (".ormelin-comparaison/element/B"), beside the note naming its
        // copy, until a listing can remove it.
        QStringList sourcesLeft;
        // Attachments added, changed or reopened for writing while they were
        // copied across disks: in no document, they are back in the import
        // folder under a listed name ("B/nouveau.pdf"), or hidden under the
        // original's private name when they could not go back.
        QStringList returned;
        // Received files taken away that could not get their name back: they
        // stay under a private name the inbox never lists (".ormelin-retrait/B.txt").
        QStringList notGivenBack;
        // What a listing gave back from a removal in progress
        // (ReceivedRemoval::GivenBack), under the names it got: attachments
        // added or changed since they were compared with their copy
        // ("B/nouveau.pdf")...
        QStringList changedBack;
        // ...items that nothing shows to be the same as their copy ("B")...
        QStringList uncheckedBack;
        // ...and received files, stored as read, that changed or were
        // reopened while they waited to be removed ("B.txt").
        QStringList receivedBack;
        // What a listing found of rows a kill interrupted (FilingRecord):
        // made whole, with their attachments...
        QStringList interruptedFiled;
        // ...or undone: in no document, all of them still in view...
        QStringList interruptedUndone;
        // ...or made whole without their attachments, which could not go
        // into the document and stay in view.
        QStringList interruptedWithoutAttachments;
        // Records of rows in the import folder that are not this user's own
        // (or that another user could have written): acted on by nobody.
        QStringList foreignRecords;
        // Not filed, and still in view: their dossier's database could not be
        // opened or made, or did not take the document; their row could not
        // be put on record; or their attachments could not go into the
        // dossier. Each with why, in the same order, as told after "car":
        // "la base du dossier patient 12 est occupée par un autre programme".
        QStringList notFiled;
        QStringList notFiledWhy;
        // Not filed: no longer in the import folder (another copy of the
        // program filed them, perhaps)...
        QStringList missing;
        // ...changed since they were listed, or while they were read...
        QStringList changed;
        // ...or nothing the inbox can read (a link, a pipe).
        QStringList unreadable;
        // The user stopped the run: how many of its rows were stored, of how many.
        bool stopped = false;
        qint64 stoppedStored = 0;
        qint64 stoppedTotal = 0;
        // The import folder's watch could not start, lost track of the
        // writes, or could not watch folders inside, since the user was last
        // told.
        FolderWatch::Lapse watch = FolderWatch::NoLapse;
    };

    // Picks the patient of the received item at path (its name shown) when no
    // exact match exists: a patient number, or 0 or less for none. header is
    // what filing read of it (empty for an item that cannot be opened);
    // isHprim tells whether it held an HPRIM identity.
    using ChoosePatient =
        std::function<qint64(const QString& path, const hprim& header, bool isHprim)>;

    // clock dates documents without a date, the headers' two-digit years and
    // tells how long ago a received file or attachment last changed (a file
    // that nothing else vouches for is filed a minute after its last change).
    InboxFiling(QString importFolder, GestionPatients* patients, const Clock& clock,
                ChoosePatient choose);
    ~InboxFiling();
    InboxFiling(const InboxFiling&) = delete;
    InboxFiling& operator=(const InboxFiling&) = delete;

    Result fileRow(const InboxItem& item);
    // Files items one after the other, telling fProgress which and how far the
    // row has got; once the user asked to stop, the rows not begun are left
    // as they are. The results of the rows filed, in order.
    QList<Result> fileRows(const QList<InboxItem>& items);

    const Left& left() const { return fLeft; }
    // Names what stays hidden in the import folder under a private name, once
    // the inbox has been listed again (which gives back what it can).
    void noteHidden();
    // Names what the listing that follows the run gave back from removals in
    // progress (InboxScan::items).
    void noteGivenBack(const ReceivedRemoval::GivenBack& back);
    static void noteGivenBack(const ReceivedRemoval::GivenBack& back, Left& left);
    // The end-of-run message naming the files left, by kind, at most cap names
    // a kind (Prompter::CutText); empty when there is nothing to tell.
    static QString endOfRunMessage(const Left& left, int cap = Prompter::kUncut);
    // The message of a listing outside filing that gave back items from
    // removals in progress; empty when nothing came back.
    static QString givenBackMessage(const ReceivedRemoval::GivenBack& back,
                                    int cap = Prompter::kUncut);

    // Seams for tests: runs at each step; always copy attachments as across
    // disks; tells whether the item at path could leave the import folder
    // (FileItem::canRemoveName when unset).
    std::function<void(Step)> fBetweenSteps;
    bool fCopyRoad = false;
    std::function<bool(const QByteArray& path)> fCanRemove;
    // The import folder's watch, when the program runs one: a file it sees
    // being written is not filed, one whose writer it saw close is; what it
    // failed to see is told once, by the next run that has it.
    FolderWatch* fWatch = nullptr;
    // False: the lease tells nothing, as on a file system without leases or
    // for another user's file (tests).
    bool fLease = true;
    // How long a row waits for another program at work in the import folder
    // or in the patient's dossier folder (tests shorten it); once in a run
    // for each folder: after a wait in vain the later rows only try.
    std::chrono::milliseconds fLockWait = FolderLock::kWait;
    // A run of rows: the import folder stays held from row to row, but while
    // the user chooses a patient, until this object ends.
    bool fKeepLock = false;
    // Told how the row goes and asked whether the user stopped the run;
    // none: nothing is shown and nothing stops it. A wait for another
    // program that the user stops ends the run: that row and every later one
    // give Cancelled (cancelled()).
    Progress* fProgress = nullptr;
    bool cancelled() const { return fCancelled; }
    // Whether a row of that outcome stored its document.
    static bool isStored(Outcome outcome);

private:
    struct Row;
    Result fileOne(const InboxItem& item);
    bool readItem(Row& row, Result& r);
    // Names the row's item as still being received; false.
    bool stillReceived(const Row& row, Result& r);
    bool choosePatient(Row& row, Result& r);
    bool readyToStore(Row& row, Result& r);
    bool openStore(const Row& row, GestionDossier& dossier, Result& r);
    // Settles what a kill left on record in the import folder, once its lock
    // is newly this run's: before any row is stored.
    void settleRecords();
    // Names the row's item as not filed, for why.
    void notFiled(const Row& row, const QString& why);
    // How long to wait for the lock of folder.
    std::chrono::milliseconds waitFor(const QByteArray& folder) const;
    // Takes the lock of folder for the row, with its wait: false (r tells
    // why) when another program held it the whole wait, the user stopped
    // the wait, or it cannot be taken. what names the folder as the message does.
    bool hold(const Row& row, const QByteArray& folder, const QString& what, const FolderLock& lock,
              Result& r);
    bool store(Row& row, GestionDossier& dossier, Result& r);
    bool moveOrUndo(Row& row, GestionDossier& dossier, Result& r);
    bool moveAttachments(Row& row, const QString& dossier, qint64 numero);
    // What of the row goes into the dossier: its attachment folder, or the
    // item itself when it is no received file; empty when nothing goes.
    QByteArray attachmentsSource(const Row& row) const;
    // Whether it goes into the dossier folder at dossier by a copy (another
    // mount, or always with fCopyRoad), which makes and removes items there:
    // the one choice of the road, which the move then takes.
    bool copiesAcross(const Row& row, const QByteArray& dossier) const;
    // Whether every lock the row holds is still this program's.
    bool stillHeld(const Row& row) const;
    void removeReceived(const Row& row, Result& r);
    // What vouches for a writer having finished, as this run sees it.
    Vouching vouching() const;
    // Whether every file of the attachments of row, when it has any, is
    // vouched for as a received file is; row.checked receives what was.
    bool attachmentsDone(Row& row) const;
    void noteWatch();
    void step(Step s) const;

    QString fImportFolder;
    QByteArray fImport; // the same, native
    GestionPatients* fPatients;
    const Clock& fClock;
    ChoosePatient fChoose;
    Left fLeft;
    QSet<QByteArray> fBusy;                  // the folders this run waited for in vain
    std::unique_ptr<FolderLock> fImportLock; // a row's, kept for the next (fKeepLock)
    // Made after the lock: the record's file goes while the folder is held.
    FilingRecord fRecord;
    // The row being filed as fProgress is told of it, and where it stands in
    // the run (no count: a row alone); a row runs to its end whatever it answers.
    mutable ItemsProgress fTold;
    bool fCancelled = false;
};
