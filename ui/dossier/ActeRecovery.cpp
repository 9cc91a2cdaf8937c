/*
 * Builds and writes the recovery file for a document that could not be saved. places() lists the
 * candidate folders in order, and fileName() and contents() give the file's name and UTF-8 bytes.
 * write() walks the folders, adding a number to the name while it is taken, and goes to the next
 * folder on any other failure. patientName() strips the patient's name of what a file name cannot
 * hold, and writeNew() creates a file only where none exists and removes it unless every byte
 * reached the disk.
 */
#include "ui/dossier/ActeRecovery.h"

#include "data/Acte.h"
#include "data/Patient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

const QString kFolder = QStringLiteral("Non enregistrés");

// Keeps the whole name within a file system's 255 bytes.
const int kNameLength = 50;
// Highest copy number tried in one folder: once " (99)" is taken too, the next place is tried.
const int kNumbered = 99;

QString patientName(const Patient& p) {
    // simplified() trims and collapses inner whitespace, so an empty first name leaves no leading
    // space.
    QString name = (p.fprenom + QLatin1Char(' ') + p.fnom).simplified();
    for (QChar& c : name) {
        // Control characters and characters that some file systems refuse in names each become an
        // underscore.
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // Leading dots are dropped so the name cannot begin with one; a name made only of dots becomes
    // empty.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.size() > kNameLength) {
        name.truncate(kNameLength);
        // Truncating at 50 UTF-16 units can split a surrogate pair, and the lone high half is then
        // dropped.
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    // May be empty, and fileName() then leaves out the name and its " - " separator.
    return name.trimmed();
}

bool writeNew(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // NewOnly fails when the path already exists, so nothing is overwritten, and write() reads
    // that failure as a taken name.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // A short write, a failed flush or a failed fsync all count as failure, so a path is returned
    // only for bytes already on disk.
    const bool written = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    // A partial file is removed, so no cut copy remains and write() sees the path as free.
    if (!written)
        f.remove();
    return written;
}

} // namespace

QStringList ActeRecovery::places(const QString& databasesFolder, const QString& home) {
    QStringList p;
    if (!databasesFolder.isEmpty())
        p << databasesFolder + QLatin1Char('/') + kFolder;
    if (!home.isEmpty())
        p << home + QLatin1Char('/') + kFolder << home;
    return p;
}

QString ActeRecovery::fileName(const Patient& p, qint64 patientNumber, qint64 numero,
                               const QDateTime& when) {
    const QString name = patientName(p);
    // Example: an empty name, patient 12, document 7 gives "patient 12 - document 7 - " followed
    // by the time and ".txt".
    return (name.isEmpty() ? QString() : name + QStringLiteral(" - ")) +
           QStringLiteral("patient ") + QString::number(patientNumber) +
           QStringLiteral(" - document ") + QString::number(numero) + QStringLiteral(" - ") +
           when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".txt");
}

QByteArray ActeRecovery::contents(const Patient& p, qint64 patientNumber, qint64 numero,
                                  const Acte& a) {
    const QString head = QStringLiteral("Patient : ") + p.fprenom + QLatin1Char(' ') + p.fnom +
                         QStringLiteral(" (") + QString::number(patientNumber) +
                         QStringLiteral(")\nDocument : ") + QString::number(numero) +
                         QStringLiteral("\nDate : ") + a.fdateacte + QStringLiteral("\nDe : ") +
                         a.fde + QStringLiteral("\nSujet : ") + a.fsujet + QStringLiteral("\n\n");
    return (head + a.ftexte).toUtf8();
}

QString ActeRecovery::write(const QStringList& places, const QString& name,
                            const QByteArray& bytes) {
    // dot > 0 keeps a name that starts with its only dot whole; "a.txt" numbered 2 becomes "a
    // (2).txt".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (const QString& place : places) {
        // mkdir makes only the last level, so a place whose parent is missing is skipped.
        if (!QFileInfo(place).isDir() && !QDir().mkdir(place))
            continue;
        for (int n = 1; n <= kNumbered; ++n) {
            const QString path = place + QLatin1Char('/') +
                                 (n == 1 ? name
                                         : base + QStringLiteral(" (") + QString::number(n) +
                                               QLatin1Char(')') + suffix);
            if (writeNew(path, bytes))
                return path;
            // Taken: try the next number; anything else: the next place.
            if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
                break;
        }
    }
    return QString();
}
