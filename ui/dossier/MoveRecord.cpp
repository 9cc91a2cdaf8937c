/*
 * Keeps a record of a document move in both dossier folders, and settles the records a kill left
 * behind. put writes the same encoded entry into a record file in each folder, and end removes
 * them under each folder's lock. settle walks the record files in the given patients' folders. For
 * each one it takes the locks of that folder and of both dossiers, reads the record again, and
 * lets settleOne undo the move (the copy, then the new row) or complete it (the source row). Each
 * outcome is gathered in Told, and message turns that into the text the user is shown.
 */
#include "ui/dossier/MoveRecord.h"

#include "data/GestionPatients.h"
#include "platform/CappedList.h"
#include "platform/FolderLock.h"
#include "ui/main/AttachmentMove.h"
#include "ui/main/Vouching.h"

#include <algorithm>
#include <list>

namespace {

const QByteArray kPrefix = QByteArrayLiteral(".ormelin-deplacement");

// One line per part: a version header, then "source" with patient, numero, rowid and the
// attachment identity's text, then "cible" with patient, numero, rowid and digest ("-" when
// empty), then the end marker "fin".
QByteArray encode(const MoveRecord::Entry& e) {
    return "deplacement 1\nsource " + QByteArray::number(e.sourcePatient) + ' ' +
           QByteArray::number(e.sourceRow.numero) + ' ' + QByteArray::number(e.sourceRow.rowid) +
           e.attachments.text() + "\ncible " + QByteArray::number(e.targetPatient) + ' ' +
           QByteArray::number(e.targetRow.numero) + ' ' + QByteArray::number(e.targetRow.rowid) +
           ' ' + (e.digest.isEmpty() ? QByteArrayLiteral("-") : e.digest) + "\nfin\n";
}

// False for an empty record, or one a kill cut short: no move was committed
// under it.
bool decode(const QByteArray& bytes, MoveRecord::Entry& e) {
    const QList<QByteArray> lines = bytes.split('\n');
    // Without the "fin" line as the fourth line, the record was cut short before it was complete
    // and is refused.
    if (lines.size() < 4 || lines[0] != "deplacement 1" || lines[3] != "fin")
        return false;
    const QList<QByteArray> source = lines[1].split(' '), target = lines[2].split(' ');
    // The source line must split into exactly 11 words, with the attachment identity read from
    // word 4 on. The target line must have exactly 5 words.
    if (source.size() != 11 || source[0] != "source" || target.size() != 5 || target[0] != "cible")
        return false;
    // All six numbers must parse, and both patients and both numeros must be above zero. The
    // rowids only have to parse.
    bool ok[6] = {};
    e.sourcePatient = source[1].toLongLong(&ok[0]);
    e.sourceRow.numero = source[2].toLongLong(&ok[1]);
    e.sourceRow.rowid = source[3].toLongLong(&ok[2]);
    qsizetype at = 4;
    const bool identity = FileItem::Identity::read(source, at, e.attachments);
    e.targetPatient = target[1].toLongLong(&ok[3]);
    e.targetRow.numero = target[2].toLongLong(&ok[4]);
    e.targetRow.rowid = target[3].toLongLong(&ok[5]);
    e.digest = target[4];
    return std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) && identity &&
           e.sourcePatient > 0 && e.targetPatient > 0 && e.sourceRow.numero > 0 &&
           e.targetRow.numero > 0;
}

QList<QByteArray> recordsIn(const QByteArray& folder) {
    QList<QByteArray> records;
    for (const QByteArray& name : FileItem::rawNames(folder))
        if (MoveRecord::isRecordName(name))
            records.append(FileItem::child(folder, name));
    return records;
}

// Takes the locks of folders at once, in the order of their paths (as a
// move does): false when another program holds any of them.
bool holdAll(QList<QByteArray> folders, std::list<FolderLock>& locks) {
    // Sorting and removing duplicates makes every caller take the locks in one path order. A
    // folder given twice, such as the record's own folder when it is also the source, is locked
    // only once.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    // Stops at the first lock that cannot go on. The locks already taken stay in the caller's list
    // and are held until that list is destroyed. std::list never moves its elements, so each
    // FolderLock stays where it was built.
    for (const QByteArray& folder : std::as_const(folders))
        if (!locks.emplace_back(folder).mayGoOn())
            return false;
    return true;
}

