#include "platform/FolderLock.h"

#include "platform/Clock.h"
#include "platform/Progress.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QRandomGenerator>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QByteArray kName = QByteArrayLiteral(".ormelin-verrou");
// The line that follows the toolkit's lock file lines in this program's own.
const QByteArray kMark = QByteArrayLiteral("ormelin-verrou");
// What a lock file holds once its holder let go of it but could not remove
// it (a folder that refuses it, another user's file in a sticky folder): the
// next program takes it at once.
const QByteArray kFree = QByteArrayLiteral("ormelin-verrou libre\n");
constexpr qint64 kStepMs = 20;
constexpr qsizetype kMostRead = 4096;
// How often one try takes over or meets a lock that was just let go, before
// it counts as a try in vain.
constexpr int kAgain = 50;

std::atomic<qint64> gStaleMs{120000};
std::atomic<qint64> gUnnamedStaleMs{5000};
std::atomic<qint64> gRefreshMs{20000};

QByteArray readSmall(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes(kMostRead, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    bytes.truncate(n > 0 ? n : 0);
    return bytes;
}

QByteArray readLink(const char* path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path, target, sizeof target);
    return n > 0 ? QByteArray(target, n) : QByteArray();
}

// When the process of /proc/<pid>/stat started, in the kernel's ticks since it
// booted: a number given again names another process.
QByteArray startOf(const QByteArray& stat) {
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return QByteArray();
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// One line of a lock file holds no line end.
QByteArray oneLine(QByteArray value) {
    return value.replace('\n', ' ');
}

// This process, as its lock files name it.
struct Self {
    pid_t pid = 0;
    QByteArray token; // drawn at random by this process alone: its own lock files
    QByteArray start;
    QByteArray exe, host, user, machine, boot, space;
};

// Main thread only; drawn again in a child made by fork.
const Self& self() {
    static Self s;
    if (s.pid == ::getpid())
        return s;
    s.pid = ::getpid();
    QRandomGenerator* random = QRandomGenerator::system();
    s.token = QByteArray::number(random->generate64(), 16) + '-' +
              QByteArray::number(random->generate64(), 16);
    s.start = startOf(readSmall("/proc/self/stat"));
    const QByteArray exe = readLink("/proc/self/exe");
    s.exe = oneLine(exe.mid(exe.lastIndexOf('/') + 1));
    s.host = oneLine(QSysInfo::machineHostName().toUtf8());
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    s.user = ::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found
                 ? oneLine(QByteArray(found->pw_name))
                 : QByteArray::number(::geteuid());
    s.machine = oneLine(QSysInfo::machineUniqueId());
    s.boot = oneLine(QSysInfo::bootUniqueId());
    s.space = oneLine(readLink("/proc/self/ns/pid"));
    return s;
}

// The lines of the toolkit's lock file first (process, program, host,
// machine, boot): an earlier version of the program reads them and waits.
QByteArray recordOf(const Self& s) {
    return QByteArray::number(s.pid) + '\n' + s.exe + '\n' + s.host + '\n' + s.machine + '\n' +
           s.boot + '\n' + kMark + '\n' + "jeton " + s.token + '\n' + "debut " + s.start + '\n' +
           "utilisateur " + s.user + '\n' + "espace " + s.space + '\n';
}

QByteArray tokenLine(const QByteArray& token) {
    return "\njeton " + token + '\n';
}

// What a lock file says.
struct Record {
    bool free = false;
    bool named = false; // it names its holder's process
    bool own = false;   // written by this program's version, not the toolkit's
    qint64 pid = 0;
    QByteArray host, machine, boot, token, start, user, space;
};

Record parse(const QByteArray& bytes) {
    Record r;
    if (bytes == kFree) {
        r.free = true;
        return r;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    bool ok = false;
    // Three whole lines at least.
    if (lines.size() < 4)
        return r;
    r.pid = lines[0].toLongLong(&ok);
    if (!ok || r.pid <= 0 || r.pid > INT_MAX)
        return r;
    r.named = true;
    r.host = lines[2];
    r.machine = lines.value(3);
    r.boot = lines.value(4);
    for (qsizetype i = 5; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line == kMark) {
            r.own = true;
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space),
                         value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "jeton")
            r.token = value;
        else if (key == "debut")
            r.start = value;
        else if (key == "utilisateur")
            r.user = value;
        else if (key == "espace")
            r.space = value;
    }
    return r;
}

