#include "ui/main/InboxFiling.h"

#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/CappedList.h"
#include "platform/ChildName.h"
#include "platform/Clock.h"
#include "platform/FolderWatch.h"
#include "platform/GroupedInOrder.h"
#include "ui/main/AttachmentMove.h"
#include "ui/main/FilingRecord.h"
#include "ui/main/ReceivedName.h"
#include "ui/main/ReceivedRemoval.h"
#include "ui/main/Vouching.h"

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

// One part of the end-of-run message: what happened, the names (at most cap),
// what it means.
QString part(const QString& what, const QStringList& names, const QString& meaning, int cap) {
    QString text =
        what + QStringLiteral(" :\n\n") + CappedList::cut(names, cap).join(QLatin1Char('\n'));
    if (!meaning.isEmpty())
        text += QStringLiteral("\n\n") + meaning;
    return text;
}

// " : le disque est plein", or what else the system said of a refused
// write, as told after what failed; nothing when it said nothing plain.
QString errorText(int error) {
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral(" : le disque est plein");
    if (error == EACCES || error == EPERM || error == EROFS)
        return QStringLiteral(" : accès refusé");
    return QString();
}

// Why the dossier's database did not do what (opened, stored), as told
// after "car".
QString storeWhy(const GestionDossier& dossier, qint64 patient, const QString& what) {
    const QString base = QStringLiteral("la base du dossier patient %1").arg(patient);
    switch (dossier.factes.failure()) {
    case SqlDatabase::Busy:
        return base + QStringLiteral(" est occupée par un autre programme");
    case SqlDatabase::Full:
        return QStringLiteral("le disque du dossier patient %1 est plein").arg(patient);
    case SqlDatabase::ReadOnly:
        return base + QStringLiteral(" ne peut pas être écrite (« %1 »)")
                          .arg(dossier.factesfolder + QStringLiteral("/Patient.rsdb"));
    case SqlDatabase::NoFailure:
    case SqlDatabase::OtherFailure:
        break;
    }
    return base +
           QStringLiteral(" (« %1 ») ")
               .arg(dossier.factesfolder + QStringLiteral("/Patient.rsdb")) +
           what;
}

} // namespace

// What filing one row works on.
struct InboxFiling::Row {
    explicit Row(const InboxItem& i) : item(i) {}
    const InboxItem& item;
    QByteArray path;
    bool receivedText = false;
    hprim header;
    bool isHprim = false;
    FileItem::Identity identity;    // of the file read; invalid for a folder
    QByteArray bytes;               // of the received file, as read and stored
    FileItem::Identity attachments; // of its attachment folder when read; invalid: none
    bool sourceLeft = false;        // the attachments' copied original could not be removed
    bool changesReturned = false;   // part of that original went back to the import folder
    QByteArray copyLeft;            // what stays of a copy not taken back, in the dossier
    bool asked = false;             // the user chose the patient: time went by since it was read
    Vouching::Checked checked;      // what the check vouched for of what goes into the dossier
    GestionDossier::Added added;    // the document's row, once stored
    const FolderLock* importLock = nullptr;  // held while it is filed
    const FolderLock* dossierLock = nullptr; // held when its attachments go by a copy
    bool lockLost = false;                   // the move stopped: a lock was taken over
    bool inUse = false;                      // it stopped: an attachment was not vouched for
    int moveError = 0;                       // why the system refused the move (errno)
};

InboxFiling::InboxFiling(QString importFolder, GestionPatients* patients, const Clock& clock,
                         ChoosePatient choose)
    : fImportFolder(std::move(importFolder)), fImport(FileItem::native(fImportFolder)),
      fPatients(patients), fClock(clock), fChoose(std::move(choose)), fRecord(fImport) {}

InboxFiling::~InboxFiling() {
    // What a run kept for its rows goes while the folder is still held.
    if (fKeepLock && fImportLock && fImportLock->state() == FolderLock::Held &&
        fImportLock->stillHeld())
        ReceivedRemoval::endRun(fImport);
}

Vouching InboxFiling::vouching() const {
    return Vouching(fClock, fWatch, fImport, fLease);
}

void InboxFiling::step(Step s) const {
    if (fBetweenSteps)
        fBetweenSteps(s);
    // Between the stages of a row; never while a file has left its name.
    if (s == PatientChosen || s == Stored || s == Copied || s == Moved)
        fTold.tell();
}

QList<InboxFiling::Result> InboxFiling::fileRows(const QList<InboxItem>& items) {
    QList<Result> results;
    const qint64 count = items.size();
    fTold = ItemsProgress(fProgress, count);
    bool stopped = false;
    for (qint64 i = 0; i < count && !stopped; ++i) {
        const InboxItem& item = items.at(i);
        stopped = !fTold.begin(
            i, QStringLiteral("Document %1 sur %2 : %3").arg(i + 1).arg(count).arg(item.fichier()));
        if (!stopped)
            results.append(fileRow(item));
        stopped = stopped || fCancelled;
    }
    fTold = ItemsProgress();
    // Stopped before its end, the run says how far it got.
    if (stopped) {
        fLeft.stopped = true;
        fLeft.stoppedTotal = count;
        fLeft.stoppedStored = std::count_if(results.cbegin(), results.cend(),
                                            [](const Result& r) { return isStored(r.outcome); });
    }
    return results;
}

