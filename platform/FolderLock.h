#pragma once

#include <QByteArray>

#include <chrono>

// Holds, for as long as it lives, the right to take items out of one folder
// (the import folder, a patient's dossier folder) and to judge what is hidden
// there: another copy of the program, of this user or another, waits for it
// or leaves that work for later. It is the toolkit's lock file (QLockFile)
// under a private name inside the folder. A lock whose holder has died (its
// process, host and boot tell) is taken over; a live holder's never is,
// however long it holds it. Within this program (its main thread) a second
// hold of a folder already held shares the first. The folder's path is native.
class FolderLock {
public:
    enum State {
        Held,
        Busy,    // another program holds it, still at the end of the wait
        Refused, // the folder refuses the lock file (read-only, no permission, gone):
                 // no other program holds it either
    };
    // How long filing and moves wait for another program's work to end.
    static constexpr std::chrono::milliseconds kWait{30000};

    explicit FolderLock(const QByteArray& folder,
                        std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return fState; }
    // Another program is at work in the folder: leave it alone.
    bool isBusy() const { return fState == Busy; }

    // The lock file's name, and those the toolkit gives beside it while it
    // removes a dead holder's lock: private names of every folder it locks.
    static bool isLockName(const QByteArray& name);

private:
    quint64 fDevice = 0;
    quint64 fInode = 0;
    State fState = Refused;
};
