#include "ui/main/ReceivedRemoval.h"

#include "platform/ChildName.h"
#include "platform/FolderLock.h"
#include "ui/dossier/MoveRecord.h"
#include "ui/main/FilingRecord.h"
#include "ui/main/ReceivedName.h"

#include <QHash>
#include <QPair>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Taken: a received file being removed. Comparing: a copied item being
// compared with its copy, in a folder of its own with a note naming the copy,
// until all of it is removed. Removing: what an earlier version set aside to
// be removed without a note; nothing makes it any more.
enum Kind { Taken, Removing, Comparing };

QByteArray prefix(Kind kind) {
    switch (kind) {
    case Taken:
        return QByteArrayLiteral(".ormelin-retrait");
    case Removing:
        return QByteArrayLiteral(".ormelin-suppression");
    case Comparing:
        break;
    }
    return QByteArrayLiteral(".ormelin-comparaison");
}

// Inside a Comparing folder: the note naming the copy, and the folder holding
// the item under its own name.
const QByteArray kCopyNote = QByteArrayLiteral("copie");
const QByteArray kItemFolder = QByteArrayLiteral("element");

constexpr int kTries = 1000;

// The private folder number k of kind: ".ormelin-retrait", then
// ".ormelin-retrait-2"...
QByteArray privateFolder(Kind kind, int k) {
    return k > 1 ? prefix(kind) + '-' + QByteArray::number(k) : prefix(kind);
}

// A private name of the folder: a private folder ("name" empty), or the form
// an earlier version of the program gave an item itself (".ormelin-retrait." +
// its name).
struct PrivateName {
    Kind kind;
    QByteArray name;
};

std::optional<PrivateName> parse(Kind kind, const QByteArray& entry) {
    const QByteArray head = prefix(kind);
    if (!entry.startsWith(head))
        return std::nullopt;
    qsizetype at = head.size();
    if (at < entry.size() && entry[at] == '-') {
        const qsizetype digits = ++at;
        while (at < entry.size() && entry[at] >= '0' && entry[at] <= '9')
            ++at;
        if (at == digits)
            return std::nullopt;
    }
    if (at == entry.size())
        return PrivateName{kind, QByteArray()};
    if (entry[at] != '.' || at + 1 == entry.size())
        return std::nullopt;
    return PrivateName{kind, entry.mid(at + 1)};
}

std::optional<PrivateName> parse(const QByteArray& entry) {
    for (const Kind kind : {Taken, Removing, Comparing})
        if (std::optional<PrivateName> p = parse(kind, entry))
            return p;
    return std::nullopt;
}

