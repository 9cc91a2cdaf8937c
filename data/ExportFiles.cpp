#include "data/ExportFiles.h"

#include "platform/ChildName.h"
#include "platform/FileItem.h"
#include "platform/SymLink.h"

#include <QHash>
#include <QPair>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

const QByteArray kPrefix = QByteArrayLiteral(".ormelin-export-");
// The note beside an earlier item moved aside: its temporary name and this.
const QByteArray kNoteSuffix = QByteArrayLiteral(".nom");

QString writeProblem(const QByteArray& path) {
    return QStringLiteral("Problème d'écriture du fichier ") + FileItem::display(path) +
           QStringLiteral("  !");
}

// A number as the names are made with: decimal digits, no leading zero.
bool isNumber(const QByteArray& s) {
    if (s.isEmpty() || s.size() > 18 || s[0] == '0')
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The name of the program a process runs, from the link to its file (which
// ends in " (deleted)" once that file was replaced); empty when it cannot be
// read (another user's process, say).
QByteArray programOf(const QByteArray& exeLink) {
    QByteArray target;
    if (!SymLink::target(exeLink, target))
        return QByteArray();
    if (target.endsWith(" (deleted)"))
        target.chop(10);
    return target.mid(target.lastIndexOf('/') + 1);
}

// True when process pid has ended but its parent has not yet taken its end
// (a zombie: a run killed a moment ago may stay one for seconds).
bool isZombie(qint64 pid) {
    const int fd =
        ::open(("/proc/" + QByteArray::number(pid) + "/stat").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    // "pid (command) state ...": the command may hold spaces and parentheses.
    const QByteArray line(buf, n > 0 ? n : 0);
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 1, 2) == " Z";
}

// True when the run of process pid has surely ended: no process has that
// number, the one that has it is a zombie, or it now runs another program
// (numbers are given again). One that cannot be looked at counts as a live
// run, and so does this process: an item of a live run is never removed.
bool runEnded(qint64 pid) {
    if (pid > INT_MAX || pid == ::getpid())
        return false;
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    if (isZombie(pid))
        return true;
    static const QByteArray self = programOf(QByteArrayLiteral("/proc/self/exe"));
    const QByteArray running = programOf("/proc/" + QByteArray::number(pid) + "/exe");
    return !self.isEmpty() && !running.isEmpty() && running != self;
}

// A folder that other machines may write into: their runs are not seen from
// here.
bool isShared(const QByteArray& folder) {
    struct statfs fs;
    if (::statfs(folder.constData(), &fs) != 0)
        return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case FUSE_SUPER_MAGIC:
    case V9FS_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case 0x00C36400UL: // Ceph
        return true;
    default:
        return false;
    }
}

QByteArray noteOf(const QByteArray& item) {
    return item + kNoteSuffix;
}

bool isNoteName(const QByteArray& name) {
    return name.endsWith(kNoteSuffix) &&
           ExportFiles::isTemporaryName(name.chopped(kNoteSuffix.size()));
}

// The process number in a temporary item's or a note's name.
qint64 runOf(const QByteArray& name) {
    const QByteArray rest = name.mid(kPrefix.size());
    return rest.left(rest.indexOf('-')).toLongLong();
}

// Follows the note of an ended run beside the earlier item it moved aside:
// the item goes back under its final name while that name is empty, and is
// removed once the name holds another; the note goes then. An item whose note
// cannot be read stays where it is.
void settleNote(const QByteArray& folder, const QByteArray& noteName) {
    const QByteArray note = FileItem::child(folder, noteName);
    const QByteArray aside = note.chopped(kNoteSuffix.size());
    if (FileItem::exists(aside)) {
        QByteArray finalName;
        if (!FileItem::readRegular(note, finalName) || !ChildName::isValid(finalName) ||
            finalName.size() > NAME_MAX)
            return;
        const QByteArray path = FileItem::child(folder, finalName);
        if (!FileItem::renameNoReplace(aside, path)) {
            if (!FileItem::exists(path))
                return;
            // The note first: with the name taken, the earlier item is a mere
            // leftover, and a removal cut short never goes back under it.
            if (::unlink(note.constData()) == 0)
                FileItem::removeTree(aside);
            return;
        }
    }
    ::unlink(note.constData());
}

} // namespace