InboxFiling::Result InboxFiling::fileRow(const InboxItem& item) {
    const Result r = fileOne(item);
    const QString shown = item.fichier();
    // Every row left says why (the other causes are named as they are found).
    // What the settle told of the row is the whole truth once the row ends:
    // undone, then stored by this run, there is nothing left to tell of it;
    // made whole, it is told as such, not as gone.
    if (isStored(r.outcome))
        fLeft.interruptedUndone.removeAll(shown);
    else if (r.outcome == Missing && !fLeft.interruptedFiled.contains(shown))
        fLeft.missing.append(shown);
    else if (r.outcome == Changed)
        fLeft.changed.append(shown);
    else if (r.outcome == Unreadable)
        fLeft.unreadable.append(shown);
    return r;
}

InboxFiling::Result InboxFiling::fileOne(const InboxItem& item) {
    Result r;
    if (fCancelled) {
        r.outcome = Cancelled;
        return r;
    }
    Row row(item);
    if (fTold.count() == 0) {
        fTold = ItemsProgress(fProgress);
        fTold.begin(0, item.fichier());
    }
    noteWatch();
    if (!readItem(row, r) || !choosePatient(row, r))
        return r;
    // Opened before any lock is taken: a store that does not open says so in
    // a message, and no other program waits on that.
    GestionDossier dossier(*fPatients);
    if (!openStore(row, dossier, r))
        return r;
    // Another program listing or filing from the import folder meanwhile
    // would judge what this one has taken out before it is on record, and
    // remove what this one gives back. Never held while the user chooses.
    // One taken over since the last row is taken again.
    const bool newlyHeld =
        !fImportLock || fImportLock->state() != FolderLock::Held || !fImportLock->stillHeld();
    if (newlyHeld)
        fImportLock = std::make_unique<FolderLock>(fImport, waitFor(fImport), fProgress, &fClock);
    // Kept for the next row of a run.
    const auto release = qScopeGuard([this] {
        if (!fKeepLock) {
            fRecord.end(); // while the folder is held
            fImportLock.reset();
        }
    });
    row.importLock = fImportLock.get();
    if (!hold(row, fImport, QStringLiteral("le dossier d'importation"), *fImportLock, r))
        return r;
    // Whoever takes the folder first settles what a killed copy left there:
    // a report it stored is never stored a second time.
    if (newlyHeld)
        settleRecords();
    if (!readyToStore(row, r))
        return r;
    {
        // The dossier folder, where another program may be filing or moving
        // documents: its copies under "-copie", its hidden leftovers. Only a
        // copy across disks makes or removes anything there.
        const QByteArray folder = FileItem::native(dossier.factesfolder);
        std::optional<FolderLock> into;
        if (copiesAcross(row, folder)) {
            into.emplace(folder, waitFor(folder), fProgress, &fClock);
            row.dossierLock = &*into;
            if (!hold(row, folder, QStringLiteral("le dossier patient %1").arg(r.patient), *into,
                      r))
                return r;
        }
        if (!store(row, dossier, r)) {
            row.dossierLock = nullptr;
            return r;
        }
        const bool moved = moveOrUndo(row, dossier, r);
        row.dossierLock = nullptr;
        // Off record once settled either way: a kill before leaves it for
        // the next listing to settle.
        if (!moved) {
            fRecord.clear();
            return r;
        }
    }
    // What another program took over is not this one's to empty any more.
    // The row stays on record: the listing of whoever holds the folder now
    // finishes it.
    if (row.receivedText && !stillHeld(row)) {
        r.outcome = StoredLockLost;
        fLeft.storedLockLost.append(item.fichier());
        fRecord.keep();
        return r;
    }
    removeReceived(row, r);
    fRecord.clear();
    if (row.sourceLeft && r.outcome == Filed)
        r.outcome = SourceLeft;
    else if (row.changesReturned && r.outcome == Filed)
        r.outcome = ChangesReturned;
    return r;
}

