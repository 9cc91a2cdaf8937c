/*
 * Copies or moves the documents of a drop from one patient's dossier into another's. run() splits
 * the dropped text into pieces, asks once for confirmation and hands each piece of the source
 * dossier to transfer(). transfer() reads the row and, for a move, takes both folder locks,
 * records the move, stores the new row, moves the attachment folder and deletes the source row,
 * leaving an outcome in the piece's Step. report() groups the steps by outcome into one message
 * shown after the drop. Before a drop's first move, moves a kill interrupted are settled and what
 * earlier moves left is given back.
 */
#include "ui/dossier/ActeTransfer.h"

#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "platform/CappedList.h"
#include "platform/FileItem.h"
#include "platform/FolderLock.h"
#include "platform/GroupedInOrder.h"
#include "platform/ItemsProgress.h"
#include "ui/dossier/MoveRecord.h"
#include "ui/main/AttachmentMove.h"
#include "ui/main/ReceivedRemoval.h"
#include "ui/main/Vouching.h"

#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// None: no attachment folder, so the document moves without one; Moved: the folder followed;
// Stayed, InUse and LockLost: it did not, and the reason picks the step's outcome.
enum class Attachments { None, Moved, Stayed, InUse, LockLost };

// Moves the attachment folder of document numero of from to that of newNumero
// of to. Only a real folder is an attachment folder; anything else in its
// place stays. What the move could not finish is told in step.
Attachments moveAttachments(const GestionDossier& from, qint64 numero, const GestionDossier& to,
                            qint64 newNumero, const Vouching& vouching,
                            const ActeTransfer::Seams& seams, const std::function<bool()>& held,
                            ActeTransfer::Step& step, const ActeTransfer::Told& told) {
    const QByteArray source = FileItem::native(from.attachmentFolder(numero));
    // A missing path or something other than a folder counts as None, so the row still moves and
    // that item stays where it is.
    if (source.isEmpty() || FileItem::kind(source) != FileItem::Folder)
        return Attachments::None;
    const QString target = to.attachmentFolder(newNumero);
    AttachmentMove::CopySteps steps;
    // Across disks the original goes: a file still being written would be
    // copied cut. (In one rename, a writer goes on writing into it.)
    steps.vouching = &vouching;
    // Each seam hook is called through its own callback and through between() with the matching
    // moment.
    steps.copied = [&seams] {
        if (seams.copied)
            seams.copied();
        if (seams.between)
            seams.between(ActeTransfer::Copied);
    };
    steps.removing = [&seams] {
        if (seams.removing)
            seams.removing();
        if (seams.between)
            seams.between(ActeTransfer::Aside);
    };
    steps.progress = told;
    // Both dossiers' locks are held, whichever road it takes.
    steps.stillHeld = held;
    // Never merged into nor put in place of what holds the new number's name.
    const bool moved =
        !target.isEmpty() &&
        AttachmentMove::moveItem(source, FileItem::native(target), seams.copyRoad, steps);
    // The copy left behind is kept relative to the target dossier folder: its path and the
    // separator are dropped. Example: folder "/d/p2" and copy "/d/p2/x" give "x".
    if (!steps.copyLeft.isEmpty())
        step.copyLeft = steps.copyLeft.mid(FileItem::native(to.factesfolder).size() + 1);
    // A lost lock is checked before a file in use; any other failure is Stayed.
    if (!moved)
        return steps.lockLost ? Attachments::LockLost
               : steps.inUse  ? Attachments::InUse
                              : Attachments::Stayed;
    // Only a finished move fills these; report() turns them into their own sentences.
    step.originalLeft = steps.rest.left;
    step.changesKept = steps.rest.changed;
    return Attachments::Moved;
}

