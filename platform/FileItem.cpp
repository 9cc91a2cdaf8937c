#include "platform/FileItem.h"

#include "platform/LineReader.h"
#include "platform/SymLink.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString child(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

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
int openRegular(const QString& path, struct stat* st, bool followLinks = false) {
    const int fd = ::open(native(path).constData(),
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
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// More than lines lines in data: the first lines lines and their ends are complete.
bool holdsMoreLines(const QByteArray& data, int lines) {
    LineReader reader(data);
    QByteArrayView line;
    int count = 0;
    while (reader.next(line))
        if (++count > lines)
            return true;
    return false;
}

bool sameFileBytes(const QString& a, const QString& b) {
    struct stat sa, sb;
    const Fd fa(openRegular(a, &sa));
    const Fd fb(openRegular(b, &sb));
    if (fa.get() < 0 || fb.get() < 0 || sa.st_size != sb.st_size)
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray ba(kChunk, Qt::Uninitialized), bb(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 na = readSome(fa.get(), ba.data(), kChunk);
        if (na < 0)
            return false;
        qint64 got = 0;
        while (got < na) {
            const qint64 nb = readSome(fb.get(), bb.data() + got, na - got);
            if (nb <= 0)
                return false;
            got += nb;
        }
        if (na == 0) {
            char extra;
            return readSome(fb.get(), &extra, 1) == 0;
        }
        if (memcmp(ba.constData(), bb.constData(), size_t(na)) != 0)
            return false;
    }
}

} // namespace

FileItem::Kind FileItem::kind(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::lstat(native(path).constData(), &st) != 0)
        return Missing;
    if (S_ISLNK(st.st_mode))
        return Link;
    if (S_ISDIR(st.st_mode))
        return Folder;
    if (S_ISREG(st.st_mode))
        return RegularFile;
    return Other;
}

bool FileItem::readRegular(const QString& path, QByteArray& out, int maxLines, bool followLinks) {
    out.clear();
    struct stat st;
    const Fd fd(openRegular(path, &st, followLinks));
    if (fd.get() < 0)
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray data;
    if (maxLines < 0 && st.st_size > 0)
        data.reserve(qsizetype(st.st_size) + 1);
    for (;;) {
        const qsizetype at = data.size();
        data.resize(at + kChunk);
        const qint64 n = readSome(fd.get(), data.data() + at, kChunk);
        if (n < 0)
            return false;
        data.resize(at + n);
        if (n == 0)
            break;
        if (maxLines >= 0 && holdsMoreLines(data, maxLines))
            break;
    }
    out = std::move(data);
    return true;
}

bool FileItem::renameNoReplace(const QString& from, const QString& to, int* errorCode) {
    const QByteArray f = native(from), t = native(to);
    int result = ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace flag: look first.
        if (exists(to)) {
            errno = EEXIST;
        } else {
            result = ::rename(f.constData(), t.constData());
        }
    }
    if (result != 0 && errorCode)
        *errorCode = errno;
    return result == 0;
}

bool FileItem::removeTree(const QString& path) {
    const Kind k = kind(path);
    if (k == Missing)
        return true;
    if (k != Folder)
        return ::unlink(native(path).constData()) == 0;
    bool ok = true;
    for (const QString& name : names(path))
        ok = removeTree(child(path, name)) && ok;
    return ::rmdir(native(path).constData()) == 0 && ok;
}

bool FileItem::copyTree(const QString& from, const QString& to, bool keepGoing) {
    struct stat st;
    if (::lstat(native(from).constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return SymLink::copy(from, to);
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(native(to).constData(), (st.st_mode & 07777) | 0700) != 0)
            return false;
        bool ok = true;
        for (const QString& name : names(from)) {
            ok = copyTree(child(from, name), child(to, name), keepGoing) && ok;
            if (!ok && !keepGoing)
                return false;
        }
        return ok;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    struct stat sst;
    const Fd in(openRegular(from, &sst));
    if (in.get() < 0)
        return false;
    Fd out(::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  (sst.st_mode & 0777) | 0600));
    if (out.get() < 0)
        return false;
    constexpr qint64 kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = readSome(in.get(), buffer.data(), kChunk);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!writeAll(out.get(), buffer.constData(), n))
            return false;
    }
    return out.release();
}

bool FileItem::sameTree(const QString& a, const QString& b) {
    const Kind k = kind(a);
    if (k == Missing || k != kind(b))
        return false;
    switch (k) {
    case Link: {
        QByteArray ta, tb;
        return SymLink::target(a, ta) && SymLink::target(b, tb) && ta == tb;
    }
    case RegularFile:
        return sameFileBytes(a, b);
    case Folder: {
        QStringList na = names(a), nb = names(b);
        na.sort();
        nb.sort();
        if (na != nb)
            return false;
        for (const QString& name : std::as_const(na))
            if (!sameTree(child(a, name), child(b, name)))
                return false;
        return true;
    }
    default:
        return false;
    }
}

QStringList FileItem::names(const QString& folder) {
    QStringList out;
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return out;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        out.append(QFile::decodeName(n));
    }
    ::closedir(dir);
    return out;
}