bool InboxFiling::readItem(Row& row, Result& r) {
    r.outcome = Missing;
    if (fImport.isEmpty() || !ChildName::isValid(row.item.name) ||
        ReceivedRemoval::isPrivateName(row.item.name))
        return false;
    row.path = FileItem::child(fImport, row.item.name);
    const FileItem::Kind kind = FileItem::kind(row.path);
    if (kind == FileItem::Missing)
        return false;

    // What the inbox cannot read is passed over before any dialog: a link, a
    // pipe, a received file that is no regular file.
    r.outcome = Unreadable;
    row.receivedText = ReceivedName::isReceivedText(row.item.name);
    // Attachments alone: nothing to read, but each file may still arrive.
    if (kind == FileItem::Folder && !row.receivedText)
        return attachmentsDone(row) || stillReceived(row, r);
    if (kind != FileItem::RegularFile)
        return false;
    // Another file is read too, for the patient's choice; only its header.
    QByteArray bytes;
    bool noWriter = false;
    const FileItem::ReadResult read = FileItem::readWhole(
        row.path, bytes, row.identity, [this] { step(Read); },
        row.receivedText ? -1 : hprim::kHeaderLines, &noWriter, fLease);
    if (read == FileItem::NotRegular)
        return !row.receivedText; // another file that cannot be opened: blank panes
    if (read == FileItem::ChangedWhileRead) {
        r.outcome = Changed;
        return false;
    }
    const Vouching vouched = vouching();
    if (read == FileItem::BeingWritten ||
        !vouched.writerDone(row.path, vouched.seen(row.path), row.identity, noWriter))
        return stillReceived(row, r);
    // A file filed alone goes into the dossier itself.
    if (!row.receivedText)
        row.checked.insert(QByteArray(), row.identity);
    row.isHprim = row.header.LoadFromBytes(bytes, fClock.now().date().year()) == 0;
    // What is stored is made of these bytes: the received file goes only while
    // it still holds them.
    if (row.receivedText)
        row.bytes = std::move(bytes);
    // Another file under the listed name (another patient's, perhaps).
    if (row.receivedText && !row.item.sameHeader(row.header)) {
        r.outcome = Changed;
        return false;
    }
    const QByteArray folder =
        row.receivedText ? ReceivedName::attachmentFolderName(row.item.name) : QByteArray();
    if (!folder.isEmpty() && FileItem::kind(FileItem::child(fImport, folder)) == FileItem::Folder)
        row.attachments = FileItem::identityOf(FileItem::child(fImport, folder));
    // Its attachments go with it: stored while one is still being written,
    // they would be stored cut (and the original removed across disks).
    return attachmentsDone(row) || stillReceived(row, r);
}

bool InboxFiling::stillReceived(const Row& row, Result& r) {
    r.outcome = BeingReceived;
    fLeft.beingReceived.append(row.item.fichier());
    return false;
}

bool InboxFiling::attachmentsDone(Row& row) const {
    const QByteArray folder =
        row.receivedText ? ReceivedName::attachmentFolderName(row.item.name) : row.item.name;
    if (folder.isEmpty())
        return true;
    const QByteArray path = FileItem::child(fImport, folder);
    qint64 files = 0;
    const auto checking = [this, &files] {
        if (fProgress)
            fTold.tell(QStringLiteral("Vérification des pièces jointes…"), ++files);
    };
    // A file received alone is vouched for as it is read.
    return FileItem::kind(path) != FileItem::Folder ||
           vouching().treeDone(path, &row.checked, checking);
}

void InboxFiling::noteWatch() {
    if (!fWatch)
        return;
    if (const FolderWatch::Lapse lapse = fWatch->takeLapse(); lapse != FolderWatch::NoLapse)
        fLeft.watch = lapse;
}

bool InboxFiling::choosePatient(Row& row, Result& r) {
    r.outcome = NoPatient;
    if (!fPatients)
        return false;
    const hprim& listed = row.item.header;
    qint64 patient = -1;
    if (!listed.fprenom.isEmpty() && !listed.fnom.isEmpty() && !listed.fnaissance.isEmpty()) {
        Patient p;
        p.fprenom = listed.fprenom;
        p.fnom = listed.fnom;
        p.fdatenaissance = listed.fnaissance;
        patient = fPatients->Search(p);
    }
    if (patient <= 0 && fChoose) {
        // The user may take long: another program takes its turn meanwhile.
        fImportLock.reset();
        patient = fChoose(FileItem::display(row.path), row.header, row.isHprim);
        row.asked = true;
    }
    if (patient <= 0)
        return false;
    r.patient = patient;
    step(PatientChosen);
    return true;
}

bool InboxFiling::readyToStore(Row& row, Result& r) {
    // The dialog may have stayed open a long time.
    // Filed meanwhile by another program, which held the import folder.
    if (!FileItem::exists(row.path)) {
        r.outcome = Missing;
        return false;
    }
    if (row.receivedText && !(FileItem::identityOf(row.path) == row.identity)) {
        r.outcome = Changed;
        return false;
    }
    if (vouching().seen(row.path) == FolderWatch::Writing || (row.asked && !attachmentsDone(row)))
        return stillReceived(row, r);
    // Stored but left in the import folder, it would be stored again next time.
    if (!(fCanRemove ? fCanRemove(row.path) : FileItem::canRemoveName(row.path))) {
        r.outcome = NotRemovable;
        fLeft.notRemovable.append(row.item.fichier());
        return false;
    }
    return true;
}