// A private folder the program made: a real folder of this user, never a link
// a sender put there.
bool isOwnFolder(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Renames the item name of folder into a free private folder of kind in
// folder, under name: the new path, or the empty path (error: errno).
QByteArray stepAside(Kind kind, const QByteArray& folder, const QByteArray& name, int* error) {
    const QByteArray path = FileItem::child(folder, name);
    for (int k = 1; k <= kTries; ++k) {
        const QByteArray aside = FileItem::child(folder, privateFolder(kind, k));
        const bool made = FileItem::makeFolder(aside);
        if (!made && errno != EEXIST) {
            *error = errno;
            return QByteArray();
        }
        if (!isOwnFolder(aside))
            continue;
        const QByteArray to = FileItem::child(aside, name);
        if (FileItem::renameNoReplace(path, to, error))
            return to;
        if (made)
            FileItem::removeFolder(aside);
        if (*error != EEXIST)
            break;
    }
    return QByteArray();
}

// Inside a Comparing folder: what is on record of the item (kRecord), and
// where items not vouched for wait to go back together (kReturn).
const QByteArray kRecord = QByteArrayLiteral("etat");
const QByteArray kReturn = QByteArrayLiteral("retour");

// Removes a Comparing folder once its items are gone from it.
void dropComparing(const QByteArray& comparing) {
    const QByteArray items = FileItem::child(comparing, kItemFolder);
    const QByteArray back = FileItem::child(comparing, kReturn);
    FileItem::removeFolder(items);
    FileItem::removeFolder(back);
    if (FileItem::exists(items) || FileItem::exists(back))
        return;
    ::unlink(FileItem::child(comparing, kCopyNote).constData());
    ::unlink(FileItem::child(comparing, kRecord).constData());
    FileItem::removeFolder(comparing);
}

// A new Comparing folder in folder, its note naming copy (none for a file
// that has no copy): what a kill leaves in it is judged again, never removed
// blind. The empty path when it could not be made (error: errno).
QByteArray comparingFolder(const QByteArray& folder, const QByteArray& copy, int* error) {
    // Where no lease can be had, each filing leaves one waiting for a minute:
    // a long run may leave thousands; past the first, each is found free in
    // a step or two.
    static int next = 2;
    for (int tries = 0; tries < kTries; ++tries) {
        int k = 1;
        if (tries > 0) {
            k = next;
            next = next < std::numeric_limits<int>::max() ? next + 1 : 2;
        }
        const QByteArray comparing = FileItem::child(folder, privateFolder(Comparing, k));
        if (!FileItem::makeFolder(comparing)) {
            if (errno == EEXIST)
                continue;
            *error = errno;
            return QByteArray();
        }
        if ((copy.isEmpty() ||
             FileItem::writeNew(FileItem::child(comparing, kCopyNote), copy, error)) &&
            FileItem::makeFolder(FileItem::child(comparing, kItemFolder)))
            return comparing;
        if (*error == 0)
            *error = errno;
        dropComparing(comparing);
        return QByteArray();
    }
    *error = EEXIST;
    return QByteArray();
}

// Removes the private folder of path once it is empty.
void tidy(const QByteArray& path) {
    FileItem::removeFolder(FileItem::parentOf(path));
}

// True when a received file of folder would take an item named name for its
// attachment folder.
bool isPartner(const QByteArray& folder, const QByteArray& name) {
    const QList<QByteArray> names = FileItem::rawNames(folder);
    return std::any_of(names.begin(), names.end(), [&](const QByteArray& entry) {
        return ReceivedName::attachmentFolderName(entry) == name;
    });
}

// Puts the item at from back under name in folder, or under a free name the
// inbox lists; never replaces anything, and never takes a name that pairs it
// with another item: a folder beside a received file that would take it for
// its attachments, or a received file beside a folder it would take. In a
// numbered folder (a dossier's), never under a number: a document made since
// may have it. The path it went to, or the empty path.
QByteArray putBack(const QByteArray& folder, const QByteArray& from, const QByteArray& name,
                   bool numbered = false) {
    const bool isFolder = FileItem::kind(from) == FileItem::Folder;
    const auto pairs = [&](const QByteArray& candidate) {
        const QByteArray partner = ReceivedName::attachmentFolderName(candidate);
        return (!partner.isEmpty() &&
                FileItem::kind(FileItem::child(folder, partner)) == FileItem::Folder) ||
               (isFolder && isPartner(folder, candidate));
    };
    int error = EEXIST;
    if (ChildName::isValid(name) && !(numbered && ChildName::isNumber(name)) && !pairs(name) &&
        FileItem::renameNoReplace(from, FileItem::child(folder, name), &error))
        return FileItem::child(folder, name);
    for (int k = 2; k <= kTries && error == EEXIST; ++k) {
        const QByteArray candidate = ReceivedRemoval::freeName(name, k);
        if (pairs(candidate))
            continue;
        const QByteArray to = FileItem::child(folder, candidate);
        if (FileItem::renameNoReplace(from, to, &error))
            return to;
    }
    return QByteArray();
}

// What a listing that tells gives back, on record beside it (kBackNote)
// before each item comes back into view: killed before it has returned what
// it gave back, it has told nobody, and the next listing tells it. One line
// an item: how it is told, its device and inode (its rename keeps them), and
// the paths inside it that are told ("=" alone: the item itself). Not
// flushed: it outlives a kill, not a power cut, which would lose only a
// message.
const QByteArray kBackNote = QByteArrayLiteral(".ormelin-rendu");

class BackNote {
public:
    enum Told { Changed, Whole, Received, Untold };
    // kept: the listing tells what it gives back (otherwise it neither reads
    // nor writes the note, which waits for one that does). cameBack runs once
    // an item is back in view (tests act there).
    BackNote(const QByteArray& folder, bool kept, std::function<void()> cameBack)
        : fPath(kept ? FileItem::child(folder, kBackNote) : QByteArray()),
          fCameBack(std::move(cameBack)) {}
    ~BackNote() {
        if (fFd >= 0)
            ::close(fFd);
    }
    BackNote(const BackNote&) = delete;
    BackNote& operator=(const BackNote&) = delete;

    // Puts the item at from back in view in folder, under name or a free
    // name the inbox lists (putBack), on record first as told: where it is
    // now; empty when it stays where it was.
    QByteArray bringBack(Told told, const QByteArray& folder, const QByteArray& from,
                         const QByteArray& name, bool numbered,
                         const QList<QByteArray>& within = {QByteArray()}) {
        if (told != Untold)
            coming(told, from, within);
        const QByteArray to = putBack(folder, from, name, numbered);
        if (!to.isEmpty() && fCameBack)
            fCameBack();
        return to;
    }
    // What an earlier listing, killed before it returned it, gave back into
    // view: found among names by its identity, added to told under the name
    // it has now. What is still hidden is given back, and told, again.
    void tellEarlier(const QByteArray& folder, const QList<QByteArray>& names,
                     ReceivedRemoval::GivenBack& told) const;
    // The listing returns what it gave back: its record goes.
    void drop() {
        if (fPath.isEmpty())
            return;
        if (fFd >= 0)
            ::close(fFd);
        fFd = -1;
        ::unlink(fPath.constData());
    }

private:
    // Before the item at path comes back into view, told as told, with the
    // paths inside it (from its root) that are told.
    void coming(Told told, const QByteArray& path,
                const QList<QByteArray>& within = {QByteArray()}) {
        if (fPath.isEmpty() || !open())
            return;
        const FileItem::Identity id = FileItem::identityOf(path);
        QByteArray line = QByteArray(told == Changed ? "modifie"
                                     : told == Whole ? "entier"
                                                     : "recu") +
                          ' ' + QByteArray::number(id.device) + ' ' + QByteArray::number(id.inode);
        for (const QByteArray& piece : within)
            line += " =" + piece.toPercentEncoding();
        line += '\n';
        // One write a line: a kill cuts none in two but the last.
        if (::write(fFd, line.constData(), size_t(line.size())) != ssize_t(line.size())) {
            ::close(fFd);
            fFd = -1;
        }
    }
    // The note, opened for appending: a regular file of this user's, never
    // through a link.
    bool open() {
        if (fFd >= 0)
            return true;
        if (fRefused)
            return false;
        fFd = ::open(fPath.constData(),
                     O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st;
        if (fFd >= 0 &&
            (::fstat(fFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
            ::close(fFd);
            fFd = -1;
        }
        fRefused = fFd < 0;
        return !fRefused;
    }

    QByteArray fPath;
    int fFd = -1;
    bool fRefused = false;
    std::function<void()> fCameBack;
};

// A path inside a tree, from its root ("" for the root).
QByteArray inside(const QByteArray& within, const QByteArray& name) {
    return within.isEmpty() ? name : FileItem::child(within, name);
}

QByteArray under(const QByteArray& root, const QByteArray& within) {
    return within.isEmpty() ? root : FileItem::child(root, within);
}

void BackNote::tellEarlier(const QByteArray& folder, const QList<QByteArray>& names,
                           ReceivedRemoval::GivenBack& told) const {
    struct stat st;
    QByteArray bytes;
    if (fPath.isEmpty() || ::lstat(fPath.constData(), &st) != 0 || st.st_uid != ::geteuid() ||
        !FileItem::readRegular(fPath, bytes))
        return;
    // What is in view, by identity.
    QHash<QPair<quint64, quint64>, QByteArray> inView;
    for (const QByteArray& name : names) {
        if (ReceivedRemoval::isPrivateName(name))
            continue;
        const FileItem::Identity id = FileItem::identityOf(FileItem::child(folder, name));
        if (id.isValid())
            inView.insert({id.device, id.inode}, name);
    }
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 4)
            continue;
        bool deviceOk = false, inodeOk = false;
        const auto found =
            inView.constFind({fields[1].toULongLong(&deviceOk), fields[2].toULongLong(&inodeOk)});
        if (!deviceOk || !inodeOk || found == inView.cend())
            continue;
        QList<QByteArray>* list = fields[0] == "modifie"  ? &told.changed
                                  : fields[0] == "entier" ? &told.whole
                                  : fields[0] == "recu"   ? &told.received
                                                          : nullptr;
        if (!list)
            continue;
        for (qsizetype i = 3; i < fields.size(); ++i)
            if (fields[i].startsWith('='))
                list->append(under(*found, QByteArray::fromPercentEncoding(fields[i].mid(1))));
    }
}

// What is on record of an item being removed, in the note kRecord of its
// Comparing folder: when its name left, and each file that stays hidden,
// with its identity as vouched for, that of its copy when the removal made
// the copy, and whether only the system's refusal keeps it.
struct Record {
    qint64 leftMs = 0;
    struct File {
        FileItem::Identity identity;
        FileItem::Identity copy;
        bool stuck = false;
    };
    QHash<QByteArray, File> files; // by path from the item's root
};

QByteArray encode(const Record& record) {
    QByteArray out = "quitte " + QByteArray::number(record.leftMs) + '\n';
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it) {
        // "=" alone is the root; names are bytes of any kind.
        out += '=' + it.key().toPercentEncoding() + (it->stuck ? " bloque" : " attend");
        out += it->identity.text() + it->copy.text();
        out += '\n';
    }
    return out;
}

bool readRecord(const QByteArray& comparing, Record& record) {
    QByteArray bytes;
    if (!FileItem::readRegular(FileItem::child(comparing, kRecord), bytes))
        return false;
    const QList<QByteArray> lines = bytes.split('\n');
    bool ok = false;
    if (lines.isEmpty() || !lines[0].startsWith("quitte "))
        return false;
    record.leftMs = lines[0].mid(7).toLongLong(&ok);
    if (!ok)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> fields = lines[i].split(' ');
        Record::File file;
        qsizetype k = 2;
        if (fields.size() < 2 || !fields[0].startsWith('=') ||
            !FileItem::Identity::read(fields, k, file.identity) ||
            !FileItem::Identity::read(fields, k, file.copy))
            return false;
        file.stuck = fields[1] == "bloque";
        record.files.insert(QByteArray::fromPercentEncoding(fields[0].mid(1)), file);
    }
    return true;
}

