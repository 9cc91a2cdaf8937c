#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

// The folder chooser's files, their dates and sizes written in the
// application's locale: QFileSystemModel writes them in the machine's
// (QLocale::system()), which the application cannot set.
class FolderChooserModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Shows dialog's files through a new model of this kind, the date column
    // wide enough for a whole date and its heading.
    static void install(QFileDialog& dialog);

    QVariant data(const QModelIndex& index, int role) const override;
};