bool InboxFiling::openStore(const Row& row, GestionDossier& dossier, Result& r) {
    // A new dossier's database is made with its first document: one
    // transaction, one flush to disk. What fails is named in the run's message.
    dossier.fQuiet = true;
    if (dossier.InitCreate(r.patient, true) != 0 || dossier.factesfolder.isEmpty()) {
        r.outcome = StoreNotOpened;
        notFiled(row,
                 storeWhy(dossier, r.patient, QStringLiteral("n'a pas pu être ouverte ni créée")));
        return false;
    }
    return true;
}

void InboxFiling::notFiled(const Row& row, const QString& why) {
    fLeft.notFiled.append(row.item.fichier());
    fLeft.notFiledWhy.append(why);
}

void InboxFiling::settleRecords() {
    ReceivedRemoval::GivenBack settled;
    if (fPatients && FilingRecord::settle(fImport, FileItem::rawNames(fImport), *fPatients,
                                          vouching(), &settled, &fRecord))
        ReceivedRemoval::giveBack(fImport, FileItem::rawNames(fImport), vouching(), &settled);
    noteGivenBack(settled);
}

bool InboxFiling::isStored(Outcome outcome) {
    switch (outcome) {
    case Filed:
    case StoredNotRemoved:
    case StoredReplaced:
    case StoredModified:
    case StoredReopened:
    case SourceLeft:
    case ChangesReturned:
    case StoredLockLost:
        return true;
    default:
        return false;
    }
}

std::chrono::milliseconds InboxFiling::waitFor(const QByteArray& folder) const {
    return fBusy.contains(folder) ? std::chrono::milliseconds(0) : fLockWait;
}

bool InboxFiling::hold(const Row& row, const QByteArray& folder, const QString& what,
                       const FolderLock& lock, Result& r) {
    if (lock.mayGoOn())
        return true;
    if (lock.state() == FolderLock::Cancelled) {
        r.outcome = Cancelled;
        fCancelled = true;
        return false;
    }
    if (lock.state() == FolderLock::Blocked) {
        r.outcome = Blocked;
        fLeft.blocked.append(row.item.fichier());
        fLeft.blockedFolder.append(what);
        fLeft.blockedLock.append(FileItem::display(lock.lockPath()));
        return false;
    }
    r.outcome = Busy;
    fLeft.busy.append(row.item.fichier());
    fLeft.busyBy.append(what + QStringLiteral(" est occupé par ") + lock.holder().phrase());
    fBusy.insert(folder);
    return false;
}

bool InboxFiling::stillHeld(const Row& row) const {
    return (!row.importLock || row.importLock->stillHeld()) &&
           (!row.dossierLock || row.dossierLock->stillHeld());
}

bool InboxFiling::store(Row& row, GestionDossier& dossier, Result& r) {
    Acte acte;
    acte.fdateacte = row.item.header.fdatedossier;
    if (acte.fdateacte.isEmpty())
        acte.SetDefaultDate(fClock);
    if (row.receivedText) {
        acte.fde = row.header.femetteur;
        acte.ftexte = row.header.fTexte;
    }
    // On record before it commits: whatever a kill interrupts from then on,
    // the next listing makes whole or undoes.
    FilingRecord::Entry entry;
    entry.name = row.item.name;
    entry.receivedText = row.receivedText;
    entry.patient = r.patient;
    entry.rowDigest = GestionDossier::digest(acte);
    if (row.receivedText) {
        entry.received = row.identity;
        entry.receivedDigest = FilingRecord::digestOf(row.bytes);
    }
    if (const QByteArray source = attachmentsSource(row); !source.isEmpty()) {
        entry.source = source.mid(fImport.size() + 1);
        entry.sourceIdentity = FileItem::identityOf(source);
    }
    int recordError = 0;
    bool recorded = true;
    const qint64 numero = dossier.AddActe(acte, &row.added, [&](const GestionDossier::Added& a) {
        entry.row = a;
        recorded = fRecord.put(entry, &recordError);
        step(OnRecord);
        return recorded;
    });
    if (numero <= 0) {
        fRecord.clear();
        r.outcome = NotStored;
        if (!recorded)
            notFiled(row, recordError == ENOSPC || recordError == EDQUOT
                              ? QStringLiteral("le disque du dossier d'importation est plein : "
                                               "le rangement n'a pas pu y être noté")
                              : QStringLiteral("le rangement n'a pas pu être noté dans le dossier "
                                               "d'importation (écriture refusée)"));
        else
            notFiled(row, storeWhy(dossier, r.patient, QStringLiteral("a refusé le document")));
        return false;
    }
    r.numero = numero;
    step(Stored);
    return true;
}

