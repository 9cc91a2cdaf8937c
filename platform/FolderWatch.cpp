#include "platform/FolderWatch.h"

#include "platform/FileItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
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
// batches well below the kernel's queue, so that they never overflow it.
constexpr int kDropsPerRead = 1024;

// A turn of the walk: a walk of tens of thousands of folders takes a second
// or more while senders write, and neither the window nor a question waits
// for it. Within a turn, what has arrived is read every millisecond or so,
// so that the walk does not itself let the queue overflow.
constexpr qint64 kWalkTurnNs = 20'000'000;
constexpr qint64 kReadEveryNs = 1'000'000;

// Entries of a folder listed in one step of the walk: a folder may hold tens
// of thousands.
constexpr int kEntriesPerStep = 256;

// Opens the folder at the native path folder for listing. The watched folder
// itself (top) may be a link to a folder, followed as its own watch follows
// it; a folder inside never is. Null when it cannot be listed (errno).
DIR* openFolder(const QByteArray& folder, bool top) {
    const int follow = top ? 0 : O_NOFOLLOW;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | follow | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir && fd >= 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return dir;
}

// Whether the entry e of the folder dir is a folder. The kind readdir gives
// spares a stat of every file; a link is never a folder.
bool isFolder(DIR* dir, const dirent* e) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
        return false;
    if (e->d_type != DT_UNKNOWN)
        return e->d_type == DT_DIR;
    struct stat st;
    return ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// The folder the walk is listing, a step at a time: its entries go on the
// list of those to take in, by the watch of the folder, so that they are
// found wherever it goes meanwhile.
struct FolderWatch::Listing {
    int wd;
    DIR* dir;
    ~Listing() { ::closedir(dir); }
};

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
    fPaths.insert(fRoot, QByteArray());
    fWalk.toWatch.append({fRoot, QByteArray()});
    walk(-1);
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
    fWalk = Walk();
    fListing.reset();
    fWalkQueued = false;
    forget();
    fGone = false;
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

void FolderWatch::forgetInside() {
    const auto drop = [](QSet<QByteArray>& set) {
        for (auto it = set.begin(); it != set.end();)
            it = it->contains('/') ? set.erase(it) : std::next(it);
    };
    drop(fWriting);
    drop(fClosed);
    fMovedCookie = 0;
    fMovedState = Unknown;
    fMovedFolder.states.clear();
}

bool FolderWatch::needsNoWatch(const QByteArray& path) const {
    return fUnwatched && !path.contains('/') && fUnwatched(path);
}

void FolderWatch::missed(int error) {
    // Gone meanwhile, or a link in its place: nothing to watch.
    if (error != ENOENT && error != ENOTDIR && error != ELOOP)
        fLapse = FoldersNotWatched;
}

void FolderWatch::visit(const ToWatch& folder) {
    // Gone, or away, meanwhile: nothing to take in there.
    const auto parent = fPaths.constFind(folder.parent);
    if (parent == fPaths.cend())
        return;
    const QByteArray path = join(parent.value(), folder.name);
    int wd = folder.parent;
    if (!folder.name.isEmpty()) {
        if (needsNoWatch(path))
            return;
        // A folder watched already keeps its watch, and nothing is queued.
        wd = ::inotify_add_watch(fFd, FileItem::child(fFolder, path).constData(), kInsideMask);
        if (wd < 0) {
            missed(errno);
            return;
        }
        fPaths.insert(wd, path);
    }
    if (fWalk.afterLoss)
        fWalk.found.insert(wd);
    DIR* dir =
        openFolder(path.isEmpty() ? fFolder : FileItem::child(fFolder, path), path.isEmpty());
    if (dir)
        fListing.reset(new Listing{wd, dir});
    else
        missed(errno);
}

void FolderWatch::listSome() {
    for (int n = 0; n < kEntriesPerStep; ++n) {
        errno = 0;
        const dirent* e = ::readdir(fListing->dir);
        if (!e) {
            if (errno != 0)
                missed(errno);
            fListing.reset();
            return;
        }
        if (isFolder(fListing->dir, e))
            fWalk.toWatch.append({fListing->wd, QByteArray(e->d_name)});
    }
}

void FolderWatch::rewalk() {
    if (fGone || fRoot < 0)
        return;
    // Begun anew however far it went: what it passed by may have changed
    // unseen. A list rather than recursion: tens of thousands of folders, any
    // depth.
    QList<int> stale = std::move(fWalk.stale);
    stale.append(fPaths.keys());
    stale.append(fMovedFolder.watches.keys());
    fMovedFolder = Moved();
    fWalk = Walk();
    fListing.reset();
    fWalk.afterLoss = true;
    fWalk.found.insert(fRoot);
    fWalk.toWatch.append({fRoot, QByteArray()});
    fWalk.stale = std::move(stale);
}

