#include "platform/RecordFile.h"

#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTries = 1000;
constexpr qsizetype kMostRead = 1 << 20;

// This user's regular file, under one name, that no other user may write to.
bool isOwn(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1 &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

RecordFile::RecordFile(QByteArray folder, QByteArray prefix)
    : fFolder(std::move(folder)), fPrefix(std::move(prefix)) {}

RecordFile::~RecordFile() {
    end();
}

void RecordFile::end() {
    if (fFd < 0)
        return;
    // Only an empty record goes: one a piece of work left on record (a kill
    // midway) is the next reader's to settle. A reader may have removed it,
    // empty, and another program made its own under the name since: only
    // this one goes.
    struct stat st;
    if (::fstat(fFd, &st) == 0 && st.st_size == 0 &&
        FileItem::identityOf(fPath).sameItem(fIdentity))
        ::unlink(fPath.constData());
    ::close(fFd);
    fFd = -1;
}

bool RecordFile::put(const QByteArray& bytes, int* error) {
    // Removed by a reader while nothing was on record: the next piece gets
    // a file in view.
    if (fFd >= 0 && !isWrittenNow(fPath))
        keep();
    if (fFd < 0) {
        int why = EEXIST;
        for (int k = 1; k <= kTries && fFd < 0 && why == EEXIST; ++k) {
            fPath =
                FileItem::child(fFolder, k == 1 ? fPrefix : fPrefix + '-' + QByteArray::number(k));
            // Never writable by another user, whatever the umask.
            fFd =
                ::open(fPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            why = fFd < 0 ? errno : 0;
        }
        if (fFd < 0 || ::fchmod(fFd, 0600) != 0) {
            if (error)
                *error = fFd < 0 ? why : errno;
            if (fFd >= 0) {
                ::unlink(fPath.constData());
                ::close(fFd);
                fFd = -1;
            }
            fPath.clear();
            return false;
        }
        fIdentity = FileItem::identityOf(fPath);
    }
    // Empty since the last piece: what a kill leaves midway is a part of this
    // record, which reads as none.
    const ssize_t n = ::pwrite(fFd, bytes.constData(), size_t(bytes.size()), 0);
    if (n == ssize_t(bytes.size()))
        return true;
    if (error)
        *error = n < 0 ? errno : ENOSPC;
    // A part stays: it is no record, and the next piece starts on an empty file.
    clear();
    return false;
}

void RecordFile::clear() {
    if (fFd >= 0 && ::ftruncate(fFd, 0) != 0)
        keep(); // a later reader finds the work settled
}

void RecordFile::keep() {
    if (fFd < 0)
        return;
    ::close(fFd);
    fFd = -1;
    fPath.clear();
}

bool RecordFile::isWrittenNow(const QByteArray& path) const {
    return fFd >= 0 && path == fPath && FileItem::identityOf(path).sameItem(fIdentity);
}

bool RecordFile::isName(const QByteArray& prefix, const QByteArray& name) {
    if (!name.startsWith(prefix))
        return false;
    if (name.size() == prefix.size())
        return true;
    if (name[prefix.size()] != '-' || name.size() == prefix.size() + 1)
        return false;
    for (qsizetype i = prefix.size() + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

RecordFile::Trust RecordFile::read(const QByteArray& path, QByteArray& bytes,
                                   FileItem::Identity* identity) {
    bytes.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        if (errno == ENOENT)
            return Gone;
        return ::lstat(path.constData(), &st) == 0 ? Foreign : Gone;
    }
    Trust trust = Foreign;
    if (::fstat(fd, &st) == 0 && isOwn(st) && st.st_size <= kMostRead) {
        bytes.resize(st.st_size);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(done);
        trust = Own;
        if (identity)
            *identity = FileItem::identityOf(st);
    }
    ::close(fd);
    return trust;
}

bool RecordFile::toldOnce(const QByteArray& path) {
    static QSet<QByteArray> told;
    const QByteArray key = path + FileItem::identityOf(path).text();
    if (told.contains(key))
        return false;
    told.insert(key);
    return true;
}

void RecordFile::remove(const QByteArray& path, const FileItem::Identity& identity) {
    if (FileItem::identityOf(path).sameItem(identity))
        ::unlink(path.constData());
}