// No database there, or one a kill left while making it: nothing in it.
bool noDatabase(const GestionPatients& reg, qint64 patient) {
    const QString path = reg.dossierFolder(patient) + QStringLiteral("/Patient.rsdb");
    SqlDatabase db;
    // A database that exists but will not open still counts as having documents, so its record is
    // kept rather than dropped.
    return !FileItem::exists(path) || (db.openExisting(path) && db.schemaIsEmpty());
}

enum Judged {
    Kept,    // it cannot be judged now: a later opening or move does
    Dropped, // nothing to tell
    Acted,   // undone or completed, or neither could be done: told
};

// Settles e, both dossier folders held: s tells how.
Judged settleOne(const MoveRecord::Entry& e, const QByteArray& sourceFolder,
                 const QByteArray& targetFolder, const GestionPatients& reg,
                 const Vouching& vouching, MoveRecord::Told& told, MoveRecord::Settled& s) {
    // The second patient was deleted since: what remains stays.
    if (FileItem::kind(targetFolder) != FileItem::Folder)
        return Dropped;
    GestionDossier target(reg);
    // A target that will not open is dropped only when no real database is there; otherwise the
    // record waits for a later opening.
    if (!target.openExisting(e.targetPatient))
        return noDatabase(reg, e.targetPatient) ? Dropped : Kept;
    bool readable = true;
    // The new row is looked for with the recorded row and digest. If that read fails, the record
    // is kept rather than judged on a guess.
    const bool held = target.holds(e.targetRow, e.digest, &readable);
    if (!readable)
        return Kept;
    // Never committed, or undone already.
    if (!held)
        return Dropped;
    // The first patient was deleted since: the document stays in the second
    // dossier, with what it has.
    if (FileItem::kind(sourceFolder) != FileItem::Folder) {
        // Before the record is dropped, AttachmentMove clears the copies left behind in the target
        // folder.
        AttachmentMove::removeLeftCopies(targetFolder);
        return Dropped;
    }
    GestionDossier source(reg);
    bool there = false;
    // Same rule as for the target: a source that cannot be read, or that has a database that will
    // not open, keeps the record.
    if (source.openExisting(e.sourcePatient)) {
        there = source.has(e.sourceRow, &readable);
        if (!readable)
            return Kept;
    } else if (!noDatabase(reg, e.sourcePatient)) {
        return Kept;
    }
    // Its row goes last: the move had ended.
    if (!there)
        return Dropped;
    const QByteArray copy = FileItem::child(targetFolder, QByteArray::number(e.targetRow.numero));
    const QByteArray original =
        FileItem::child(sourceFolder, QByteArray::number(e.sourceRow.numero));
    s.entry = e;
    // If no attachment identity was recorded, or the source's attachment folder is still the very
    // item that was recorded, the attachments never left: the move is undone. Otherwise they
    // reached the target, and the move is completed. For example, "<source>/7" still with the
    // recorded identity leads to an undo.
    if (!e.attachments.isValid() || FileItem::identityOf(original).sameItem(e.attachments)) {
        // Nothing left the first dossier: the copy goes from the second, then
        // the new row, never the other way round (a kill between would leave
        // attachments that no document has).
        told.dossiers.insert(e.targetPatient);
        QByteArray left;
        AttachmentMove::takeCopyOut(copy, &left);
        AttachmentMove::removeLeftCopies(targetFolder);
        // What could not be taken out is kept as a path relative to the target folder, cut after
        // the folder name and its separator.
        if (!left.isEmpty() && FileItem::exists(left))
            s.copyLeft = left.mid(targetFolder.size() + 1);
        // The && only removes the row once the copy is really gone. A copy still present leaves
        // the row in place and counts as NotUndone, so there are never attachments without a
        // document.
        s.outcome = !FileItem::exists(copy) && target.RemoveRow(e.targetRow)
                        ? MoveRecord::Undone
                        : MoveRecord::NotUndone;
        return Acted;
    }
    // Something left: the first dossier's row goes.
    told.dossiers.insert(e.sourcePatient);
    // A failed delete leaves the document in both dossiers, with its attachments in the target.
    if (!source.RemoveRow(e.sourceRow)) {
        s.outcome = MoveRecord::NotCompleted;
        return Acted;
    }
    s.outcome = MoveRecord::Completed;
    // What of the original stays hidden there is judged again now, as the
    // next move out of that dossier would.
    ReceivedRemoval::GivenBack back;
    ReceivedRemoval::giveBack(sourceFolder, FileItem::rawNames(sourceFolder), vouching, &back,
                              true);
    if (!back.changed.isEmpty() || !back.whole.isEmpty()) {
        // Findings are merged by source patient, so several records from one dossier add up in one
        // entry.
        ReceivedRemoval::GivenBack& all = told.givenBack[e.sourcePatient];
        all.changed.append(back.changed);
        all.whole.append(back.whole);
    }
    return Acted;
}

