#include "platform/FolderWatch.h"

#include "platform/FileItem.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr quint32 kMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;
// A folder inside is never reached through a link.
constexpr quint32 kInsideMask = kMask | IN_DONT_FOLLOW;
// What tells of a file in a folder, as opposed to the folder itself.
constexpr quint32 kFileEvents =
    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE;

QByteArray join(const QByteArray& folder, const QByteArray& name) {
    return folder.isEmpty() ? name : folder + '/' + name;
}

// path is folder or lies under it.
bool within(const QByteArray& path, const QByteArray& folder) {
    return path.startsWith(folder) &&
           (path.size() == folder.size() || path.at(folder.size()) == '/');
}

// Events read in one go before the caller's turn comes back: while senders
// keep writing, the queue never empties. A full queue of the kernel's default
// length (max_queued_events) and its overflow event, so that once they pause
// one drain always catches up; taking them costs milliseconds.
constexpr int kEventsPerDrain = 16384 + 1;

// Each dropped watch queues an event: the program's own drops are read in
// batches well below the kernel's queue, so that they never overflow it; each
// read is bounded as a drain is, so that a storm of writes meanwhile does not
// hold the walk.
constexpr int kDropsPerRead = 1024;

// Adds the paths of the folders in the folder at the native path folder, whose
// path from the watched folder is path, to into. The kind readdir gives spares
// a stat of every file; a link is never a folder. The watched folder itself
// ("") may be a link to a folder, followed as its own watch follows it; a
// folder inside never is. False when it cannot be listed (errno).
bool addFoldersIn(const QByteArray& folder, const QByteArray& path, QList<QByteArray>& into) {
    const int follow = path.isEmpty() ? 0 : O_NOFOLLOW;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | follow | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        errno = error;
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        bool isFolder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder =
                ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            into.append(join(path, QByteArray(name)));
    }
    ::closedir(dir);
    return true;
}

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
    fRoot = fFd < 0 ? -1 : ::inotify_add_watch(fFd, folder.constData(), kMask);
    if (fRoot < 0) {
        stop();
        fLapse = NotStarted;
        return false;
    }
    fFolder = folder;
    watchAll();
    // Drained as events come, so that the kernel's queue does not overflow
    // while the program waits for the user.
    if (QCoreApplication::instance()) {
        fNotifier = std::make_unique<QSocketNotifier>(fFd, QSocketNotifier::Read);
        QObject::connect(fNotifier.get(), &QSocketNotifier::activated, fNotifier.get(),
                         [this] { drain(false); });
    }
    return true;
}

void FolderWatch::stop() {
    fNotifier.reset();
    if (fFd >= 0)
        ::close(fFd);
    fFd = -1;
    fRoot = -1;
    fFolder.clear();
    fPaths.clear();
    fMovedFolder = Moved();
    forget();
    fGone = false;
    fLost = false;
    fLapse = NoLapse;
}

void FolderWatch::forget() {
    fWriting.clear();
    fClosed.clear();
    fMovedCookie = 0;
    fMovedState = Unknown;
    fMovedFolder.states.clear();
}

void FolderWatch::forgetUnder(const QByteArray& path) {
    const auto drop = [&](QSet<QByteArray>& set) {
        for (auto it = set.begin(); it != set.end();)
            it = within(*it, path) ? set.erase(it) : std::next(it);
    };
    drop(fWriting);
    drop(fClosed);
}

bool FolderWatch::needsNoWatch(const QByteArray& path) const {
    return fUnwatched && !path.contains('/') && fUnwatched(path);
}

void FolderWatch::missed(int error) {
    // Gone meanwhile, or a link in its place: nothing to watch.
    if (error != ENOENT && error != ENOTDIR && error != ELOOP)
        fLapse = FoldersNotWatched;
}

void FolderWatch::watchTrees(QList<QByteArray> paths) {
    // A list rather than recursion: tens of thousands of folders, any depth.
    while (!paths.isEmpty()) {
        const QByteArray path = paths.takeLast();
        if (needsNoWatch(path))
            continue;
        const QByteArray folder = FileItem::child(fFolder, path);
        // A folder watched already keeps its watch, and nothing is queued.
        const int wd = ::inotify_add_watch(fFd, folder.constData(), kInsideMask);
        if (wd < 0) {
            missed(errno);
            continue;
        }
        fPaths.insert(wd, path);
        if (!addFoldersIn(folder, path, paths))
            missed(errno);
    }
}

