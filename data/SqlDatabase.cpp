#include "data/SqlDatabase.h"

#include "platform/FileItem.h"

#include <QFileInfo>
#include <sqlite3.h>

SqlDatabase::~SqlDatabase() {
    close();
}

bool SqlDatabase::openWith(const QString& path, int flags) {
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    fDb = db;
    fPath = path;
    return true;
}

bool SqlDatabase::openExisting(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (!openWith(path, SQLITE_OPEN_READWRITE))
        return false;
    // Opening is lazy: reading the schema tells a database from any other file.
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(fDb, "select count(*) from sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) {
        close();
        return false;
    }
    return true;
}

bool SqlDatabase::create(const QString& path) {
    if (FileItem::exists(path))
        return false;
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

SqlDatabase::Opening SqlDatabase::openOrCreate(const QString& path, SqlText createTable) {
    if (openExisting(path) && !schemaIsEmpty())
        return OpenedExisting;
    if ((isOpen() || create(path)) && exec(createTable))
        return Created;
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

bool SqlDatabase::exec(SqlText sql) {
    if (!fDb)
        return false;
    return sqlite3_exec(fDb, sql.text(), nullptr, nullptr, nullptr) == SQLITE_OK;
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
