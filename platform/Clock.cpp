#include "platform/Clock.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 changeMs(const struct stat& st) {
    return qint64(st.st_ctim.tv_sec) * 1000 + st.st_ctim.tv_nsec / 1000000;
}

} // namespace

QDateTime Clock::now() const {
    return QDateTime::currentDateTime();
}

qint64 Clock::ticks() const {
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed() * 60 / 1000;
}

qint64 Clock::filesNowMs(const QByteArray& folder) const {
    struct stat st;
    // A file without a name: nothing shows in the folder, and its change
    // time is the file system's time of now.
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const bool read = ::fstat(fd, &st) == 0;
        ::close(fd);
        if (read)
            return changeMs(st);
    }
    // Where such files cannot be made (network shares, USB sticks): the
    // folder's own access time set to now sets its change time too.
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    if (::utimensat(AT_FDCWD, folder.constData(), times, 0) == 0 &&
        ::stat(folder.constData(), &st) == 0)
        return changeMs(st);
    return now().toMSecsSinceEpoch();
}
