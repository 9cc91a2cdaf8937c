#include "data/ExportFiles.h"

#include "platform/FileItem.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString writeProblem(const QByteArray& path) {
    return QStringLiteral("Probl\u00E8me d'\u00E9criture du fichier ") + FileItem::display(path) +
           QStringLiteral("  !");
}

} // namespace

ExportFiles::~ExportFiles() {
    for (const Item& item : std::as_const(fItems))
        FileItem::removeTree(item.temporary);
}

QByteArray ExportFiles::temporaryName(const QByteArray& path) {
    static std::atomic<quint64> counter{0};
    const QByteArray name = ".ormelin-export-" + QByteArray::number(qint64(::getpid())) + '-' +
                            QByteArray::number(++counter);
    return FileItem::child(FileItem::parentOf(path), name);
}

void ExportFiles::startDossier() {
    ++fDossier;
}

bool ExportFiles::write(const QByteArray& path, const QByteArray& bytes) {
    // A name already taken (left by a killed run of the same process number)
    // is passed over.
    for (;;) {
        const QByteArray temporary = temporaryName(path);
        int error = 0;
        if (FileItem::writeNew(temporary, bytes, &error)) {
            fItems.append({temporary, path, QString(), fDossier});
            return true;
        }
        if (error != EEXIST)
            return false;
    }
}

bool ExportFiles::copy(const QByteArray& from, const QByteArray& path, const QString& source) {
    // A copy does not tell a name already taken from a failure of its own,
    // and a failed copy is removed whole: a free name is found first.
    QByteArray temporary;
    do
        temporary = temporaryName(path);
    while (FileItem::exists(temporary));
    if (!FileItem::copyTree(from, temporary, true)) {
        // A part copied is no copy: nothing cut may reach the final name.
        FileItem::removeTree(temporary);
        return false;
    }
    fItems.append({temporary, path, source, fDossier});
    return true;
}

void ExportFiles::flushAll() {
    // The folders holding items, one per file system.
    QHash<dev_t, QByteArray> folders;
    for (const Item& item : std::as_const(fItems)) {
        struct stat st;
        const QByteArray folder = FileItem::parentOf(item.temporary);
        if (::stat(folder.constData(), &st) == 0 && !folders.contains(st.st_dev))
            folders.insert(st.st_dev, folder);
    }
    QSet<QByteArray> failed;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        if (!FileItem::flushFileSystem(it.value()))
            failed.insert(it.value());
    for (Item& item : fItems) {
        struct stat st;
        const QByteArray folder = FileItem::parentOf(item.temporary);
        if (::stat(folder.constData(), &st) != 0 || failed.contains(folders.value(st.st_dev)))
            item.failed = true;
    }
}

QStringList ExportFiles::finish() {
    QStringList lines;
    // The contents first: a final name is given to whole items only.
    flushAll();
    // The copies put in place, by dossier: device and inode.
    QHash<int, QSet<QPair<quint64, quint64>>> placed;
    QList<Item> inPlace;
    for (const Item& item : std::as_const(fItems)) {
        const FileItem::Identity there = FileItem::identityOf(item.path);
        bool problem = item.failed;
        if (problem) {
            lines.append(writeProblem(item.path));
        } else if (!item.source.isEmpty() && there.isValid() &&
                   placed.value(item.dossier).contains({there.device, there.inode})) {
            lines.append(QStringLiteral("Probl\u00E8me d'exportation du fichier ") + item.source +
                         QStringLiteral("  !"));
            problem = true;
        } else {
            // A copy replaces whatever holds its name; a written file replaces a
            // file or a link, never a folder.
            const FileItem::Kind kind = FileItem::kind(item.path);
            if (!item.source.isEmpty() &&
                (kind == FileItem::Folder ||
                 (kind != FileItem::Missing && FileItem::kind(item.temporary) == FileItem::Folder)))
                FileItem::removeTree(item.path);
            if (::rename(item.temporary.constData(), item.path.constData()) != 0) {
                lines.append(writeProblem(item.path));
                problem = true;
            }
        }
        if (problem) {
            FileItem::removeTree(item.temporary);
            continue;
        }
        const FileItem::Identity now = FileItem::identityOf(item.path);
        placed[item.dossier].insert({now.device, now.inode});
        inPlace.append({item.path, item.path, item.source, item.dossier});
    }
    // Then the names.
    fItems = inPlace;
    flushAll();
    for (const Item& item : std::as_const(fItems))
        if (item.failed)
            lines.append(writeProblem(item.path));
    fItems.clear();
    return lines;
}
