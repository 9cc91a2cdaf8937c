#pragma once

#include "platform/ListRows.h"

#include <QList>

// The rows' keys, top to bottom, each checked against the number its first
// cell shows: -1 marks a row whose key is not that number.
inline QList<qint64> rowNumbers(const ListRows& rows) {
    QList<qint64> n;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        bool ok = false;
        const qint64 shown = rows.cell(r, 0).trimmed().toLongLong(&ok);
        n.append(ok && rows.numberKey(r) == shown ? shown : -1);
    }
    return n;
}