// What an earlier move out of dossier could not finish removing is compared
// with its copy again at the next drop that moves documents out of it, whether
// they have attachments or not (once per drop: the folder may hold
// thousands): what is still the same goes, the rest comes back into the
// folder, never under a number: a document made since may have it. What came
// back.
ReceivedRemoval::GivenBack clearEarlierMoves(const GestionDossier& dossier,
                                             const Vouching& vouching) {
    ReceivedRemoval::GivenBack back;
    const QByteArray folder = FileItem::native(dossier.factesfolder);
    // A dossier without a folder path gives back nothing.
    if (!folder.isEmpty())
        ReceivedRemoval::giveBack(folder, FileItem::rawNames(folder), vouching, &back, true);
    return back;
}

// Takes the locks of both dossier folders, in the order of their paths
// whichever is the source, so that two programs moving documents both ways
// between the same dossiers never each hold one and wait for the other.
// The first that is not had (Busy, Cancelled or Blocked); null when both are.
const FolderLock* holdBoth(const GestionDossier& a, const GestionDossier& b,
                           std::chrono::milliseconds wait, Progress* progress, const Clock& clock,
                           std::optional<FolderLock>& first, std::optional<FolderLock>& second) {
    QByteArray one = FileItem::native(a.factesfolder);
    QByteArray other = FileItem::native(b.factesfolder);
    // Comparing the byte paths gives the same order whichever dossier is the source.
    if (other < one)
        std::swap(one, other);
    first.emplace(one, wait, progress, &clock);
    // When the first lock is not had, the second is never tried; the optionals live in the caller,
    // so any lock taken stays held until the caller's block ends.
    if (!first->mayGoOn())
        return &*first;
    second.emplace(other, wait, progress, &clock);
    return second->mayGoOn() ? nullptr : &*second;
}

// "Le document 7<one>" or "Les documents 7, 8<many>" (at most cap numbers);
// nothing without numbers.
void tell(QStringList& lines, const QStringList& numbers, const QString& one, const QString& many,
          int cap) {
    // Example: numbers {7, 8} give "Les documents 7, 8" followed by many; more than cap numbers
    // are cut by CappedList::cut.
    if (numbers.size() == 1)
        lines << QStringLiteral("Le document ") + numbers[0] + one;
    else if (numbers.size() > 1)
        lines << QStringLiteral("Les documents ") +
                     CappedList::cut(numbers, cap).join(QStringLiteral(", ")) + many;
}

} // namespace

QString ActeTransfer::question(Action action, qint64 sourcePatient, qint64 targetPatient) {
    if (action == Copy)
        return QStringLiteral("Voulez-vous réellement copier (Dupliquer) ces actes en provenance "
                              "du dossier patient ") +
               QString::number(sourcePatient) + QStringLiteral(" dans le dossier patient ") +
               QString::number(targetPatient) + QStringLiteral(" ?");
    return QStringLiteral("Voulez-vous réellement transférer (Déplacer) ces actes en provenance "
                          "du dossier patient ") +
           QString::number(sourcePatient) + QStringLiteral(" vers le dossier patient ") +
           QString::number(targetPatient) + QStringLiteral(" ?");
}

QList<ActeTransfer::Step> ActeTransfer::run(const QString& text, Action action,
                                            const Dossier& source, const Dossier& target,
                                            Prompter& prompter, const Clock& clock) {
    // The plain call runs with default seams.
    return run(text, action, source, target, prompter, clock, Seams());
}

