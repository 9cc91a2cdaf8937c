#include "platform/FolderLock.h"

#include "platform/FileItem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <QSysInfo>
#include <QThread>

#include <map>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace {

const QByteArray kName = QByteArrayLiteral(".ormelin-verrou");
const QByteArray kRemoving = QByteArrayLiteral(".rmlock");
constexpr qint64 kStepMs = 20;

using Key = std::pair<quint64, quint64>; // the folder's device and inode

// The folders this program holds: QLockFile is not reentrant (a second one
// on the same file fails while the first holds it), so holds share one.
struct Hold {
    std::unique_ptr<QLockFile> file;
    int count = 0;
};

std::map<Key, Hold>& holds() {
    static std::map<Key, Hold> held;
    return held;
}

// The folder as a path the toolkit can take. One that is not UTF-8 is
// reached through a descriptor held for the run: kept, so that each hold
// does not take one more.
QString reachable(const Key& key, const QByteArray& folder) {
    if (QByteArrayView(folder).isValidUtf8())
        return QString::fromUtf8(folder);
    static std::map<Key, QString> reached;
    auto it = reached.find(key);
    if (it == reached.end())
        it = reached.emplace(key, FileItem::reachable(folder)).first;
    return it->second;
}

// A lock this very program left behind (its unlock could not remove the
// file, the folder refusing it then) and no longer holds.
bool isOwnLeftover(const QLockFile& file) {
    qint64 pid = 0;
    QString host, app;
    return file.getLockInfo(&pid, &host, &app) && pid == QCoreApplication::applicationPid() &&
           host == QSysInfo::machineHostName();
}

FolderLock::State take(QLockFile& file, std::chrono::milliseconds wait) {
    const QDeadlineTimer deadline(wait);
    bool ownRemoved = false;
    for (;;) {
        if (file.tryLock(0))
            return FolderLock::Held;
        if (file.error() != QLockFile::LockFailedError)
            return FolderLock::Refused;
        if (!ownRemoved && isOwnLeftover(file)) {
            // Nobody else can hold it under this program's name; a folder that
            // still refuses its removal refuses a lock of anyone's.
            if (!file.removeStaleLockFile())
                return FolderLock::Refused;
            ownRemoved = true;
            continue;
        }
        if (deadline.hasExpired())
            return FolderLock::Busy;
        // Tried again often: another program mostly holds it a moment (a
        // listing), and the toolkit's own wait doubles up to five seconds.
        QThread::msleep(qMin<qint64>(kStepMs, deadline.remainingTime()));
    }
}

} // namespace

FolderLock::FolderLock(const QByteArray& folder, std::chrono::milliseconds wait) {
    struct stat st;
    if (folder.isEmpty() || ::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    fDevice = st.st_dev;
    fInode = st.st_ino;
    const Key key{fDevice, fInode};
    if (auto it = holds().find(key); it != holds().end()) {
        ++it->second.count;
        fState = Held;
        return;
    }
    const QString at = reachable(key, folder);
    if (at.isEmpty())
        return;
    auto file = std::make_unique<QLockFile>(at + QLatin1Char('/') + QString::fromLatin1(kName));
    // Only a dead holder's lock is stale: a live one may hold it for minutes
    // (a large attachment folder copied across disks).
    file->setStaleLockTime(0);
    fState = take(*file, wait);
    if (fState != Held)
        return;
    // Another user's program removes it once its holder is dead: the
    // toolkit opens it for writing to do so.
    ::chmod(QFile::encodeName(file->fileName()).constData(), 0666);
    holds().emplace(key, Hold{std::move(file), 1});
}

FolderLock::~FolderLock() {
    if (fState != Held)
        return;
    const auto it = holds().find(Key{fDevice, fInode});
    if (it == holds().end() || --it->second.count > 0)
        return;
    it->second.file->unlock();
    holds().erase(it);
}

bool FolderLock::isLockName(const QByteArray& name) {
    if (!name.startsWith(kName))
        return false;
    // The toolkit locks the removal of a dead holder's lock beside it, and so on.
    QByteArrayView rest = QByteArrayView(name).sliced(kName.size());
    while (rest.startsWith(kRemoving))
        rest = rest.sliced(kRemoving.size());
    return rest.isEmpty();
}