bool InboxFiling::moveOrUndo(Row& row, GestionDossier& dossier, Result& r) {
    if (moveAttachments(row, dossier.factesfolder, r.numero)) {
        step(Moved);
        return true;
    }
    if (!row.copyLeft.isEmpty()) {
        fLeft.copiesLeft.append(QStringLiteral("%1 (dossier %2 : %3)")
                                    .arg(row.item.fichier())
                                    .arg(r.patient)
                                    .arg(FileItem::display(row.copyLeft)));
        if (AttachmentMove::isCopyName(row.copyLeft))
            fLeft.copyNamedLeft = true;
    }
    // Only the row stored: another copy's document may share its number.
    if (dossier.RemoveRow(row.added)) {
        r.numero = -1;
        r.outcome = row.lockLost ? LockLost : MoveFailed;
        if (row.lockLost)
            fLeft.lockLost.append(row.item.fichier());
        else if (!row.inUse)
            notFiled(row, QStringLiteral("leurs pièces jointes n'ont pas pu être déplacées dans le "
                                         "dossier patient %1")
                                  .arg(r.patient) +
                              errorText(row.moveError));
        return false;
    }
    // Stored without its attachments, with everything still in the import folder.
    r.outcome = NotUndone;
    fLeft.notUndone.append(QStringLiteral("%1 (dossier %2, document %3)")
                               .arg(row.item.fichier())
                               .arg(r.patient)
                               .arg(r.numero));
    return false;
}

QByteArray InboxFiling::attachmentsSource(const Row& row) const {
    if (!row.receivedText)
        return FileItem::child(fImport, row.item.name);
    const QByteArray folder = ReceivedName::attachmentFolderName(row.item.name);
    if (folder.isEmpty())
        return QByteArray();
    const QByteArray source = FileItem::child(fImport, folder);
    if (FileItem::kind(source) != FileItem::Folder)
        return QByteArray(); // only a folder is an attachment folder
    // A folder put in its place since the file was read is a newer
    // version's: it stays for that version.
    if (row.attachments.isValid() && !row.attachments.sameItem(FileItem::identityOf(source)))
        return QByteArray();
    return source;
}

bool InboxFiling::copiesAcross(const Row& row, const QByteArray& dossier) const {
    const QByteArray source = attachmentsSource(row);
    return !source.isEmpty() && (fCopyRoad || !AttachmentMove::renames(source, dossier));
}

bool InboxFiling::moveAttachments(Row& row, const QString& dossier, qint64 numero) {
    // What goes into the dossier: the attachment folder of a received file, or
    // the item itself when it is no received file.
    const QByteArray& name = row.item.name;
    const QByteArray source = attachmentsSource(row);
    if (source.isEmpty())
        return true;

    const QByteArray target =
        FileItem::child(FileItem::native(dossier), QByteArray::number(numero));
    // A folder left under this number by a deleted document is kept aside.
    QByteArray aside;
    if (FileItem::exists(target)) {
        aside = AttachmentMove::setAside(target, fClock.ticks());
        if (aside.isEmpty())
            return false;
    }
    const Vouching vouched = vouching();
    AttachmentMove::CopySteps steps;
    steps.vouching = &vouched;
    steps.checked = &row.checked;
    steps.copied = [this] { step(Copied); };
    steps.removing = [this] { step(SourceAside); };
    if (fProgress)
        steps.progress = [this](const QString& what, qint64 done, qint64 total) {
            fTold.tell(what, done, total);
        };
    steps.stillHeld = [this, &row] { return stillHeld(row); };
    // The road chosen with the locks: no copy is made without the dossier's.
    steps.renameOnly = !row.dossierLock;
    bool moved;
    if (FileItem::kind(source) == FileItem::Folder) {
        moved = AttachmentMove::moveItem(source, target, fCopyRoad, steps);
    } else {
        // A file received on its own goes inside the document's folder.
        moved = FileItem::makeFolder(target) &&
                AttachmentMove::moveItem(source, FileItem::child(target, name), fCopyRoad, steps);
        // Not moved, or gone back for it was not vouched for: no folder for nothing.
        FileItem::removeFolder(target);
    }
    row.lockLost = steps.lockLost;
    row.moveError = steps.error;
    row.inUse = steps.inUse;
    row.sourceLeft = moved && !steps.rest.left.isEmpty();
    row.changesReturned = moved && !steps.rest.returned.isEmpty();
    for (const QByteArray& path : std::as_const(steps.rest.changed))
        fLeft.returned.append(FileItem::display(path));
    if (!steps.copyLeft.isEmpty())
        row.copyLeft = steps.copyLeft.mid(FileItem::native(dossier).size() + 1);
    if (!moved && !aside.isEmpty())
        FileItem::renameNoReplace(aside, target);
    return moved;
}