// The same move's record in folder (its twin) goes too.
void removeTwins(const QByteArray& folder, const QByteArray& bytes) {
    for (const QByteArray& path : recordsIn(folder)) {
        QByteArray other;
        FileItem::Identity identity;
        // Only files read as Own whose bytes equal this record are removed. Records of other moves
        // in the same folder stay.
        if (RecordFile::read(path, other, &identity) == RecordFile::Own && other == bytes)
            RecordFile::remove(path, identity);
    }
}

// A record acted on by nobody, in folder: told once a run, unless another
// program at work there holds it now, or nothing is on it.
void tellForeign(const QByteArray& folder, const QByteArray& path, MoveRecord::Told& told) {
    const FileItem::Identity identity = FileItem::identityOf(path);
    // An empty file is never told.
    if (identity.size == 0)
        return;
    // The lock is only probed here and released at once. It is not held while telling.
    if (const FolderLock lock(folder); lock.isBusy())
        return;
    if (RecordFile::toldOnce(path))
        told.foreign.append(path);
}

void settleRecord(const QByteArray& folder, const QByteArray& path, const GestionPatients& reg,
                  const Vouching& vouching, MoveRecord::Told& told) {
    QByteArray bytes;
    FileItem::Identity identity;
    switch (RecordFile::read(path, bytes, &identity)) {
    case RecordFile::Gone:
        return;
    case RecordFile::Foreign:
        tellForeign(folder, path, told);
        return;
    case RecordFile::Own:
        break;
    }
    MoveRecord::Entry e;
    const bool recorded = decode(bytes, e);
    // An undecodable record names no dossiers. Only its own folder is locked, and once the record
    // is confirmed unchanged it is removed.
    const QByteArray sourceFolder =
        recorded ? FileItem::native(reg.dossierFolder(e.sourcePatient)) : QByteArray();
    const QByteArray targetFolder =
        recorded ? FileItem::native(reg.dossierFolder(e.targetPatient)) : QByteArray();
    // If either patient has no folder path, the record is left alone without taking any lock.
    if (recorded && (sourceFolder.isEmpty() || targetFolder.isEmpty()))
        return;
    // The move of a program still at work is no kill's.
    std::list<FolderLock> locks;
    if (!holdAll(recorded ? QList<QByteArray>{folder, sourceFolder, targetFolder}
                          : QList<QByteArray>{folder},
                 locks)) {
        // left tells the caller that a record stays for later.
        told.left = true;
        return;
    }
    // Read again once held: it may have been another move's record when read.
    QByteArray now;
    FileItem::Identity nowIdentity;
    // Both the bytes and the file identity must match the first read. A record that was replaced
    // under the same name before the locks were held is not acted on.
    if (RecordFile::read(path, now, &nowIdentity) != RecordFile::Own || now != bytes ||
        !nowIdentity.sameItem(identity))
        return;
    if (!recorded) {
        RecordFile::remove(path, nowIdentity);
        return;
    }
    MoveRecord::Settled s;
    const Judged judged = settleOne(e, sourceFolder, targetFolder, reg, vouching, told, s);
    if (judged == Kept) {
        told.left = true;
        return;
    }
    // The record in the folder being walked goes first, then its twin in each dossier folder. One
    // of those is this folder, where the record is already gone.
    RecordFile::remove(path, nowIdentity);
    removeTwins(sourceFolder, bytes);
    removeTwins(targetFolder, bytes);
    if (judged == Acted)
        told.settled.append(s);
}

