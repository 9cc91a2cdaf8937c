#include "platform/FileItem.h"

#include "platform/SymLink.h"

#include <QFile>
#include <QStringList>

#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray child(const QByteArray& folder, const QByteArray& name) {
    return FileItem::child(folder, name);
}

} // namespace

FileItem::Identity FileItem::identityOf(const struct stat& st) {
    Identity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.mtimeSec = qint64(st.st_mtim.tv_sec);
    id.mtimeNsec = qint64(st.st_mtim.tv_nsec);
    id.ctimeSec = qint64(st.st_ctim.tv_sec);
    id.ctimeNsec = qint64(st.st_ctim.tv_nsec);
    return id;
}

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fFd(fd) {}
    ~Fd() {
        if (fFd >= 0)
            ::close(fFd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fFd; }
    bool release() {
        const int fd = fFd;
        fFd = -1;
        return ::close(fd) == 0;
    }

private:
    int fFd;
};

// Opens a regular file for reading without blocking on a pipe or a device;
// through a link only when asked.
int openRegular(const QByteArray& path, struct stat* st, bool followLinks = false) {
    const int fd = ::open(path.constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

qint64 readSome(int fd, char* buffer, qint64 size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size_t(size));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Counts the lines of data as LineReader splits them (CR LF, LF or a lone CR
// ends one), while data grows at its end: each byte is looked at once, and a
// CR at the end of one read is joined to an LF that starts the next.
class LineCount {
public:
    // More than lines lines in data: the first lines lines and their ends are complete.
    bool moreThan(const QByteArray& data, int lines) {
        const char* p = data.constData();
        const qsizetype n = data.size();
        for (; fScanned < n; ++fScanned) {
            const char c = p[fScanned];
            if (c != '\n' && c != '\r') {
                fAfterCr = false;
                continue;
            }
            if (c == '\r' || !fAfterCr)
                ++fEnds;
            fAfterCr = c == '\r';
            fLineStart = fScanned + 1;
        }
        // Text after the last line end is a line of its own.
        return fEnds + (n > fLineStart ? 1 : 0) > lines;
    }

private:
    qsizetype fScanned = 0;
    qsizetype fLineStart = 0; // just after the last line end
    qint64 fEnds = 0;
    bool fAfterCr = false;
};

// Reads fd to its end or, with maxLines >= 0, until the first maxLines lines
// and their ends are in (whole tells which); the first read is of firstChunk
// bytes, the others of 64 KiB. sizeHint is the file's size. False on a read error.
bool readLines(int fd, qint64 sizeHint, int maxLines, qint64 firstChunk, QByteArray& data,
               bool& whole) {
    data.clear();
    whole = true;
    if (maxLines < 0 && sizeHint > 0)
        data.reserve(qsizetype(sizeHint) + 1);
    LineCount count;
    qint64 chunk = firstChunk;
    for (;;) {
        const qsizetype at = data.size();
        data.resize(at + chunk);
        const qint64 n = readSome(fd, data.data() + at, chunk);
        if (n < 0)
            return false;
        data.resize(at + n);
        if (n == 0)
            return true;
        if (maxLines >= 0 && count.moreThan(data, maxLines)) {
            whole = false;
            return true;
        }
        chunk = 1 << 16;
    }
}

// The open files fa and fb (of status sa and sb) hold the same bytes.
bool sameBytes(int fa, const struct stat& sa, int fb, const struct stat& sb) {
    if (fa < 0 || fb < 0 || sa.st_size != sb.st_size)
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray ba(kChunk, Qt::Uninitialized), bb(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 na = readSome(fa, ba.data(), kChunk);
        if (na < 0)
            return false;
        qint64 got = 0;
        while (got < na) {
            const qint64 nb = readSome(fb, bb.data() + got, na - got);
            if (nb <= 0)
                return false;
            got += nb;
        }
        if (na == 0) {
            char extra;
            return readSome(fb, &extra, 1) == 0;
        }
        if (memcmp(ba.constData(), bb.constData(), size_t(na)) != 0)
            return false;
    }
}

bool sameFileBytes(const QByteArray& a, const QByteArray& b) {
    struct stat sa, sb;
    const Fd fa(openRegular(a, &sa));
    const Fd fb(openRegular(b, &sb));
    return sameBytes(fa.get(), sa, fb.get(), sb);
}

// What a read lease tells of the writers of the file of fd: it is refused
// while a descriptor holds the file open for writing. A lease that cannot be
// had for another reason (another owner's file without CAP_LEASE, a file
// system without leases) tells nothing.
FileItem::Writers leaseWriters(int fd, bool keep = false) {
    // A writer opening the file while the lease is held is signalled to us:
    // SIGWINCH is ignored by default, where SIGIO would end the program.
    if (::fcntl(fd, F_SETSIG, SIGWINCH) != 0)
        return FileItem::WritersUntold;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        if (!keep)
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return FileItem::NoWriter;
    }
    return errno == EAGAIN ? FileItem::WriterOpen : FileItem::WritersUntold;
}

// The inode flags that stop a removal (immutable, append-only); 0 when unknown.
// Read without opening the item where the file system tells them (statx).
int removalFlags(const QByteArray& path) {
    struct statx sx;
    constexpr quint64 kAttributes = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, 0, &sx) == 0 &&
        (sx.stx_attributes_mask & kAttributes) == kAttributes)
        return ((sx.stx_attributes & STATX_ATTR_IMMUTABLE) ? FS_IMMUTABLE_FL : 0) |
               ((sx.stx_attributes & STATX_ATTR_APPEND) ? FS_APPEND_FL : 0);
    const Fd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    int flags = 0;
    if (fd.get() < 0 || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0)
        return 0;
    return flags & (FS_IMMUTABLE_FL | FS_APPEND_FL);
}

