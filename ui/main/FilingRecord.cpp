#include "ui/main/FilingRecord.h"

#include "data/GestionPatients.h"
#include "platform/FolderLock.h"
#include "ui/main/AttachmentMove.h"
#include "ui/main/Vouching.h"

#include <QCryptographicHash>

namespace {

const QByteArray kPrefix = QByteArrayLiteral(".ormelin-rangement");

QByteArray field(const QByteArray& bytes) {
    return bytes.isEmpty() ? QByteArrayLiteral("-") : bytes.toPercentEncoding();
}

QByteArray unfield(const QByteArray& text) {
    return text == "-" ? QByteArray() : QByteArray::fromPercentEncoding(text);
}

QByteArray encode(const FilingRecord::Entry& e) {
    return "rangement 1\n"
           "element " +
           field(e.name) + "\ntexte " + (e.receivedText ? "1" : "0") + "\npatient " +
           QByteArray::number(e.patient) + "\ndocument " + QByteArray::number(e.row.numero) + ' ' +
           QByteArray::number(e.row.rowid) + ' ' + field(e.rowDigest) + "\nrecu" +
           e.received.text() + ' ' + field(e.receivedDigest) + "\nsource " + field(e.source) +
           e.sourceIdentity.text() + "\nfin\n";
}

// False for a record a kill cut short: its row was never committed.
bool decode(const QByteArray& bytes, FilingRecord::Entry& e) {
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 8 || lines[0] != "rangement 1" || lines[7] != "fin")
        return false;
    const auto words = [&](int i, const char* key, qsizetype count) {
        const QList<QByteArray> w = lines[i].split(' ');
        return w.size() == count && w[0] == key ? w : QList<QByteArray>();
    };
    const QList<QByteArray> name = words(1, "element", 2), text = words(2, "texte", 2),
                            patient = words(3, "patient", 2), document = words(4, "document", 4),
                            received = words(5, "recu", 9), source = words(6, "source", 9);
    bool ok[4] = {};
    if (name.isEmpty() || text.isEmpty() || patient.isEmpty() || document.isEmpty() ||
        received.isEmpty() || source.isEmpty())
        return false;
    e.name = unfield(name[1]);
    e.receivedText = text[1] == "1";
    e.patient = patient[1].toLongLong(&ok[0]);
    e.row.numero = document[1].toLongLong(&ok[1]);
    e.row.rowid = document[2].toLongLong(&ok[2]);
    e.rowDigest = unfield(document[3]);
    e.receivedDigest = unfield(received[8]);
    e.source = unfield(source[1]);
    qsizetype at[2] = {1, 2};
    ok[3] = FileItem::Identity::read(received, at[0], e.received) &&
            FileItem::Identity::read(source, at[1], e.sourceIdentity);
    return ok[0] && ok[1] && ok[2] && ok[3] && !e.name.isEmpty();
}

// What the settling of one record did.
enum Settled {
    Kept,    // it cannot be judged now: a later listing does
    Dropped, // nothing of it is stored: nothing to tell
    Told,    // settled, and told
};

// Whether the copy of the attachments at copy, in the dossier, is a copy of
// source, still in the import folder: made across disks, the original never
// left. name: the item's, for an item filed alone, whose copy is the file of
// that name inside its document's folder.
bool isCopyOf(const QByteArray& source, const QByteArray& copy, const QByteArray& name,
              bool alone) {
    if (!alone)
        return FileItem::sameTree(source, copy);
    FileItem::Identity compared;
    const QByteArray file = FileItem::child(copy, name);
    return FileItem::kind(file) == FileItem::RegularFile &&
           FileItem::sameAs(file, source, compared) && FileItem::rawNames(copy).size() == 1;
}

// Whether the received file on record is still under its name, whole and
// unchanged: the same file holding the bytes stored from it.
bool receivedWhole(const QByteArray& path, const FilingRecord::Entry& e) {
    if (!(FileItem::identityOf(path) == e.received))
        return false;
    QByteArray bytes;
    return FileItem::readRegular(path, bytes) && FilingRecord::digestOf(bytes) == e.receivedDigest;
}

