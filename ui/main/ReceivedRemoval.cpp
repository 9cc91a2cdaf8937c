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

// Removes a Comparing folder once its item is gone from it.
void dropComparing(const QByteArray& comparing) {
    if (!FileItem::removeFolder(FileItem::child(comparing, kItemFolder)) &&
        FileItem::exists(FileItem::child(comparing, kItemFolder)))
        return;
    ::unlink(FileItem::child(comparing, kCopyNote).constData());
    FileItem::removeFolder(comparing);
}

// A new Comparing folder in folder, its note naming copy: what a kill leaves
// in it is compared with that copy again, never removed blind. The empty path
// when it could not be made (error: errno).
QByteArray comparingFolder(const QByteArray& folder, const QByteArray& copy, int* error) {
    for (int k = 1; k <= kTries; ++k) {
        const QByteArray comparing = FileItem::child(folder, privateFolder(Comparing, k));
        if (!FileItem::makeFolder(comparing)) {
            if (errno == EEXIST)
                continue;
            *error = errno;
            return QByteArray();
        }
        if (FileItem::writeNew(FileItem::child(comparing, kCopyNote), copy, error) &&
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
// inbox lists; never replaces anything. In a numbered folder (a dossier's),
// never under a number: a document made since may have it. The path it went
// to, or the empty path.
QByteArray putBack(const QByteArray& folder, const QByteArray& from, const QByteArray& name,
                   bool numbered = false) {
    int error = EEXIST;
    if (ChildName::isValid(name) && !(numbered && ChildName::isNumber(name)) &&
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

// Gives the item at path, taken away as kind from name, back to folder under
// name or a free name the inbox lists. Only a received file taken away was
// never copied; anything else nothing shows to be the same as a copy is told.
// True when it got a name.
bool giveBackWhole(Kind kind, const QByteArray& folder, const QByteArray& path,
                   const QByteArray& name, ReceivedRemoval::GivenBack* told, bool numbered) {
    const QByteArray back = putBack(folder, path, name, numbered);
    if (back.isEmpty())
        return false;
    if (kind != Taken && told)
        told->whole.append(back.mid(folder.size() + 1));
    return true;
}

// Removes from the item name of the Comparing folder comparing what is the
// same as its copy at copy, then puts what was added or changed since back in
// folder; what is the same but cannot be removed yet stays beside the note,
// for a later listing to compare again.
ReceivedRemoval::TreeResult settle(const QByteArray& folder, const QByteArray& comparing,
                                   const QByteArray& name, const QByteArray& copy,
                                   ReceivedRemoval::TreeRest& rest, bool numbered = false) {
    const QByteArray aside = FileItem::child(FileItem::child(comparing, kItemFolder), name);
    QSet<QByteArray> stuck;
    removeSame(aside, copy, stuck);
    if (!FileItem::exists(aside)) {
        dropComparing(comparing);
        return ReceivedRemoval::TreeRemoved;
    }
    QList<QByteArray> within; // the empty path: the item itself
    if (FileItem::kind(aside) == FileItem::Folder && FileItem::kind(copy) == FileItem::Folder)
        changedItems(aside, copy, QByteArray(), stuck, within);
    else if (!stuck.contains(aside))
        within.append(QByteArray());
    if (within.isEmpty()) {
        // Only what its copy holds stays. Moved on without its note, nothing
        // could show later that what a sender adds to it is not copied.
        rest.left = aside;
        return ReceivedRemoval::TreeLeft;
    }
    const QByteArray back = putBack(folder, aside, name, numbered);
    const QByteArray at = (back.isEmpty() ? aside : back).mid(folder.size() + 1);
    for (const QByteArray& item : std::as_const(within))
        rest.changed.append(item.isEmpty() ? at : FileItem::child(at, item));
    // Not given back now, it stays aside for a listing to give back.
    if (!back.isEmpty())
        dropComparing(comparing);
    rest.returned = back.isEmpty() ? aside : back;
    return ReceivedRemoval::TreeReturned;
}

// What a kill or a refusal left in the Comparing folder comparing: compared
// with the copy its note names, or given back whole when nothing tells what
// was copied. True when an item got a listed name.
bool undoComparing(const QByteArray& folder, const QByteArray& comparing,
                   ReceivedRemoval::GivenBack* told, bool numbered) {
    const QByteArray copy = notedCopy(comparing);
    const bool noted = !copy.isEmpty();
    bool listed = false;
    const QByteArray items = FileItem::child(comparing, kItemFolder);
    for (const QByteArray& name : FileItem::rawNames(items)) {
        if (!noted) {
            listed = giveBackWhole(Comparing, folder, FileItem::child(items, name), name, told,
                                   numbered) ||
                     listed;
            continue;
        }
        ReceivedRemoval::TreeRest rest;
        if (settle(folder, comparing, name, copy, rest, numbered) !=
                ReceivedRemoval::TreeReturned ||
            rest.returned.startsWith(comparing + '/'))
            continue;
        listed = true;
        if (told)
            told->changed.append(rest.changed);
    }
    dropComparing(comparing);
    return listed;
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
    const QByteArray comparing = comparingFolder(folder, copy, &error);
    if (comparing.isEmpty())
        return error == ENOENT ? TreeGone : TreeStays;
    const QByteArray aside = FileItem::child(FileItem::child(comparing, kItemFolder), name);
    if (!FileItem::renameNoReplace(path, aside, &error)) {
        dropComparing(comparing);
        return error == ENOENT ? TreeGone : TreeStays;
    }
    // Another item renamed onto the name just before it left: it goes back.
    if (!FileItem::identityOf(aside).sameItem(identity)) {
        if (!putBack(folder, aside, name).isEmpty())
            dropComparing(comparing);
        return TreeReplaced;
    }
    if (whileAside)
        whileAside();
    // What a sender put in it after the comparison is in no copy: it is
    // compared again, item by item.
    return settle(folder, comparing, name, copy, rest);
}

bool ReceivedRemoval::giveBack(const QByteArray& folder, const QList<QByteArray>& names,
                               GivenBack* told, bool numbered) {
    bool changed = false;
    for (const QByteArray& entry : names) {
        const std::optional<PrivateName> p = parse(entry);
        if (!p)
            continue;
        const QByteArray path = FileItem::child(folder, entry);
        // What cannot be given back stays as it is: no change.
        if (!p->name.isEmpty()) {
            changed = giveBackWhole(p->kind, folder, path, p->name, told, numbered) || changed;
            continue;
        }
        if (!isOwnFolder(path))
            continue;
        if (p->kind == Comparing) {
            changed = undoComparing(folder, path, told, numbered) || changed;
            continue;
        }
        for (const QByteArray& name : FileItem::rawNames(path))
            changed =
                giveBackWhole(p->kind, folder, FileItem::child(path, name), name, told, numbered) ||
                changed;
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
        // Only what is compared with a copy can be removed; the rest waits to
        // be given back.
        QList<QByteArray>& list = hidden.taken;
        const QByteArray path = FileItem::child(folder, entry);
        if (!p->name.isEmpty()) {
            list.append(entry);
        } else if (p->kind == Comparing && isOwnFolder(path)) {
            // What its copy holds whole will be removed; the rest gets a
            // listed name back.
            const QByteArray copy = notedCopy(path);
            const QByteArray items = FileItem::child(entry, kItemFolder);
            for (const QByteArray& name : FileItem::rawNames(FileItem::child(folder, items))) {
                const bool same =
                    !copy.isEmpty() &&
                    allSame(FileItem::child(FileItem::child(folder, items), name), copy);
                (same ? hidden.removing : hidden.taken).append(FileItem::child(items, name));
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
