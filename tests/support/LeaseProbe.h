#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Tells whether a read lease is refused while a file is held open for writing
// in folder, which is how filing sees a file still being received. It is not
// where the file system has no leases (NFS), where they are turned off
// (fs.leases-enable=0), or for a file of another owner without CAP_LEASE:
// tests of a writer holding a file open skip there.
class LeaseProbe {
public:
    static bool tellsWriters(const QString& folder = QDir::tempPath()) {
        const QByteArray path =
            QFile::encodeName(folder) + "/.lease-probe-" + QByteArray::number(::getpid());
        const int writer = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (writer < 0)
            return false;
        bool told = false;
        const int reader = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (reader >= 0) {
            if (::fcntl(reader, F_SETLEASE, F_RDLCK) == 0)
                ::fcntl(reader, F_SETLEASE, F_UNLCK);
            else
                told = errno == EAGAIN;
            ::close(reader);
        }
        ::close(writer);
        ::unlink(path.constData());
        return told;
    }
};