QList<ActeTransfer::Step> ActeTransfer::run(const QString& text, Action action,
                                            const Dossier& source, const Dossier& target,
                                            Prompter& prompter, const Clock& clock,
                                            const Seams& seams) {
    QList<Step> steps;
    // A missing window or store ends the drop at once: no step, question or message.
    if (!source.window || !source.store || !target.store)
        return steps;
    // Waited for once a drop: after a wait in vain the later documents only try.
    Seams each = seams;
    // One Vouching serves the settling, the clearing and every attachment move of the drop.
    const Vouching vouching(clock, nullptr, QByteArray(), seams.lease);
    const qint64 from = source.store->fPatientID;
    const qint64 to = target.store->fPatientID;
    // The flags below keep their value across pieces: the question is asked once, the clearing
    // happens once, and a stop or a cancelled wait marks all later pieces.
    bool asked = false;
    bool yes = false;
    bool cleared = false;
    bool stopped = false;
    bool cancelled = false;
    ReceivedRemoval::GivenBack earlier;
    // Moves a kill interrupted between either dossier and another, settled
    // before the first document.
    MoveRecord::Told settled;
    // The drop's moves, on record one after the other in both dossier folders.
    std::optional<MoveRecord> record;
    // The lists of the dossiers a settling changed show it.
    const auto showSettled = [&](qsizetype before) {
        // Lists reload only when the settling added entries since the count taken before it.
        if (settled.settled.size() == before)
            return;
        for (const Dossier* d : {&source, &target})
            if (settled.dossiers.contains(d->store->fPatientID) && d->reloadlisteActes)
                d->reloadlisteActes(-1);
    };
    const QList<ActeDragPayload::Piece> pieces = ActeDragPayload::pieces(text);
    // Only pieces of the source that are not also of the target are counted; this is the total in
    // the progress text. When source and target are the same patient it is 0.
    const qint64 count =
        std::count_if(pieces.cbegin(), pieces.cend(), [from, to](const ActeDragPayload::Piece& p) {
            return p.patient == from && p.patient != to;
        });
    qint64 done = 0;
    ItemsProgress told(seams.progress, count);
    Told tellMove;
    // Without a progress display the attachment move gets an empty callback.
    if (seams.progress)
        tellMove = [&told](const QString& what, qint64 d, qint64 t) { told.tell(what, d, t); };
    for (const ActeDragPayload::Piece& piece : pieces) {
        Step step;
        step.piece = piece;
        // The target is checked first, so a piece of the target's patient is SameDossier even when
        // that patient is also the source's.
        if (piece.patient == to) {
            step.outcome = SameDossier;
        } else if (piece.patient != from) {
            step.outcome = OtherPatient;
        } else {
            // The question is asked lazily, so a drop holding nothing from the source asks nothing
            // and shows only what the report says.
            if (!asked) {
                asked = true;
                yes = prompter.message(question(action, from, to), Prompter::YesNo) ==
                      Prompter::AnswerYes;
            }
            // Between documents only: the one begun goes to its end.
            if (yes && !stopped &&
                !told.begin(done, QStringLiteral("Document n° %1 (%2 sur %3)")
                                      .arg(piece.acte)
                                      .arg(done + 1)
                                      .arg(count)))
                stopped = true;
            // Precedence: a refusal first, then a cancelled wait, then a stop from the progress,
            // then a closed source window; only then is the piece transferred.
            if (!yes)
                step.outcome = Declined;
            else if (cancelled) // a wait the user stopped ends the drop
                step.outcome = Cancelled;
            else if (stopped)
                step.outcome = Stopped;
            else if (!source.window) // the store went with its window
                step.outcome = SourceGone;
            else {
                // For a move, and only before its first transfer: settle interrupted moves, give
                // back what earlier moves left and open this drop's record in both folders. A copy
                // does none of this and passes no record.
                if (action == Move && !cleared) {
                    cleared = true;
                    MoveRecord::settle({from, to}, source.store->patientRegister(), vouching,
                                       settled);
                    showSettled(0);
                    earlier = clearEarlierMoves(*source.store, vouching);
                    record.emplace(FileItem::native(source.store->factesfolder),
                                   FileItem::native(target.store->factesfolder));
                }
                // The count before the transfer lets showSettled reload only for what this
                // transfer settled.
                const qsizetype settledBefore = settled.settled.size();
                transfer(step, action, source, target, vouching, clock, each, tellMove,
                         record ? &*record : nullptr, &settled);
                showSettled(settledBefore);
                // After one busy dossier, later pieces try their locks without waiting.
                if (step.outcome == DossierBusy)
                    each.lockWait = std::chrono::milliseconds(0);
                // Set from each transferred piece; once true, no later piece is transferred.
                cancelled = step.outcome == Cancelled;
            }
            // Counts every source piece, declined and stopped ones included, so the progress
            // numbering stays in step with count.
            ++done;
        }
        steps.append(step);
    }
    // The record is ended once, after the last piece.
    if (record)
        record->end();
    if (seams.done)
        seams.done();
    // What was settled first, then what this drop did.
    const auto message = [&](int cap) {
        QStringList lines;
        for (const QString& part :
             {MoveRecord::message(settled, cap), report(steps, from, to, earlier, cap)})
            if (!part.isEmpty())
                lines << part;
        return lines.join(QLatin1Char('\n'));
    };
    if (!message(Prompter::kUncut).isEmpty())
        prompter.message(message);
    return steps;
}