void InboxFiling::removeReceived(const Row& row, Result& r) {
    r.outcome = Filed;
    if (!row.receivedText)
        return; // the item itself went into the dossier
    // Whatever the name holds now is removed only if it is what was stored.
    const ReceivedRemoval::Result removed = ReceivedRemoval::removeIfSame(
        fImport, row.item.name, row.identity, row.bytes, vouching(), [this] { step(Taken); },
        fKeepLock);
    switch (removed) {
    case ReceivedRemoval::Removed:
    case ReceivedRemoval::Gone:
    case ReceivedRemoval::Waiting: // a later listing removes it
        return;
    case ReceivedRemoval::Reopened:
        // A sender opened it again to write: what it writes is in no document.
        r.outcome = StoredReopened;
        fLeft.reopened.append(row.item.fichier());
        return;
    case ReceivedRemoval::NotTheSame:
        // Another file holds the name: the one stored is gone from it.
        r.outcome = StoredReplaced;
        fLeft.replaced.append(row.item.fichier());
        return;
    case ReceivedRemoval::Modified:
        // The same file, grown or rewritten: what it holds now is not stored.
        r.outcome = StoredModified;
        fLeft.modified.append(row.item.fichier());
        return;
    case ReceivedRemoval::RemoveFailed:
        r.outcome = StoredNotRemoved;
        fLeft.storedNotRemoved.append(row.item.fichier());
        return;
    }
}