bool ExportFiles::isTemporaryName(const QByteArray& name) {
    if (!name.startsWith(kPrefix))
        return false;
    const QByteArray rest = name.mid(kPrefix.size());
    const qsizetype dash = rest.indexOf('-');
    return dash > 0 && isNumber(rest.left(dash)) && isNumber(rest.mid(dash + 1));
}

void ExportFiles::clearLeftovers(const QByteArray& folder) {
    const bool shared = isShared(folder);
    const QList<QByteArray> names = FileItem::rawNames(folder);
    // Earlier items moved aside first: their final names may be empty.
    for (const QByteArray& name : names) {
        if (!isNoteName(name))
            continue;
        const QByteArray note = FileItem::child(folder, name);
        if (!shared && runEnded(runOf(name)))
            settleNote(folder, name);
        if (FileItem::exists(note))
            fNotes.insert(note);
    }
    if (shared)
        return;
    for (const QByteArray& name : names) {
        const QByteArray item = FileItem::child(folder, name);
        // An item with a note is dealt with through its note only.
        if (isTemporaryName(name) && !fNotes.contains(noteOf(item)) && runEnded(runOf(name)))
            FileItem::removeTree(item);
    }
}

ExportFiles::~ExportFiles() {
    for (const Item& item : std::as_const(fItems))
        FileItem::removeTree(item.temporary);
}

QByteArray ExportFiles::temporaryName(const QByteArray& path) {
    static std::atomic<quint64> counter{0};
    const QByteArray folder = FileItem::parentOf(path);
    if (!fCleared.contains(folder)) {
        fCleared.insert(folder);
        clearLeftovers(folder);
    }
    // A name that a note of a killed run of the same process number gives
    // its earlier item is passed over: that item is to go back.
    QByteArray name;
    do
        name = FileItem::child(folder, kPrefix + QByteArray::number(qint64(::getpid())) + '-' +
                                           QByteArray::number(++counter));
    while (fNotes.contains(noteOf(name)));
    return name;
}

void ExportFiles::startDossier() {
    ++fDossier;
}

bool ExportFiles::write(const QByteArray& path, const QByteArray& bytes) {
    // A name already taken (left by a killed run of the same process number)
    // is passed over.
    for (;;) {
        const QByteArray temporary = temporaryName(path);
        int error = 0;
        if (FileItem::writeNew(temporary, bytes, &error)) {
            fItems.append({temporary, path, QString(), fDossier});
            if (fEachFile)
                fEachFile();
            return true;
        }
        if (error != EEXIST)
            return false;
    }
}

bool ExportFiles::copy(const QByteArray& from, const QByteArray& path, const QString& source) {
    // A copy does not tell a name already taken from a failure of its own,
    // and a failed copy is removed whole: a free name is found first.
    QByteArray temporary;
    do
        temporary = temporaryName(path);
    while (FileItem::exists(temporary));
    FileItem::Copied copied;
    if (fEachFile)
        copied = [this](qint64) { fEachFile(); };
    if (!FileItem::copyTree(from, temporary, true, false, copied)) {
        // A part copied is no copy: nothing cut may reach the final name.
        FileItem::removeTree(temporary);
        return false;
    }
    fItems.append({temporary, path, source, fDossier});
    return true;
}