// Puts record on disk beside the item, in one rename over the earlier one.
bool writeRecord(const QByteArray& comparing, const Record& record) {
    const QByteArray path = FileItem::child(comparing, kRecord);
    const QByteArray next = path + ".nouveau";
    ::unlink(next.constData());
    if (!FileItem::writeNew(next, encode(record), nullptr, true))
        return false;
    if (::rename(next.constData(), path.constData()) == 0 && FileItem::flushFolder(comparing))
        return true;
    ::unlink(next.constData());
    return false;
}

// What the removal of one item knows of it.
struct Known {
    // What was vouched for is known (the check before the copy, or the
    // record); otherwise each file is judged as it is now.
    bool noted = false;
    Vouching::Checked files;
    QHash<QByteArray, FileItem::Identity> copies; // the copies' identities on record
    QHash<QByteArray, FolderWatch::State> seen;
    // When its name left, on its file system's clock; by when a writer that
    // found it just before has reached its open.
    qint64 leftMs = 0;
    std::chrono::steady_clock::time_point writersShownBy;
    // What the removal renamed itself since the check (the item's root: the
    // rename that took its name, then any into a private folder), by path
    // from the root, each with its identity just after that rename, which set
    // its change time.
    QHash<QByteArray, FileItem::Identity> renamed;
    // The copy was made by this very removal's caller: what of it is not
    // vouched for is the program's own to take back.
    bool ownCopy = false;
    // Runs after each file judged.
    std::function<void()> eachFile;
};

// What a file must still be the same as to go: its copy, or the bytes stored
// from it when it has none (the received file). Neither: its identity alone
// stands for what was stored.
struct Stored {
    QByteArray copy;
    const QByteArray* bytes = nullptr;
};

