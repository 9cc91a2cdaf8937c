#pragma once

#include "data/SqlStatement.h"
#include "data/SqlText.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>

struct sqlite3;

// One SQLite connection (RAII). Every write is committed at once (autocommit).
class SqlDatabase {
public:
    SqlDatabase() = default;
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // Opens an existing database file, never creating one. False for a missing
    // file and for a file that is not a database (left untouched, connection
    // closed again).
    bool openExisting(const QString& path);
    // What an existing file must hold to be used (its table's columns, say),
    // judged before anything is written to it.
    using Fits = std::function<bool()>;
    // Opens an existing database file for reading only: nothing is ever
    // written to it (no journal rolled back, no table made). False as
    // openExisting, for a file whose schema is completely empty, and for one
    // that fits (when given) refuses; fits must ask for a table, which only a
    // schema that is not empty holds.
    bool openReadOnly(const QString& path, const Fits& fits = {});
    // Creates a new database file where none exists. False when something is
    // already there or the file cannot be made.
    bool create(const QString& path);
    enum Opening { NotOpened, OpenedExisting, Created };
    // Opens the database file at path, or creates it when nothing is there. A
    // new file, or an existing one whose schema is completely empty (left by a
    // crash between making the file and its table), gets its table from
    // createTable and its index from createIndex, in one transaction. An
    // existing file gets the index when it lacks it and no other connection
    // holds the lock (see execIfFree); it is never replaced, and one that is
    // not a database stays untouched and gives NotOpened. So does an existing
    // file that fits (when given) refuses: it is asked first, so a refused
    // file is not written to (fits itself may write to one it takes).
    // firstWrite, when given, runs inside the transaction that makes a new
    // file's table (the new file and its first row in one commit: one flush
    // to disk less); false rolls that transaction back, the file then staying
    // with an empty schema, and *refused is set. An existing file is only
    // opened: firstWrite is the caller's to run then.
    Opening openOrCreate(const QString& path, SqlText createTable, SqlText createIndex,
                         const Fits& fits = {}, const std::function<bool()>& firstWrite = {},
                         bool* refused = nullptr);
    void close();
    bool isOpen() const { return fDb != nullptr; }
    QString path() const { return fPath; }

    // True when the file holds no schema at all (a zero-byte file, say).
    bool schemaIsEmpty();
    // True when table has every one of names (letter case aside); false when
    // the schema cannot be read.
    bool hasColumns(const QString& table, std::initializer_list<const char*> names);
    // Runs a statement without parameters to its end; true on success.
    [[nodiscard]] bool exec(SqlText sql);
    // The same, but fails at once instead of waiting when another connection
    // holds the lock the statement needs (for work that can wait for the next
    // opening, such as making an index).
    [[nodiscard]] bool execIfFree(SqlText sql);
    // True inside a transaction begun by "begin" and not yet ended (a failed
    // statement may have ended it: SQLite rolls a transaction back by itself
    // on some errors, such as a full disk).
    bool inTransaction() const;
    // Runs work in one write transaction, whose lock is taken before work
    // reads anything: what it reads (the highest number, say) stays true until
    // its writes commit, another connection (another copy of the program)
    // waiting meanwhile. Commits when work answers true, rolls back otherwise.
    // Inside a transaction already open, work runs in it and the outer one
    // commits. False when nothing was committed.
    [[nodiscard]] bool writeTransaction(const std::function<bool()>& work);
    // Why the last write transaction (or the making of a new file) committed
    // nothing, when the database said why: another connection kept it busy
    // the whole wait, the disk is full, the file cannot be written.
    enum Failure { NoFailure, Busy, Full, ReadOnly, OtherFailure };
    Failure failure() const;
    // The row id SQLite gave the last row inserted on this connection.
    qint64 lastRowId() const;
    // A prepared statement; invalid (and failing every step) when not open.
    SqlStatement prepare(SqlText sql);
    // Rows changed by the last insert, update or delete.
    qint64 changes() const;
    // True when the open file is no longer the one at its path (renamed,
    // deleted or replaced since it was opened): what it takes is lost.
    bool hasMoved() const;
    sqlite3* handle() const { return fDb; }

private:
    bool openWith(const QString& path, int flags);
    // Opens the file at path with flags and reads the size of its schema; -1
    // (and closed again) when it is no file or no database.
    qint64 openCounting(const QString& path, int flags);
    // Runs a statement that begins a transaction, noting why it failed.
    bool begin(SqlText sql);
    // Notes why db's last call failed, when it did.
    void noteFailure(sqlite3* db);
    void clearFailure();
    sqlite3* fDb = nullptr;
    QString fPath;
    int fFailure = 0;     // SQLite's extended code
    int fSystemError = 0; // and the system's, when it told one
};
