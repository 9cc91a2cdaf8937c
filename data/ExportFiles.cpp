#include "data/ExportFiles.h"

#include "platform/FileItem.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString writeProblem(const QByteArray& path) {
    return QStringLiteral("Probl\u00E8me d'\u00E9criture du fichier ") + FileItem::display(path) +
           QStringLiteral("  !");
}

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

ExportFiles::~ExportFiles() {
    for (const Item& item : std::as_const(fItems))
        FileItem::removeTree(item.temporary);
}

QByteArray ExportFiles::temporaryFor(const QByteArray& path) {
    static std::atomic<quint64> counter{0};
    const QByteArray folder = FileItem::parentOf(path);
    for (;;) {
        const QByteArray name = ".ormelin-export-" + QByteArray::number(qint64(::getpid())) + '-' +
                                QByteArray::number(++counter);
        const QByteArray temporary = FileItem::child(folder, name);
        if (!FileItem::exists(temporary))
            return temporary;
    }
}

void ExportFiles::startDossier() {
    ++fDossier;
}

bool ExportFiles::write(const QByteArray& path, const QByteArray& bytes) {
    const QByteArray temporary = temporaryFor(path);
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes.constData(), bytes.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.constData());
        return false;
    }
    fItems.append({temporary, path, QString(), fDossier});
    return true;
}

bool ExportFiles::copy(const QByteArray& from, const QByteArray& path, const QString& source) {
    const QByteArray temporary = temporaryFor(path);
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
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        const int fd = ::open(it.value().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0)
            failed.insert(it.value());
        if (fd >= 0)
            ::close(fd);
    }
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