// Nothing of the report left the import folder: its row goes, after the copy
// of its attachments a copy across disks made (so that a kill between never
// leaves attachments that no document names), and after what a kill left of
// such a copy.
Settled undo(const FilingRecord::Entry& e, GestionDossier& dossier, const QByteArray& copy,
             ReceivedRemoval::GivenBack* told,
             const std::function<void(FilingRecord::UndoStep)>& steps) {
    const QByteArray folder = FileItem::native(dossier.factesfolder);
    QByteArray left;
    if (!AttachmentMove::takeCopyOut(copy, &left, [&steps] {
            if (steps)
                steps(FilingRecord::CopyAside);
        })) {
        // The document keeps it: stored, with its attachments still in view.
        if (told)
            told->storedLeft.append(e.name);
        return Told;
    }
    AttachmentMove::removeLeftCopies(folder);
    if (steps)
        steps(FilingRecord::CopyGone);
    if (!dossier.RemoveRow(e.row)) {
        if (told)
            told->notUndone.append(e.name + " (dossier " + QByteArray::number(e.patient) +
                                   ", document " + QByteArray::number(e.row.numero) + ')');
        return Told;
    }
    if (told)
        told->undone.append(e.name);
    return Told;
}

// Something of the report left the import folder, or changed there since it
// was stored: what is left of the filing is done. The attachments still in
// the import folder go into the document; the received file goes when it is
// still what was stored, or is named.
Settled complete(const QByteArray& folder, const FilingRecord::Entry& e, const QByteArray& copy,
                 const Vouching& vouching, bool& changed, ReceivedRemoval::GivenBack* told) {
    bool attachmentsIn = true;
    const QByteArray source = e.source.isEmpty() ? QByteArray() : FileItem::child(folder, e.source);
    if (!source.isEmpty() && FileItem::identityOf(source).sameItem(e.sourceIdentity)) {
        changed = true;
        if (FileItem::exists(copy)) {
            // Copied across disks, the original still in place: it goes
            // where it is the same as the copy; what changed since comes back.
            ReceivedRemoval::TreeRest rest;
            ReceivedRemoval::removeTreeIfSame(source, FileItem::identityOf(source), copy, vouching,
                                              nullptr, {}, rest);
            if (told)
                told->changed.append(rest.changed);
        } else {
            AttachmentMove::CopySteps steps;
            steps.vouching = &vouching;
            attachmentsIn = AttachmentMove::moveItem(source, copy, false, steps);
        }
    }
    // What the document now is, as told: whole, or without its attachments,
    // which stay in the import folder as an item of their own.
    const auto madeWhole = [&] {
        if (told)
            (attachmentsIn ? told->filed : told->withoutAttachments).append(e.name);
        return Told;
    };
    // An item filed alone is all attachments: what of its original left
    // hidden the listing judges, and tells.
    if (!e.receivedText)
        return attachmentsIn ? Told : madeWhole();
    const QByteArray receivedPath = FileItem::child(folder, e.name);
    QByteArray at = receivedPath;
    if (!FileItem::identityOf(at).sameItem(e.received)) {
        at = ReceivedRemoval::takenBack(folder, e.name);
        if (!at.isEmpty()) {
            changed = true;
        } else if (FileItem::exists(receivedPath)) {
            // Another file took its name since: it is not this document.
            if (told) {
                told->replaced.append(e.name);
                if (!attachmentsIn)
                    told->withoutAttachments.append(e.name);
            }
            return Told;
        } else {
            return madeWhole(); // removed before the kill
        }
    }
    const QByteArray name = at.mid(folder.size() + 1);
    const auto stays = [&](QList<QByteArray> ReceivedRemoval::GivenBack::*list) {
        if (told) {
            (told->*list).append(name);
            if (!attachmentsIn)
                told->withoutAttachments.append(e.name);
        }
        return Told;
    };
    QByteArray bytes;
    if (!(FileItem::identityOf(at) == e.received) || !FileItem::readRegular(at, bytes) ||
        FilingRecord::digestOf(bytes) != e.receivedDigest)
        return stays(&ReceivedRemoval::GivenBack::received);
    switch (ReceivedRemoval::removeIfSame(folder, name, e.received, bytes, vouching)) {
    case ReceivedRemoval::Removed:
    case ReceivedRemoval::Gone:
    case ReceivedRemoval::Waiting:
        changed = true;
        return madeWhole();
    case ReceivedRemoval::RemoveFailed:
        return stays(&ReceivedRemoval::GivenBack::storedLeft);
    case ReceivedRemoval::NotTheSame:
    case ReceivedRemoval::Modified:
    case ReceivedRemoval::Reopened:
        break;
    }
    return stays(&ReceivedRemoval::GivenBack::received);
}