// What the removal expects of the file at path (within: its path from the
// item's root), whose name has left: built here alone, for every removal and
// every record. It must still be what was stored; then it is expected as the
// check vouched for it, change time included; where the removal renamed the
// file itself since, which set that time, as it was just after that rename,
// when it was otherwise still as vouched for (whatever changed it after is a
// writer's). With nothing on record it is expected as compared, its minute
// counted from the later of its name leaving and its last change. Not what
// was stored: an invalid identity, which nothing vouches for.
Vouching::Expected expectation(const QByteArray& path, const Stored& stored, const Known& known,
                               const QByteArray& within) {
    Vouching::Expected e;
    e.leftMs = known.leftMs;
    e.seen = known.seen.value(within, FolderWatch::Unknown);
    e.writersShownBy = known.writersShownBy;
    FileItem::Identity compared;
    const bool same = !stored.copy.isEmpty() ? FileItem::sameAs(path, stored.copy, compared)
                      : stored.bytes         ? FileItem::holds(path, *stored.bytes, compared)
                                             : (compared = FileItem::identityOf(path)).isValid();
    if (!same)
        return e;
    const FileItem::Identity checked = known.files.value(within);
    const auto renamed = known.renamed.constFind(within);
    if (!known.noted) {
        e.identity = compared;
        e.leftMs = qMax(e.leftMs, compared.changeMs());
    } else if (renamed != known.renamed.cend()) {
        if (*renamed == checked)
            e.identity = *renamed;
    } else {
        e.identity = checked;
    }
    return e;
}

Known knownFrom(const Record& record) {
    Known known;
    known.noted = true;
    known.leftMs = record.leftMs;
    for (auto it = record.files.cbegin(); it != record.files.cend(); ++it) {
        known.files.insert(it.key(), it->identity);
        known.copies.insert(it.key(), it->copy);
    }
    return known;
}

// The files of a removal that stay hidden, by path, each with the identity
// it was vouched for as.
struct Settled {
    QHash<QByteArray, FileItem::Identity> stuck;   // vouched for, but the system refused
    QHash<QByteArray, FileItem::Identity> waiting; // a minute without a change will vouch for them
};

// Removes from the tree at path (within: its path from the item's root) what
// is vouched for again: a file or link that is the same as its counterpart
// at copy (when there is a copy) and that vouching vouches for; a folder once
// empty, so that nothing put in it meanwhile goes.
void removeVouched(const QByteArray& path, const QByteArray& copy, const QByteArray& within,
                   const Known& known, const Vouching& vouching, Settled& settled) {
    if (FileItem::kind(path) == FileItem::Folder) {
        // A folder its copy does not hold is new: all of it goes back.
        if (!copy.isEmpty() && FileItem::kind(copy) != FileItem::Folder)
            return;
        for (const QByteArray& name : FileItem::rawNames(path))
            removeVouched(FileItem::child(path, name),
                          copy.isEmpty() ? QByteArray() : FileItem::child(copy, name),
                          inside(within, name), known, vouching, settled);
        FileItem::removeFolder(path);
        return;
    }
    const Vouching::Expected expected = expectation(path, Stored{copy}, known, within);
    const Vouching::Removal removal = vouching.removeFile(path, expected);
    if (known.eachFile)
        known.eachFile();
    switch (removal) {
    case Vouching::Removed:
    case Vouching::NotVouched: // added or changed since the copy, or reopened: it goes back
        return;
    case Vouching::Waits:
        settled.waiting.insert(path, expected.identity);
        return;
    case Vouching::Stuck:
        settled.stuck.insert(path, expected.identity);
        return;
    }
}

// What of the tree at path goes back once removeVouched ran: all but what
// waits or is stuck (a folder the copy does not hold as a whole), as paths
// from the item's root.
void collectBack(const QByteArray& path, const QByteArray& copy, const QByteArray& within,
                 const Settled& settled, QList<QByteArray>& out) {
    for (const QByteArray& name : FileItem::rawNames(path)) {
        const QByteArray item = FileItem::child(path, name);
        const QByteArray counterpart = copy.isEmpty() ? QByteArray() : FileItem::child(copy, name);
        if (settled.stuck.contains(item) || settled.waiting.contains(item))
            continue;
        if (FileItem::kind(item) == FileItem::Folder && !counterpart.isEmpty() &&
            FileItem::kind(counterpart) == FileItem::Folder)
            collectBack(item, counterpart, inside(within, name), settled, out);
        else
            out.append(inside(within, name));
    }
}

// Every file and link left in the tree at path, as paths from its root.
void filesOf(const QByteArray& path, const QByteArray& within, QList<QByteArray>& out) {
    if (FileItem::kind(path) != FileItem::Folder) {
        out.append(within);
        return;
    }
    for (const QByteArray& name : FileItem::rawNames(path))
        filesOf(FileItem::child(path, name), inside(within, name), out);
}

// Removes the empty folders of the tree at path, from the bottom.
void pruneEmpty(const QByteArray& path) {
    if (FileItem::kind(path) != FileItem::Folder)
        return;
    for (const QByteArray& name : FileItem::rawNames(path))
        pruneEmpty(FileItem::child(path, name));
    FileItem::removeFolder(path);
}

// Takes out of the copy at copy the counterparts of what goes back (back,
// paths from the root): they may be half, and a document holds only what was
// vouched for. Only what the program knows to be its own copy: made by this
// removal's caller, or still as on record.
void takeCopiesBack(const QByteArray& copy, const QList<QByteArray>& back, const Known& known) {
    if (copy.isEmpty())
        return;
    for (const QByteArray& within : back) {
        const QByteArray counterpart = under(copy, within);
        const FileItem::Kind kind = FileItem::kind(counterpart);
        if (kind != FileItem::RegularFile && kind != FileItem::Link)
            continue;
        if (!known.ownCopy && !(known.copies.value(within).isValid() &&
                                FileItem::identityOf(counterpart) == known.copies.value(within)))
            continue;
        if (::unlink(counterpart.constData()) != 0)
            continue;
        // Folders that held only what went back go with it.
        for (QByteArray parent = FileItem::parentOf(counterpart);
             parent.size() > copy.size() && FileItem::removeFolder(parent);
             parent = FileItem::parentOf(parent)) {
        }
    }
}

