/*
 * A proxy model that rewrites the folder chooser's date and size texts in the application's
 * locale, and everything else passes through unchanged. install puts one in front of a dialog's
 * files, then widens the date column of each tree view showing that model. The extra width is
 * taken from the name column.
 */
#include "platform/FolderChooserModel.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace {

// QFileSystemModel's columns.
constexpr int kName = 0;
constexpr int kSize = 1;
constexpr int kDate = 3;

} // namespace

void FolderChooserModel::install(QFileDialog& dialog) {
    auto* model = new FolderChooserModel(&dialog);
    dialog.setProxyModel(model);
    // The dialog sizes the date column for an English date; what a whole date
    // and its heading need more is taken from the names.
    const QDateTime widest(QDate(2000, 12, 28), QTime(23, 58, 58));
    for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
        if (view->model() != model)
            continue;
        const int margins =
            2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const int date =
            view->fontMetrics().horizontalAdvance(QLocale().toString(widest, QLocale::ShortFormat));
        QHeaderView* header = view->header();
        // The date column needs whichever is wider: the formatted date with margins, or its
        // heading's hint. Only the shortfall beyond its present size is added.
        const int more =
            std::max(date + margins, header->sectionSizeHint(kDate)) - header->sectionSize(kDate);
        if (more <= 0)
            continue;
        header->resizeSection(kDate, header->sectionSize(kDate) + more);
        // The name column shrinks by the same amount, but never below its own size hint.
        header->resizeSection(
            kName, std::max(header->sectionSizeHint(kName), header->sectionSize(kName) - more));
    }
}

QVariant FolderChooserModel::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Other roles, invalid indexes and a source that is not a QFileSystemModel get the source's
    // own data.
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDate)
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    // Folders keep whatever the source shows in the size column.
    if (index.column() == kSize && !files->isDir(source))
        return QLocale().formattedDataSize(files->size(source));
    return QIdentityProxyModel::data(index, role);
}
