#pragma once

#include <QIdentityProxyModel>

// The folder chooser's files, their dates and sizes written in the
// application's locale: QFileSystemModel writes them in the machine's
// (QLocale::system()), which the application cannot set.
class FolderChooserModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override;
};
