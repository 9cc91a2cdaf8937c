#include "platform/FolderChooserModel.h"

#include <QFileSystemModel>
#include <QLocale>

namespace {

// QFileSystemModel's columns.
constexpr int kSize = 1;
constexpr int kDate = 3;

} // namespace

QVariant FolderChooserModel::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDate)
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    if (index.column() == kSize && !files->isDir(source))
        return QLocale().formattedDataSize(files->size(source));
    return QIdentityProxyModel::data(index, role);
}
