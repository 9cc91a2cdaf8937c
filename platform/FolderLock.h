#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

class Clock;
class Progress;

// Holds, for as long as it lives, the right to take items out of one folder
// (the import folder, a patient's dossier folder) and to judge what is hidden
// there: another copy of the program, of this user or another, on this
// machine or another sharing the folder, waits for it or leaves that work for
// later. It is a file under a private name inside the folder, made whole in
// one step, that names its holder (workstation, user, process); a thread of
// the holder touches it while it holds it. A lock not touched for a while
// (Timing::stale, counted from its change time on the clock that stamps the
// folder's files) is a dead holder's, whoever it was and wherever it ran, and
// is taken over; so, at once, is one of a process of this very machine that
// is gone, and one that names no holder after a few seconds. What lies under
// its name and can neither be taken over nor removed blocks the folder until
// the user removes it. A holder that could not show in time that it lives
// finds out through stillHeld, and removes nothing more. Within this program
// (its main thread) a second hold of a folder already held shares the first.
// The folder's path is native.
class FolderLock {
public:
    enum State {
        Held,
        Busy,      // another program holds it, still at the end of the wait
        Refused,   // the folder refuses the lock file (read-only, no permission, gone)
                   // and nothing lies under its name: no other program holds it either
        Cancelled, // the wait was stopped through its Progress: nothing was taken
        Blocked,   // something under the lock file's name can neither be taken over nor
                   // removed (a folder, a link, another user's lock that cannot be
                   // written): another program may be at work there unlocked; only the
                   // user can clear it (lockPath)
    };
    // How long filing and moves wait for another program's work to end.
    static constexpr std::chrono::milliseconds kWait{30000};

    // Who holds a folder, as its lock file tells.
    struct Holder {
        bool known = false;       // the lock file names its holder
        QString host;             // its workstation's name
        QString user;             // its user's name; empty when not told
        bool sameMachine = false; // this machine, since it last started
        bool sameUser = false;
        bool alive = false; // it showed lately that it lives
        // Who holds the folder, in French, as a sentence names it after "occupé
        // par": "Ormelin, ouvert par l'utilisateur « marie » sur le poste
        // « ACCUEIL »"; a copy of the program is named only when it is alive.
        QString phrase() const;
        // What a wait for it shows: "En attente d'Ormelin, ouvert …".
        QString waitingText() const;
    };

    // How long a lock may go untouched before it is taken over (named
    // holder; none, after a few seconds), and how often a holder touches it.
    // Tests shorten them.
    struct Timing {
        std::chrono::milliseconds stale{120000};
        std::chrono::milliseconds unnamedStale{5000};
        std::chrono::milliseconds refresh{20000};
    };
    static Timing timing();
    static void setTiming(const Timing& timing);

    // Waits at most wait for another program's lock, trying every 20 ms;
    // progress, when given, is told whom it waits for at each try and may
    // stop the wait. clock tells the time of the folder's files (the
    // machine's clock when none is given).
    explicit FolderLock(const QByteArray& folder,
                        std::chrono::milliseconds wait = std::chrono::milliseconds(0),
                        Progress* progress = nullptr, const Clock* clock = nullptr);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return fState; }
    // Another program is at work in the folder: leave it alone.
    bool isBusy() const { return fState == Busy; }
    // The work may go on: held, or refused (no other program holds it
    // either: the kernel's rules judge). Never when Blocked.
    bool mayGoOn() const { return fState == Held || fState == Refused; }
    // The lock file's path (native), for the message of a lock Blocked.
    const QByteArray& lockPath() const { return fLockPath; }
    // What a message says of a lock file that cannot be taken, at shownPath
    // (as shown): "« …/.ormelin-verrou » n'est pas un verrou qu'Ormelin peut
    // reprendre"; and its name, as the user is told to remove it: "« .ormelin-verrou »".
    static QString notTakable(const QString& shownPath);
    static QString quotedName();
    // Who held the folder at the end of a wait in vain (Busy, Cancelled).
    const Holder& holder() const { return fHolder; }
    // False once another program took over this lock (this one did not show
    // in time that it lives): nothing more may leave the folder. True when
    // nothing was held (Refused: the kernel's rules judge). Cheap: the lock
    // file's name and contents are looked at again.
    bool stillHeld() const;

    // The lock file's name, and those it is made under or set aside with:
    // private names of every folder it locks.
    static bool isLockName(const QByteArray& name);

    struct Hold;

private:
    std::shared_ptr<Hold> fHold;
    State fState = Refused;
    Holder fHolder;
    QByteArray fLockPath;
};