// Gives back to folder what of the item name at aside is not vouched for
// (back, paths from its root): the item whole when back holds its root,
// else each piece moved first into a folder of its own in comparing (so that
// what stays hidden stays, and a kill midway leaves the pieces where the next
// listing gives them back), then that folder in one rename. Where it went,
// or where it waits to go back.
// A listing's note (none for filing's own removal) records each, told as
// told, before it comes back.
QByteArray returnItems(const QByteArray& folder, const QByteArray& comparing,
                       const QByteArray& name, const QByteArray& aside,
                       const QList<QByteArray>& back, bool numbered, BackNote* note,
                       BackNote::Told told) {
    // In view under the path it went to, once its listing's note has it.
    const auto comeBack = [&](const QByteArray& from) {
        return note ? note->bringBack(told, folder, from, name, numbered, back)
                    : putBack(folder, from, name, numbered);
    };
    if (back.contains(QByteArray())) {
        const QByteArray to = comeBack(aside);
        return to.isEmpty() ? aside : to;
    }
    const QByteArray returning = FileItem::child(comparing, kReturn);
    const QByteArray root = FileItem::child(returning, name);
    FileItem::makeFolder(returning);
    FileItem::makeFolder(root);
    for (const QByteArray& within : back) {
        // Its folders as the original has them.
        const QList<QByteArray> parts = within.split('/');
        QByteArray made = root, from = aside;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            from = FileItem::child(from, parts[i]);
            made = FileItem::child(made, parts[i]);
            struct stat st;
            if (::mkdir(made.constData(), 0700) == 0 && ::lstat(from.constData(), &st) == 0)
                ::chmod(made.constData(), st.st_mode & 07777);
        }
        FileItem::renameNoReplace(FileItem::child(aside, within), FileItem::child(root, within));
    }
    pruneEmpty(aside);
    const QByteArray to = comeBack(root);
    if (to.isEmpty())
        return root;
    FileItem::removeFolder(returning);
    return to;
}

// The record of what stays of the item at aside, for the next listing.
Record recordOf(const QByteArray& aside, const QByteArray& copy, const Known& known,
                const Settled& settled) {
    Record record;
    record.leftMs = known.leftMs;
    QList<QByteArray> files;
    filesOf(aside, QByteArray(), files);
    for (const QByteArray& within : std::as_const(files)) {
        const QByteArray path = under(aside, within);
        // What is not on record is not vouched for: it goes back (what could
        // not go back yet goes at the next listing).
        if (!settled.waiting.contains(path) && !settled.stuck.contains(path))
            continue;
        Record::File file;
        file.identity = settled.waiting.value(path, settled.stuck.value(path));
        if (known.ownCopy)
            file.copy = FileItem::identityOf(under(copy, within));
        else
            file.copy = known.copies.value(within);
        file.stuck = settled.stuck.contains(path);
        record.files.insert(within, file);
    }
    return record;
}

// What is on record of the item at path before its name leaves (when it
// left: not yet): each file as the check vouched for it (as it is now, when
// nothing was checked), with its copy's identity.
Record recordBefore(const QByteArray& path, const QByteArray& copy, const Known& known) {
    Record record;
    QList<QByteArray> files;
    filesOf(path, QByteArray(), files);
    for (const QByteArray& within : std::as_const(files)) {
        Record::File file;
        file.identity =
            known.noted ? known.files.value(within) : FileItem::identityOf(under(path, within));
        file.copy = FileItem::identityOf(under(copy, within));
        record.files.insert(within, file);
    }
    return record;
}

// Removes from the item name of the Comparing folder comparing what is
// vouched for again (with its copy at copy, when it has one), then gives back
// to folder what is not; what waits for its minute or is stuck stays hidden,
// on record for a later listing. note: a listing's, which records what it
// gives back.
ReceivedRemoval::TreeResult settle(const QByteArray& folder, const QByteArray& comparing,
                                   const QByteArray& name, const QByteArray& copy,
                                   const Known& known, const Vouching& vouching,
                                   ReceivedRemoval::TreeRest& rest, bool numbered = false,
                                   BackNote* note = nullptr) {
    const QByteArray aside = FileItem::child(FileItem::child(comparing, kItemFolder), name);
    Settled settled;
    removeVouched(aside, copy, QByteArray(), known, vouching, settled);
    if (!FileItem::exists(aside)) {
        dropComparing(comparing);
        return ReceivedRemoval::TreeRemoved;
    }
    QList<QByteArray> back; // the empty path: the item itself
    if (FileItem::kind(aside) == FileItem::Folder &&
        (copy.isEmpty() || FileItem::kind(copy) == FileItem::Folder))
        collectBack(aside, copy, QByteArray(), settled, back);
    else if (!settled.stuck.contains(aside) && !settled.waiting.contains(aside))
        back.append(QByteArray());
    if (!back.isEmpty()) {
        takeCopiesBack(copy, back, known);
        rest.returned = returnItems(folder, comparing, name, aside, back, numbered, note,
                                    copy.isEmpty() ? BackNote::Received : BackNote::Changed);
        const QByteArray shown = rest.returned.mid(folder.size() + 1);
        for (const QByteArray& within : std::as_const(back))
            rest.changed.append(under(shown, within));
    }
    if (!FileItem::exists(aside)) {
        dropComparing(comparing);
        return back.isEmpty() ? ReceivedRemoval::TreeRemoved : ReceivedRemoval::TreeReturned;
    }
    // What stays: judged again by a later listing, against its record.
    // Without one it would be judged as it is then.
    writeRecord(comparing, recordOf(aside, copy, known, settled));
    rest.waiting = aside;
    if (!settled.stuck.isEmpty())
        rest.left = aside;
    if (!back.isEmpty())
        return ReceivedRemoval::TreeReturned;
    return settled.stuck.isEmpty() ? ReceivedRemoval::TreeWaits : ReceivedRemoval::TreeLeft;
}

