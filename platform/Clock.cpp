#include "platform/Clock.h"

#include "platform/FileItem.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>

#include <sys/stat.h>

namespace {

constexpr qint64 kFilesClockReadMs = 1000;
// A change time is read from the kernel's coarse clock, which may have moved
// on by one of its ticks since it stamped the file read: counted on from the
// reading, the time is put that much later, never before a change just made.
constexpr qint64 kCoarseTickMs = 10;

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
    // One clock stamps every file of a file system: read there at most once
    // a second, then counted on from there on this machine's steady clock.
    // The change the program makes costs an inode made and dropped, which a
    // row would otherwise pay for each folder it vouches for a file of.
    struct Read {
        qint64 filesMs = 0;
        QElapsedTimer since;
    };
    static QMutex guard;
    static QHash<quint64, Read> read;
    struct stat st;
    const bool known = ::stat(folder.constData(), &st) == 0;
    const QMutexLocker locked(&guard);
    if (known) {
        const auto it = read.constFind(quint64(st.st_dev));
        if (it != read.cend() && it->since.isValid() && it->since.elapsed() < kFilesClockReadMs)
            return it->filesMs + it->since.elapsed() + kCoarseTickMs;
    }
    const FileItem::Identity changed = FileItem::changeNow(folder);
    if (!changed.isValid())
        return now().toMSecsSinceEpoch();
    Read& r = read[changed.device];
    r.filesMs = changed.changeMs();
    r.since.start();
    return r.filesMs;
}
