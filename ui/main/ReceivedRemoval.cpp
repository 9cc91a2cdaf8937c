#include "ui/main/ReceivedRemoval.h"

#include "platform/ChildName.h"
#include "ui/main/ReceivedName.h"

#include <QSet>

#include <algorithm>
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

// True when a received file of folder would take an item named name for its
// attachment folder.
bool isPartner(const QByteArray& folder, const QByteArray& name) {
    const QList<QByteArray> names = FileItem::rawNames(folder);
    return std::any_of(names.begin(), names.end(), [&](const QByteArray& entry) {
        return ReceivedName::attachmentFolderName(entry) == name;
    });
}

// Puts the item at from back under name in folder, or under a free name the
// inbox lists; never replaces anything. The path it went to, or the empty
// path.
QByteArray putBack(const QByteArray& folder, const QByteArray& from, const QByteArray& name) {
    int error = EEXIST;
    if (ChildName::isValid(name) &&
        FileItem::renameNoReplace(from, FileItem::child(folder, name), &error))
        return FileItem::child(folder, name);
    const bool isFolder = FileItem::kind(from) == FileItem::Folder;
    for (int k = 2; k <= kTries && error == EEXIST; ++k) {
        const QByteArray candidate = ReceivedRemoval::freeName(name, k);
        // Never beside a folder that would become its attachment folder, nor
        // a folder beside a file that would take it for its own.
        const QByteArray partner = ReceivedName::attachmentFolderName(candidate);
        if ((!partner.isEmpty() && FileItem::exists(FileItem::child(folder, partner))) ||
            (isFolder && isPartner(folder, candidate)))
            continue;
        const QByteArray to = FileItem::child(folder, candidate);
        if (FileItem::renameNoReplace(from, to, &error))
            return to;
    }
    return QByteArray();
}

// Removes from the tree at path what is the same as its copy at copy (see
// removeTreeIfSame); stuck receives the files and links that are the same but
// could not be removed.
void removeSame(const QByteArray& path, const QByteArray& copy, QSet<QByteArray>& stuck) {
    if (FileItem::kind(path) == FileItem::Folder) {
        if (FileItem::kind(copy) != FileItem::Folder)
            return;
        for (const QByteArray& name : FileItem::rawNames(path))
            removeSame(FileItem::child(path, name), FileItem::child(copy, name), stuck);
        // Only once empty: what was put in it since it was listed keeps it.
        FileItem::removeFolder(path);
        return;
    }
    FileItem::Identity compared;
    if (!FileItem::sameAs(path, copy, compared))
        return; // added or changed since the copy
    // Written since the comparison, its new bytes are in no copy.
    if (!(FileItem::identityOf(path) == compared))
        return;
    if (::unlink(path.constData()) != 0)
        stuck.insert(path);
}

// What is left in the folder at path once removeSame ran, stuck items aside:
// what was added or changed since the copy at copy (a new folder as a whole),
// as paths from within.
void changedItems(const QByteArray& path, const QByteArray& copy, const QByteArray& within,
                  const QSet<QByteArray>& stuck, QList<QByteArray>& out) {
    for (const QByteArray& name : FileItem::rawNames(path)) {
        const QByteArray item = FileItem::child(path, name);
        const QByteArray counterpart = FileItem::child(copy, name);
        const QByteArray itemWithin = within.isEmpty() ? name : FileItem::child(within, name);
        if (stuck.contains(item))
            continue;
        if (FileItem::kind(item) == FileItem::Folder &&
            FileItem::kind(counterpart) == FileItem::Folder)
            changedItems(item, counterpart, itemWithin, stuck, out);
        else
            out.append(itemWithin);
    }
}

// What a kill left at path, taken away as kind from name: given back (true)
// or removed.
bool undo(Kind kind, const QByteArray& folder, const QByteArray& path, const QByteArray& name) {
    if (kind == Taken)
        return !putBack(folder, path, name).isEmpty();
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
    if (!putBack(folder, taken, name).isEmpty())
        tidy(taken);
    if (now == identity)
        return RemoveFailed;
    return now.sameItem(identity) ? Modified : NotTheSame;
}

ReceivedRemoval::TreeResult
ReceivedRemoval::removeTreeIfSame(const QByteArray& path, const FileItem::Identity& identity,
                                  const QByteArray& copy, const std::function<void()>& whileAside,
                                  TreeRest& rest) {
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
        if (!putBack(folder, aside, name).isEmpty())
            tidy(aside);
        return TreeReplaced;
    }
    if (whileAside)
        whileAside();
    // What a sender put in it after the comparison is in no copy: it is
    // compared again, item by item.
    QSet<QByteArray> stuck;
    removeSame(aside, copy, stuck);
    if (!FileItem::exists(aside)) {
        tidy(aside);
        return TreeRemoved;
    }
    QList<QByteArray> within; // the empty path: the item itself
    if (FileItem::kind(aside) == FileItem::Folder && FileItem::kind(copy) == FileItem::Folder)
        changedItems(aside, copy, QByteArray(), stuck, within);
    else if (!stuck.contains(aside))
        within.append(QByteArray());
    if (within.isEmpty()) {
        rest.left = aside;
        return TreeLeft;
    }
    const QByteArray back = putBack(folder, aside, name);
    const QByteArray at = (back.isEmpty() ? aside : back).mid(folder.size() + 1);
    for (const QByteArray& item : std::as_const(within))
        rest.changed.append(item.isEmpty() ? at : FileItem::child(at, item));
    if (back.isEmpty()) {
        rest.left = aside;
        return TreeLeft;
    }
    tidy(aside);
    rest.returned = back;
    return TreeReturned;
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