// True when everything in the tree at path is the same as in its copy at copy.
bool allSame(const QByteArray& path, const QByteArray& copy) {
    if (FileItem::kind(path) != FileItem::Folder) {
        FileItem::Identity compared;
        return FileItem::sameAs(path, copy, compared);
    }
    if (FileItem::kind(copy) != FileItem::Folder)
        return false;
    const QList<QByteArray> names = FileItem::rawNames(path);
    return std::all_of(names.begin(), names.end(), [&](const QByteArray& name) {
        return allSame(FileItem::child(path, name), FileItem::child(copy, name));
    });
}

// The copy the note of the Comparing folder comparing names; empty when none
// can be trusted.
QByteArray notedCopy(const QByteArray& comparing) {
    QByteArray copy;
    if (!FileItem::readRegular(FileItem::child(comparing, kCopyNote), copy) || copy.isEmpty() ||
        !FileItem::exists(copy))
        return QByteArray();
    return copy;
}

// What can be judged of a Comparing folder: the copy its note names (empty
// for a file filed without a copy), and its record. judged is false when
// nothing shows what its item is the same as: a note whose copy is gone, or
// neither a note nor a record.
struct Judged {
    QByteArray copy;
    bool recorded = false;
    Record record;
    bool judged = false;
};

Judged judge(const QByteArray& comparing) {
    Judged j;
    j.recorded = readRecord(comparing, j.record);
    if (FileItem::exists(FileItem::child(comparing, kCopyNote))) {
        j.copy = notedCopy(comparing);
        j.judged = !j.copy.isEmpty();
    } else {
        // Only a file filed without a copy waits on its record alone; an item
        // whose record names copies is judged against them or not at all.
        const auto copied = [&] {
            return std::any_of(j.record.files.cbegin(), j.record.files.cend(),
                               [](const Record::File& f) { return f.copy.isValid(); });
        };
        j.judged = j.recorded && !copied();
    }
    return j;
}

// Gives the item at path, taken away as kind from name, back to folder under
// name or a free name the inbox lists. Only a received file taken away was
// never copied; anything else nothing shows to be the same as a copy is told.
// True when it got a name.
bool giveBackWhole(Kind kind, const QByteArray& folder, const QByteArray& path,
                   const QByteArray& name, ReceivedRemoval::GivenBack* told, bool numbered,
                   BackNote& note) {
    const QByteArray back = note.bringBack(kind != Taken ? BackNote::Whole : BackNote::Untold,
                                           folder, path, name, numbered);
    if (back.isEmpty())
        return false;
    if (kind != Taken && told)
        told->whole.append(back.mid(folder.size() + 1));
    return true;
}

// What a kill or a refusal left in the Comparing folder comparing: judged
// again with the copy its note names and its record, or given back whole
// when nothing tells what was copied. True when an item got a listed name.
bool undoComparing(const QByteArray& folder, const QByteArray& comparing, const Vouching& vouching,
                   ReceivedRemoval::GivenBack* told, bool numbered, BackNote& note) {
    bool listed = false;
    // Pieces on their way back when a kill came: none was vouched for.
    const QByteArray returning = FileItem::child(comparing, kReturn);
    for (const QByteArray& name : FileItem::rawNames(returning)) {
        const QByteArray back = note.bringBack(BackNote::Changed, folder,
                                               FileItem::child(returning, name), name, numbered);
        if (back.isEmpty())
            continue;
        listed = true;
        if (told)
            told->changed.append(back.mid(folder.size() + 1));
    }
    const Judged j = judge(comparing);
    const QByteArray items = FileItem::child(comparing, kItemFolder);
    for (const QByteArray& name : FileItem::rawNames(items)) {
        const QByteArray item = FileItem::child(items, name);
        if (!j.judged) {
            listed = giveBackWhole(Comparing, folder, item, name, told, numbered, note) || listed;
            continue;
        }
        Known known;
        if (j.recorded)
            known = knownFrom(j.record);
        // It got here only by the program's own rename, which set its change
        // time. A record written once its name had left holds it as it was
        // just after; one written before (or none: an earlier version's), as
        // the check vouched for it: its change time is then at least that
        // of the rename, and what it is now is all that is known since.
        if (known.leftMs <= 0) {
            const FileItem::Identity now = FileItem::identityOf(item);
            known.leftMs = now.changeMs();
            known.renamed.insert(QByteArray(), now);
        }
        ReceivedRemoval::TreeRest rest;
        if (settle(folder, comparing, name, j.copy, known, vouching, rest, numbered, &note) !=
                ReceivedRemoval::TreeReturned ||
            rest.returned.startsWith(comparing + '/'))
            continue;
        listed = true;
        if (told)
            (j.copy.isEmpty() ? told->received : told->changed).append(rest.changed);
    }
    dropComparing(comparing);
    return listed;
}

} // namespace