QString InboxFiling::endOfRunMessage(const Left& left, int cap) {
    const QString twice =
        QStringLiteral("Les ranger de nouveau les enregistrerait une seconde fois.");
    QStringList parts;
    // One part a kind, only where there is something to tell.
    const auto tell = [&](const QString& what, const QStringList& names,
                          const QString& meaning = {}) {
        if (!names.isEmpty())
            parts.append(part(what, names, meaning, cap));
    };
    if (left.stopped)
        parts.append(QStringLiteral("Rangement arrêté à votre demande : %1 %2 sur %3.")
                         .arg(left.stoppedStored)
                         .arg(left.stoppedStored > 1 ? QStringLiteral("documents rangés")
                                                     : QStringLiteral("document rangé"))
                         .arg(left.stoppedTotal));
    tell(QStringLiteral("Ces documents ont été rangés, mais leur "
                        "fichier est resté dans le dossier d'importation"),
         left.storedNotRemoved, twice);
    tell(QStringLiteral("Ces documents ont été rangés, mais un "
                        "autre fichier a pris leur nom dans le dossier "
                        "d'importation"),
         left.replaced,
         QStringLiteral("Les fichiers qui portent maintenant ces noms n'ont pas "
                        "été rangés."));
    tell(QStringLiteral("Ces documents ont été rangés tels "
                        "qu'ils ont été lus, mais leur fichier a "
                        "été modifié ensuite et est resté "
                        "dans le dossier d'importation"),
         left.modified,
         QStringLiteral("Leurs modifications n'ont pas été "
                        "rangées ; les ranger de nouveau enregistrerait "
                        "leur fichier en entier, à côté du "
                        "document déjà rangé."));
    tell(QStringLiteral("Ces documents ont été rangés tels qu'ils ont été lus, mais un "
                        "programme a rouvert leur fichier pour y écrire ; il est resté "
                        "dans le dossier d'importation"),
         left.reopened,
         QStringLiteral("Ce qui y est écrit ensuite n'est pas rangé ; une fois l'écriture "
                        "terminée, les ranger de nouveau enregistrerait leur fichier en "
                        "entier, à côté du document déjà rangé."));
    tell(QStringLiteral("Ces documents ont été enregistrés sans "
                        "leurs pièces jointes, qui n'ont pas pu être "
                        "déplacées ; leur fichier et leurs pièces "
                        "jointes sont restés dans le dossier d'importation"),
         left.notUndone, twice);
    tell(QStringLiteral("Les pièces jointes de ces fichiers n'ont pas pu être "
                        "rangées, et la copie qui en avait été faite n'a pas pu "
                        "être retirée du dossier du patient, où elle reste"),
         left.copiesLeft,
         QStringLiteral("Les pièces jointes elles-mêmes sont restées dans le "
                        "dossier d'importation.") +
             (left.copyNamedLeft ? QStringLiteral(" Une copie dont le nom finit par "
                                                  "-copie sera supprimée au prochain rangement "
                                                  "ou déplacement de pièces jointes vers ce "
                                                  "dossier depuis un autre disque.")
                                 : QString()));
    tell(QStringLiteral("Ces fichiers n'ont pas été rangés, car ils "
                        "ne peuvent pas être retirés du dossier "
                        "d'importation"),
         left.notRemovable);
    tell(QStringLiteral("Ces fichiers sont encore en cours de réception et "
                        "n'ont pas été rangés"),
         left.beingReceived,
         QStringLiteral("Rangez-les de nouveau une fois leur réception "
                        "terminée."));
    // One part for each holder met, in the order met.
    for (const auto& [by, names] : groupedInOrder(left.busyBy, left.busy))
        tell(QStringLiteral("Ces fichiers n'ont pas été rangés, car ") +
                 (by.isEmpty() ? QStringLiteral("un autre programme travaille en ce moment dans "
                                                "le dossier d'importation ou dans le dossier "
                                                "patient")
                               : by),
             names, QStringLiteral("Rangez-les de nouveau dans un moment."));
    // One part for each cause, in the order met.
    for (const auto& [why, names] : groupedInOrder(left.notFiledWhy, left.notFiled))
        tell(QStringLiteral("Ces fichiers n'ont pas été rangés, car ") + why, names,
             QStringLiteral("Ils sont restés, entiers, dans le dossier d'importation ; "
                            "rangez-les de nouveau une fois ce problème réglé."));
    tell(QStringLiteral("Ces fichiers ne sont plus dans le dossier d'importation ; ils n'ont pas "
                        "été rangés"),
         left.missing,
         QStringLiteral("Un autre exemplaire d'Ormelin les a peut-être rangés entre-temps."));
    tell(QStringLiteral("Ces fichiers ont été modifiés depuis qu'ils sont affichés, ou pendant "
                        "leur lecture ; ils n'ont pas été rangés"),
         left.changed, QStringLiteral("Vérifiez-les, puis rangez-les de nouveau."));
    tell(QStringLiteral("Ces éléments ne peuvent pas être lus : ce ne sont ni des fichiers "
                        "ordinaires ni des dossiers ; ils n'ont pas été rangés"),
         left.unreadable);
    // One part for each lock that cannot be taken.
    for (const auto& [lock, names] : groupedInOrder(left.blockedLock, left.blocked))
        tell(QStringLiteral("Ces fichiers n'ont pas été rangés, car ") +
                 left.blockedFolder.value(left.blockedLock.indexOf(lock)) +
                 QStringLiteral(" ne peut pas être verrouillé"),
             names,
             FolderLock::notTakable(lock) +
                 QStringLiteral(". Si aucun exemplaire d'Ormelin ne travaille dans ce dossier, "
                                "supprimez ") +
                 FolderLock::quotedName() + QStringLiteral(", puis rangez-les de nouveau."));
    const QString lostWhy =
        QStringLiteral("un autre exemplaire d'Ormelin a repris la main sur le dossier "
                       "d'importation ou sur le dossier patient, Ormelin n'ayant pas montré à "
                       "temps sur ce poste qu'il y travaillait encore");
    tell(QStringLiteral("Ces fichiers n'ont pas été rangés : pendant leur rangement, ") + lostWhy,
         left.lockLost,
         QStringLiteral("Ils sont restés dans le dossier d'importation, avec leurs pièces "
                        "jointes ; rangez-les de nouveau dans un moment."));
    tell(QStringLiteral("Ces documents ont été rangés avec leurs pièces jointes, mais leur "
                        "fichier est resté dans le dossier d'importation : avant qu'il en soit "
                        "retiré, ") +
             lostWhy,
         left.storedLockLost, twice);
    if (left.watch != FolderWatch::NoLapse)
        parts.append((left.watch == FolderWatch::NotStarted
                          ? QStringLiteral("Le dossier d'importation n'est pas surveillé : "
                                           "la surveillance n'a pas pu démarrer.")
                      : left.watch == FolderWatch::FoldersNotWatched
                          ? QStringLiteral("Des dossiers du dossier d'importation ne sont pas "
                                           "surveillés : le système n'a plus de surveillance "
                                           "disponible, ou leur accès est refusé.")
                          : QStringLiteral("La surveillance du dossier d'importation a perdu "
                                           "le fil des écritures.")) +
                     QStringLiteral(" Un fichier reçu dont rien ne garantit que l'écriture est "
                                    "terminée n'est rangé qu'après une minute sans "
                                    "modification."));
    tell(QStringLiteral("Ces pièces jointes ont été rangées, "
                        "mais leur original n'a pas pu être supprimé "
                        "du dossier d'importation, où il reste sous un nom "
                        "caché"),
         left.sourcesLeft,
         QStringLiteral("Il n'est pas listé et ne sera pas rangé une "
                        "seconde fois. Ce qui y reste identique à sa copie "
                        "rangée sera supprimé dès que le dossier "
                        "d'importation le permettra ; si quelque chose y est "
                        "ajouté ou modifié d'ici là, cela reviendra dans le "
                        "dossier d'importation, avec ce qui n'aura pas encore "
                        "pu être supprimé."));
    tell(QStringLiteral("Ces pièces jointes ont été ajoutées, modifiées ou "
                        "rouvertes pour y écrire pendant leur rangement ; elles "
                        "n'ont pas été rangées et sont restées dans le dossier "
                        "d'importation"),
         left.returned,
         QStringLiteral("Elles ne sont pas jointes au document rangé, qui a "
                        "ses autres pièces jointes ; rangez-les à leur tour "
                        "une fois leur réception terminée."));
    tell(QStringLiteral("Ces pièces jointes ont été ajoutées, modifiées ou "
                        "rouvertes pour y écrire après que leur dossier a été "
                        "copié dans un document rangé ; elles n'ont pas été "
                        "rangées et sont revenues dans le dossier d'importation"),
         left.changedBack,
         QStringLiteral("Elles ne sont pas jointes au document rangé, qui a "
                        "ses autres pièces jointes ; rangez-les à leur tour "
                        "une fois leur réception terminée."));
    tell(QStringLiteral("Ces documents ont été rangés tels qu'ils ont été lus, "
                        "mais leur fichier a été modifié ou rouvert pour y écrire "
                        "avant d'être supprimé ; il est revenu dans le dossier "
                        "d'importation"),
         left.receivedBack,
         QStringLiteral("Ce qui y a été écrit ensuite n'est pas rangé ; une fois "
                        "l'écriture terminée, les ranger de nouveau enregistrerait "
                        "leur fichier en entier, à côté du document déjà rangé."));
    tell(QStringLiteral("Ces éléments attendaient d'être supprimés, mais rien "
                        "ne permet de vérifier qu'ils sont identiques à leur "
                        "copie rangée ; ils sont revenus dans le dossier "
                        "d'importation"),
         left.uncheckedBack,
         QStringLiteral("Ils ont peut-être déjà été rangés : vérifiez-les "
                        "avant de les ranger."));
    tell(QStringLiteral("Le rangement de ces documents avait été interrompu ; il a été "
                        "achevé : ils sont rangés, avec leurs pièces jointes, et ont quitté le "
                        "dossier d'importation"),
         left.interruptedFiled);
    tell(QStringLiteral("Le rangement de ces documents avait été interrompu ; il a été "
                        "annulé : ils ne sont dans aucun dossier patient et sont restés, "
                        "entiers, dans le dossier d'importation"),
         left.interruptedUndone, QStringLiteral("Rangez-les de nouveau."));
    tell(QStringLiteral("Le rangement de ces documents avait été interrompu ; il a été "
                        "achevé, mais sans leurs pièces jointes, qui n'ont pas pu être déplacées "
                        "dans le dossier patient et sont restées dans le dossier d'importation"),
         left.interruptedWithoutAttachments,
         QStringLiteral("Elles y sont listées à part ; rangez-les à leur tour."));
    tell(QStringLiteral("Ces fichiers d'état de rangement, dans le dossier d'importation, "
                        "n'appartiennent pas à votre compte, ou un autre compte a pu y écrire : "
                        "Ormelin les laisse tels quels et ne s'en sert pas"),
         left.foreignRecords,
         QStringLiteral("Le rangement interrompu qu'ils décrivent ne peut être réglé que par le "
                        "compte qui l'a commencé ; si aucun rangement n'a été interrompu, ils "
                        "peuvent être supprimés."));
    tell(QStringLiteral("Ces fichiers reçus n'ont pas pu reprendre leur nom "
                        "dans le dossier d'importation, où ils restent sous "
                        "un nom caché"),
         left.notGivenBack,
         QStringLiteral("Ils ne sont pas listés ; ils reprendront leur nom "
                        "dès que le dossier d'importation le permettra."));
    return parts.join(QStringLiteral("\n\n"));
}

