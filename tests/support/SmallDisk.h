#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A small file system of its own (tmpfs) mounted on a folder for its
// lifetime, which the test fills up: no block left (fill), or no file left
// to make (useAllFiles). mounted() is false where the test cannot mount
// (not root): the test skips.
class SmallDisk {
public:
    SmallDisk(const QString& folder, const char* options = "size=2m,nr_inodes=400")
        : fPath(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        fMounted = ::mount("ormelin-test", fPath.constData(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk() {
        if (fMounted)
            ::umount2(fPath.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return fMounted; }
    // Writes a file until no block is left; true once the disk is full.
    bool fill() {
        const int fd = ::open((fPath + "/.remplissage").constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const QByteArray block(4096, 'x');
        ssize_t n = 0;
        while ((n = ::write(fd, block.constData(), size_t(block.size()))) > 0) {
        }
        const bool full = n < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }
    // Makes empty files until no file can be made; true once none can.
    bool useAllFiles() {
        for (int i = 0;; ++i) {
            const int fd = ::open((fPath + "/.plein-" + QByteArray::number(i)).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                return errno == ENOSPC;
            ::close(fd);
        }
    }

private:
    QByteArray fPath;
    bool fMounted = false;
};