namespace {

// Puts a received file taken away to wait, hidden, for a minute without a
// change to vouch for it: in a Comparing folder of its own, on record as
// expected after that rename too. False when that could not be done: it is
// still at taken.
bool toWaiting(const QByteArray& folder, const QByteArray& taken, const QByteArray& name,
               const Stored& stored, Known known, const Vouching::Expected& expected) {
    // Once renamed again, a change before would no longer show.
    if (!FileItem::identityOf(taken).unchanged(expected.identity))
        return false;
    int error = 0;
    const QByteArray comparing = comparingFolder(folder, QByteArray(), &error);
    if (comparing.isEmpty())
        return false;
    const QByteArray aside = FileItem::child(FileItem::child(comparing, kItemFolder), name);
    if (!FileItem::renameNoReplace(taken, aside)) {
        dropComparing(comparing);
        return false;
    }
    known.renamed.insert(QByteArray(), FileItem::identityOf(aside));
    const Vouching::Expected waiting = expectation(aside, stored, known, QByteArray());
    Record record;
    record.leftMs = known.leftMs;
    record.files.insert(QByteArray(), Record::File{waiting.identity, FileItem::Identity(), false});
    if (waiting.identity.isValid() && writeRecord(comparing, record)) {
        tidy(taken);
        return true;
    }
    FileItem::renameNoReplace(aside, taken);
    dropComparing(comparing);
    return false;
}

} // namespace

ReceivedRemoval::Result
ReceivedRemoval::removeIfSame(const QByteArray& folder, const QByteArray& name,
                              const FileItem::Identity& identity, const QByteArray& stored,
                              const Vouching& vouching, const std::function<void()>& whileTaken,
                              bool keepFolder) {
    const QByteArray path = FileItem::child(folder, name);
    const FileItem::Identity before = FileItem::identityOf(path);
    if (!before.isValid())
        return Gone;
    // Anything else under the name keeps it: a sender never sees it free.
    if (!(before == identity))
        return before.sameItem(identity) ? Modified : NotTheSame;
    Known known;
    known.noted = true;
    known.files.insert(QByteArray(), identity);
    // Once its name has left, the watch no longer follows it.
    known.seen.insert(QByteArray(), vouching.seen(path));
    int error = 0;
    const QByteArray taken = stepAside(Taken, folder, name, &error);
    if (taken.isEmpty())
        return error == ENOENT ? Gone : RemoveFailed;
    known.writersShownBy = Vouching::openingMoment(false);
    // Its own rename set its change time: the moment its name left, after
    // which whatever changes it is a writer's. A write before that rename
    // shows only in its bytes.
    const FileItem::Identity left = FileItem::identityOf(taken);
    known.renamed.insert(QByteArray(), left);
    known.leftMs = left.changeMs();
    const Stored bytes{QByteArray(), &stored};
    const Vouching::Expected expected = expectation(taken, bytes, known, QByteArray());
    if (whileTaken)
        whileTaken();
    const Vouching::Removal removal = vouching.removeFile(taken, expected);
    if (removal == Vouching::Removed) {
        // A run's next removal finds it made: no folder made and removed a row.
        if (!keepFolder)
            tidy(taken);
        return Removed;
    }
    if (removal == Vouching::Waits && toWaiting(folder, taken, name, bytes, known, expected))
        return Waiting;
    const FileItem::Identity now = FileItem::identityOf(taken);
    // Gone from its private name: whoever took it has it, under a listed name.
    if (!now.isValid())
        return RemoveFailed;
    if (!putBack(folder, taken, name).isEmpty())
        tidy(taken);
    // Rewritten in place to the same size and time: no longer the bytes stored.
    if (!(now == identity) || !expected.identity.isValid())
        return now.sameItem(identity) ? Modified : NotTheSame;
    // Unchanged, but reopened for writing (or seen written): what its writer
    // writes next is in no document.
    return removal == Vouching::NotVouched ? Reopened : RemoveFailed;
}

ReceivedRemoval::TreeResult
ReceivedRemoval::removeTreeIfSame(const QByteArray& path, const FileItem::Identity& identity,
                                  const QByteArray& copy, const Vouching& vouching,
                                  const Vouching::Checked* checked,
                                  const std::function<void()>& whileAside, TreeRest& rest,
                                  const std::function<void()>& eachFile) {
    const FileItem::Identity before = FileItem::identityOf(path);
    if (!before.isValid())
        return TreeGone;
    if (!before.sameItem(identity))
        return TreeReplaced;
    const QByteArray folder = FileItem::parentOf(path);
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    Known known;
    known.ownCopy = true;
    known.eachFile = eachFile;
    if (checked) {
        known.noted = true;
        known.files = *checked;
        // Once its name has left, the watch no longer follows it.
        for (auto it = checked->cbegin(); it != checked->cend(); ++it)
            known.seen.insert(it.key(), vouching.seen(under(path, it.key())));
    }
    int error = 0;
    const QByteArray comparing = comparingFolder(folder, copy, &error);
    if (comparing.isEmpty())
        return error == ENOENT ? TreeGone : TreeStays;
    // On record before anything it covers can go: whatever a kill
    // interrupts, the next listing judges by what was vouched for, and takes
    // out of the document a copy it does not vouch for.
    if (!writeRecord(comparing, recordBefore(path, copy, known))) {
        dropComparing(comparing);
        return TreeStays;
    }
    const QByteArray aside = FileItem::child(FileItem::child(comparing, kItemFolder), name);
    if (!FileItem::renameNoReplace(path, aside, &error)) {
        dropComparing(comparing);
        return error == ENOENT ? TreeGone : TreeStays;
    }
    // Another item renamed onto the name just before it left: it goes back.
    const FileItem::Identity left = FileItem::identityOf(aside);
    if (!left.sameItem(identity)) {
        if (!putBack(folder, aside, name).isEmpty())
            dropComparing(comparing);
        return TreeReplaced;
    }
    // The rename set its change time (a file's, when the item is one): the
    // moment its name left.
    known.writersShownBy = Vouching::openingMoment(true);
    known.renamed.insert(QByteArray(), left);
    known.leftMs = left.changeMs();
    if (whileAside)
        whileAside();
    return settle(folder, comparing, name, copy, known, vouching, rest);
}