// "« a », « b »", at most cap of them.
QString quoted(const QList<QByteArray>& paths, int cap) {
    QStringList names;
    for (const QByteArray& path : paths)
        names.append(QStringLiteral("« ") + FileItem::display(path) + QStringLiteral(" »"));
    // Names beyond cap are cut by CappedList.
    return CappedList::cut(names, cap).join(QStringLiteral(", "));
}

// numero is the document's number in the source dossier and newNumero its number in the target.
// For example, document 7 completed from dossier 12 into 30 as 41 reads "…dans le dossier patient
// 30 (document 41)…".
QString sentence(const MoveRecord::Settled& s) {
    const MoveRecord::Entry& e = s.entry;
    const QString from = QString::number(e.sourcePatient);
    const QString to = QString::number(e.targetPatient);
    const QString numero = QString::number(e.sourceRow.numero);
    const QString newNumero = QString::number(e.targetRow.numero);
    const bool attachments = e.attachments.isValid();
    QString text = QStringLiteral("Le déplacement du document ") + numero +
                   QStringLiteral(" du dossier patient ") + from +
                   QStringLiteral(" vers le dossier patient ") + to +
                   QStringLiteral(" avait été interrompu ; ");
    switch (s.outcome) {
    case MoveRecord::Undone:
        text += QStringLiteral("il a été annulé : le document est resté dans le dossier patient ") +
                from +
                (attachments ? QStringLiteral(", avec ses pièces jointes.") : QStringLiteral("."));
        break;
    case MoveRecord::Completed:
        text += QStringLiteral("il a été achevé : le document est dans le dossier patient ") + to +
                QStringLiteral(" (document ") + newNumero + QStringLiteral(")") +
                (attachments ? QStringLiteral(", avec ses pièces jointes.") : QStringLiteral("."));
        break;
    case MoveRecord::NotUndone:
        text += QStringLiteral("il n'a pas pu être annulé : le document se trouve à la fois dans "
                               "le dossier patient ") +
                from + QStringLiteral(" (document ") + numero + QStringLiteral(")") +
                (attachments ? QStringLiteral(", avec ses pièces jointes,") : QString()) +
                QStringLiteral(" et dans le dossier patient ") + to +
                QStringLiteral(" (document ") + newNumero + QStringLiteral(").");
        break;
    case MoveRecord::NotCompleted:
        text += QStringLiteral("il n'a pas pu être achevé : le document se trouve à la fois dans "
                               "le dossier patient ") +
                to + QStringLiteral(" (document ") + newNumero + QStringLiteral(")") +
                (attachments ? QStringLiteral(", avec ses pièces jointes,") : QString()) +
                QStringLiteral(" et dans le dossier patient ") + from +
                QStringLiteral(" (document ") + numero + QStringLiteral(")") +
                (attachments ? QStringLiteral(", sans elles.") : QStringLiteral("."));
        break;
    }
    // Only the undo path sets copyLeft.
    if (!s.copyLeft.isEmpty())
        text += QStringLiteral(" Une copie de ses pièces jointes n'a pas pu être retirée du "
                               "dossier patient ") +
                to + QStringLiteral(" : elle y reste sous le nom ") +
                FileItem::display(s.copyLeft) + QStringLiteral(".");
    return text;
}

} // namespace

MoveRecord::MoveRecord(const QByteArray& sourceFolder, const QByteArray& targetFolder)
    : fSourceFolder(sourceFolder), fTargetFolder(targetFolder), fSource(sourceFolder, kPrefix),
      fTarget(targetFolder, kPrefix) {}

bool MoveRecord::put(const Entry& entry) {
    const QByteArray bytes = encode(entry);
    // The source file is written first. If either write fails, both are cleared so that no record
    // stands in a single folder.
    if (fSource.put(bytes) && fTarget.put(bytes))
        return true;
    clear();
    return false;
}