void ActeTransfer::transfer(Step& step, Action action, const Dossier& source, const Dossier& target,
                            const Vouching& vouching, const Clock& clock, const Seams& seams,
                            const Told& told, MoveRecord* record, MoveRecord::Told* settled) {
    const qint64 numero = step.piece.acte;
    // Open windows of the document save it before it is read or anything moves.
    source.window->closeActeWindows(numero);
    Acte a;
    if (!source.window) {
        step.outcome = SourceGone;
        return;
    }
    bool readable = true;
    // The row read is the one that goes: another may share its number.
    GestionDossier::Added read{numero, 0};
    if (!source.store->GetActe(numero, a, &readable, &read.rowid)) {
        // A read that fails on a readable dossier means the row is gone; otherwise the dossier
        // could not be read.
        step.outcome = readable ? Missing : Unreadable;
        return;
    }
    bool sourceChanged = false;
    {
        // Held from the new row to the source row's deletion, the attachments'
        // move between them; released before the lists reload (a list may
        // tell something and wait for the user).
        std::optional<FolderLock> first, second;
        if (action == Move) {
            if (const FolderLock* notHad = holdBoth(*source.store, *target.store, seams.lockWait,
                                                    seams.progress, clock, first, second)) {
                // A wait the user stopped ends this piece as Cancelled, and run() then stops the
                // drop.
                if (notHad->state() == FolderLock::Cancelled) {
                    step.outcome = Cancelled;
                    return;
                }
                const QByteArray folder = FileItem::native(source.store->factesfolder);
                // holdBoth took the lower path first. The lock not had is the source's when it was
                // the first and the source's path is the lower, or it was the second and the
                // source's path is the higher. Example: source "/a", target "/b", first not had:
                // source busy.
                const bool sourceBusy =
                    (notHad == &*first) == (folder <= FileItem::native(target.store->factesfolder));
                const qint64 patient = (sourceBusy ? source : target).store->fPatientID;
                // A blocked lock names its path so the message can say what to remove; a busy one
                // names its holder.
                if (notHad->state() == FolderLock::Blocked) {
                    step.outcome = DossierBlocked;
                    step.blockedDossier = patient;
                    step.blockedLock = FileItem::display(notHad->lockPath());
                    return;
                }
                step.outcome = DossierBusy;
                step.busyBy = QStringLiteral("le dossier patient ") + QString::number(patient) +
                              QStringLiteral(" est occupé par ") + notHad->holder().phrase();
                return;
            }
        }
        // Another program held a folder when the drop began: what a killed
        // move left there is settled now, under this move's locks, before
        // anything is stored; the document may have gone with it.
        if (action == Move && settled && settled->left) {
            settled->left = false;
            MoveRecord::settle({source.store->fPatientID, target.store->fPatientID},
                               source.store->patientRegister(), vouching, *settled);
            if (!source.store->has(read)) {
                step.outcome = Missing;
                return;
            }
        }
        // Used by the attachment move to check both locks are still held; a lock not taken counts
        // as held.
        const auto held = [&] {
            return (!first || first->stillHeld()) && (!second || second->stillHeld());
        };
        const auto at = [&seams](Moment moment) {
            if (seams.between)
                seams.between(moment);
        };
        // On record before the new row commits: whatever a kill interrupts
        // from then on, the next opening of either dossier, or the next move
        // between them, undoes or completes. Off record once the move ends,
        // whichever way, while both folders are still held.
        GestionDossier::BeforeCommit onRecord;
        MoveRecord::Entry entry;
        // A move without a record, and every copy, store the row with no BeforeCommit hook.
        if (action == Move && record) {
            entry.sourcePatient = source.store->fPatientID;
            entry.sourceRow = read;
            entry.targetPatient = target.store->fPatientID;
            // The entry carries the source row, the target patient, a digest of the document and,
            // when a real attachment folder exists, its identity; the target row is filled in by
            // the hook.
            entry.digest = GestionDossier::digest(a);
            const QByteArray folder = FileItem::native(source.store->attachmentFolder(numero));
            if (!folder.isEmpty() && FileItem::kind(folder) == FileItem::Folder)
                entry.attachments = FileItem::identityOf(folder);
            // Runs inside AddActe with the new row, writes the entry to the record and hands its
            // success back to AddActe.
            onRecord = [&](const GestionDossier::Added& row) {
                entry.targetRow = row;
                const bool recorded = record->put(entry);
                at(OnRecord);
                return recorded;
            };
        }
        // Declared after the locks, so it is destroyed first: the record is cleared on every exit
        // from the block, early returns included, while both folders are still held.
        const auto offRecord = qScopeGuard([&] {
            if (onRecord)
                record->clear();
        });
        GestionDossier::Added added;
        step.newNumero = target.store->AddActe(a, &added, onRecord);
        // A number of 0 or less means nothing was stored; -1 tells the target list there is no new
        // document.
        if (step.newNumero <= 0) {
            step.newNumero = -1;
            step.outcome = NotStored;
            return;
        }
        step.outcome = Done;
        // A copy ends here as Done; only a move goes on to the attachments and the source row.
        if (action == Move) {
            if (seams.stored)
                seams.stored(step.newNumero);
            at(Stored);
            const Attachments attachments =
                moveAttachments(*source.store, numero, *target.store, step.newNumero, vouching,
                                seams, held, step, told);
            // When the attachments did not follow, the new row is removed, so the document stays
            // whole in the source.
            if (attachments == Attachments::Stayed || attachments == Attachments::InUse ||
                attachments == Attachments::LockLost) {
                // Not moved: the source keeps the document and its attachments.
                // Only the row stored: another copy's document may share its number.
                if (target.store->RemoveRow(added)) {
                    step.newNumero = -1;
                    step.outcome = attachments == Attachments::InUse      ? AttachmentsInUse
                                   : attachments == Attachments::LockLost ? LockLost
                                                                          : AttachmentsStayed;
                    return;
                }
                // The new row could not be removed: both dossiers hold the document, and the
                // target's copy has no attachments.
                step.outcome = NotUndone;
            } else {
                // None comes here too: a document without an attachment folder moves with its row
                // alone.
                step.attachmentsMoved = attachments == Attachments::Moved;
                at(Moved);
                // Deleted only once its attachments are in place.
                if (!source.store->RemoveRow(read))
                    step.outcome = NotRemoved;
                else
                    at(SourceRemoved);
                // Set whether or not the deletion succeeded, so the source list always reloads
                // after a move got this far.
                sourceChanged = true;
            }
        }
    }
    // Reloads happen after the block, with both locks released.
    if (sourceChanged && source.reloadlisteActes)
        source.reloadlisteActes(-1);
    if (target.reloadlisteActes)
        target.reloadlisteActes(step.newNumero);
}