void ExportFiles::flushAll() {
    // The folders holding items, one per file system.
    QHash<dev_t, QByteArray> folders;
    for (const Item& item : std::as_const(fItems)) {
        struct stat st;
        const QByteArray folder = FileItem::parentOf(item.temporary);
        if (::stat(folder.constData(), &st) == 0 && !folders.contains(st.st_dev))
            folders.insert(st.st_dev, folder);
    }
    QSet<QByteArray> failed;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        if (!FileItem::flushFileSystem(it.value()))
            failed.insert(it.value());
    for (Item& item : fItems) {
        struct stat st;
        const QByteArray folder = FileItem::parentOf(item.temporary);
        if (::stat(folder.constData(), &st) != 0 || failed.contains(folders.value(st.st_dev)))
            item.failed = true;
    }
}

bool ExportFiles::place(const Item& item) {
    const FileItem::Kind there = FileItem::kind(item.path);
    const bool folder =
        !item.source.isEmpty() && there != FileItem::Missing &&
        (there == FileItem::Folder || FileItem::kind(item.temporary) == FileItem::Folder);
    // One rename puts a file or a link in place of another at once.
    if (!folder)
        return ::rename(item.temporary.constData(), item.path.constData()) == 0;
    // A folder is never emptied under its final name: the earlier item leaves
    // that name in the same step as the new one takes it.
    if (fSwapping && FileItem::exchange(item.temporary, item.path)) {
        step(Step::Swapped);
        FileItem::removeTree(item.temporary);
        step(Step::EarlierRemoved);
        return true;
    }
    // A file system that cannot swap: the earlier item is moved aside first,
    // and a note on disk beside it holds its final name, so that the item goes
    // back there if this run ends before the new one has taken the name.
    QByteArray aside;
    do
        aside = temporaryName(item.path);
    while (FileItem::exists(aside));
    const QByteArray note = noteOf(aside);
    if (!FileItem::writeNew(note, item.path.mid(item.path.lastIndexOf('/') + 1), nullptr, true))
        return false;
    step(Step::NoteWritten);
    if (!FileItem::renameNoReplace(item.path, aside)) {
        ::unlink(note.constData());
        return false;
    }
    step(Step::MovedAside);
    if (::rename(item.temporary.constData(), item.path.constData()) != 0) {
        // Left with its note when it cannot go back: the next run puts it back.
        if (FileItem::renameNoReplace(aside, item.path))
            ::unlink(note.constData());
        return false;
    }
    step(Step::PutInPlace);
    ::unlink(note.constData());
    FileItem::removeTree(aside);
    step(Step::EarlierRemoved);
    return true;
}

QStringList ExportFiles::finish() {
    QStringList lines;
    // The contents first: a final name is given to whole items only.
    flushAll();
    step(Step::Flushed);
    // The copies put in place, by dossier: device and inode.
    QHash<int, QSet<QPair<quint64, quint64>>> placed;
    QList<Item> inPlace;
    for (const Item& item : std::as_const(fItems)) {
        const FileItem::Identity there = FileItem::identityOf(item.path);
        bool problem = item.failed;
        if (problem) {
            lines.append(writeProblem(item.path));
        } else if (!item.source.isEmpty() && there.isValid() &&
                   placed.value(item.dossier).contains({there.device, there.inode})) {
            lines.append(QStringLiteral("Problème d'exportation du fichier ") + item.source +
                         QStringLiteral("  !"));
            problem = true;
        } else if (!place(item)) {
            lines.append(writeProblem(item.path));
            problem = true;
        }
        if (problem) {
            FileItem::removeTree(item.temporary);
            continue;
        }
        if (fEachFile)
            fEachFile();
        const FileItem::Identity now = FileItem::identityOf(item.path);
        placed[item.dossier].insert({now.device, now.inode});
        inPlace.append({item.path, item.path, item.source, item.dossier});
    }
    step(Step::AllPlaced);
    // Then the names.
    fItems = inPlace;
    flushAll();
    for (const Item& item : std::as_const(fItems))
        if (item.failed)
            lines.append(writeProblem(item.path));
    fItems.clear();
    return lines;
}
