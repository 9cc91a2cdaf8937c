#pragma once

#include "platform/ListRows.h"

#include <QList>

// The rows' keys, top to bottom, each checked against the number shown in
// the list's column numberColumn: -1 marks a row whose key is not that number.
inline QList<qint64> rowNumbers(const ListRows& rows, int numberColumn) {
    QList<qint64> n;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        bool ok = false;
        const qint64 shown = rows.cell(r, numberColumn).trimmed().toLongLong(&ok);
        n.append(ok && rows.numberKey(r) == shown ? shown : -1);
    }
    return n;
}