QString ActeTransfer::report(const QList<Step>& steps, qint64 sourcePatient, qint64 targetPatient,
                             const ReceivedRemoval::GivenBack& earlier, int cap) {
    // One list of numbers per reported outcome; busyBy runs alongside busy, and blockedLock and
    // blockedDossier alongside blocked, index for index.
    QStringList unreadable, notStored, notRemoved, notRemovedMoved, stayed, inUse, notUndone,
        originalLeft, cancelled, lockLost, busy, busyBy, blocked, blockedLock;
    QList<qint64> blockedDossier;
    for (const Step& s : steps) {
        const QString n = QString::number(s.piece.acte);
        // Checked apart from the outcome, since a moved document can still have left part of its
        // original.
        if (!s.originalLeft.isEmpty())
            originalLeft.append(n);
        // Outcomes not named here, such as Done, Missing, Declined or Stopped, get no sentence.
        if (s.outcome == Unreadable)
            unreadable.append(n);
        else if (s.outcome == NotStored)
            notStored.append(n);
        else if (s.outcome == NotRemoved)
            (s.attachmentsMoved ? notRemovedMoved : notRemoved).append(n);
        else if (s.outcome == AttachmentsStayed)
            stayed.append(n);
        else if (s.outcome == AttachmentsInUse)
            inUse.append(n);
        else if (s.outcome == DossierBusy) {
            busy.append(n);
            busyBy.append(s.busyBy);
        } else if (s.outcome == DossierBlocked) {
            blocked.append(n);
            blockedLock.append(s.blockedLock);
            blockedDossier.append(s.blockedDossier);
        } else if (s.outcome == Cancelled)
            cancelled.append(n);
        else if (s.outcome == LockLost)
            lockLost.append(n);
        else if (s.outcome == NotUndone)
            notUndone.append(n);
    }
    const QString to = QString::number(targetPatient);
    const QString from = QString::number(sourcePatient);
    QStringList lines;
    tell(lines, unreadable,
         QStringLiteral(" n'a pas pu être lu dans le dossier patient ") + from +
             QStringLiteral(" : il n'a pas été copié et s'y trouve encore."),
         QStringLiteral(" n'ont pas pu être lus dans le dossier patient ") + from +
             QStringLiteral(" : ils n'ont pas été copiés et s'y trouvent encore."),
         cap);
    tell(lines, notStored,
         QStringLiteral(" n'a pas pu être copié dans le dossier patient ") + to +
             QStringLiteral("."),
         QStringLiteral(" n'ont pas pu être copiés dans le dossier patient ") + to +
             QStringLiteral("."),
         cap);
    tell(lines, notRemoved,
         QStringLiteral(" a été copié dans le dossier patient ") + to +
             QStringLiteral(", mais n'a pas pu être retiré du dossier patient ") + from +
             QStringLiteral(" : il s'y trouve encore."),
         QStringLiteral(" ont été copiés dans le dossier patient ") + to +
             QStringLiteral(", mais n'ont pas pu être retirés du dossier patient ") + from +
             QStringLiteral(" : ils s'y trouvent encore."),
         cap);
    tell(lines, notRemovedMoved,
         QStringLiteral(" a été copié avec ses pièces jointes dans le dossier patient ") + to +
             QStringLiteral(", mais n'a pas pu être retiré du dossier patient ") + from +
             QStringLiteral(" : il s'y trouve encore, sans ses pièces jointes."),
         QStringLiteral(" ont été copiés avec leurs pièces jointes dans le dossier patient ") + to +
             QStringLiteral(", mais n'ont pas pu être retirés du dossier patient ") + from +
             QStringLiteral(" : ils s'y trouvent encore, sans leurs pièces jointes."),
         cap);
    tell(lines, stayed,
         QStringLiteral(" n'a pas été déplacé vers le dossier patient ") + to +
             QStringLiteral(" : ses pièces jointes n'ont pas pu y être transférées. Il reste "
                            "dans le dossier patient ") +
             from + QStringLiteral(", avec ses pièces jointes."),
         QStringLiteral(" n'ont pas été déplacés vers le dossier patient ") + to +
             QStringLiteral(" : leurs pièces jointes n'ont pas pu y être transférées. Ils "
                            "restent dans le dossier patient ") +
             from + QStringLiteral(", avec leurs pièces jointes."),
         cap);
    tell(lines, inUse,
         QStringLiteral(" n'a pas été déplacé vers le dossier patient ") + to +
             QStringLiteral(" : un programme écrit peut-être encore dans ses pièces jointes. "
                            "Il reste dans le dossier patient ") +
             from +
             QStringLiteral(", avec ses pièces jointes ; déplacez-le de nouveau une fois "
                            "l'écriture terminée."),
         QStringLiteral(" n'ont pas été déplacés vers le dossier patient ") + to +
             QStringLiteral(" : un programme écrit peut-être encore dans leurs pièces jointes. "
                            "Ils restent dans le dossier patient ") +
             from +
             QStringLiteral(", avec leurs pièces jointes ; déplacez-les de nouveau une "
                            "fois l'écriture terminée."),
         cap);
    // One sentence for each holder met, in the order met.
    for (const auto& [by, numbers] : groupedInOrder(busyBy, busy)) {
        // An empty holder phrase falls back to the general sentence.
        const QString why =
            by.isEmpty() ? QStringLiteral("un autre programme travaille en ce moment dans ce "
                                          "dossier ou dans le dossier patient ") +
                               from
                         : by;
        tell(lines, numbers,
             QStringLiteral(" n'a pas été déplacé vers le dossier patient ") + to +
                 QStringLiteral(" : ") + why +
                 QStringLiteral(". Il reste dans le dossier patient ") + from +
                 QStringLiteral(", avec ses pièces jointes ; déplacez-le de nouveau dans un "
                                "moment."),
             QStringLiteral(" n'ont pas été déplacés vers le dossier patient ") + to +
                 QStringLiteral(" : ") + why +
                 QStringLiteral(". Ils restent dans le dossier patient ") + from +
                 QStringLiteral(", avec leurs pièces jointes ; déplacez-les de nouveau dans un "
                                "moment."),
             cap);
    }
    // One sentence for each lock that cannot be taken.
    for (const auto& [lock, numbers] : groupedInOrder(blockedLock, blocked)) {
        // The dossier is taken from the first step with this lock path and used for all numbers
        // under it.
        const QString dossier = QString::number(blockedDossier.value(blockedLock.indexOf(lock)));
        const QString why = QStringLiteral(" : le dossier patient ") + dossier +
                            QStringLiteral(" ne peut pas être verrouillé (") +
                            FolderLock::notTakable(lock) + QStringLiteral("). ");
        const QString remove = QStringLiteral("si aucun exemplaire d'Ormelin ne travaille dans "
                                              "le dossier patient ") +
                               dossier + QStringLiteral(", supprimez ") + FolderLock::quotedName() +
                               QStringLiteral(", puis ");
        tell(lines, numbers,
             QStringLiteral(" n'a pas été déplacé vers le dossier patient ") + to + why +
                 QStringLiteral("Il reste dans le dossier patient ") + from +
                 QStringLiteral(", avec ses pièces jointes ; ") + remove +
                 QStringLiteral("déplacez-le de nouveau."),
             QStringLiteral(" n'ont pas été déplacés vers le dossier patient ") + to + why +
                 QStringLiteral("Ils restent dans le dossier patient ") + from +
                 QStringLiteral(", avec leurs pièces jointes ; ") + remove +
                 QStringLiteral("déplacez-les de nouveau."),
             cap);
    }
    const QString lostWhy =
        QStringLiteral(" : pendant le déplacement, un autre exemplaire d'Ormelin a repris la "
                       "main sur ce dossier ou sur le dossier patient ") +
        from +
        QStringLiteral(", Ormelin n'ayant pas montré à temps sur ce poste qu'il y travaillait "
                       "encore.");
    tell(lines, lockLost,
         QStringLiteral(" n'a pas été déplacé vers le dossier patient ") + to + lostWhy +
             QStringLiteral(" Il reste dans le dossier patient ") + from +
             QStringLiteral(", avec ses pièces jointes ; déplacez-le de nouveau dans un moment."),
         QStringLiteral(" n'ont pas été déplacés vers le dossier patient ") + to + lostWhy +
             QStringLiteral(" Ils restent dans le dossier patient ") + from +
             QStringLiteral(", avec leurs pièces jointes ; déplacez-les de nouveau dans un "
                            "moment."),
         cap);
    tell(lines, cancelled,
         QStringLiteral(" n'a pas été déplacé vers le dossier patient ") + to +
             QStringLiteral(" : le déplacement a été arrêté. Il reste dans le dossier patient ") +
             from + QStringLiteral(", avec ses pièces jointes."),
         QStringLiteral(" n'ont pas été déplacés vers le dossier patient ") + to +
             QStringLiteral(" : le déplacement a été arrêté. Ils restent dans le dossier "
                            "patient ") +
             from + QStringLiteral(", avec leurs pièces jointes."),
         cap);
    tell(lines, notUndone,
         QStringLiteral(" a été copié sans ses pièces jointes dans le dossier patient ") + to +
             QStringLiteral(" (elles n'ont pas pu y être transférées) ; il se trouve encore dans "
                            "le dossier patient ") +
             from + QStringLiteral(", avec ses pièces jointes."),
         QStringLiteral(" ont été copiés sans leurs pièces jointes dans le dossier patient ") + to +
             QStringLiteral(" (elles n'ont pas pu y être transférées) ; ils se trouvent encore "
                            "dans le dossier patient ") +
             from + QStringLiteral(", avec leurs pièces jointes."),
         cap);
    const QString originalStays =
        QStringLiteral("original n'a pas pu être supprimée du dossier patient ") + from +
        QStringLiteral(" : elle y reste, cachée, jusqu'au prochain déplacement depuis ce "
                       "dossier.");
    tell(lines, originalLeft,
         QStringLiteral(" a été déplacé avec ses pièces jointes, mais une partie de leur ") +
             originalStays,
         QStringLiteral(" ont été déplacés avec leurs pièces jointes, mais une partie de leur ") +
             originalStays,
         cap);
    // Each with its own names.
    QStringList each;
    // These sentences are not grouped, since each names its own paths.
    for (const Step& s : steps) {
        const QString n = QString::number(s.piece.acte);
        if (!s.changesKept.isEmpty())
            each << QStringLiteral("Pour le document ") + n +
                        QStringLiteral(", des pièces jointes ajoutées, modifiées ou rouvertes "
                                       "pour y écrire pendant le déplacement n'ont pas suivi : "
                                       "elles restent dans le dossier patient ") +
                        from + QStringLiteral(" (") + CappedList::paths(s.changesKept, cap) +
                        QStringLiteral(").");
        if (!s.copyLeft.isEmpty())
            each << QStringLiteral("Pour le document ") + n +
                        QStringLiteral(", la copie de ses pièces jointes n'a pas pu être "
                                       "retirée du dossier patient ") +
                        to + QStringLiteral(" : elle y reste sous le nom ") +
                        FileItem::display(s.copyLeft) +
                        (AttachmentMove::isCopyName(s.copyLeft)
                             ? QStringLiteral(" jusqu'au prochain déplacement de pièces jointes "
                                              "vers ce dossier depuis un autre disque, qui la "
                                              "supprimera.")
                             : QStringLiteral("."));
    }
    // The per-document sentences are capped as one list, then the lines about earlier moves
    // follow.
    lines << CappedList::cut(each, cap);
    lines << MoveRecord::earlierLines(sourcePatient, earlier, cap);
    return lines.join(QLatin1Char('\n'));
}
