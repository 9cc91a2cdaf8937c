#include "ui/main/ReceivedRemoval.h"

#include "platform/ChildName.h"
#include "ui/main/ReceivedName.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace {

enum Kind { Taken, Removing };

QByteArray prefix(Kind kind) {
    return kind == Taken ? QByteArrayLiteral(".ormelin-retrait")
                         : QByteArrayLiteral(".ormelin-suppression");
}

constexpr qsizetype kNameMax = 255;
constexpr int kTries = 1000;

// ".ormelin-retrait." + name, then ".ormelin-retrait-2." + name...
QByteArray privateName(Kind kind, const QByteArray& name, int k) {
    QByteArray head = prefix(kind);
    if (k > 1)
        head += '-' + QByteArray::number(k);
    head += '.';
    // Beyond what a file system takes: the end of the name, ".txt" with it.
    return head + name.right(kNameMax - head.size());
}

// The name a private name of kind was made from; none when it is no such name.
std::optional<QByteArray> originalName(Kind kind, const QByteArray& entry) {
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
    if (at >= entry.size() || entry[at] != '.')
        return std::nullopt;
    return entry.mid(at + 1);
}

// Renames name of folder to a free private name of kind: the new path, or
// the empty path (error: errno).
QByteArray stepAside(Kind kind, const QByteArray& folder, const QByteArray& name, int* error) {
    const QByteArray path = FileItem::child(folder, name);
    for (int k = 1; k <= kTries; ++k) {
        const QByteArray aside = FileItem::child(folder, privateName(kind, name, k));
        if (FileItem::renameNoReplace(path, aside, error))
            return aside;
        if (*error != EEXIST)
            break;
    }
    return QByteArray();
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

} // namespace

ReceivedRemoval::Result ReceivedRemoval::removeIfSame(const QByteArray& folder,
                                                      const QByteArray& name,
                                                      const FileItem::Identity& identity,
                                                      const std::function<void()>& whileTaken) {
    int error = 0;
    const QByteArray taken = stepAside(Taken, folder, name, &error);
    if (taken.isEmpty())
        return error == ENOENT ? Gone : RemoveFailed;
    if (whileTaken)
        whileTaken();
    const FileItem::Identity now = FileItem::identityOf(taken);
    if (now == identity && ::unlink(taken.constData()) == 0)
        return Removed;
    // Gone from its private name: whoever took it has it, under a listed name.
    if (!now.isValid())
        return RemoveFailed;
    putBack(folder, taken, name);
    if (now == identity)
        return RemoveFailed;
    return now.device == identity.device && now.inode == identity.inode ? Modified : NotTheSame;
}

bool ReceivedRemoval::removeTree(const QByteArray& path, const std::function<void()>& whileAside) {
    const qsizetype slash = path.lastIndexOf('/');
    int error = 0;
    const QByteArray aside =
        stepAside(Removing, FileItem::parentOf(path), path.mid(slash + 1), &error);
    if (aside.isEmpty())
        return FileItem::removeTree(path);
    if (whileAside)
        whileAside();
    return FileItem::removeTree(aside);
}

bool ReceivedRemoval::giveBack(const QByteArray& folder, const QList<QByteArray>& names) {
    bool changed = false;
    for (const QByteArray& entry : names) {
        const QByteArray path = FileItem::child(folder, entry);
        // What cannot be given back stays as it is: no change.
        if (originalName(Removing, entry)) {
            changed = FileItem::removeTree(path) || changed;
        } else if (const std::optional<QByteArray> name = originalName(Taken, entry)) {
            changed = putBack(folder, path, *name) || changed;
        }
    }
    return changed;
}

QByteArray ReceivedRemoval::freeName(const QByteArray& name, int k) {
    const QByteArray mark = " (" + QByteArray::number(k) + ')';
    const qsizetype txt = name.toLower().indexOf(".txt");
    return txt < 0 ? name + mark : name.left(txt) + mark + name.mid(txt);
}
