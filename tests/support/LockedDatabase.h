#pragma once

#include "data/SqlDatabase.h"

#include <sqlite3.h>

// Another connection holding db's file under an exclusive lock while it lives
// (or until release()). db no longer waits for a lock (busy timeout 0, also
// afterwards), so what it reads or writes meanwhile fails at once. A test
// checks held() after making one.
class LockedDatabase {
public:
    explicit LockedDatabase(SqlDatabase& db) : fDb(db) { lock(); }
    ~LockedDatabase() { release(); }
    LockedDatabase(const LockedDatabase&) = delete;
    LockedDatabase& operator=(const LockedDatabase&) = delete;

    bool held() const { return fHeld; }
    // Takes the lock again after release(); true when it is held.
    bool lock() {
        if (fHeld)
            return true;
        if (!fOther.isOpen() && !fOther.openExisting(fDb.path()))
            return false;
        sqlite3_busy_timeout(fDb.handle(), 0);
        fHeld = fOther.exec("begin exclusive");
        return fHeld;
    }
    // Gives the lock up; true when it is no longer held.
    bool release() {
        if (fHeld)
            fHeld = !fOther.exec("rollback");
        return !fHeld;
    }

private:
    SqlDatabase& fDb;
    SqlDatabase fOther;
    bool fHeld = false;
};