void InboxFiling::noteGivenBack(const ReceivedRemoval::GivenBack& back) {
    noteGivenBack(back, fLeft);
}

void InboxFiling::noteGivenBack(const ReceivedRemoval::GivenBack& back, Left& left) {
    const auto add = [](const QList<QByteArray>& paths, QStringList& into) {
        for (const QByteArray& path : paths)
            into.append(FileItem::display(path));
    };
    add(back.changed, left.changedBack);
    add(back.whole, left.uncheckedBack);
    add(back.received, left.receivedBack);
    add(back.filed, left.interruptedFiled);
    add(back.undone, left.interruptedUndone);
    add(back.storedLeft, left.storedNotRemoved);
    add(back.withoutAttachments, left.interruptedWithoutAttachments);
    add(back.notUndone, left.notUndone);
    add(back.replaced, left.replaced);
    add(back.foreign, left.foreignRecords);
}

QString InboxFiling::givenBackMessage(const ReceivedRemoval::GivenBack& back, int cap) {
    Left left;
    noteGivenBack(back, left);
    return endOfRunMessage(left, cap);
}

void InboxFiling::noteHidden() {
    const ReceivedRemoval::Hidden hidden = ReceivedRemoval::hidden(fImport);
    for (const QByteArray& path : hidden.removing)
        fLeft.sourcesLeft.append(FileItem::display(path));
    for (const QByteArray& path : hidden.taken)
        fLeft.notGivenBack.append(FileItem::display(path));
}
