#pragma once

#include "app/WindowLinks.h"
#include "platform/FolderLock.h"
#include "platform/Progress.h"
#include "platform/Prompter.h"
#include "platform/WindowRef.h"
#include "ui/dossier/ActeDragPayload.h"
#include "ui/dossier/MoveRecord.h"
#include "ui/main/ReceivedRemoval.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>

class Clock;
class GestionDossier;

class Vouching;

// A drop of documents dragged from one dossier window onto another's list:
// one question, then each document is copied, or moved, from the source
// dossier's store into the target's.
//
// A moved document takes its attachment folder along: it becomes the folder
// of the new number in the target dossier (one rename on one file system,
// else AttachmentMove's copy, flush, check and remove), and the source row is
// deleted only once it is there. A folder that cannot go across, or a name
// already taken in the target, leaves the document where it was, with its
// attachments: the new row is removed again. Across disks, what was added to
// or changed in the folder while it was copied stays in the source dossier
// folder. A copy carries no attachments. Only one program at a time moves
// documents into or out of a dossier folder, or files into it (FolderLock):
// a move waits for the other, or leaves the document where it is. A move is
// on record in both dossier folders (MoveRecord) from just before its new row
// commits to its end: what a kill interrupts, the next move between those
// dossiers (or the next opening of either) undoes or completes, and tells.
class ActeTransfer {
public:
    enum Action { Copy, Move };

    // One dossier window taking part: its store, and its document list reload.
    struct Dossier {
        WindowRef<DossierWindowLink> window;
        GestionDossier* store = nullptr;
        std::function<void(qint64)> reloadlisteActes;
    };

    enum Outcome {
        Done,              // stored in the target (and, for a move, removed from the source)
        SameDossier,       // the piece names the target patient
        OtherPatient,      // the piece names neither dossier
        Declined,          // the user did not answer Yes
        Missing,           // the source has no such document
        Unreadable,        // the source's documents could not be read (locked): left alone
        NotStored,         // the target store did not take it; the source keeps it
        NotRemoved,        // a move stored in the target, but the source could not delete it
        SourceGone,        // the source window closed during the drop
        AttachmentsStayed, // a move whose attachments could not go across: not moved
        NotUndone, // the same, but the new row could not be removed: a copy without them stays
        AttachmentsInUse, // a move across disks of attachments not vouched for (still being
                          // written, or just changed): not moved
        DossierBusy,      // a move while another program files into or moves documents of
                          // either dossier the whole wait (FolderLock): not moved, nothing stored
        DossierBlocked,   // a move while the lock of either dossier folder cannot be taken
                          // (FolderLock::Blocked): not moved, nothing stored
        Stopped,          // the user stopped the drop before this document: left alone
        Cancelled,        // the user stopped the drop while it waited for another program: not
                          // moved, nothing stored; nor are the drop's later documents
        LockLost,         // another program took over the lock of either dossier folder during the
                          // move (this one did not show in time that it lived): not moved, it stays
                          // whole
    };
    struct Step {
        ActeDragPayload::Piece piece;
        Outcome outcome = Declined;
        qint64 newNumero = -1;         // in the target dossier, when stored
        bool attachmentsMoved = false; // its attachment folder is now the new document's
        // Across disks: where part of the copied original stays hidden in the
        // source dossier folder, when it could not all be removed.
        QByteArray originalLeft = {};
        // Across disks: attachments added or changed while the folder was
        // copied, in no copy, which stay in the source dossier folder (paths
        // from it: "7/nouveau.pdf").
        QList<QByteArray> changesKept = {};
        // A move that failed: what stays of the copy of its attachments that
        // could not be taken out of the target dossier folder (its name there).
        QByteArray copyLeft = {};
        // DossierBusy: what held which dossier, as told ("le dossier patient 12
        // est occupé par Ormelin, ouvert …").
        QString busyBy = {};
        // DossierBlocked: the dossier whose lock cannot be taken, and what
        // lies under its lock's name, as shown.
        qint64 blockedDossier = -1;
        QString blockedLock = {};
    };

    // The moments between the steps of a move (tests act there).
    enum Moment {
        OnRecord,      // the move is on record in both dossier folders (MoveRecord), its new
                       // row not yet committed
        Stored,        // the new row is stored; the attachments are still in the source
        Copied,        // across disks: the copy is in place; the original has not left its name
        Aside,         // across disks: the original has left its name, not yet removed
        Moved,         // the attachments are the new document's; the source row is still there
        SourceRemoved, // the source row is deleted; the move is still on record
    };

    // Seams for tests: attachments always take the road across disks; stored
    // runs once a moved document's new row is stored, before its attachments move.
    struct Seams {
        bool copyRoad = false;
        std::function<void(qint64 newNumero)> stored;
        // Across disks: the copy is in place; the original has not left its name.
        std::function<void()> copied;
        // Across disks: the copy is in place and the original has left its name.
        std::function<void()> removing;
        // False: no lease tells of writers, as for another user's files.
        bool lease = true;
        // How long a move waits for another program at work in either dossier
        // folder; once a drop: after a wait in vain the later documents only try.
        std::chrono::milliseconds lockWait = FolderLock::kWait;
        // Told how the drop goes and asked whether the user stopped it, before
        // each document (a document begun is copied or moved to its end);
        // none: nothing is shown and nothing stops it. A wait for another
        // program that the user stops ends the drop.
        Progress* progress = nullptr;
        // Runs once the last document is done, before the report: the window
        // ends its long work there, so that its dialog is gone when the user
        // is told. progress is not told again.
        std::function<void()> done;
        // Runs at each moment of a move.
        std::function<void(Moment)> between;
    };

    static QString question(Action action, qint64 sourcePatient, qint64 targetPatient);
    // What the user is told of the documents not copied or not removed, and
    // of what an earlier move out of the source dossier had left hidden that
    // came back into its folder (earlier); empty when every step went as asked.
    // At most cap numbers or names a list, and cap lines about single
    // documents (Prompter::CutText).
    static QString report(const QList<Step>& steps, qint64 sourcePatient, qint64 targetPatient,
                          const ReceivedRemoval::GivenBack& earlier = {},
                          int cap = Prompter::kUncut);

    // Runs a drop of text. source must be the window the drag was recorded
    // from; pieces naming another patient are left alone. Nothing is read or
    // written when either store is missing. The report, if any, is shown at the end.
    // clock tells how long ago an attachment changed (Vouching).
    static QList<Step> run(const QString& text, Action action, const Dossier& source,
                           const Dossier& target, Prompter& prompter, const Clock& clock);
    static QList<Step> run(const QString& text, Action action, const Dossier& source,
                           const Dossier& target, Prompter& prompter, const Clock& clock,
                           const Seams& seams);

    // Told how a document's attachments go across disks (AttachmentMove::CopySteps).
    using Told = std::function<void(const QString& what, qint64 done, qint64 total)>;

private:
    // One piece the user agreed to: closes the source's windows on it, then
    // copies or moves it.
    // record: where a move is put on record (none for a copy); settled: what
    // the drop settled of earlier moves, which a move settles again under its
    // locks when something was left for later.
    static void transfer(Step& step, Action action, const Dossier& source, const Dossier& target,
                         const Vouching& vouching, const Clock& clock, const Seams& seams,
                         const Told& told, MoveRecord* record, MoveRecord::Told* settled);
};
