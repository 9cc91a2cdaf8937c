#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>

class QSocketNotifier;

// Tells which files of one folder, and of the folders inside it, a process
// is still writing, whoever runs it: Linux inotify reports every write and
// every close of a file opened for writing, by any user, wherever the folder
// can be read. A file is being written from its creation or a write to it
// until a descriptor that wrote closes. Opens are not counted: the program's
// own reads, and any other reader, are no writers (and inotify merges two
// equal events in a row, so counts of opens and closes would drift).
//
// inotify is not recursive: each folder inside gets a watch of its own, as it
// is found when the watch begins, made or moved in, or after events were
// lost; a file written in one before its watch was added is Unknown. A folder
// the system gives no watch to (none left for the user, no access) is told as
// a lapse; the program's own folders at the top need none.
//
// What it cannot see: writes made on another machine (a network share), and
// a writer that wrote before the watch began, or before events were lost,
// and has not written since, or that writes in a folder without a watch: such
// a file is Unknown, never taken as done.
// Runs on the thread that makes it: the event loop drains what arrives, and
// every question first reads what had arrived when it was asked. Each turn is
// bounded (a batch of events, a turn of a walk), so that a storm of small
// writes in a large folder holds neither the event loop nor a question.
class FolderWatch {
public:
    enum State {
        Unknown, // nothing seen of its writer: not watching, no creation or write
                 // seen since the watch began or since events were lost, the folder gone
        Writing, // created or written to, not closed since
        Closed,  // its writer closed it after the last creation or write seen
    };
    // What the watch failed to see since last asked.
    enum Lapse {
        NoLapse,
        NotStarted,        // the folder could not be watched (no inotify instance left, no folder)
        LostTrack,         // events were lost (an overflow), a question came before what
                           // had arrived could be read, or the folder left its path; told
                           // again while the folders inside are taken in anew
        FoldersNotWatched, // folders inside could not be watched (no watch left for
                           // the user, no access): their files stay Unknown
    };

    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the folder at the native path folder, and the folders inside
    // it, from now on, in place of any folder watched before. The folder may
    // be a link to a folder; a folder inside is never reached through a link.
    // False when it cannot be watched (NotStarted).
    bool watch(const QByteArray& folder);
    // Names of folders at the top of the folder that need no watch (the
    // program's own); kept across watch() and stop().
    void setUnwatchedNames(std::function<bool(const QByteArray& name)> unwatched) {
        fUnwatched = std::move(unwatched);
    }
    void stop();
    // The folder watched; empty when none.
    const QByteArray& folder() const { return fFolder; }
    // What was seen of the file at the path name from the folder ("B.txt",
    // "B/sub/x.pdf"), up to now.
    State state(const QByteArray& name);
    // The latest lapse since the last call, cleared by it: each is told once.
    // The latest tells the watch as it stands: LostTrack while the walk after
    // lost events goes on; a walk that still finds folders it cannot watch
    // says so.
    Lapse takeLapse();
    // After lost events, the folders inside are taken in anew, a turn at a
    // time; meanwhile the files inside them are Unknown.
    bool rebuilding() const { return fWalk.afterLoss; }

    // Takes one event of the folder itself as if the kernel sent it now, after
    // those it has sent (tests: an overflow).
    void feed(quint32 mask, const QByteArray& name = {}, quint32 cookie = 0);

private:
    // A folder inside that moved away, with its watches (by path from it, ""
    // for itself) and what was seen of its files: they follow it when it
    // comes back in under another name, and go when it does not.
    struct Moved {
        quint32 cookie = 0;
        QHash<int, QByteArray> watches;
        QHash<QByteArray, State> states;
        bool eventsLost = false; // its watches reported while it was away
    };
    // A folder to take in: the one called name in the folder watched by
    // parent, wherever that is by then ("" for the folder of parent itself).
    struct ToWatch {
        int parent;
        QByteArray name;
    };
    // The folders still to take in, and after lost events what the walk found.
    struct Walk {
        QList<ToWatch> toWatch;
        bool afterLoss = false;
        QSet<int> found;   // watches whose folders it reached, where they are now
        QList<int> stale;  // watches from before, to end once it has gone everywhere
        QList<int> toDrop; // those it did not reach
        bool dropping = false;
    };
    struct Listing;

    // Reads what arrived, a bounded batch; for a question (asked), at least
    // what had arrived when it was asked, else that is a lapse. True when it
    // caught up.
    bool drain(bool asked);
    // Takes about most events at most, and stops once until bytes are read
    // (-1: no such end), adding what it read to read; true when none are left.
    bool readEvents(int most, qint64 until, qint64& read);
    // What waits for the end of a drain: the watches of a folder that moved
    // away, a turn of the walk.
    void settle(bool caughtUp);
    void take(int wd, quint32 mask, quint32 cookie, const QByteArray& name);
    void takeFolder(int wd, quint32 mask, quint32 cookie, const QByteArray& name,
                    const QByteArray& path);
    // Walks until nothing is left to take in, or for forNs at most (-1: no end,
    // nothing read meanwhile); true when it is over.
    bool walk(qint64 forNs);
    // Watches a folder, and begins to list it.
    void visit(const ToWatch& folder);
    // Lists a few more entries of the folder being listed.
    void listSome();
    // After lost events: takes the folders in as they are now, and ends the
    // watches of those no longer there; begins anew when events are lost
    // again meanwhile.
    void rewalk();
    // The event loop's next turn carries on with the walk.
    void walkLater();
    // A folder that could not be watched or listed (errno error).
    void missed(int error);
    bool needsNoWatch(const QByteArray& path) const;
    // Ends the watches of a folder that moved away and did not come back in.
    void dropMoved();
    // Forgets what was seen of the files under the folder at path.
    void forgetUnder(const QByteArray& path);
    // Forgets what was seen of the files inside the folders inside.
    void forgetInside();
    void forget();

    int fFd = -1;
    int fRoot = -1; // the folder's own watch
    QByteArray fFolder;
    QHash<int, QByteArray> fPaths; // a watch's folder, as a path from the folder ("" for it)
    QSet<QByteArray> fWriting;
    QSet<QByteArray> fClosed;
    bool fGone = false; // the folder left its path: nothing is known any more
    Walk fWalk;
    std::unique_ptr<Listing> fListing;
    bool fWalkQueued = false;
    Lapse fLapse = NoLapse;
    // The last file that moved away: a move within the folder keeps its state.
    quint32 fMovedCookie = 0;
    State fMovedState = Unknown;
    Moved fMovedFolder;
    std::unique_ptr<QSocketNotifier> fNotifier;
    std::function<bool(const QByteArray&)> fUnwatched;
};
