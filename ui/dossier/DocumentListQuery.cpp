/*
 * Builds a dossier's document list from its actes table. load runs one of two statements, rowsOf
 * turns each result row into four display cells keyed by the document number, and list sorts those
 * rows and then finds the requested document among them. The headings and labels are fixed texts
 * for the list's window.
 */
#include "ui/dossier/DocumentListQuery.h"

#include "data/SqlDatabase.h"
#include "platform/Helpers.h"

namespace {

// The statement's columns: numero, dateacte, de, sujet.
ListRows rowsOf(SqlStatement& st, bool* readable) {
    using enum DocumentListQuery::Column;
    ListRows rows;
    // The row key is the integer value of column 0, while the Numero cell holds padded text, so
    // lastRowOf finds a document by its number whatever order the rows are in.
    while (st.next())
        rows.append(ColumnCount,
                    {{Numero, spacendigits(st.text(0))},
                     {Date, st.text(1)},
                     {De, sqltotext(st.text(2))},
                     {Sujet, sqltotext(st.text(3))}},
                    st.integer(0));
    // Read only after the loop ends: a statement that fails partway still returns the rows it gave
    // before, with readable set false.
    if (readable)
        *readable = st.ok();
    return rows;
}

} // namespace

ListRows DocumentListQuery::load(SqlDatabase& db, const QString& search, bool* readable) {
    const QString t = texttosql(search);
    // A search that texttosql reduces to nothing lists every document and binds no parameter.
    if (t.isEmpty()) {
        SqlStatement st = db.prepare("select numero,dateacte,de,sujet from actes");
        return rowsOf(st, readable);
    }
    // The typed text is a bound value; "%" and "_" in it still act as wildcards.
    SqlStatement st = db.prepare("select numero,dateacte,de,sujet from actes where de like '%' "
                                 "|| ?1 || '%' or sujet like '%' || ?1 || '%'");
    // ?1 appears twice in the statement, and this one bind fills both, so the text is matched
    // against the sender and the subject alike.
    st.bind(1, t);
    return rowsOf(st, readable);
}

QStringList DocumentListQuery::headings() {
    return ListRows::byColumn(ColumnCount, {{Numero, QStringLiteral("#")},
                                            {Date, QStringLiteral("Date")},
                                            {De, QStringLiteral("De")},
                                            {Sujet, QStringLiteral("Sujet")}});
}

QString DocumentListQuery::countLabel(qint64 n) {
    return QString::number(n) +
           (n > 1 ? QStringLiteral(" courriers trouvés") : QStringLiteral(" courrier trouvé"));
}

QString DocumentListQuery::unreadableLabel() {
    return QStringLiteral("Documents illisibles");
}

QString DocumentListQuery::unreadableMessage() {
    return QStringLiteral("Les documents de ce dossier n'ont pas pu être lus !");
}

DocumentListQuery::Listing DocumentListQuery::list(SqlDatabase& db, const QString& search,
                                                   int column, Qt::SortOrder order, qint64 numero) {
    Listing l;
    l.rows = load(db, search, &l.readable);
    l.rows.sortByColumn(column, order);
    // -1 asks for no document, and selected then stays -1.
    if (numero != -1)
        l.selected = int(l.rows.lastRowOf(numero));
    return l;
}
