#pragma once

#include "support/InodeFlag.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder read-only for as long as it lives, also for root (who is not
// stopped by permissions): the folder is marked immutable as well. holds()
// tells whether a new item really cannot be made in it.
class ReadOnlyItem {
public:
    explicit ReadOnlyItem(const QString& folder) : fPath(QFile::encodeName(folder)) {
        struct stat st;
        if (::stat(fPath.constData(), &st) == 0)
            fMode = st.st_mode & 07777;
        ::chmod(fPath.constData(), 0555);
        fImmutable = std::make_unique<InodeFlag>(folder, FS_IMMUTABLE_FL);
    }
    ~ReadOnlyItem() { release(); }
    ReadOnlyItem(const ReadOnlyItem&) = delete;
    ReadOnlyItem& operator=(const ReadOnlyItem&) = delete;

    void release() {
        if (fReleased)
            return;
        fImmutable.reset();
        ::chmod(fPath.constData(), fMode);
        fReleased = true;
    }

    bool holds() const {
        const QByteArray probe = fPath + "/.probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }

private:
    QByteArray fPath;
    mode_t fMode = 0755;
    bool fReleased = false;
    std::unique_ptr<InodeFlag> fImmutable;
};
