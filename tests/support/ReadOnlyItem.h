#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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
        setImmutable(true);
    }
    ~ReadOnlyItem() { release(); }
    ReadOnlyItem(const ReadOnlyItem&) = delete;
    ReadOnlyItem& operator=(const ReadOnlyItem&) = delete;

    void release() {
        if (fReleased)
            return;
        setImmutable(false);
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
    void setImmutable(bool on) {
        const int fd = ::open(fPath.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }

    QByteArray fPath;
    mode_t fMode = 0755;
    bool fReleased = false;
};
