#include "ui/main/AttachmentMove.h"

#include "platform/FileItem.h"

#include <cerrno>

namespace {

// A name beside path that nothing uses yet: path + suffix, then with "-2", "-3"...
QString freeName(const QString& path, const QString& suffix) {
    QString candidate = path + suffix;
    for (int k = 2; FileItem::exists(candidate); ++k)
        candidate = path + suffix + QLatin1Char('-') + QString::number(k);
    return candidate;
}

} // namespace

bool AttachmentMove::moveItem(const QString& source, const QString& target) {
    if (!FileItem::exists(source) || FileItem::exists(target))
        return false;
    int error = 0;
    if (FileItem::renameNoReplace(source, target, &error))
        return true;
    return error == EXDEV && copyThenRemove(source, target);
}

bool AttachmentMove::copyThenRemove(const QString& source, const QString& target) {
    if (FileItem::exists(target))
        return false;
    // The copy is built under a name that is not a document number, then
    // renamed in one step once it is checked.
    const QString copy = freeName(target, QStringLiteral("-copie"));
    if (!FileItem::copyTree(source, copy) || !FileItem::sameTree(source, copy) ||
        !FileItem::renameNoReplace(copy, target)) {
        FileItem::removeTree(copy);
        return false;
    }
    // The dossier holds the whole item now; what the removal leaves behind
    // stays in the import folder.
    FileItem::removeTree(source);
    return true;
}

QString AttachmentMove::setAside(const QString& path, qint64 ticks) {
    const QString aside = freeName(path, QStringLiteral("-ancien-") + QString::number(ticks));
    return FileItem::renameNoReplace(path, aside) ? aside : QString();
}
