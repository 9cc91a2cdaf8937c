#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

struct sqlite3_stmt;

// A prepared statement (RAII). Parameters are numbered from 1; columns are
// read by position (from 0) or by name.
class SqlStatement {
public:
    SqlStatement() = default;
    SqlStatement(sqlite3_stmt* stmt);
    ~SqlStatement();
    SqlStatement(SqlStatement&& o) noexcept;
    SqlStatement& operator=(SqlStatement&& o) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool isValid() const { return fStmt != nullptr; }

    // Text is bound as text with its explicit length (NUL characters survive).
    SqlStatement& bind(int index, const QString& text);
    SqlStatement& bind(int index, qint64 value);

    // Advances to the next row: true when a row is there; false at the end or
    // on an error (then ok() is false). Once it has answered false it keeps
    // doing so until new values are bound: a finished write never runs twice.
    bool next();
    // Runs the statement to its end; true when it succeeded.
    [[nodiscard]] bool exec();
    bool ok() const { return fOk; }

    int columnCount() const;
    int columnIndex(const char* name) const; // -1 when unknown
    QString text(int column) const;          // NULL reads as the empty text
    QString text(const char* name) const;
    // The column's text as stored (UTF-8), until the next step.
    QByteArrayView utf8(int column) const;
    qint64 integer(int column) const; // NULL reads as 0
    qint64 integer(const char* name) const;
    bool isNull(int column) const;

private:
    void rearm();
    sqlite3_stmt* fStmt = nullptr;
    bool fOk = true;
    bool fDone = false;
    mutable QHash<QByteArray, int> fColumns;
};
