#include "ui/main/ReceivedRemoval.h"

#include "platform/ChildName.h"
#include "ui/main/ReceivedName.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Kind { Taken, Removing };

QByteArray prefix(Kind kind) {
    return kind == Taken ? QByteArrayLiteral(".ormelin-retrait")
                         : QByteArrayLiteral(".ormelin-suppression");
}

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
    if (std::optional<PrivateName> p = parse(Taken, entry))
        return p;
    return parse(Removing, entry);
}

// A private folder the program made: a real folder of this user, never a link
// a sender put there.
bool isOwnFolder(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Renames name of folder into a free private folder of kind, under the same
// name: the new path, or the empty path (error: errno).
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

// Removes the private folder of path once it is empty.
void tidy(const QByteArray& path) {
    FileItem::removeFolder(FileItem::parentOf(path));
}

// Puts the item at from back under name in folder, or under a free name the
// inbox lists; never replaces anything.
bool putBack(const QByteArray& folder, const QByteArray& from, const QByteArray& name) {
    int error = EEXIST;
    if (ChildName::isValid(name) &&
        FileItem::renameNoReplace(from, FileItem::child(folder, name), &error))
        return true;
    for (int k = 2; k <= kTries && error == EEXIST; ++k) {
        const QByteArray candidate = ReceivedRemoval::freeName(name, k);
        // Never beside a folder that would become its attachment folder.
        const QByteArray partner = ReceivedName::attachmentFolderName(candidate);
        if (!partner.isEmpty() && FileItem::exists(FileItem::child(folder, partner)))
            continue;
        if (FileItem::renameNoReplace(from, FileItem::child(folder, candidate), &error))
            return true;
    }
    return false;
}

// What a kill left at path, taken away as kind from name: given back (true)
// or removed.
bool undo(Kind kind, const QByteArray& folder, const QByteArray& path, const QByteArray& name) {
    if (kind == Taken)
        return putBack(folder, path, name);
    FileItem::removeTree(path);
    return false;
}

} // namespace

ReceivedRemoval::Result ReceivedRemoval::removeIfSame(const QByteArray& folder,
                                                      const QByteArray& name,
                                                      const FileItem::Identity& identity,
                                                      const std::function<void()>& whileTaken) {
    const FileItem::Identity before = FileItem::identityOf(FileItem::child(folder, name));
    if (!before.isValid())
        return Gone;
    // Anything else under the name keeps it: a sender never sees it free.
    if (!(before == identity))
        return before.sameItem(identity) ? Modified : NotTheSame;
    int error = 0;
    const QByteArray taken = stepAside(Taken, folder, name, &error);
    if (taken.isEmpty())
        return error == ENOENT ? Gone : RemoveFailed;
    if (whileTaken)
        whileTaken();
    const FileItem::Identity now = FileItem::identityOf(taken);
    if (now == identity && ::unlink(taken.constData()) == 0) {
        tidy(taken);
        return Removed;
    }
    // Gone from its private name: whoever took it has it, under a listed name.
    if (!now.isValid())
        return RemoveFailed;
    if (putBack(folder, taken, name))
        tidy(taken);
    if (now == identity)
        return RemoveFailed;
    return now.sameItem(identity) ? Modified : NotTheSame;
}

ReceivedRemoval::TreeResult
ReceivedRemoval::removeTreeIfSame(const QByteArray& path, const FileItem::Identity& identity,
                                  const std::function<void()>& whileAside, QByteArray* left) {
    const FileItem::Identity before = FileItem::identityOf(path);
    if (!before.isValid())
        return TreeGone;
    if (!before.sameItem(identity))
        return TreeReplaced;
    const QByteArray folder = FileItem::parentOf(path);
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    int error = 0;
    const QByteArray aside = stepAside(Removing, folder, name, &error);
    if (aside.isEmpty())
        return error == ENOENT ? TreeGone : TreeStays;
    // Another item renamed onto the name just before it left: it goes back.
    if (!FileItem::identityOf(aside).sameItem(identity)) {
        if (putBack(folder, aside, name))
            tidy(aside);
        return TreeReplaced;
    }
    if (whileAside)
        whileAside();
    if (FileItem::removeTree(aside)) {
        tidy(aside);
        return TreeRemoved;
    }
    if (left)
        *left = aside;
    return TreeLeft;
}

bool ReceivedRemoval::giveBack(const QByteArray& folder, const QList<QByteArray>& names) {
    bool changed = false;
    for (const QByteArray& entry : names) {
        const std::optional<PrivateName> p = parse(entry);
        if (!p)
            continue;
        const QByteArray path = FileItem::child(folder, entry);
        // What cannot be given back stays as it is: no change.
        if (!p->name.isEmpty()) {
            changed = undo(p->kind, folder, path, p->name) || changed;
            continue;
        }
        if (!isOwnFolder(path))
            continue;
        for (const QByteArray& name : FileItem::rawNames(path))
            changed = undo(p->kind, folder, FileItem::child(path, name), name) || changed;
        FileItem::removeFolder(path);
    }
    return changed;
}

bool ReceivedRemoval::isPrivateName(const QByteArray& name) {
    return parse(name).has_value();
}

ReceivedRemoval::Hidden ReceivedRemoval::hidden(const QByteArray& folder) {
    Hidden hidden;
    for (const QByteArray& entry : FileItem::rawNames(folder)) {
        const std::optional<PrivateName> p = parse(entry);
        if (!p)
            continue;
        QList<QByteArray>& list = p->kind == Taken ? hidden.taken : hidden.removing;
        const QByteArray path = FileItem::child(folder, entry);
        if (!p->name.isEmpty()) {
            list.append(entry);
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
