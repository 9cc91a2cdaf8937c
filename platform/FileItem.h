#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct stat;

// Items of the import folder, the data tree and the export, looked at without
// following links: a link is an item of its own kind, never the thing it points to.
//
// Every operation exists for a path as the file system spells it (bytes, not
// necessarily UTF-8: a name made on another system) and, for the rest of the
// program, for a QString path.
class FileItem {
public:
    enum Kind { Missing, Folder, RegularFile, Link, Other };

    // What a file is at one moment; the same identity means the same, unchanged file.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 mtimeSec = 0;
        qint64 mtimeNsec = 0;
        // The change time, which no program can set back; a rename sets it
        // too, so it is no part of what makes the same file.
        qint64 ctimeSec = 0;
        qint64 ctimeNsec = 0;
        bool isValid() const { return size >= 0; }
        bool operator==(const Identity& o) const {
            return device == o.device && inode == o.inode && size == o.size &&
                   mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
        }
        // The same item (device and inode), changed since or not.
        bool sameItem(const Identity& other) const {
            return isValid() && other.isValid() && device == other.device && inode == other.inode;
        }
        // When it last changed, in milliseconds since the epoch, on the clock
        // of its file system: its change time. Never its modification time,
        // which any writer may set, ahead as well as back.
        qint64 changeMs() const { return ctimeSec * 1000 + ctimeNsec / 1000000; }
        // The same file, not changed in any way since: its change time too.
        bool unchanged(const Identity& o) const {
            return *this == o && ctimeSec == o.ctimeSec && ctimeNsec == o.ctimeNsec;
        }
        // As put on record: its seven numbers, each after a blank.
        QByteArray text() const;
        // Reads the seven numbers of text() from fields, the first at at,
        // which moves past them; false when they are not all there.
        static bool read(const QList<QByteArray>& fields, qsizetype& at, Identity& id);
    };

    // The bytes of a QString path, and a path's text for display (bytes that
    // are not UTF-8 show as the replacement character).
    static QByteArray native(const QString& path);
    static QString display(const QByteArray& path);
    static QByteArray child(const QByteArray& folder, const QByteArray& name);
    // A QString path that Qt's own file functions and SQLite can take for the
    // native path: the path itself when it is UTF-8; otherwise a path through
    // a descriptor held open for the rest of the run ("/proc/<pid>/fd/<n>",
    // which the user's other programs can follow too). Empty when nothing
    // lies at path.
    static QString reachable(const QByteArray& path);

    static Kind kind(const QByteArray& path);
    static Kind kind(const QString& path) { return kind(native(path)); }
    // True when something (a dangling link too) lies at path.
    static bool exists(const QByteArray& path) { return kind(path) != Missing; }
    static bool exists(const QString& path) { return kind(path) != Missing; }

    // Reads a regular file; false for anything else (a pipe, a folder, and a
    // link unless followLinks), without blocking. With maxLines >= 0, reading may
    // stop once the first maxLines lines and their ends are in out (the header
    // of a received file).
    static bool readRegular(const QByteArray& path, QByteArray& out, int maxLines = -1,
                            bool followLinks = false);
    static bool readRegular(const QString& path, QByteArray& out, int maxLines = -1,
                            bool followLinks = false) {
        return readRegular(native(path), out, maxLines, followLinks);
    }

    enum ReadResult { Read, NotRegular, ChangedWhileRead, BeingWritten };
    // Reads the regular file at path whole through one descriptor, never
    // through a link. identity is the file's before and after the reading;
    // ChangedWhileRead when they differ, when the bytes read are not its size,
    // or when the name no longer names that file once read; BeingWritten when
    // a descriptor holds it open for writing once read (told by a read lease,
    // which only the file's owner or CAP_LEASE may take, on a file system
    // with leases: always for root). noWriter tells whether that lease was
    // taken, so that no descriptor held the file open for writing; without
    // askLease none is asked, as where none can be had. whileOpen runs
    // between the reading and the checks (tests act there). With maxLines >= 0,
    // reading may stop once the first maxLines lines and their ends are in.
    static ReadResult readWhole(const QByteArray& path, QByteArray& out, Identity& identity,
                                const std::function<void()>& whileOpen = {}, int maxLines = -1,
                                bool* noWriter = nullptr, bool askLease = true);
    // The identity of what lies at path (links not followed); invalid when nothing.
    static Identity identityOf(const QByteArray& path);
    // The identity of what an fstat or lstat read.
    static Identity identityOf(const struct stat& st);
    // The identity of something the file system changes now in the folder at
    // path, whose change time is its clock's time of now: a file without a
    // name (nothing shows in the folder), else the folder itself, its access
    // time set to now (network shares, USB sticks). Invalid when neither
    // can be changed.
    static Identity changeNow(const QByteArray& folder);

    // What a read lease tells of the writers of a regular file.
    enum Writers {
        NoWriter,      // the lease was taken: no descriptor holds it open for writing
        WriterOpen,    // refused: a descriptor holds it open for writing
        WritersUntold, // no lease could be had (another owner's file without CAP_LEASE,
                       // a file system without leases, not asked, not opened)
    };
    // Asks the regular file at path, never through a link, for a read lease
    // (unless askLease is false); identity receives its identity, from the
    // open file, or from the name when it could not be opened.
    static Writers writersOf(const QByteArray& path, Identity& identity, bool askLease = true);
    // A regular file held open for reading, never through a link, with a read
    // lease while one could be had (writers() NoWriter): as long as it is
    // held, a process opening the file for writing waits, so what is done to
    // the file meanwhile no writer can slip into. Released when it ends.
    class Lease {
    public:
        Lease(const QByteArray& path, bool askLease);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        bool isOpen() const { return fFd >= 0; }
        // Of the open file; invalid when it could not be opened.
        const Identity& identity() const { return fIdentity; }
        Writers writers() const { return fWriters; }
        // A process is opening the file for writing: it waits for the lease
        // to be let go (the kernel is breaking it).
        bool breaking() const;

    private:
        int fFd = -1;
        Identity fIdentity;
        Writers fWriters = WritersUntold;
    };

    // Renames from to to in one step, on one file system, never replacing an
    // item at to. errorCode receives errno on failure (EXDEV across devices).
    static bool renameNoReplace(const QByteArray& from, const QByteArray& to,
                                int* errorCode = nullptr);
    static bool renameNoReplace(const QString& from, const QString& to, int* errorCode = nullptr) {
        return renameNoReplace(native(from), native(to), errorCode);
    }

    // Swaps the items at a and b in one step, on one file system (renameat2
    // with RENAME_EXCHANGE): each name holds the one item or the other at
    // every moment. errorCode receives errno on failure (EINVAL where the file
    // system cannot swap).
    static bool exchange(const QByteArray& a, const QByteArray& b, int* errorCode = nullptr);

    static bool makeFolder(const QByteArray& path);
    static bool removeFolder(const QByteArray& path); // an empty folder

    // Removes the item at path; a folder with its contents. A link is removed
    // itself and never followed.
    static bool removeTree(const QByteArray& path);
    static bool removeTree(const QString& path) { return removeTree(native(path)); }
    // True when nothing known stops removeTree: every folder of the tree and
    // the one holding it are writable, on a writable file system, and each item
    // may leave its folder as canRemoveName tells.
    static bool canRemoveTree(const QByteArray& path);
    // True when the kernel's rules let the item at path leave its folder, for
    // another name or another folder of the same file system: the folder is
    // writable and searchable, on a writable file system, neither immutable nor
    // append-only; in a folder with the sticky bit, the item or the folder
    // belongs to the process's user, or the process holds CAP_FOWNER; the item
    // is neither immutable nor append-only; a folder is writable itself. What a
    // folder holds is not looked at.
    static bool canRemoveName(const QByteArray& path);
    // The folder that holds path ("." for a bare name, "/" for a top item).
    static QByteArray parentOf(const QByteArray& path);

    // Told the bytes a copy has made so far, after each file and every few MB
    // of a large one.
    using Copied = std::function<void(qint64 bytes)>;
    // Copies the item at from to the new path to (links as links, folders with
    // their contents); fails on pipes, devices and sockets. It stops at the first
    // failure unless keepGoing, which copies what it can and then reports it.
    // With flush, every copied file and folder is on disk before it returns.
    static bool copyTree(const QByteArray& from, const QByteArray& to, bool keepGoing = false,
                         bool flush = false, const Copied& copied = {});
    static bool copyTree(const QString& from, const QString& to, bool keepGoing = false) {
        return copyTree(native(from), native(to), keepGoing);
    }
    // Flushes the folder at path (the names it holds) to disk.
    static bool flushFolder(const QByteArray& path);
    // Flushes everything written to the file system that holds the folder at
    // path to disk, in one go.
    static bool flushFileSystem(const QByteArray& path);
    // Writes bytes to a new file at path, never through a link nor over an
    // item there; nothing is left at path when the writing fails. errorCode
    // receives errno on failure (EEXIST when path was taken). With flush, the
    // file and its name are on disk before it returns.
    static bool writeNew(const QByteArray& path, const QByteArray& bytes, int* errorCode = nullptr,
                         bool flush = false);
    // True when both items have the same kinds, names, bytes and link targets;
    // eachFile runs after each file compared.
    static bool sameTree(const QByteArray& a, const QByteArray& b,
                         const std::function<void()>& eachFile = {});
    static bool sameTree(const QString& a, const QString& b) {
        return sameTree(native(a), native(b));
    }
    // True when the item at path, a regular file or a link, is the same as the
    // one at other (bytes, or link target) and did not change while compared;
    // identity receives its identity as compared. A folder or any other kind
    // is never the same.
    static bool sameAs(const QByteArray& path, const QByteArray& other, Identity& identity);
    // True when the item at path is a regular file holding exactly bytes, and
    // did not change in any way while compared (its change time too);
    // identity receives its identity as compared.
    static bool holds(const QByteArray& path, const QByteArray& bytes, Identity& identity);

    // The names of a folder's items, in the file system's order, dot-files
    // included ("." and ".." left out), as the folder gives them. listed tells
    // whether the folder could be read at all (an unreadable one gives no names).
    static QList<QByteArray> rawNames(const QByteArray& folder, bool* listed = nullptr);
    // The same names as text.
    static QStringList names(const QString& folder);
};