// The calling thread holds capability in its effective set.
bool hasCapability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[capability / 32].effective >> (capability % 32)) & 1;
}

// Items can be added to and removed from the folder at path.
bool folderWritable(const QByteArray& path) {
    struct statvfs vfs;
    if (::statvfs(path.constData(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
        return false;
    return ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0 &&
           removalFlags(path) == 0;
}

// The kernel's rules for taking the entry at path (of status entry) out of a
// writable folder (of status folder), beyond the folder's own: in a sticky
// folder only the entry's owner, the folder's owner or a process with
// CAP_FOWNER may; and never an immutable or append-only entry.
bool mayLeave(const QByteArray& path, const struct stat& entry, const struct stat& folder) {
    if (folder.st_mode & S_ISVTX) {
        const uid_t me = ::geteuid();
        if (entry.st_uid != me && folder.st_uid != me && !hasCapability(CAP_FOWNER))
            return false;
    }
    return S_ISLNK(entry.st_mode) || removalFlags(path) == 0;
}

bool canRemoveInside(const QByteArray& path, const struct stat& st) {
    if (!S_ISDIR(st.st_mode))
        return true;
    if (!folderWritable(path))
        return false;
    // A folder that cannot be listed would look empty to the copy.
    bool listed = false;
    const QList<QByteArray> names = FileItem::rawNames(path, &listed);
    if (!listed)
        return false;
    for (const QByteArray& name : names) {
        const QByteArray item = child(path, name);
        struct stat ist;
        if (::lstat(item.constData(), &ist) != 0 || !mayLeave(item, ist, st) ||
            !canRemoveInside(item, ist))
            return false;
    }
    return true;
}

// The item at path can leave its folder: see canRemoveName.
bool canLeave(const QByteArray& path, struct stat* st) {
    const QByteArray parent = FileItem::parentOf(path);
    struct stat pst;
    if (::lstat(path.constData(), st) != 0 || ::stat(parent.constData(), &pst) != 0 ||
        !folderWritable(parent) || !mayLeave(path, *st, pst))
        return false;
    // A folder that goes into another one has its ".." rewritten.
    return !S_ISDIR(st->st_mode) ||
           ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

QByteArray FileItem::native(const QString& path) {
    return QFile::encodeName(path);
}

QString FileItem::display(const QByteArray& path) {
    return QFile::decodeName(path);
}

QByteArray FileItem::child(const QByteArray& folder, const QByteArray& name) {
    QByteArray path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append('/').append(name);
    return path;
}

QString FileItem::reachable(const QByteArray& path) {
    if (QByteArrayView(path).isValidUtf8())
        return QString::fromUtf8(path);
    // Held for the whole run: the folder is the program's for as long.
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return QString();
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd);
}

FileItem::Kind FileItem::kind(const QByteArray& path) {
    struct stat st;
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return Missing;
    if (S_ISLNK(st.st_mode))
        return Link;
    if (S_ISDIR(st.st_mode))
        return Folder;
    if (S_ISREG(st.st_mode))
        return RegularFile;
    return Other;
}

bool FileItem::readRegular(const QByteArray& path, QByteArray& out, int maxLines,
                           bool followLinks) {
    out.clear();
    struct stat st;
    const Fd fd(openRegular(path, &st, followLinks));
    if (fd.get() < 0)
        return false;
    // A header is a few hundred bytes: a small first read, then larger ones.
    QByteArray data;
    bool whole = true;
    if (!readLines(fd.get(), st.st_size, maxLines, maxLines >= 0 ? 4096 : 1 << 16, data, whole))
        return false;
    out = std::move(data);
    return true;
}

FileItem::ReadResult FileItem::readWhole(const QByteArray& path, QByteArray& out,
                                         Identity& identity, const std::function<void()>& whileOpen,
                                         int maxLines, bool* noWriter, bool askLease) {
    out.clear();
    identity = Identity();
    if (noWriter)
        *noWriter = false;
    struct stat before;
    const Fd fd(openRegular(path, &before));
    if (fd.get() < 0)
        return NotRegular;
    QByteArray data;
    bool whole = true;
    if (!readLines(fd.get(), before.st_size, maxLines, 1 << 16, data, whole))
        return NotRegular;
    if (whileOpen)
        whileOpen();
    const Writers writers = askLease ? leaseWriters(fd.get()) : WritersUntold;
    if (writers == WriterOpen)
        return BeingWritten;
    struct stat after;
    if (::fstat(fd.get(), &after) != 0)
        return NotRegular;
    identity = FileItem::identityOf(before);
    if (!(FileItem::identityOf(after) == identity) || (whole && data.size() != identity.size) ||
        !(identityOf(path) == identity))
        return ChangedWhileRead;
    out = std::move(data);
    if (noWriter)
        *noWriter = writers == NoWriter;
    return Read;
}

FileItem::Identity FileItem::identityOf(const QByteArray& path) {
    struct stat st;
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0)
        return Identity();
    return FileItem::identityOf(st);
}

QByteArray FileItem::Identity::text() const {
    QByteArray out;
    for (const qint64 n :
         {qint64(device), qint64(inode), size, mtimeSec, mtimeNsec, ctimeSec, ctimeNsec})
        out += ' ' + QByteArray::number(n);
    return out;
}

bool FileItem::Identity::read(const QList<QByteArray>& fields, qsizetype& at, Identity& id) {
    qint64 n[7];
    for (qint64& v : n) {
        bool ok = false;
        v = at < fields.size() ? fields[at++].toLongLong(&ok) : 0;
        if (!ok)
            return false;
    }
    id.device = quint64(n[0]);
    id.inode = quint64(n[1]);
    id.size = n[2];
    id.mtimeSec = n[3];
    id.mtimeNsec = n[4];
    id.ctimeSec = n[5];
    id.ctimeNsec = n[6];
    return true;
}

FileItem::Identity FileItem::changeNow(const QByteArray& folder) {
    struct stat st;
    const Fd fd(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0)
        return FileItem::identityOf(st);
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    // Through a link too: the folder reached is the one whose files are timed.
    if (::utimensat(AT_FDCWD, folder.constData(), times, 0) == 0 &&
        ::stat(folder.constData(), &st) == 0)
        return FileItem::identityOf(st);
    return Identity();
}

FileItem::Writers FileItem::writersOf(const QByteArray& path, Identity& identity, bool askLease) {
    const Lease held(path, askLease);
    identity = held.isOpen() ? held.identity() : identityOf(path);
    return held.writers();
}

FileItem::Lease::Lease(const QByteArray& path, bool askLease) {
    struct stat st;
    fFd = openRegular(path, &st);
    if (fFd < 0)
        return;
    fIdentity = FileItem::identityOf(st);
    if (askLease)
        fWriters = leaseWriters(fFd, true);
}

bool FileItem::Lease::breaking() const {
    return fWriters == NoWriter && ::fcntl(fFd, F_GETLEASE) != F_RDLCK;
}

FileItem::Lease::~Lease() {
    if (fFd < 0)
        return;
    if (fWriters == NoWriter)
        ::fcntl(fFd, F_SETLEASE, F_UNLCK);
    ::close(fFd);
}

bool FileItem::renameNoReplace(const QByteArray& from, const QByteArray& to, int* errorCode) {
    int result =
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace flag: look first.
        if (exists(to)) {
            errno = EEXIST;
        } else {
            result = ::rename(from.constData(), to.constData());
        }
    }
    if (result != 0 && errorCode)
        *errorCode = errno;
    return result == 0;
}

bool FileItem::makeFolder(const QByteArray& path) {
    return ::mkdir(path.constData(), 0777) == 0;
}

bool FileItem::removeFolder(const QByteArray& path) {
    return ::rmdir(path.constData()) == 0;
}

bool FileItem::exchange(const QByteArray& a, const QByteArray& b, int* errorCode) {
    const int result =
        ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
    if (result != 0 && errorCode)
        *errorCode = errno;
    return result == 0;
}

bool FileItem::removeTree(const QByteArray& path) {
    const Kind k = kind(path);
    if (k == Missing)
        return true;
    if (k != Folder)
        return ::unlink(path.constData()) == 0;
    bool ok = true;
    for (const QByteArray& name : rawNames(path))
        ok = removeTree(child(path, name)) && ok;
    return ::rmdir(path.constData()) == 0 && ok;
}

QByteArray FileItem::parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

bool FileItem::canRemoveTree(const QByteArray& path) {
    struct stat st;
    return canLeave(path, &st) && canRemoveInside(path, st);
}

bool FileItem::canRemoveName(const QByteArray& path) {
    struct stat st;
    return canLeave(path, &st);
}

bool FileItem::flushFolder(const QByteArray& path) {
    const Fd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

bool FileItem::flushFileSystem(const QByteArray& path) {
    const Fd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && ::syncfs(fd.get()) == 0;
}

bool FileItem::writeNew(const QByteArray& path, const QByteArray& bytes, int* errorCode,
                        bool flush) {
    Fd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errorCode)
            *errorCode = errno;
        return false;
    }
    errno = 0;
    bool written =
        writeAll(fd.get(), bytes.constData(), bytes.size()) && (!flush || ::fsync(fd.get()) == 0);
    int error = errno;
    if (!fd.release() && written) {
        written = false;
        error = errno;
    }
    if (written && flush && !flushFolder(parentOf(path))) {
        written = false;
        error = errno;
    }
    if (written)
        return true;
    ::unlink(path.constData());
    if (errorCode)
        *errorCode = error != 0 ? error : EIO; // a write that took nothing sets none
    return false;
}

