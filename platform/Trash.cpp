#include "platform/Trash.h"

#include "platform/FileItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

QString canonicalFolder(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

} // namespace

// A trashed item lies in <trash>/files, where <trash> is the user's trash or the
// ".Trash-<uid>" (or ".Trash/<uid>") folder at the top of another disk.
bool Trash::liesInTrash(const QString& trashedPath) {
    const QFileInfo item(trashedPath);
    const QDir files = item.absoluteDir();
    if (files.dirName() != QLatin1String("files"))
        return false;
    const QString trashRoot = canonicalFolder(QFileInfo(files.absolutePath()).absolutePath());
    if (trashRoot == canonicalFolder(Trash::userTrashFolder()))
        return true;
    const QString uid = QString::number(getuid());
    const QFileInfo root(trashRoot);
    if (root.fileName() == QLatin1String(".Trash-") + uid)
        return true;
    return root.fileName() == uid &&
           QFileInfo(root.absolutePath()).fileName() == QLatin1String(".Trash");
}

QString Trash::userTrashFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1String("/Trash");
}

bool Trash::moveToTrash(const QString& path, QString* trashedPath) {
    if (!FileItem::exists(path))
        return false;
    const QString trash = userTrashFolder();
    if (!QDir().mkpath(trash + QLatin1String("/files")) ||
        !QDir().mkpath(trash + QLatin1String("/info")))
        return false;
    QString where;
    if (!QFile::moveToTrash(path, &where))
        return false;
    if (liesInTrash(where)) {
        if (trashedPath)
            *trashedPath = where;
        return true;
    }
    // Not a trash: put the item back where it was.
    QDir().rename(where, path);
    return false;
}
