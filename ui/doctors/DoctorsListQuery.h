#pragma once

#include "platform/ListRows.h"

#include <QList>
#include <QString>

class SqlDatabase;

// The rows of the doctors list: every doctor of the directory, or those whose
// first name, last name or RPPS number contains the search text, in the
// order the database gives them.
class DoctorsListQuery {
public:
    struct Rows {
        // Eight cells a row: number (padded to five), first name, last name,
        // address line 1, postcode, town, Zephyl address, RPPS number.
        ListRows cells;
        QList<qint64> numeros; // the doctor of each row
        // The last row showing doctor n; -1 for none (n = -1 included).
        qsizetype rowOf(qint64 n) const;
    };

    // "%" and "_" in the search text act as wildcards; an apostrophe matches
    // the stored form. An unopened directory gives no rows.
    static Rows load(SqlDatabase& db, const QString& search);
    // "0 médecin trouvé", "1 médecin trouvé", "2 médecin trouvés", ...
    static QString countLabel(qint64 n);
};