namespace {

// What copyTree is told to do, and the bytes it has copied so far.
struct TreeCopy {
    bool keepGoing;
    bool flush;
    const FileItem::Copied& copied;
    qint64 bytes = 0;
};

// Told every few MB of a large file, so that the window can turn its events.
constexpr qint64 kToldEvery = qint64(4) << 20;

bool copyItem(const QByteArray& from, const QByteArray& to, TreeCopy& c) {
    struct stat st;
    if (::lstat(from.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return SymLink::copy(from, to);
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(to.constData(), (st.st_mode & 07777) | 0700) != 0)
            return false;
        bool ok = true;
        for (const QByteArray& name : FileItem::rawNames(from)) {
            ok = copyItem(FileItem::child(from, name), FileItem::child(to, name), c) && ok;
            if (!ok && !c.keepGoing)
                return false;
        }
        return (!c.flush || FileItem::flushFolder(to)) && ok;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    struct stat sst;
    const Fd in(openRegular(from, &sst));
    if (in.get() < 0)
        return false;
    Fd out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  (sst.st_mode & 0777) | 0600));
    if (out.get() < 0)
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 untold = 0;
    for (;;) {
        const qint64 n = readSome(in.get(), buffer.data(), kChunk);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!writeAll(out.get(), buffer.constData(), n))
            return false;
        c.bytes += n;
        untold += n;
        if (c.copied && untold >= kToldEvery) {
            untold = 0;
            c.copied(c.bytes);
        }
    }
    if (c.flush && ::fsync(out.get()) != 0)
        return false;
    if (!out.release())
        return false;
    if (c.copied)
        c.copied(c.bytes);
    return true;
}

} // namespace