bool ReceivedRemoval::giveBack(const QByteArray& folder, const QList<QByteArray>& names,
                               const Vouching& vouching, GivenBack* told, bool numbered,
                               const std::function<void()>& cameBack) {
    // The lock is taken only where something is hidden, or an earlier
    // listing's note waits: a listing that takes it writes its file to disk.
    if (std::none_of(names.cbegin(), names.cend(), [](const QByteArray& name) {
            return name == kBackNote || parse(name).has_value();
        }))
        return false;
    // What another program is removing may not be on record yet: judged
    // now, it would be removed as the same as its copy while that program
    // takes the copy out of the document.
    // Nor while the lock cannot be taken (Blocked): another program may be
    // at work there unlocked.
    const FolderLock lock(folder);
    if (!lock.mayGoOn())
        return false;
    BackNote note(folder, told != nullptr, cameBack);
    if (told)
        note.tellEarlier(folder, names, *told);
    bool changed = false;
    for (const QByteArray& entry : names) {
        const std::optional<PrivateName> p = parse(entry);
        if (!p)
            continue;
        // Taken over by another program meanwhile: the rest is its to judge.
        if (!lock.stillHeld())
            break;
        const QByteArray path = FileItem::child(folder, entry);
        // What cannot be given back stays as it is: no change.
        if (!p->name.isEmpty()) {
            changed =
                giveBackWhole(p->kind, folder, path, p->name, told, numbered, note) || changed;
            continue;
        }
        if (!isOwnFolder(path))
            continue;
        if (p->kind == Comparing) {
            changed = undoComparing(folder, path, vouching, told, numbered, note) || changed;
            continue;
        }
        for (const QByteArray& name : FileItem::rawNames(path))
            changed = giveBackWhole(p->kind, folder, FileItem::child(path, name), name, told,
                                    numbered, note) ||
                      changed;
        FileItem::removeFolder(path);
    }
    // Returned to the caller, who tells the user: on record no longer.
    note.drop();
    return changed;
}

void ReceivedRemoval::endRun(const QByteArray& folder) {
    const QByteArray taken = FileItem::child(folder, privateFolder(Taken, 1));
    if (isOwnFolder(taken))
        FileItem::removeFolder(taken);
}

QByteArray ReceivedRemoval::takenBack(const QByteArray& folder, const QByteArray& name) {
    for (const QByteArray& entry : FileItem::rawNames(folder)) {
        const std::optional<PrivateName> p = parse(Taken, entry);
        if (!p)
            continue;
        const QByteArray path = FileItem::child(folder, entry);
        QByteArray item;
        if (p->name == name)
            item = path; // an earlier version's form
        else if (p->name.isEmpty() && isOwnFolder(path) &&
                 FileItem::exists(FileItem::child(path, name)))
            item = FileItem::child(path, name);
        if (item.isEmpty())
            continue;
        const QByteArray back = putBack(folder, item, name);
        if (!back.isEmpty() && item != path)
            tidy(item);
        return back;
    }
    return QByteArray();
}

bool ReceivedRemoval::isPrivateName(const QByteArray& name) {
    return parse(name).has_value() || name == kBackNote || FolderLock::isLockName(name) ||
           FilingRecord::isRecordName(name) || MoveRecord::isRecordName(name);
}

ReceivedRemoval::Hidden ReceivedRemoval::hidden(const QByteArray& folder) {
    Hidden hidden;
    for (const QByteArray& entry : FileItem::rawNames(folder)) {
        const std::optional<PrivateName> p = parse(entry);
        if (!p)
            continue;
        // Only what is compared with a copy can be removed; the rest waits to
        // be given back.
        QList<QByteArray>& list = hidden.taken;
        const QByteArray path = FileItem::child(folder, entry);
        if (!p->name.isEmpty()) {
            list.append(entry);
        } else if (p->kind == Comparing && isOwnFolder(path)) {
            for (const QByteArray& name : FileItem::rawNames(FileItem::child(path, kReturn)))
                hidden.taken.append(FileItem::child(FileItem::child(entry, kReturn), name));
            const Judged j = judge(path);
            const QByteArray items = FileItem::child(entry, kItemFolder);
            for (const QByteArray& name : FileItem::rawNames(FileItem::child(folder, items))) {
                const QByteArray item = FileItem::child(FileItem::child(folder, items), name);
                QList<QByteArray>* kind = &hidden.taken;
                // A record made before its name left tells nothing of what
                // its removal settled.
                if (j.judged && j.recorded && j.record.leftMs > 0) {
                    // What the record holds waits, or is stuck; anything else
                    // goes back at the next listing.
                    QList<QByteArray> files;
                    filesOf(item, QByteArray(), files);
                    const bool onRecord =
                        std::all_of(files.cbegin(), files.cend(), [&](const QByteArray& f) {
                            return j.record.files.contains(f);
                        });
                    const bool stuck =
                        std::any_of(files.cbegin(), files.cend(), [&](const QByteArray& f) {
                            return j.record.files.value(f).stuck;
                        });
                    if (onRecord)
                        kind = stuck ? &hidden.removing : &hidden.waiting;
                } else if (j.judged && allSame(item, j.copy)) {
                    // What its copy holds whole will be removed; the rest
                    // gets a listed name back.
                    kind = &hidden.removing;
                }
                kind->append(FileItem::child(items, name));
            }
        } else if (isOwnFolder(path)) {
            for (const QByteArray& name : FileItem::rawNames(path))
                list.append(FileItem::child(entry, name));
        }
    }
    return hidden;
}

QByteArray ReceivedRemoval::freeName(const QByteArray& name, int k) {
    const QByteArray mark = " (" + QByteArray::number(k) + ')';
    const qsizetype txt = name.toLower().indexOf(".txt");
    return txt < 0 ? name + mark : name.left(txt) + mark + name.mid(txt);
}
