#include "data/SqlDatabase.h"

#include "platform/FileItem.h"

#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <sqlite3.h>

namespace {

// How long a statement waits for a lock another connection holds.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

SqlDatabase::~SqlDatabase() {
    close();
}

bool SqlDatabase::openWith(const QString& path, int flags) {
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        noteFailure(db);
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    fDb = db;
    fPath = path;
    return true;
}

qint64 SqlDatabase::openCounting(const QString& path, int flags) {
    const QFileInfo info(path);
    if (!info.isFile())
        return -1;
    if (!openWith(path, flags))
        return -1;
    // Opening is lazy: reading the schema tells a database from any other file.
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(fDb, "select count(*) from sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    const qint64 entries = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    if (entries < 0)
        noteFailure(fDb); // busy, or no database
    sqlite3_finalize(stmt);
    if (entries < 0)
        close();
    return entries;
}

bool SqlDatabase::openExisting(const QString& path) {
    return openCounting(path, SQLITE_OPEN_READWRITE) >= 0;
}

bool SqlDatabase::openReadOnly(const QString& path, const Fits& fits) {
    // A file that fits has a table: counting its schema first would only read
    // it once more, for every dossier a rebuild or an export opens.
    const bool opened =
        fits ? QFileInfo(path).isFile() && openWith(path, SQLITE_OPEN_READONLY) && fits()
             : openCounting(path, SQLITE_OPEN_READONLY) > 0;
    if (opened)
        return true;
    close();
    return false;
}

bool SqlDatabase::create(const QString& path) {
    if (FileItem::exists(path))
        return false;
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

SqlDatabase::Opening SqlDatabase::openOrCreate(const QString& path, SqlText createTable,
                                               SqlText createIndex, const Fits& fits,
                                               const std::function<bool()>& firstWrite,
                                               bool* refused) {
    clearFailure();
    qint64 entries = openCounting(path, SQLITE_OPEN_READWRITE);
    // No file yet (a file that is no database, or one kept busy, stays as it is).
    if (entries < 0 && fFailure == 0)
        // Made meanwhile by another copy of the program: opened as it is.
        entries = create(path) ? 0 : openCounting(path, SQLITE_OPEN_READWRITE);
    if (entries < 0)
        return NotOpened;
    if (entries > 0) {
        // A file that cannot serve is left as it is: not even an index.
        if (fits && !fits()) {
            close();
            return NotOpened;
        }
        // Held by another connection now: made at a later opening.
        static_cast<void>(execIfFree(createIndex));
        return OpenedExisting;
    }
    // One transaction: one flush to disk for the new file. Its write lock is
    // taken first: another copy of the program making the same file meanwhile
    // waits, or has made it, which is then used as it is.
    if (begin("begin immediate")) {
        if (!schemaIsEmpty()) {
            static_cast<void>(exec("rollback"));
            if (fits && !fits()) {
                close();
                return NotOpened;
            }
            return OpenedExisting;
        }
        if (exec(createTable) && exec(createIndex)) {
            const bool written = !firstWrite || firstWrite();
            if (written && exec("commit"))
                return Created;
            if (!written && refused)
                *refused = true;
        }
        noteFailure(fDb);
        static_cast<void>(exec("rollback"));
    }
    // Without its table the file stores nothing; an empty schema gets it next time.
    close();
    return NotOpened;
}

void SqlDatabase::close() {
    if (fDb) {
        sqlite3_close_v2(fDb);
        fDb = nullptr;
    }
}

bool SqlDatabase::schemaIsEmpty() {
    SqlStatement st = prepare("select count(*) from sqlite_master");
    return st.next() && st.integer(0) == 0;
}

bool SqlDatabase::hasColumns(const QString& table, std::initializer_list<const char*> names) {
    if (!fDb)
        return false;
    // A lookup in the schema, with no statement to prepare: a rebuild opening
    // a thousand dossiers is not slowed by it.
    const QByteArray t = table.toUtf8();
    int rc = SQLITE_OK;
    for (auto name = names.begin(); rc == SQLITE_OK && name != names.end(); ++name)
        rc = sqlite3_table_column_metadata(fDb, "main", t.constData(), *name, nullptr, nullptr,
                                           nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    // Busy, or no database: asking again would tell no more.
    if (rc != SQLITE_ERROR)
        return false;
    // The lookup knows tables only: a view's columns are read as declared.
    QSet<QByteArray> have;
    SqlStatement st = prepare("select name from pragma_table_info(?1)");
    st.bind(1, table);
    while (st.next())
        have.insert(st.text(0).toUtf8().toLower());
    if (!st.ok())
        return false;
    for (const char* name : names)
        if (!have.contains(QByteArray(name).toLower()))
            return false;
    return true;
}

bool SqlDatabase::exec(SqlText sql) {
    if (!fDb)
        return false;
    return sqlite3_exec(fDb, sql.text(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlDatabase::execIfFree(SqlText sql) {
    if (!fDb)
        return false;
    sqlite3_busy_timeout(fDb, 0);
    const bool ok = exec(sql);
    sqlite3_busy_timeout(fDb, kBusyTimeoutMs);
    return ok;
}

bool SqlDatabase::inTransaction() const {
    return fDb && sqlite3_get_autocommit(fDb) == 0;
}

SqlStatement SqlDatabase::prepare(SqlText sql) {
    if (!fDb)
        return SqlStatement();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(fDb, sql.text(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return SqlStatement();
    }
    return SqlStatement(stmt);
}

bool SqlDatabase::writeTransaction(const std::function<bool()>& work) {
    if (inTransaction())
        return work();
    clearFailure();
    if (!begin("begin immediate"))
        return false;
    if (work() && exec("commit"))
        return true;
    noteFailure(fDb);
    // Fails harmlessly when SQLite already rolled back on an error.
    static_cast<void>(exec("rollback"));
    return false;
}

bool SqlDatabase::begin(SqlText sql) {
    if (exec(sql))
        return true;
    noteFailure(fDb);
    return false;
}

void SqlDatabase::noteFailure(sqlite3* db) {
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        fFailure = code;
        fSystemError = db ? sqlite3_system_errno(db) : 0;
    }
}

void SqlDatabase::clearFailure() {
    fFailure = 0;
    fSystemError = 0;
}

SqlDatabase::Failure SqlDatabase::failure() const {
    if (fFailure == SQLITE_OK)
        return NoFailure;
    // What the system said first: a full disk shows as an I/O error too.
    if (fSystemError == ENOSPC || fSystemError == EDQUOT)
        return Full;
    switch (fFailure & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Busy;
    case SQLITE_FULL:
        return Full;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return ReadOnly;
    default:
        return fSystemError == EACCES || fSystemError == EPERM || fSystemError == EROFS
                   ? ReadOnly
                   : OtherFailure;
    }
}

qint64 SqlDatabase::lastRowId() const {
    return fDb ? sqlite3_last_insert_rowid(fDb) : 0;
}

qint64 SqlDatabase::changes() const {
    return fDb ? sqlite3_changes64(fDb) : 0;
}

bool SqlDatabase::hasMoved() const {
    if (!fDb)
        return false;
    int moved = 0;
    if (sqlite3_file_control(fDb, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return false;
    return moved != 0;
}
