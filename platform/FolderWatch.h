#pragma once

#include <QByteArray>
#include <QSet>

#include <memory>

class QSocketNotifier;

// Tells which items of one folder a process is still writing, whoever runs
// it: Linux inotify reports every write and every close of a file opened for
// writing, by any user, wherever the folder can be read. A name is being
// written from its creation or a write to it until a descriptor that wrote
// closes. Opens are not counted: the program's own reads, and any other
// reader, are no writers (and inotify merges two equal events in a row, so
// counts of opens and closes would drift).
//
// What it cannot see: writes made on another machine (a network share), and
// a writer that wrote before the watch began and has not written since. Runs
// on the thread that makes it: the event loop drains what arrives, and every
// question drains first.
class FolderWatch {
public:
    enum State {
        Quiet,   // no write seen since the last close of a writer
        Writing, // written to, not closed since
        Unknown, // not watching, or events were lost (an overflow, the folder gone)
    };

    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches the folder at the native path folder from now on, in place of
    // any folder watched before. False when it cannot be watched.
    bool watch(const QByteArray& folder);
    void stop();
    // The folder watched; empty when none.
    const QByteArray& folder() const { return fFolder; }
    // What was seen of the item name of the folder, up to now.
    State state(const QByteArray& name);

private:
    void drain();
    void take(quint32 mask, quint32 cookie, const QByteArray& name);

    int fFd = -1;
    QByteArray fFolder;
    QSet<QByteArray> fWriting;
    // Events were lost since the watch began: a name not seen writing since is unknown.
    bool fLost = false;
    bool fGone = false; // the folder left its path: nothing is known any more
    // The last name that moved away: a move within the folder keeps its state.
    quint32 fMovedCookie = 0;
    bool fMovedWriting = false;
    std::unique_ptr<QSocketNotifier> fNotifier;
};
