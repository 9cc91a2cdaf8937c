#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Items of the import folder, the data tree and the export, looked at without
// following links: a link is an item of its own kind, never the thing it points to.
class FileItem {
public:
    enum Kind { Missing, Folder, RegularFile, Link, Other };

    static Kind kind(const QString& path);
    // True when something (a dangling link too) lies at path.
    static bool exists(const QString& path) { return kind(path) != Missing; }

    // Reads a regular file; false for anything else (a pipe, a folder, and a
    // link unless followLinks), without blocking. With maxLines >= 0, reading may
    // stop once the first maxLines lines and their ends are in out (the header
    // of a received file).
    static bool readRegular(const QString& path, QByteArray& out, int maxLines = -1,
                            bool followLinks = false);

    // Renames from to to in one step, on one file system, never replacing an
    // item at to. errorCode receives errno on failure (EXDEV across devices).
    static bool renameNoReplace(const QString& from, const QString& to, int* errorCode = nullptr);

    // Removes the item at path; a folder with its contents. A link is removed
    // itself and never followed.
    static bool removeTree(const QString& path);

    // Copies the item at from to the new path to (links as links, folders with
    // their contents); fails on pipes, devices and sockets. It stops at the first
    // failure unless keepGoing, which copies what it can and then reports it.
    static bool copyTree(const QString& from, const QString& to, bool keepGoing = false);
    // True when both items have the same kinds, names, bytes and link targets.
    static bool sameTree(const QString& a, const QString& b);

    // The names of a folder's items, in the file system's order, dot-files
    // included ("." and ".." left out).
    static QStringList names(const QString& folder);
};