// Whether process pid of this machine, which started at start (unknown:
// empty), has ended: no such process, a zombie, or the number given again.
bool processGone(qint64 pid, const QByteArray& start) {
    const QByteArray stat = readSmall("/proc/" + QByteArray::number(pid) + "/stat");
    if (stat.isEmpty())
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    const qsizetype close = stat.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < stat.size() ? stat[close + 2] : '?';
    if (state == 'Z' || state == 'X')
        return true;
    return !start.isEmpty() && startOf(stat) != start;
}

qint64 changeNs(const struct stat& st) {
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, bytes.size() - done, done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool lockRange(int fd, short type) {
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// Another program holds the lock file's range: it is taking the lock over,
// touching or letting go of it, just now.
bool rangeTaken(int fd) {
    return !lockRange(fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES);
}

// Makes the lock file under its name, whole from its first moment: its
// descriptor, or -1 (error: EEXIST when a lock file is there).
int make(int dir, const QByteArray& record, int* error) {
    int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // Another user's program takes it over in place where it cannot remove it.
        if (writeAll(fd, record) && ::fchmod(fd, 0666) == 0) {
            const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(fd);
            if (::linkat(AT_FDCWD, unnamed.constData(), dir, kName.constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                return fd;
            if (errno == EEXIST) {
                ::close(fd);
                *error = EEXIST;
                return -1;
            }
        }
        ::close(fd);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        *error = errno;
        return -1;
    }
    // A file system without unnamed files (a network share): made under a
    // private name, then linked or renamed to its own in one step.
    static int made = 0;
    const QByteArray temporary = kName + '.' + self().token + '-' + QByteArray::number(++made);
    fd = ::openat(dir, temporary.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                  0666);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    *error = EIO;
    bool named = false, renamed = false;
    if (writeAll(fd, record) && ::fchmod(fd, 0666) == 0) {
        if (::linkat(dir, temporary.constData(), dir, kName.constData(), 0) == 0)
            named = true;
        else if (errno == EEXIST)
            *error = EEXIST;
        else if (::renameat2(dir, temporary.constData(), dir, kName.constData(),
                             RENAME_NOREPLACE) == 0)
            named = renamed = true;
        else
            *error = errno == EEXIST ? EEXIST : 0;
    }
    if (!renamed)
        ::unlinkat(dir, temporary.constData(), 0);
    if (named)
        return fd;
    ::close(fd);
    if (*error != 0)
        return -1;
    // Neither links nor an exclusive rename (a FAT disk): made under its name,
    // empty for a moment, which others wait for.
    fd = ::openat(dir, kName.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    ::fchmod(fd, 0666);
    if (writeAll(fd, record))
        return fd;
    ::unlinkat(dir, kName.constData(), 0);
    ::close(fd);
    *error = EIO;
    return -1;
}

// What a try finds under the lock file's name.
enum class Verdict {
    Gone,  // nothing: let go of meanwhile
    Other, // something that is no lock file (a folder, a link)
    Free,  // let go of, but left there
    Own,   // this program's, which it could not remove (it holds nothing there)
    Stale, // its holder is gone, or has not touched it for too long
    Live,
};

struct Seen {
    Verdict verdict = Verdict::Gone;
    int fd = -1; // open on it, when it could be opened
    bool writable = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 changed = 0; // its change time, in nanoseconds
    FolderLock::Holder holder;
};

// Judges the lock file in dir, filesNowMs being the time of the folder's files.
Seen look(int dir, const std::function<qint64()>& filesNowMs) {
    Seen s;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    s.fd = ::openat(dir, kName.constData(), O_RDWR | flags);
    s.writable = s.fd >= 0;
    if (s.fd < 0 && errno != ENOENT && errno != ELOOP)
        s.fd = ::openat(dir, kName.constData(), O_RDONLY | flags);
    struct stat st;
    if (s.fd >= 0 ? ::fstat(s.fd, &st) != 0
                  : ::fstatat(dir, kName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        s.verdict = errno == ENOENT ? Verdict::Gone : Verdict::Other;
        return s;
    }
    if (!S_ISREG(st.st_mode)) {
        s.verdict = Verdict::Other;
        return s;
    }
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.changed = changeNs(st);
    QByteArray bytes;
    if (s.fd >= 0) {
        bytes.resize(kMostRead);
        const ssize_t n = ::pread(s.fd, bytes.data(), bytes.size(), 0);
        bytes.truncate(n > 0 ? n : 0);
    }
    const Record r = parse(bytes);
    const Self& me = self();
    if (r.free) {
        s.verdict = Verdict::Free;
        return s;
    }
    if (r.named && !r.token.isEmpty() && r.token == me.token) {
        s.verdict = Verdict::Own;
        return s;
    }
    const qint64 age = filesNowMs() - changeNs(st) / 1000000;
    if (!r.named) {
        // Being made (on a disk where it is empty for a moment), or unreadable.
        s.verdict = age > gUnnamedStaleMs ? Verdict::Stale : Verdict::Live;
        return s;
    }
    FolderLock::Holder& h = s.holder;
    h.known = true;
    h.host = QString::fromUtf8(r.host);
    h.user = QString::fromUtf8(r.user);
    // The same running system: a holder elsewhere never has this boot's id.
    h.sameMachine = !r.boot.isEmpty() && r.boot == me.boot;
    h.sameUser = h.sameMachine && !r.user.isEmpty() && r.user == me.user;
    // Its process is seen here only in the same process namespace (the
    // toolkit's lock files do not tell theirs).
    const bool seenHere = h.sameMachine && (r.own ? !r.space.isEmpty() && r.space == me.space
                                                  : r.machine == me.machine && r.host == me.host);
    const bool gone = seenHere && processGone(r.pid, r.start);
    h.alive = !gone && age <= 3 * gRefreshMs;
    s.verdict = gone || age > gStaleMs ? Verdict::Stale : Verdict::Live;
    return s;
}

enum class Took {
    Again,     // out of the way, or no longer the one judged: try again
    InPlace,   // taken over where it lies
    Refused,   // it can neither go nor be written
    Contended, // another program is at it just now
};

// Takes the lock file judged in s away, or over where it cannot go. Only
// while no other program takes it over, lets go of it or touches it (its
// range is locked), and only when it is still untouched since it was judged:
// a holder that touched it meanwhile keeps it.
Took takeOver(int dir, Seen& s, const QByteArray& record) {
    if (s.fd >= 0 && rangeTaken(s.fd))
        return Took::Contended;
    struct stat st;
    if (::fstatat(dir, kName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != s.device ||
        st.st_ino != s.inode || changeNs(st) != s.changed)
        return Took::Again;
    if (::unlinkat(dir, kName.constData(), 0) == 0 || errno == ENOENT)
        return Took::Again;
    // Another user's in a sticky folder, or in a folder that refuses removals.
    if (!s.writable || !writeAll(s.fd, record) || ::ftruncate(s.fd, record.size()) != 0 ||
        ::futimens(s.fd, nullptr) != 0)
        return Took::Refused;
    lockRange(s.fd, F_UNLCK);
    return Took::InPlace;
}

const Clock& machineClock() {
    static const Clock clock;
    return clock;
}

} // namespace

// One hold of a folder, shared by the FolderLock objects of this program
// that hold it, and touched by the refresher.
struct FolderLock::Hold {
    pid_t pid = 0;
    int dir = -1;
    int fd = -1;
    dev_t device = 0; // of the lock file
    ino_t inode = 0;
    QByteArray tokenLine;           // as the lock file holds it
    std::pair<dev_t, ino_t> folder; // the folder's device and inode
    int count = 1;                  // the FolderLock objects that share it (main thread)
    std::atomic<bool> lost{false};
    // Its change time as this program last set it: another program that
    // took it over where it lies changed it since.
    std::atomic<qint64> touched{0};

    // The lock file under its name is still the one this program made or took over.
    bool stillOurs() const {
        struct stat st;
        if (::fstatat(dir, kName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            st.st_dev != device || st.st_ino != inode)
            return false;
        // Untouched since (a take-over comes minutes after the last touch):
        // no need to read it.
        if (changeNs(st) == touched)
            return true;
        char bytes[kMostRead];
        const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
        return n > 0 && QByteArrayView(bytes, n).contains(tokenLine);
    }
};

namespace {

// The holds of this program, and the thread that touches their lock files.
struct Holds {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::shared_ptr<FolderLock::Hold>> touched; // under mutex
    bool running = false;                                   // under mutex
    bool waiting = false; // the thread waits for its next round (under mutex)
    // By folder: main thread only.
    std::map<std::pair<dev_t, ino_t>, std::shared_ptr<FolderLock::Hold>> byFolder;
};

Holds& holds();

// Shows that the holder of h lives, unless it has lost it.
void touch(FolderLock::Hold& h) {
    if (h.lost)
        return;
    // Another program judges it just now: touched next time, or found lost.
    if (rangeTaken(h.fd))
        return;
    struct stat st;
    if (!h.stillOurs())
        h.lost = true;
    else if (::futimens(h.fd, nullptr) == 0 && ::fstat(h.fd, &st) == 0)
        h.touched = changeNs(st);
    lockRange(h.fd, F_UNLCK);
}

// Allocates nothing once started: a child made by fork meanwhile (tests,
// under a sanitizer's allocator) never inherits a lock of it.
void refresh(Holds& all) {
    std::unique_lock lock(all.mutex);
    all.waiting = true;
    all.wake.notify_all();
    for (;;) {
        // Never woken for a new hold: made, it is as good as touched.
        all.wake.wait_for(lock, std::chrono::milliseconds(gRefreshMs.load()));
        for (const std::shared_ptr<FolderLock::Hold>& h : all.touched)
            touch(*h);
    }
}

Holds& holds() {
    // Never destroyed: its thread runs until the process ends.
    static Holds* all = [] {
        auto* made = new Holds;
        // A child made by fork has none of the parent's threads, nor its holds.
        ::pthread_atfork([] { holds().mutex.lock(); }, [] { holds().mutex.unlock(); },
                         [] {
                             Holds& h = holds();
                             // The parent's thread may have been waiting on
                             // it: a broadcast would wait for that waiter,
                             // who is not in this process.
                             new (&h.wake) std::condition_variable();
                             h.running = h.waiting = false;
                             h.touched.clear();
                             h.byFolder.clear();
                             h.mutex.unlock();
                         });
        return made;
    }();
    return *all;
}

void startTouching(const std::shared_ptr<FolderLock::Hold>& hold) {
    Holds& all = holds();
    std::unique_lock lock(all.mutex);
    all.touched.push_back(hold);
    if (all.running)
        return;
    try {
        std::thread([&all] { refresh(all); }).detach();
        all.running = true;
    } catch (const std::system_error&) {
        // Untouched, it is taken over once stale; this program then finds out.
        return;
    }
    // Once, until it has started.
    all.wake.wait(lock, [&all] { return all.waiting; });
}

void stopTouching(const std::shared_ptr<FolderLock::Hold>& hold) {
    Holds& all = holds();
    const std::lock_guard lock(all.mutex);
    std::erase(all.touched, hold);
}

void letGo(const std::shared_ptr<FolderLock::Hold>& h) {
    stopTouching(h);
    // Never while another program takes it over: what is removed is surely
    // still this program's. One that never lets go of its range is not waited for.
    for (int i = 0; i < 50 && rangeTaken(h->fd); ++i)
        ::usleep(2000);
    if (h->stillOurs() && ::unlinkat(h->dir, kName.constData(), 0) != 0 && errno != ENOENT &&
        writeAll(h->fd, kFree))
        ::ftruncate(h->fd, kFree.size());
    ::close(h->fd);
    ::close(h->dir);
}

} // namespace

FolderLock::Timing FolderLock::timing() {
    Timing t;
    t.stale = std::chrono::milliseconds(gStaleMs.load());
    t.unnamedStale = std::chrono::milliseconds(gUnnamedStaleMs.load());
    t.refresh = std::chrono::milliseconds(gRefreshMs.load());
    return t;
}

void FolderLock::setTiming(const Timing& timing) {
    gStaleMs = timing.stale.count();
    gUnnamedStaleMs = timing.unnamedStale.count();
    gRefreshMs = timing.refresh.count();
    holds().wake.notify_all();
}

FolderLock::FolderLock(const QByteArray& folder, std::chrono::milliseconds wait, Progress* progress,
                       const Clock* clock) {
    if (folder.isEmpty())
        return;
    fLockPath = folder + '/' + kName;
    const int dir = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (dir < 0)
        return;
    if (::fstat(dir, &st) != 0) {
        ::close(dir);
        return;
    }
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    auto& byFolder = holds().byFolder;
    if (auto it = byFolder.find(key); it != byFolder.end()) {
        if (!it->second->lost && it->second->stillOurs()) {
            ::close(dir);
            fHold = it->second;
            ++fHold->count;
            fState = Held;
            return;
        }
        // Taken over: its holders find out; this one judges the lock as it is.
        it->second->lost = true;
        byFolder.erase(it);
    }

    const QByteArray record = recordOf(self());
    const QDeadlineTimer deadline(wait);
    // The files' time is read once, then counted on from there.
    std::optional<qint64> filesAt;
    QElapsedTimer since;
    const auto filesNow = [&] {
        if (!filesAt) {
            filesAt = (clock ? *clock : machineClock()).filesNowMs(folder);
            since.start();
        }
        return *filesAt + since.elapsed();
    };
    const auto adopt = [&](int fd) {
        struct stat lock;
        ::fstat(fd, &lock);
        fHold = std::make_shared<Hold>();
        fHold->pid = ::getpid();
        fHold->dir = dir;
        fHold->fd = fd;
        fHold->device = lock.st_dev;
        fHold->inode = lock.st_ino;
        fHold->touched = changeNs(lock);
        fHold->tokenLine = tokenLine(self().token);
        fHold->folder = key;
        byFolder.emplace(key, fHold);
        startTouching(fHold);
        fState = Held;
    };
    int again = 0;
    for (;;) {
        int error = 0;
        if (const int fd = make(dir, record, &error); fd >= 0) {
            adopt(fd);
            return;
        }
        struct stat there;
        // A folder that refuses a new file may still hold another program's.
        if (error != EEXIST &&
            ::fstatat(dir, kName.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
            ::close(dir);
            return;
        }
        Seen seen = look(dir, filesNow);
        fHolder = seen.holder;
        Took took = Took::Contended;
        switch (seen.verdict) {
        case Verdict::Gone:
            took = Took::Again;
            break;
        case Verdict::Other:
            took = Took::Refused;
            break;
        case Verdict::Free:
        case Verdict::Own:
        case Verdict::Stale:
            took = takeOver(dir, seen, record);
            break;
        case Verdict::Live:
            break;
        }
        if (took == Took::InPlace) {
            adopt(seen.fd);
            return;
        }
        if (seen.fd >= 0)
            ::close(seen.fd);
        if (took == Took::Refused) {
            // Left there, it would let every program go on unlocked.
            fState = Blocked;
            ::close(dir);
            return;
        }
        if (took == Took::Again && ++again < kAgain)
            continue;
        again = 0;
        if (deadline.hasExpired()) {
            fState = Busy;
            ::close(dir);
            return;
        }
        if (progress && !progress->step(fHolder.waitingText())) {
            fState = Cancelled;
            ::close(dir);
            return;
        }
        // Tried again often: another program mostly holds it a moment (a listing).
        std::this_thread::sleep_for(
            std::chrono::milliseconds(qMin<qint64>(kStepMs, deadline.remainingTime())));
    }
}

FolderLock::~FolderLock() {
    // A child made by fork holds nothing of its parent's.
    if (!fHold || fHold->pid != ::getpid() || --fHold->count > 0)
        return;
    auto& byFolder = holds().byFolder;
    if (auto it = byFolder.find(fHold->folder); it != byFolder.end() && it->second == fHold)
        byFolder.erase(it);
    letGo(fHold);
}

bool FolderLock::stillHeld() const {
    if (fState != Held)
        return true;
    if (fHold->lost)
        return false;
    if (fHold->stillOurs())
        return true;
    fHold->lost = true;
    return false;
}

bool FolderLock::isLockName(const QByteArray& name) {
    return name.startsWith(kName) && (name.size() == kName.size() || name[kName.size()] == '.');
}

QString FolderLock::notTakable(const QString& shownPath) {
    return QStringLiteral("« ") + shownPath +
           QStringLiteral(" » n'est pas un verrou qu'Ormelin peut reprendre");
}

QString FolderLock::quotedName() {
    return QStringLiteral("« ") + QString::fromLatin1(kName) + QStringLiteral(" »");
}

QString FolderLock::Holder::phrase() const {
    const auto quoted = [](const QString& s) {
        return QStringLiteral("« ") + s + QStringLiteral(" »");
    };
    if (!known)
        return QStringLiteral("un verrou qui ne nomme pas encore son détenteur");
    const QString by = user.isEmpty() ? QString() : QStringLiteral("l'utilisateur ") + quoted(user);
    const QString station = host.isEmpty() ? QStringLiteral("un autre poste")
                                           : QStringLiteral("le poste ") + quoted(host);
    if (alive) {
        if (sameMachine && sameUser)
            return QStringLiteral("Ormelin, ouvert dans une autre fenêtre de ce poste");
        return QStringLiteral("Ormelin, ouvert ") +
               (by.isEmpty() ? QString() : QStringLiteral("par ") + by + QLatin1Char(' ')) +
               (sameMachine ? QStringLiteral("dans une autre session de ce poste")
                            : QStringLiteral("sur ") + station);
    }
    QString whose;
    if (sameMachine)
        whose = sameUser ? QStringLiteral("d'une autre fenêtre de ce poste")
                         : QStringLiteral("d'une autre session de ce poste");
    else
        whose = host.isEmpty() ? QStringLiteral("d'un autre poste")
                               : QStringLiteral("du poste ") + quoted(host);
    return QStringLiteral("le verrou ") + whose +
           (by.isEmpty() || sameUser ? QString() : QStringLiteral(" (") + by + QLatin1Char(')')) +
           QStringLiteral(", qui ne donne plus signe de vie");
}

QString FolderLock::Holder::waitingText() const {
    if (known && alive)
        return QStringLiteral("En attente d'") + phrase() + QStringLiteral("…");
    return QStringLiteral("En attente : le dossier est occupé par ") + phrase() +
           QStringLiteral("…");
}
