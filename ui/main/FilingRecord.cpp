#include "ui/main/FilingRecord.h"

#include "data/GestionPatients.h"
#include "platform/FolderLock.h"
#include "ui/main/Vouching.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kPrefix = QByteArrayLiteral(".ormelin-rangement");
constexpr int kTries = 1000;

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

enum Settled {
    Kept,       // it cannot be judged now: a later listing does
    Dropped,    // nothing to tell
    Filed,      // made whole
    Undone,     // nothing of it stored, everything in view
    StoredLeft, // stored, but still in view: neither could be done
    Changed,    // stored as read; the received file changed since and stays
};

// Takes the copy of the attachments out of the dossier, when it is a copy
// of what is still at source: made across disks, the original never left.
void dropCopy(const QByteArray& source, const QByteArray& copy, const QByteArray& name) {
    if (FileItem::kind(source) == FileItem::Folder) {
        if (FileItem::sameTree(source, copy))
            FileItem::removeTree(copy);
        return;
    }
    const QByteArray file = FileItem::child(copy, name);
    FileItem::Identity compared;
    if (FileItem::kind(file) == FileItem::RegularFile && FileItem::sameAs(file, source, compared))
        ::unlink(file.constData());
    FileItem::removeFolder(copy);
}

// shown: the received file's name in the folder, when it changed.
Settled settleOne(const QByteArray& folder, const FilingRecord::Entry& e, GestionPatients& patients,
                  const Vouching& vouching, bool& changed, QByteArray& shown) {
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
    const QByteArray receivedPath = FileItem::child(folder, e.name);
    const bool receivedThere =
        !e.receivedText || FileItem::identityOf(receivedPath).sameItem(e.received);
    const QByteArray sourcePath =
        e.source.isEmpty() ? QByteArray() : FileItem::child(folder, e.source);
    const bool sourceThere =
        e.source.isEmpty() || FileItem::identityOf(sourcePath).sameItem(e.sourceIdentity);
    // Never committed, or undone already: nothing of it is stored.
    if (!dossier.holds(e.row, e.rowDigest))
        return Dropped;

    if (receivedThere && sourceThere) {
        // Nothing left the import folder: the row goes, and its copy.
        if (!dossier.RemoveRow(e.row))
            return StoredLeft;
        const QByteArray copy = FileItem::child(FileItem::native(dossier.factesfolder),
                                                QByteArray::number(e.row.numero));
        if (!sourcePath.isEmpty() && FileItem::exists(copy))
            dropCopy(sourcePath, copy, e.source);
        return Undone;
    }
    // An item filed alone is all attachments: what of its original left
    // hidden the listing judges, and tells.
    if (!e.receivedText)
        return Dropped;
    // Something left: the received file goes too, once vouched for.
    QByteArray at = receivedPath;
    if (!FileItem::identityOf(at).sameItem(e.received)) {
        at = ReceivedRemoval::takenBack(folder, e.name);
        if (at.isEmpty())
            return Filed; // removed before the kill
        changed = true;
    }
    const QByteArray name = at.mid(folder.size() + 1);
    shown = name;
    QByteArray bytes;
    if (!(FileItem::identityOf(at) == e.received) || !FileItem::readRegular(at, bytes) ||
        FilingRecord::digestOf(bytes) != e.receivedDigest)
        return Changed;
    switch (ReceivedRemoval::removeIfSame(folder, name, e.received, bytes, vouching)) {
    case ReceivedRemoval::Removed:
    case ReceivedRemoval::Gone:
    case ReceivedRemoval::Waiting:
        changed = true;
        return Filed;
    case ReceivedRemoval::RemoveFailed:
        return StoredLeft;
    case ReceivedRemoval::NotTheSame:
    case ReceivedRemoval::Modified:
    case ReceivedRemoval::Reopened:
        break;
    }
    return Changed;
}

} // namespace

FilingRecord::FilingRecord(QByteArray folder) : fFolder(std::move(folder)) {}

FilingRecord::~FilingRecord() {
    end();
}

void FilingRecord::end() {
    if (fFd < 0)
        return;
    // Only an empty record goes: one a row left on record (a kill midway)
    // is the next listing's to settle. A listing may have removed it, empty,
    // and another program made its own under the name since: only this one
    // goes.
    struct stat st;
    if (::fstat(fFd, &st) == 0 && st.st_size == 0 &&
        FileItem::identityOf(fPath).sameItem(fIdentity))
        ::unlink(fPath.constData());
    ::close(fFd);
    fFd = -1;
}

bool FilingRecord::put(const Entry& entry) {
    // Removed by a listing while no row was on record (this program held
    // the folder only while it filed): the next row gets a file in view.
    if (fFd >= 0 && !FileItem::identityOf(fPath).sameItem(fIdentity))
        keep();
    if (fFd < 0) {
        for (int k = 1; k <= kTries && fFd < 0; ++k) {
            fPath =
                FileItem::child(fFolder, k == 1 ? kPrefix : kPrefix + '-' + QByteArray::number(k));
            fFd =
                ::open(fPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fFd < 0 && errno != EEXIST)
                return false;
        }
        if (fFd < 0)
            return false;
        fIdentity = FileItem::identityOf(fPath);
    }
    // Empty since the last row: what a kill leaves midway is a part of this
    // record, which reads as none.
    const QByteArray bytes = encode(entry);
    return ::pwrite(fFd, bytes.constData(), size_t(bytes.size()), 0) == ssize_t(bytes.size());
}

void FilingRecord::clear() {
    if (fFd >= 0 && ::ftruncate(fFd, 0) != 0)
        keep(); // a later listing finds the row settled
}

void FilingRecord::keep() {
    if (fFd < 0)
        return;
    ::close(fFd);
    fFd = -1;
}

bool FilingRecord::isRecordName(const QByteArray& name) {
    if (!name.startsWith(kPrefix))
        return false;
    if (name.size() == kPrefix.size())
        return true;
    if (name[kPrefix.size()] != '-' || name.size() == kPrefix.size() + 1)
        return false;
    for (qsizetype i = kPrefix.size() + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

QByteArray FilingRecord::digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool FilingRecord::settle(const QByteArray& folder, const QList<QByteArray>& names,
                          GestionPatients& patients, const Vouching& vouching,
                          ReceivedRemoval::GivenBack* told) {
    QList<QByteArray> records;
    for (const QByteArray& name : names)
        if (isRecordName(name))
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
        Entry e;
        if (!FileItem::readRegular(path, bytes))
            continue;
        if (!decode(bytes, e)) {
            ::unlink(path.constData());
            continue;
        }
        QByteArray shown = e.name;
        const Settled settled = settleOne(folder, e, patients, vouching, changed, shown);
        if (settled == Kept)
            continue;
        ::unlink(path.constData());
        if (!told)
            continue;
        switch (settled) {
        case Filed:
            told->filed.append(e.name);
            break;
        case Undone:
            told->undone.append(e.name);
            break;
        case StoredLeft:
            told->storedLeft.append(e.name);
            break;
        case Changed:
            told->received.append(shown);
            break;
        case Kept:
        case Dropped:
            break;
        }
    }
    return changed;
}