bool FolderWatch::walk(qint64 forNs) {
    QElapsedTimer turn;
    turn.start();
    qint64 readAt = 0;
    int dropped = 0;
    for (;;) {
        if (fGone) {
            fWalk = Walk();
            fListing.reset();
            return true;
        }
        if (fListing) {
            listSome();
        } else if (!fWalk.toWatch.isEmpty()) {
            visit(fWalk.toWatch.takeLast());
        } else if (fWalk.afterLoss && !fWalk.dropping) {
            // Only the folders no longer there (moved away, or no longer
            // watchable) lose their watches; a removed folder's watch went by
            // itself.
            QSet<int> drop(fWalk.stale.cbegin(), fWalk.stale.cend());
            for (auto it = fPaths.cbegin(); it != fPaths.cend(); ++it)
                drop.insert(it.key());
            for (const int wd : std::as_const(drop))
                if (!fWalk.found.contains(wd))
                    fWalk.toDrop.append(wd);
            fWalk.dropping = true;
        } else if (!fWalk.toDrop.isEmpty()) {
            const int wd = fWalk.toDrop.takeLast();
            // Taken in again meanwhile, where it is now.
            if (fWalk.found.contains(wd))
                continue;
            fPaths.remove(wd);
            ::inotify_rm_watch(fFd, wd);
            ++dropped;
        } else if (fWalk.afterLoss) {
            forgetInside();
            fWalk = Walk();
            return true;
        } else {
            return true;
        }
        // The walk at the start reads nothing: nothing is known yet.
        if (forNs < 0)
            continue;
        if (turn.nsecsElapsed() - readAt >= kReadEveryNs || dropped >= kDropsPerRead) {
            qint64 read = 0;
            readEvents(kEventsPerDrain, -1, read);
            readAt = turn.nsecsElapsed();
            dropped = 0;
        }
        if (turn.nsecsElapsed() >= forNs)
            return !fListing && fWalk.toWatch.isEmpty() && !fWalk.afterLoss;
    }
}

void FolderWatch::walkLater() {
    if (!fNotifier || std::exchange(fWalkQueued, true))
        return;
    QTimer::singleShot(0, fNotifier.get(), [this] {
        fWalkQueued = false;
        drain(false);
    });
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
    // Until the walk after lost events is over, where the folders inside are
    // is not sure.
    if (fWalk.afterLoss && name.contains('/'))
        return Unknown;
    if (fWriting.contains(name))
        return Writing;
    return fClosed.contains(name) ? Closed : Unknown;
}

FolderWatch::Lapse FolderWatch::takeLapse() {
    drain(true);
    if (fWalk.afterLoss) {
        // A folder it cannot watch, found on the way, is told once it is over.
        if (fLapse == LostTrack)
            fLapse = NoLapse;
        return LostTrack;
    }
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
    // A question is answered for what had arrived when it was asked: that
    // much is read, whatever arrives while it is.
    int owed = -1;
    if (asked && ::ioctl(fFd, FIONREAD, &owed) != 0)
        owed = -1;
    qint64 read = 0;
    const bool empty = readEvents(kEventsPerDrain, owed, read);
    const bool caughtUp = empty || (owed >= 0 && read >= owed);
    if (!caughtUp && asked) {
        // Answered before that was read (a kernel's queue longer than a
        // batch): a close seen may have a write after it still unread. The
        // kernel keeps the rest for later drains.
        forget();
        fLapse = LostTrack;
    }
    settle(caughtUp);
    return caughtUp;
}

void FolderWatch::settle(bool caughtUp) {
    // A folder that moved away and did not come back in the same rename left
    // the folder: its watches would report another place. The other half may
    // still be unread.
    if (caughtUp)
        dropMoved();
    if (!walk(kWalkTurnNs))
        walkLater();
}

bool FolderWatch::readEvents(int most, qint64 until, qint64& read) {
    alignas(inotify_event) char buffer[1 << 16];
    // A read that leaves room for the longest event took all there was.
    constexpr ssize_t kRoom = sizeof buffer - sizeof(inotify_event) - NAME_MAX - 1;
    for (int taken = 0; taken < most && (until < 0 || read < until);) {
        const ssize_t n = ::read(fFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        read += n;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n; ++taken) {
            inotify_event e;
            std::memcpy(&e, buffer + at, sizeof e);
            const char* name = buffer + at + sizeof e;
            take(e.wd, e.mask, e.cookie,
                 e.len > 0 ? QByteArray(name, qsizetype(::strnlen(name, e.len))) : QByteArray());
            at += ssize_t(sizeof e + e.len);
        }
        if (n < kRoom)
            return true;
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
        // found by a walk, a turn at a time.
        forget();
        fLapse = LostTrack;
        rewalk();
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
        // A folder the walk after lost events has not reached yet may be
        // elsewhere than thought: the walk finds what changed in it.
        if (!fWalk.afterLoss || fWalk.found.contains(wd))
            takeFolder(wd, mask, cookie, name, path);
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

void FolderWatch::takeFolder(int wd, quint32 mask, quint32 cookie, const QByteArray& name,
                             const QByteArray& path) {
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
        // The walk after lost events reaches it where it is now.
        if (fWalk.afterLoss)
            fWalk.toWatch.append({wd, name});
    } else if (mask & (IN_MOVED_TO | IN_CREATE)) {
        // Made or moved in from elsewhere: watched from now on, a turn at a
        // time, its files Unknown until then.
        fWalk.toWatch.append({wd, name});
    }
}
