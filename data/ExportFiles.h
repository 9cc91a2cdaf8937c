#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The items an export writes, put under their final names together. Each is
// written (or copied) under a temporary name beside its final one
// (".ormelin-export-…", in the same folder); finish() flushes them all to
// disk with one flush per file system, then renames each onto its final name
// and flushes the names. So a final name only ever holds a whole item: a crash
// before finish() has returned leaves at worst temporary items beside the
// earlier ones, and once it has returned every item is on disk. Paths are
// bytes, as the file system spells them.
class ExportFiles {
public:
    ExportFiles() = default;
    // Removes the temporary items of a run that was never finished.
    ~ExportFiles();
    ExportFiles(const ExportFiles&) = delete;
    ExportFiles& operator=(const ExportFiles&) = delete;

    // Starts the items of one dossier: a copy whose final name the file system
    // does not tell apart from that of an earlier copy of the same dossier (on
    // a disk that ignores letter case, say) leaves that earlier one in place.
    void startDossier();
    // Writes bytes, to be put at path. False when they could not be written
    // (nothing is left then).
    bool write(const QByteArray& path, const QByteArray& bytes);
    // Copies the item at from (links as links, folders with their contents),
    // to be put at path; source is the item's name in the report. False when
    // the copy failed (nothing is left then).
    bool copy(const QByteArray& from, const QByteArray& path, const QString& source);

    // Puts every item in place: a copy replaces whatever holds its final name
    // (a folder there is removed first), a written file replaces a file or a
    // link. Gives the report lines of the items that could not be put in place.
    QStringList finish();

private:
    struct Item {
        QByteArray temporary;
        QByteArray path;
        QString source; // empty for a written file
        int dossier;
        bool failed = false;
    };
    // The next temporary name beside path; another item may hold it.
    static QByteArray temporaryName(const QByteArray& path);
    // One flush of each file system that holds items; marks the items of a
    // file system whose flush failed.
    void flushAll();

    QList<Item> fItems;
    int fDossier = 0;
};
