#include "platform/FolderWatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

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
    if (fFd < 0 || ::inotify_add_watch(fFd, folder.constData(), kMask) < 0) {
        stop();
        fLapse = NotStarted;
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
    forget();
    fGone = false;
    fLapse = NoLapse;
}

void FolderWatch::forget() {
    fWriting.clear();
    fClosed.clear();
    fMovedCookie = 0;
    fMovedState = Unknown;
}

FolderWatch::State FolderWatch::state(const QByteArray& name) {
    drain();
    if (fFd < 0 || fGone)
        return Unknown;
    if (fWriting.contains(name))
        return Writing;
    return fClosed.contains(name) ? Closed : Unknown;
}

FolderWatch::Lapse FolderWatch::takeLapse() {
    drain();
    return std::exchange(fLapse, NoLapse);
}

void FolderWatch::feed(quint32 mask, const QByteArray& name, quint32 cookie) {
    drain();
    take(mask, cookie, name);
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
        // A close, or a write after it, may be among what was lost: nothing
        // seen before is sure.
        forget();
        fLapse = LostTrack;
        return;
    }
    if (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        // The folder is gone from its path, or the watch with it: what comes
        // next is of another place.
        forget();
        fGone = true;
        fLapse = LostTrack;
        return;
    }
    if (name.isEmpty() || (mask & IN_ISDIR))
        return;
    if (mask & IN_MOVED_FROM) {
        fMovedCookie = cookie;
        fMovedState = fWriting.remove(name) ? Writing : fClosed.remove(name) ? Closed : Unknown;
    }
    if (mask & IN_MOVED_TO) {
        // A file that came from elsewhere: nothing seen of its writer yet.
        const State moved = cookie != 0 && cookie == fMovedCookie ? fMovedState : Unknown;
        fWriting.remove(name);
        fClosed.remove(name);
        if (moved == Writing)
            fWriting.insert(name);
        else if (moved == Closed)
            fClosed.insert(name);
    }
    if (mask & IN_DELETE) {
        fWriting.remove(name);
        fClosed.remove(name);
    }
    // A file just created is open for writing, even before its first write.
    if (mask & (IN_CREATE | IN_MODIFY)) {
        fWriting.insert(name);
        fClosed.remove(name);
    }
    // Any descriptor open for writing closing: its writes are in. (A second
    // writer that stays open is seen again at its next write.) A close after
    // no creation or write seen tells nothing of a writer from before.
    if ((mask & IN_CLOSE_WRITE) && fWriting.remove(name))
        fClosed.insert(name);
}