void FolderWatch::watchAll() {
    fPaths.insert(fRoot, QByteArray());
    QList<QByteArray> inside;
    if (addFoldersIn(fFolder, QByteArray(), inside))
        watchTrees(std::move(inside));
    else
        missed(errno);
}

void FolderWatch::rewalk() {
    if (fGone || fRoot < 0)
        return;
    QList<int> before = fPaths.keys();
    before.append(fMovedFolder.watches.keys());
    fMovedFolder = Moved();
    fPaths.clear();
    watchAll();
    // Only the folders no longer there (moved away, or no longer watchable)
    // lose their watches; a removed folder's watch went by itself.
    int dropped = 0;
    for (const int wd : std::as_const(before)) {
        if (fPaths.contains(wd))
            continue;
        ::inotify_rm_watch(fFd, wd);
        if (++dropped % kDropsPerRead == 0)
            readEvents(kEventsPerDrain);
    }
}

void FolderWatch::dropMoved() {
    // A watch taken in again under its new path (the folder came back without
    // its own watch) stays.
    for (auto it = fMovedFolder.watches.cbegin(); it != fMovedFolder.watches.cend(); ++it)
        if (!fPaths.contains(it.key()))
            ::inotify_rm_watch(fFd, it.key());
    fMovedFolder = Moved();
}

FolderWatch::State FolderWatch::state(const QByteArray& name) {
    drain(true);
    if (fFd < 0 || fGone)
        return Unknown;
    if (fWriting.contains(name))
        return Writing;
    return fClosed.contains(name) ? Closed : Unknown;
}

FolderWatch::Lapse FolderWatch::takeLapse() {
    drain(true);
    return std::exchange(fLapse, NoLapse);
}

void FolderWatch::feed(quint32 mask, const QByteArray& name, quint32 cookie) {
    const bool caughtUp = drain(true);
    take(fRoot, mask, cookie, name);
    settle(caughtUp);
}

bool FolderWatch::drain(bool asked) {
    if (fFd < 0)
        return true;
    const bool caughtUp = readEvents(kEventsPerDrain);
    if (!caughtUp && asked) {
        // Answered before the rest is read: a close seen may have a write
        // after it still unread. The kernel keeps the rest for later drains.
        forget();
        fLapse = LostTrack;
    }
    settle(caughtUp);
    return caughtUp;
}

void FolderWatch::settle(bool caughtUp) {
    // However many overflows one drain met, one walk; an overflow met while
    // it reads waits for the next drain.
    if (std::exchange(fLost, false))
        rewalk();
    // A folder that moved away and did not come back in the same rename left
    // the folder: its watches would report another place. The other half may
    // still be unread.
    if (caughtUp)
        dropMoved();
}

bool FolderWatch::readEvents(int most) {
    alignas(inotify_event) char buffer[1 << 16];
    for (int taken = 0; taken < most;) {
        const ssize_t n = ::read(fFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n; ++taken) {
            inotify_event e;
            std::memcpy(&e, buffer + at, sizeof e);
            const char* name = buffer + at + sizeof e;
            take(e.wd, e.mask, e.cookie,
                 e.len > 0 ? QByteArray(name, qsizetype(::strnlen(name, e.len))) : QByteArray());
            at += ssize_t(sizeof e + e.len);
        }
    }
    int left = 0;
    return ::ioctl(fFd, FIONREAD, &left) == 0 && left == 0;
}

