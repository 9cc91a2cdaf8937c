#pragma once

#include "platform/ListRows.h"

#include <QString>
#include <QStringList>
#include <Qt>

class SqlDatabase;

// The rows of a dossier's document list: every document, or those whose
// sender or subject holds the search text. The text of the documents is never read.
class DocumentListQuery {
public:
    // The list's columns, in their order.
    enum Column { Numero, Date, De, Sujet, ColumnCount };
    static QStringList headings();

    // Four cells a row: number (padded to five), date as stored, sender,
    // subject; the document number is the row's key. In the database's own
    // order; an unopened dossier gives none. readable, when given, tells
    // whether every document could be read (a locked database or a table
    // without a column the list reads gives false, with the rows read before).
    static ListRows load(SqlDatabase& db, const QString& search, bool* readable = nullptr);
    // "0 courrier trouvé", "1 courrier trouvé", "2 courriers trouvés", ...
    static QString countLabel(qint64 n);
    // What the count label and the message say when the documents could not be read.
    static QString unreadableLabel();
    static QString unreadableMessage();

    struct Listing {
        ListRows rows;
        int selected = -1;    // the row of the requested document, or -1
        bool readable = true; // false: documents could not be read
    };
    // load, sorted by column in order, with the row of document numero found
    // after the sort (the last such row should several bear it).
    static Listing list(SqlDatabase& db, const QString& search, int column, Qt::SortOrder order,
                        qint64 numero);
};
