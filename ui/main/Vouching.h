#pragma once

#include "platform/FileItem.h"
#include "platform/FolderWatch.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <functional>

class Clock;

// The one rule that lets a received file, an attachment file, or a moved
// document's attachment file go: its writer must surely have finished. It is
// asked twice of the same file: at the check, before anything is stored or
// copied, and again at the removal, once the file's name has left the folder
// where senders find it and just before its bytes go, since a sender may
// open it again in between. What it vouched for at the check is what the
// removal compares with: a file that was not there then, or that changed in
// any way since (its change time included, which no program can set back),
// is not vouched for. Times are counted on the clock of the files' own file
// system, and only from their change time, which no sender can set.
//
// What vouches: a read lease, which the kernel refuses while any descriptor
// holds the file open for writing (only the file's owner or CAP_LEASE can
// have one, on a file system with leases); the import folder's watch, which
// sees every user's writes; failing both, a minute without a change. At the
// removal the watch no longer suffices: a writer that has opened the file and
// not yet written is invisible to it. Where no lease can be had, the bytes go
// only once a minute has passed since the name left without any change; until
// then the file waits under its private name, for a later listing to remove.
class Vouching {
public:
    // What the check vouched for in a tree (a folder and everything in it, or
    // a file alone): each file's and link's identity, by its path from the
    // tree's root ("" for a file alone).
    using Checked = QHash<QByteArray, FileItem::Identity>;

    // clock tells how long ago a file changed; watch, when the program runs
    // one on the folder at the native path watched, what it saw of writers;
    // lease false: no lease is asked (as where none can be had: tests).
    explicit Vouching(const Clock& clock, FolderWatch* watch = nullptr, QByteArray watched = {},
                      bool lease = true);
    // The machine's clock, no watch, leases asked.
    static const Vouching& plain();

    // The check of the file at path, read or listed at the time of identity:
    // something vouches that its writer has finished. noWriter: a lease was
    // taken; seen: what the watch saw of it.
    bool writerDone(const QByteArray& path, FolderWatch::State seen,
                    const FileItem::Identity& identity, bool noWriter) const;
    // The check of every file of the tree at path, each on its own; checked,
    // when given, receives what it vouched for; eachFile runs after each file.
    // Links are written by nobody; anything else the move itself refuses.
    bool treeDone(const QByteArray& path, Checked* checked = nullptr,
                  const std::function<void()>& eachFile = {}) const;

    // What the watch saw of the writer of the file at path (native), when
    // path lies in the watched folder; Unknown otherwise.
    FolderWatch::State seen(const QByteArray& path) const;

    enum Removal {
        Removed,    // vouched for and removed
        Waits,      // unchanged, but only a minute since its name left will vouch for it
        NotVouched, // changed, reopened or being opened for writing, or never checked: it stays
        Stuck,      // vouched for, but the system refused the removal
    };
    // What the removal expects of one file whose name has left (built, for
    // every removal, by ReceivedRemoval).
    struct Expected {
        // The file as vouched for, change time included; invalid: nothing
        // vouches for it.
        FileItem::Identity identity;
        // When its name left, on its file system's clock (the change time of
        // what was renamed, just after).
        qint64 leftMs = 0;
        // What the watch saw of it just before its name left.
        FolderWatch::State seen = FolderWatch::Unknown;
        // By when a writer that found its name just before it left has
        // reached its open (openingMoment); the epoch: long since.
        std::chrono::steady_clock::time_point writersShownBy;
    };
    // A moment from now, a name having just left: by then a writer that found
    // it just before has reached its open. The kernel's few steps from the
    // one to the other take microseconds, and a writer made to wait its turn
    // gets the processor while this program sleeps. A folder's writers find
    // their files through it, in more steps; its moment is waited once for
    // all of them, a file's once for each document filed.
    static std::chrono::steady_clock::time_point openingMoment(bool folder);
    // Removes the regular file at path when it is vouched for again now:
    // unchanged since the check, not seen being written, and either a lease
    // taken (held until it is unlinked: no writer can open it in between, and
    // one that looked its name up just before it left, and opens it only now,
    // shows as breaking the lease) or, where none can be had, a minute gone
    // by, on the files' own clock, without a change since its name left. A
    // link is removed when unchanged since the check.
    Removal removeFile(const QByteArray& path, const Expected& expected) const;

private:
    bool treeDone(const QByteArray& path, const QByteArray& within, Checked* checked,
                  const std::function<void()>& eachFile) const;
    // How long ago, in milliseconds on the clock of its file system, the file
    // at path changed at changeMs (a change time, on that clock).
    qint64 sinceMs(const QByteArray& path, qint64 changeMs) const;

    const Clock& fClock;
    FolderWatch* fWatch;
    QByteArray fWatched;
    bool fLease;
};
