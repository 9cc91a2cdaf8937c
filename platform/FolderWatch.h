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
// every question drains first. A drain reads a bounded batch, so that a storm
// of small writes holds neither the event loop nor a question; a question
// that comes before the rest is read is a lapse.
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
                           // had arrived could be read, or the folder left its path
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
    // The latest tells the watch as it stands: a walk after lost events that
    // still finds folders it cannot watch says so.
    Lapse takeLapse();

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

    // Reads a bounded batch of what arrived; true when it caught up. A
    // question (asked) answered before that is a lapse; the event loop comes
    // back for the rest, since its notifier fires while events remain.
    bool drain(bool asked);
    // Takes about most events at most; true when none are left.
    bool readEvents(int most);
    // What waits for the end of a drain: the walk after lost events, the
    // watches of a folder that moved away.
    void settle(bool caughtUp);
    void take(int wd, quint32 mask, quint32 cookie, const QByteArray& name);
    void takeFolder(quint32 mask, quint32 cookie, const QByteArray& path);
    // Watches the folder at the path path from the folder and those inside it.
    void watchTree(const QByteArray& path) { watchTrees({path}); }
    void watchTrees(QList<QByteArray> paths);
    // Watches every folder inside the folder, anew.
    void watchAll();
    // After lost events: takes the folders in as they are now, and ends the
    // watches of those no longer there.
    void rewalk();
    // A folder that could not be watched or listed (errno error).
    void missed(int error);
    bool needsNoWatch(const QByteArray& path) const;
    // Ends the watches of a folder that moved away and did not come back in.
    void dropMoved();
    // Forgets what was seen of the files under the folder at path.
    void forgetUnder(const QByteArray& path);
    void forget();

    int fFd = -1;
    int fRoot = -1; // the folder's own watch
    QByteArray fFolder;
    QHash<int, QByteArray> fPaths; // a watch's folder, as a path from the folder ("" for it)
    QSet<QByteArray> fWriting;
    QSet<QByteArray> fClosed;
    bool fGone = false; // the folder left its path: nothing is known any more
    bool fLost = false; // events were lost: the folders are walked at the end of the drain
    Lapse fLapse = NoLapse;
    // The last file that moved away: a move within the folder keeps its state.
    quint32 fMovedCookie = 0;
    State fMovedState = Unknown;
    Moved fMovedFolder;
    std::unique_ptr<QSocketNotifier> fNotifier;
    std::function<bool(const QByteArray&)> fUnwatched;
};
