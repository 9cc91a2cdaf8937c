#include "platform/FolderWatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr quint32 kMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

} // namespace

FolderWatch::FolderWatch() = default;

FolderWatch::~FolderWatch() {
    stop();
}

bool FolderWatch::watch(const QByteArray& folder) {
    stop();
    if (folder.isEmpty())
        return false;
    fFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fFd < 0)
        return false;
    if (::inotify_add_watch(fFd, folder.constData(), kMask) < 0) {
        stop();
        return false;
    }
    fFolder = folder;
    // Drained as events come, so that the kernel's queue does not overflow
    // while the program waits for the user.
    if (QCoreApplication::instance()) {
        fNotifier = std::make_unique<QSocketNotifier>(fFd, QSocketNotifier::Read);
        QObject::connect(fNotifier.get(), &QSocketNotifier::activated, fNotifier.get(),
                         [this] { drain(); });
    }
    return true;
}

void FolderWatch::stop() {
    fNotifier.reset();
    if (fFd >= 0)
        ::close(fFd);
    fFd = -1;
    fFolder.clear();
    fWriting.clear();
    fLost = false;
    fGone = false;
    fMovedCookie = 0;
    fMovedWriting = false;
}

FolderWatch::State FolderWatch::state(const QByteArray& name) {
    drain();
    if (fFd < 0 || fGone)
        return Unknown;
    if (fWriting.contains(name))
        return Writing;
    return fLost ? Unknown : Quiet;
}

void FolderWatch::drain() {
    if (fFd < 0)
        return;
    alignas(inotify_event) char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event e;
            std::memcpy(&e, buffer + at, sizeof e);
            const char* name = buffer + at + sizeof e;
            take(e.mask, e.cookie,
                 e.len > 0 ? QByteArray(name, qsizetype(::strnlen(name, e.len))) : QByteArray());
            at += ssize_t(sizeof e + e.len);
        }
    }
}

void FolderWatch::take(quint32 mask, quint32 cookie, const QByteArray& name) {
    if (fGone)
        return;
    if (mask & IN_Q_OVERFLOW) {
        // A close may be among what was lost: nothing seen before is sure.
        fWriting.clear();
        fLost = true;
        return;
    }
    if (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        // The folder is gone from its path, or the watch with it: what comes
        // next is of another place.
        fWriting.clear();
        fGone = true;
        return;
    }
    if (name.isEmpty() || (mask & IN_ISDIR))
        return;
    if (mask & IN_MOVED_FROM) {
        fMovedCookie = cookie;
        fMovedWriting = fWriting.remove(name);
    }
    if (mask & IN_MOVED_TO) {
        // A file that came from elsewhere: nothing seen of it yet.
        const bool writing = cookie != 0 && cookie == fMovedCookie && fMovedWriting;
        if (writing)
            fWriting.insert(name);
        else
            fWriting.remove(name);
    }
    if (mask & IN_DELETE)
        fWriting.remove(name);
    // A file just created is open for writing, even before its first write.
    if (mask & (IN_CREATE | IN_MODIFY))
        fWriting.insert(name);
    // Any descriptor open for writing closing: its writes are in. (A second
    // writer that stays open is seen again at its next write.)
    if (mask & IN_CLOSE_WRITE)
        fWriting.remove(name);
}
