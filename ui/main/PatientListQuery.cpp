/*
 * Builds the main patient list's rows from the Patients table. load picks one of two selects,
 * depending on whether the converted search text is empty, and hands the statement to rowsOf.
 * rowsOf steps through the results and turns each row into six cells keyed by patient number.
 * headings gives the titles in Column order, and countLabel gives the line that counts the
 * results.
 */
#include "ui/main/PatientListQuery.h"

#include "data/SqlDatabase.h"
#include "platform/Helpers.h"

QStringList PatientListQuery::headings() {
    return ListRows::byColumn(ColumnCount, {{Dossier, QStringLiteral("Dossier")},
                                            {Prenom, QStringLiteral("Prénom")},
                                            {Nom, QStringLiteral("Nom")},
                                            {Naissance, QStringLiteral("Naissance")},
                                            {CP, QStringLiteral("CP")},
                                            {Ville, QStringLiteral("Ville")}});
}

ListRows PatientListQuery::rowsOf(SqlStatement& st, LegacyDate legacy) {
    ListRows rows;
    // Each index is looked up by column name before stepping, so the order of the cells follows
    // Column and not the order of the select's columns.
    const int numero = st.columnIndex("numero");
    const int prenom = st.columnIndex("prenom");
    const int nom = st.columnIndex("nom");
    const int naissance = st.columnIndex("datenaissance");
    const int cp = st.columnIndex("cp");
    const int ville = st.columnIndex("ville");
    const QString legacyNoDate = QStringLiteral("0-00-00");
    while (st.next()) {
        QString date = st.text(naissance);
        // Only LegacyDateEmpty clears the stored "0-00-00"; with LegacyDateShown it passes through
        // unchanged, and any other date is kept as stored.
        if (legacy == LegacyDateEmpty && date == legacyNoDate)
            date.clear();
        // The final argument, the integer numero, is the row's key, so a chosen row maps back to
        // its patient even though the Dossier cell holds padded text.
        rows.append(ColumnCount,
                    {{Dossier, spacendigits(st.text(numero))},
                     {Prenom, sqltotext(st.text(prenom))},
                     {Nom, sqltotext(st.text(nom))},
                     {Naissance, date},
                     {CP, st.text(cp)},
                     {Ville, sqltotext(st.text(ville))}},
                    st.integer(numero));
    }
    return rows;
}

ListRows PatientListQuery::load(SqlDatabase& db, const QString& search) {
    // The test below is on the converted text, so a search that texttosql turns empty lists every
    // patient, just as an empty search does.
    const QString t = texttosql(search);
    // Only the listed columns: a register of many thousand patients refills
    // quicker when SQLite reads no others out of each row.
    if (t.isEmpty()) {
        SqlStatement st = db.prepare("select numero, prenom, nom, datenaissance, cp, ville from "
                                     "Patients order by numero desc");
        return rowsOf(st, LegacyDateEmpty);
    }
    // The typed text is a bound value; "%" and "_" in it still act as wildcards.
    SqlStatement st =
        db.prepare("select numero, prenom, nom, datenaissance, cp, ville from Patients where "
                   "prenom like ?1 || '%' or nom like ?1 || '%' or ville like ?1 || '%'  order "
                   "by numero desc");
    // The query uses ?1 three times, so this one bind fills all three comparisons.
    st.bind(1, t);
    return rowsOf(st, LegacyDateEmpty);
}

QString PatientListQuery::countLabel(qint64 n) {
    return QString::number(n) +
           (n > 1 ? QStringLiteral(" patients trouvés") : QStringLiteral(" patient trouvé"));
}
