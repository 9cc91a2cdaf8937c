#pragma once

#include "platform/ListRows.h"

#include <QString>
#include <QStringList>

class SqlDatabase;

// The rows of the doctors list: every doctor of the directory, or those whose
// first name, last name or RPPS number contains the search text, in the
// order the database gives them.
class DoctorsListQuery {
public:
    // The list's columns, in their order.
    enum Column { Numero, Prenom, Nom, Adresse, CP, Ville, Zephyl, RPPS, ColumnCount };
    static QStringList headings();

    // Eight cells a row: number (padded to five), first name, last name,
    // address line 1, postcode, town, Zephyl address, RPPS number; the
    // doctor's number is the row's key. "%" and "_" in the search text act as
    // wildcards; an apostrophe matches the stored form. An unopened directory
    // gives no rows.
    static ListRows load(SqlDatabase& db, const QString& search);
    // The last row whose key is doctor n; -1 for none (n = -1 included).
    static qsizetype rowOf(const ListRows& rows, qint64 n);
    // "0 médecin trouvé", "1 médecin trouvé", "2 médecin trouvés", ...
    static QString countLabel(qint64 n);
};