void MoveRecord::clear() {
    fSource.clear();
    fTarget.clear();
}

void MoveRecord::end() {
    // Held, no later settling removes a file just emptied while another
    // program makes its own under the name.
    for (RecordFile* file : {&fSource, &fTarget}) {
        // A file with no path was never put, so it is skipped.
        if (file->path().isEmpty())
            continue;
        // If the lock cannot be had, the file is kept for a later settle rather than ended
        // unlocked.
        if (const FolderLock lock(file == &fSource ? fSourceFolder : fTargetFolder); lock.mayGoOn())
            file->end();
        else
            file->keep();
    }
}

bool MoveRecord::isRecordName(const QByteArray& name) {
    return RecordFile::isName(kPrefix, name);
}

QStringList MoveRecord::earlierLines(qint64 patient, const ReceivedRemoval::GivenBack& back,
                                     int cap) {
    const QString from = QString::number(patient);
    QStringList lines;
    if (!back.changed.isEmpty())
        lines << QStringLiteral("Des pièces jointes ajoutées, modifiées ou rouvertes pour y "
                                "écrire pendant un déplacement précédent depuis le dossier "
                                "patient ") +
                     from + QStringLiteral(" n'ont pas suivi leur document : elles y restent (") +
                     CappedList::paths(back.changed, cap) + QStringLiteral(").");
    if (!back.whole.isEmpty())
        lines << QStringLiteral("Des pièces jointes d'un déplacement précédent attendaient d'être "
                                "supprimées du dossier patient ") +
                     from +
                     QStringLiteral(", mais rien ne permet de vérifier qu'elles sont identiques "
                                    "à leur copie : elles y restent, visibles (") +
                     CappedList::paths(back.whole, cap) + QStringLiteral(").");
    return lines;
}

bool MoveRecord::Told::isEmpty() const {
    return settled.isEmpty() && foreign.isEmpty() && givenBack.isEmpty();
}

void MoveRecord::settle(const QList<qint64>& patients, const GestionPatients& register_,
                        const Vouching& vouching, Told& told) {
    QList<qint64> looked;
    for (const qint64 patient : patients) {
        // Patients that are not positive, or that were already walked, are skipped, so each folder
        // is walked once.
        if (patient <= 0 || looked.contains(patient))
            continue;
        looked.append(patient);
        const QByteArray folder = FileItem::native(register_.dossierFolder(patient));
        if (folder.isEmpty())
            continue;
        for (const QByteArray& path : recordsIn(folder))
            settleRecord(folder, path, register_, vouching, told);
    }
}

QString MoveRecord::message(const Told& told, int cap) {
    QStringList each;
    for (const Settled& s : told.settled)
        each << sentence(s);
    // Only the settled sentences are capped here by count. Each earlierLines list and the foreign
    // names are capped inside their own lines.
    QStringList lines = CappedList::cut(each, cap);
    for (auto it = told.givenBack.cbegin(); it != told.givenBack.cend(); ++it)
        lines << earlierLines(it.key(), *it, cap);
    // One foreign record gets a singular sentence, and several get the plural one listing them
    // all.
    if (told.foreign.size() == 1)
        lines << QStringLiteral("Un fichier d'état d'un déplacement, ") +
                     quoted(told.foreign, cap) +
                     QStringLiteral(", n'a pas été écrit par Ormelin sous cet utilisateur, ou "
                                    "d'autres utilisateurs peuvent le modifier : il est laissé "
                                    "tel quel, et rien n'est fait d'après lui.");
    else if (told.foreign.size() > 1)
        lines << QStringLiteral("Des fichiers d'état de déplacements (") +
                     quoted(told.foreign, cap) +
                     QStringLiteral(") n'ont pas été écrits par Ormelin sous cet utilisateur, ou "
                                    "d'autres utilisateurs peuvent les modifier : ils sont "
                                    "laissés tels quels, et rien n'est fait d'après eux.");
    return lines.join(QLatin1Char('\n'));
}
