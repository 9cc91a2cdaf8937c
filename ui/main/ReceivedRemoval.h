#pragma once

#include "platform/FileItem.h"

#include <QByteArray>

#include <functional>

// Takes items out of the import folder without ever removing what a sender put
// there meanwhile, and without leaving anything half removed under a listed
// name. An item first leaves its name in one rename, for a private name beside
// it (".ormelin-retrait." or ".ormelin-suppression." before the name): senders
// never make such names, and the listing gives back whatever a kill left under
// them before it lists the folder. Paths are native.
class ReceivedRemoval {
public:
    enum Result {
        Removed,
        Gone,         // nothing held the name
        NotTheSame,   // another file held the name: it is back in the import folder
        Modified,     // the file held the name, changed since: it is back in the import folder
        RemoveFailed, // the file stays under its name (or under a name the inbox lists)
    };
    // Removes the file name of folder only when it is the file of identity. A
    // file taken that is not that one (another file, or that file changed) is
    // put back under name without replacing anything or, when a new file took
    // the name meanwhile, under a free name beside it that the inbox lists
    // ("B (2).txt"). whileTaken runs while the file is under its private name
    // (tests act there).
    static Result removeIfSame(const QByteArray& folder, const QByteArray& name,
                               const FileItem::Identity& identity,
                               const std::function<void()>& whileTaken = {});
    // Removes the item at path with its contents, once it has left its name
    // in one rename: a kill midway leaves nothing under that name. whileAside
    // runs once it has left it (tests act there).
    static bool removeTree(const QByteArray& path, const std::function<void()>& whileAside = {});
    // What a kill left in folder, among its names: a file taken away gets its
    // name back (or a free one the inbox lists); an item that was being
    // removed is removed. True when the folder changed.
    static bool giveBack(const QByteArray& folder, const QList<QByteArray>& names);
    // The free name number k (2, 3...) for a file that cannot have name back:
    // " (k)" before its first ".txt", or after the name when it holds none.
    static QByteArray freeName(const QByteArray& name, int k);
};
