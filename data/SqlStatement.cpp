/*
 * Wraps one prepared SQLite statement, finalizing it on destruction and handing it over on move.
 * Binding a value rearms the statement, and next steps it. Failure is kept in fOk and the end of a
 * run in fDone, so a finished statement stays finished until it is bound again. Columns are read
 * by position or by name, with names looked up without regard to case in a map built on first use.
 */
#include "data/SqlStatement.h"

#include <sqlite3.h>

SqlStatement::SqlStatement(sqlite3_stmt* stmt) : fStmt(stmt) {}

SqlStatement::~SqlStatement() {
    sqlite3_finalize(fStmt);
}

// The source keeps fOk and fDone but loses its statement, so its next fails and its destructor
// finalizes null, which SQLite ignores.
SqlStatement::SqlStatement(SqlStatement&& o) noexcept
    : fStmt(o.fStmt), fOk(o.fOk), fDone(o.fDone), fColumns(std::move(o.fColumns)) {
    o.fStmt = nullptr;
}

SqlStatement& SqlStatement::operator=(SqlStatement&& o) noexcept {
    if (this != &o) {
        sqlite3_finalize(fStmt);
        fStmt = o.fStmt;
        fOk = o.fOk;
        fDone = o.fDone;
        fColumns = std::move(o.fColumns);
        o.fStmt = nullptr;
    }
    return *this;
}

// A reset keeps earlier bindings, so binding one parameter of several leaves the others as they
// were.
void SqlStatement::rearm() {
    // New values mean a new run: leave any run still in progress first.
    if (sqlite3_stmt_busy(fStmt))
        sqlite3_reset(fStmt);
    fDone = false;
}

// A failed bind sets fOk false, and no method sets it true again, so every later next on this
// statement answers false.
SqlStatement& SqlStatement::bind(int index, const QString& text) {
    if (fStmt) {
        rearm();
        const QByteArray utf8 = text.toUtf8();
        // Empty text stays text, never NULL.
        if (sqlite3_bind_text64(fStmt, index, utf8.isNull() ? "" : utf8.constData(),
                                sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                SQLITE_UTF8) != SQLITE_OK)
            fOk = false;
    }
    return *this;
}

SqlStatement& SqlStatement::bind(int index, qint64 value) {
    if (fStmt) {
        rearm();
        if (sqlite3_bind_int64(fStmt, index, value) != SQLITE_OK)
            fOk = false;
    }
    return *this;
}

bool SqlStatement::next() {
    // A default-made or failed statement makes ok() report false too, so callers testing ok()
    // after a loop see the failure.
    if (!fStmt || !fOk) {
        fOk = false;
        return false;
    }
    // Stepping after the reset below would run the statement again from its start, so the answer
    // stays false until a bind rearms it.
    if (fDone)
        return false;
    const int rc = sqlite3_step(fStmt);
    if (rc == SQLITE_ROW)
        return true;
    // Any other code, busy or constraint, say, ends the run as a failure.
    if (rc != SQLITE_DONE)
        fOk = false;
    fDone = true;
    // Release the read lock at once so writers on other connections are not held.
    sqlite3_reset(fStmt);
    return false;
}

bool SqlStatement::exec() {
    // Rows a query returns are stepped over and dropped; only the success of the whole run is
    // kept.
    while (next()) {
    }
    return fOk;
}

int SqlStatement::columnCount() const {
    return fStmt ? sqlite3_column_count(fStmt) : 0;
}

int SqlStatement::columnIndex(const char* name) const {
    if (!fStmt)
        return -1;
    // The map is built once; lowercasing both sides makes "Nom" and "NOM" match, and of two
    // columns with one name the later index wins.
    if (fColumns.isEmpty()) {
        const int n = sqlite3_column_count(fStmt);
        for (int i = 0; i < n; ++i)
            fColumns.insert(QByteArray(sqlite3_column_name(fStmt, i)).toLower(), i);
    }
    return fColumns.value(QByteArray(name).toLower(), -1);
}

QString SqlStatement::text(int column) const {
    if (!fStmt || column < 0)
        return QString();
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(fStmt, column));
    const int n = sqlite3_column_bytes(fStmt, column);
    return p ? QString::fromUtf8(p, n) : QString();
}

QByteArrayView SqlStatement::utf8(int column) const {
    if (!fStmt || column < 0)
        return QByteArrayView();
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(fStmt, column));
    // A NULL column gives a null pointer and so an empty view of size 0.
    return QByteArrayView(p, p ? sqlite3_column_bytes(fStmt, column) : 0);
}

QString SqlStatement::text(const char* name) const {
    return text(columnIndex(name));
}

qint64 SqlStatement::integer(int column) const {
    if (!fStmt || column < 0)
        return 0;
    return sqlite3_column_int64(fStmt, column);
}

qint64 SqlStatement::integer(const char* name) const {
    return integer(columnIndex(name));
}

bool SqlStatement::isNull(int column) const {
    // An invalid statement or an unknown column (-1) also reads as NULL.
    return !fStmt || column < 0 || sqlite3_column_type(fStmt, column) == SQLITE_NULL;
}
