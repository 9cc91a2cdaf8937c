#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Sets an inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL) on path for as long as it
// lives; holds() tells whether the file system took it.
class InodeFlag {
public:
    InodeFlag(const QString& path, int flag) : fPath(QFile::encodeName(path)), fFlag(flag) {
        fHolds = flag != 0 && change(true);
    }
    ~InodeFlag() {
        if (fHolds)
            change(false);
    }
    InodeFlag(const InodeFlag&) = delete;
    InodeFlag& operator=(const InodeFlag&) = delete;

    bool holds() const { return fHolds; }

    // Takes flag off the item at path: one set on an item that was moved
    // since, which the destructor no longer finds.
    static bool clear(const QString& path, int flag) {
        return change(QFile::encodeName(path), flag, false);
    }

private:
    bool change(bool on) { return change(fPath, fFlag, on); }
    static bool change(const QByteArray& path, int flag, bool on) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int flags = 0;
        const bool done =
            fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
            (flags = on ? flags | flag : flags & ~flag, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0)
            ::close(fd);
        return done;
    }

    QByteArray fPath;
    int fFlag;
    bool fHolds = false;
};