bool FileItem::copyTree(const QByteArray& from, const QByteArray& to, bool keepGoing, bool flush,
                        const Copied& copied) {
    TreeCopy c{keepGoing, flush, copied};
    return copyItem(from, to, c);
}

bool FileItem::sameTree(const QByteArray& a, const QByteArray& b,
                        const std::function<void()>& eachFile) {
    const Kind k = kind(a);
    if (k == Missing || k != kind(b))
        return false;
    switch (k) {
    case Link: {
        QByteArray ta, tb;
        return SymLink::target(a, ta) && SymLink::target(b, tb) && ta == tb;
    }
    case RegularFile: {
        const bool same = sameFileBytes(a, b);
        if (eachFile)
            eachFile();
        return same;
    }
    case Folder: {
        bool listedA = false, listedB = false;
        QList<QByteArray> na = rawNames(a, &listedA), nb = rawNames(b, &listedB);
        if (!listedA || !listedB)
            return false;
        std::sort(na.begin(), na.end());
        std::sort(nb.begin(), nb.end());
        if (na != nb)
            return false;
        for (const QByteArray& name : std::as_const(na))
            if (!sameTree(child(a, name), child(b, name), eachFile))
                return false;
        return true;
    }
    default:
        return false;
    }
}

bool FileItem::sameAs(const QByteArray& path, const QByteArray& other, Identity& identity) {
    identity = Identity();
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode)) {
        if (!sameTree(path, other))
            return false;
        identity = FileItem::identityOf(st);
        return identityOf(path) == identity;
    }
    struct stat sa, sb, after;
    const Fd fa(openRegular(path, &sa));
    const Fd fb(openRegular(other, &sb));
    if (!sameBytes(fa.get(), sa, fb.get(), sb) || ::fstat(fa.get(), &after) != 0)
        return false;
    identity = FileItem::identityOf(sa);
    // Written while read: what was compared is not what it holds.
    return FileItem::identityOf(after) == identity;
}

bool FileItem::holds(const QByteArray& path, const QByteArray& bytes, Identity& identity) {
    identity = Identity();
    struct stat st, after;
    const Fd fd(openRegular(path, &st));
    if (fd.get() < 0 || st.st_size != bytes.size())
        return false;
    QByteArray data;
    bool whole = true;
    if (!readLines(fd.get(), st.st_size, -1, st.st_size + 1, data, whole) || data != bytes ||
        ::fstat(fd.get(), &after) != 0)
        return false;
    identity = FileItem::identityOf(st);
    // Written while read, even to the same size and time: what was compared
    // is not what it holds.
    return FileItem::identityOf(after).unchanged(identity) && identityOf(path) == identity;
}

QList<QByteArray> FileItem::rawNames(const QByteArray& folder, bool* listed) {
    QList<QByteArray> out;
    DIR* dir = ::opendir(folder.constData());
    if (listed)
        *listed = dir != nullptr;
    if (!dir)
        return out;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        out.append(QByteArray(n));
    }
    ::closedir(dir);
    return out;
}

QStringList FileItem::names(const QString& folder) {
    QStringList out;
    for (const QByteArray& name : rawNames(native(folder)))
        out.append(display(name));
    return out;
}