void FolderWatch::take(int wd, quint32 mask, quint32 cookie, const QByteArray& name) {
    if (fGone)
        return;
    if (mask & IN_Q_OVERFLOW) {
        // A close, or a write after it, may be among what was lost: nothing
        // seen before is sure. Folders made, moved or removed meanwhile are
        // found by a walk at the end of the drain.
        forget();
        fLapse = LostTrack;
        fLost = true;
        return;
    }
    if (wd == fRoot && (mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
        // The folder is gone from its path, or the watch with it: what comes
        // next is of another place.
        forget();
        fGone = true;
        fLapse = LostTrack;
        return;
    }
    const auto at = fPaths.constFind(wd);
    if (at == fPaths.cend()) {
        // A folder away in the middle of a move: what happened in it is not
        // followed, so nothing seen of it before stays sure.
        if (fMovedFolder.watches.contains(wd) && (mask & kFileEvents))
            fMovedFolder.eventsLost = true;
        return;
    }
    if (mask & IN_IGNORED) {
        fPaths.remove(wd);
        return;
    }
    // A folder inside: its parent's events tell where it went.
    if (name.isEmpty())
        return;
    const QByteArray path = join(at.value(), name);
    if (mask & IN_ISDIR) {
        takeFolder(mask, cookie, path);
        return;
    }
    if (mask & IN_MOVED_FROM) {
        fMovedCookie = cookie;
        fMovedState = fWriting.remove(path) ? Writing : fClosed.remove(path) ? Closed : Unknown;
    }
    if (mask & IN_MOVED_TO) {
        // A file that came from elsewhere: nothing seen of its writer yet.
        const State moved = cookie != 0 && cookie == fMovedCookie ? fMovedState : Unknown;
        fWriting.remove(path);
        fClosed.remove(path);
        if (moved == Writing)
            fWriting.insert(path);
        else if (moved == Closed)
            fClosed.insert(path);
    }
    if (mask & IN_DELETE) {
        fWriting.remove(path);
        fClosed.remove(path);
    }
    // A file just created is open for writing, even before its first write.
    if (mask & (IN_CREATE | IN_MODIFY)) {
        fWriting.insert(path);
        fClosed.remove(path);
    }
    // Any descriptor open for writing closing: its writes are in. (A second
    // writer that stays open is seen again at its next write.) A close after
    // no creation or write seen tells nothing of a writer from before.
    if ((mask & IN_CLOSE_WRITE) && fWriting.remove(path))
        fClosed.insert(path);
}

void FolderWatch::takeFolder(quint32 mask, quint32 cookie, const QByteArray& path) {
    if (mask & IN_MOVED_FROM) {
        // Its watches and what was seen in it wait for the other half of the
        // rename; the end of the drain drops them when it left the folder.
        dropMoved();
        fMovedFolder.cookie = cookie;
        for (auto it = fPaths.begin(); it != fPaths.end();) {
            if (within(it.value(), path)) {
                fMovedFolder.watches.insert(it.key(), it.value().mid(path.size()));
                it = fPaths.erase(it);
            } else {
                ++it;
            }
        }
        for (const QByteArray& file : std::as_const(fWriting))
            if (within(file, path))
                fMovedFolder.states.insert(file.mid(path.size()), Writing);
        for (const QByteArray& file : std::as_const(fClosed))
            if (within(file, path))
                fMovedFolder.states.insert(file.mid(path.size()), Closed);
        forgetUnder(path);
    }
    if (mask & (IN_MOVED_TO | IN_CREATE | IN_DELETE)) {
        // Whatever was seen under that name was of another folder.
        forgetUnder(path);
        for (auto it = fPaths.begin(); it != fPaths.end();)
            it = within(it.value(), path) ? fPaths.erase(it) : std::next(it);
    }
    // Its own watch comes with it, unless a walk after lost events took it in
    // at its new place already; one of the program's own folders needs none.
    const bool follows = (mask & IN_MOVED_TO) && cookie != 0 && cookie == fMovedFolder.cookie &&
                         fMovedFolder.watches.values().contains(QByteArray()) &&
                         !needsNoWatch(path);
    if (follows) {
        for (auto it = fMovedFolder.watches.cbegin(); it != fMovedFolder.watches.cend(); ++it)
            fPaths.insert(it.key(), path + it.value());
        if (!fMovedFolder.eventsLost)
            for (auto it = fMovedFolder.states.cbegin(); it != fMovedFolder.states.cend(); ++it)
                (it.value() == Writing ? fWriting : fClosed).insert(path + it.key());
        fMovedFolder = Moved();
    } else if (mask & (IN_MOVED_TO | IN_CREATE)) {
        // Made or moved in from elsewhere: watched from now on, its files Unknown.
        watchTree(path);
    }
}