Settled settleOne(const QByteArray& folder, const FilingRecord::Entry& e, GestionPatients& patients,
                  const Vouching& vouching, bool& changed, ReceivedRemoval::GivenBack* told,
                  const std::function<void(FilingRecord::UndoStep)>& undoSteps) {
    GestionDossier dossier(patients);
    if (!dossier.openExisting(e.patient)) {
        // No database, or one a kill left while its first document made it
        // (its schema empty once rolled back): nothing was stored. One that
        // cannot be read now is judged later.
        const QString path = patients.dossierFolder(e.patient) + QStringLiteral("/Patient.rsdb");
        SqlDatabase db;
        return !FileItem::exists(path) || (db.openExisting(path) && db.schemaIsEmpty()) ? Dropped
                                                                                        : Kept;
    }
    // Never committed, or undone already: nothing of it is stored. Its row id
    // was drawn for it alone: no other row can be taken for it.
    if (!dossier.holds(e.row, e.rowDigest))
        return Dropped;
    // What is made and removed in the dossier folder is done while no other
    // program files into it or moves documents out of it.
    const QByteArray dossierFolder = FileItem::native(dossier.factesfolder);
    const FolderLock held(dossierFolder);
    if (!held.mayGoOn())
        return Kept;
    const QByteArray copy = FileItem::child(dossierFolder, QByteArray::number(e.row.numero));
    const QByteArray source = e.source.isEmpty() ? QByteArray() : FileItem::child(folder, e.source);
    const bool sourceThere =
        source.isEmpty() || FileItem::identityOf(source).sameItem(e.sourceIdentity);
    const bool whole = !e.receivedText || receivedWhole(FileItem::child(folder, e.name), e);
    // Nothing left the import folder, nor changed: the row goes, unless the
    // original changed since it was copied (the copy is then the document's).
    if (whole && sourceThere &&
        (source.isEmpty() || !FileItem::exists(copy) ||
         isCopyOf(source, copy, e.source, !e.receivedText)))
        return undo(e, dossier, copy, told, undoSteps);
    return complete(folder, e, copy, vouching, changed, told);
}

} // namespace

FilingRecord::FilingRecord(const QByteArray& folder) : fFile(folder, kPrefix) {}

void FilingRecord::end() {
    fFile.end();
}

bool FilingRecord::put(const Entry& entry, int* error) {
    return fFile.put(encode(entry), error);
}

void FilingRecord::clear() {
    fFile.clear();
}

void FilingRecord::keep() {
    fFile.keep();
}

bool FilingRecord::isRecordName(const QByteArray& name) {
    return RecordFile::isName(kPrefix, name);
}

QByteArray FilingRecord::digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool FilingRecord::settle(const QByteArray& folder, const QList<QByteArray>& names,
                          GestionPatients& patients, const Vouching& vouching,
                          ReceivedRemoval::GivenBack* told, const FilingRecord* running,
                          const std::function<void(UndoStep)>& undoSteps) {
    QList<QByteArray> records;
    for (const QByteArray& name : names)
        if (isRecordName(name) &&
            !(running && running->fFile.isWrittenNow(FileItem::child(folder, name))))
            records.append(name);
    if (records.isEmpty() || patients.fDossiersPatients.isEmpty())
        return false;
    // The row of a program still at work is no kill's, nor, while the lock
    // cannot be taken (Blocked), the row of one at work there unlocked.
    const FolderLock lock(folder);
    if (!lock.mayGoOn())
        return false;
    bool changed = false;
    for (const QByteArray& record : std::as_const(records)) {
        const QByteArray path = FileItem::child(folder, record);
        QByteArray bytes;
        FileItem::Identity identity;
        switch (RecordFile::read(path, bytes, &identity)) {
        case RecordFile::Gone:
            continue;
        case RecordFile::Foreign:
            // Another user's, or one another user could have written: acted
            // on by nobody, and told once.
            if (told && RecordFile::toldOnce(path))
                told->foreign.append(record);
            continue;
        case RecordFile::Own:
            break;
        }
        Entry e;
        if (!decode(bytes, e)) {
            // Cut short by a kill: its row was never committed.
            RecordFile::remove(path, identity);
            continue;
        }
        if (settleOne(folder, e, patients, vouching, changed, told, undoSteps) != Kept)
            RecordFile::remove(path, identity);
    }
    return changed;
}
