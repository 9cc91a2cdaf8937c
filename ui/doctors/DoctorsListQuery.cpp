/*
 * Builds the doctors list's rows from the medecins table, with or without a search, and finds a
 * doctor's row again. Text cells pass through sqltotext and the number through spacendigits. Each
 * row's key is the doctor's number.
 */
#include "ui/doctors/DoctorsListQuery.h"

#include "data/SqlDatabase.h"
#include "platform/Helpers.h"

namespace {

// Columns are found by name: a directory whose table was made with its
// columns in another order still lists right.
ListRows rowsOf(SqlStatement& st) {
    ListRows rows;
    // Looked up once per statement, before stepping, so each row reads its cells by index.
    const int numero = st.columnIndex("numero");
    const int prenom = st.columnIndex("prenom");
    const int nom = st.columnIndex("nom");
    const int adresse1 = st.columnIndex("adresse1");
    const int cp = st.columnIndex("cp");
    const int ville = st.columnIndex("ville");
    const int zephmail = st.columnIndex("zephmail");
    const int rpps = st.columnIndex("rpps");
    using C = DoctorsListQuery::Column;
    while (st.next())
        rows.append(C::ColumnCount,
                    {{C::Numero, spacendigits(st.text(numero))},
                     {C::Prenom, sqltotext(st.text(prenom))},
                     {C::Nom, sqltotext(st.text(nom))},
                     {C::Adresse, sqltotext(st.text(adresse1))},
                     {C::CP, sqltotext(st.text(cp))},
                     {C::Ville, sqltotext(st.text(ville))},
                     {C::Zephyl, sqltotext(st.text(zephmail))},
                     {C::RPPS, sqltotext(st.text(rpps))}},
                    st.integer(numero));
    return rows;
}

} // namespace

QStringList DoctorsListQuery::headings() {
    // byColumn puts each heading at its enum position, matching the cells built in rowsOf.
    return ListRows::byColumn(ColumnCount, {{Numero, QStringLiteral("#")},
                                            {Prenom, QStringLiteral("Prénom")},
                                            {Nom, QStringLiteral("Nom")},
                                            {Adresse, QStringLiteral("Adresse")},
                                            {CP, QStringLiteral("CP")},
                                            {Ville, QStringLiteral("Ville")},
                                            {Zephyl, QStringLiteral("Zephyl")},
                                            {RPPS, QStringLiteral("RPPS")}});
}

ListRows DoctorsListQuery::load(SqlDatabase& db, const QString& search) {
    // The search passes through texttosql, as stored values do, so an apostrophe matches its
    // stored form; text that comes out empty lists every doctor.
    const QString t = texttosql(search);
    if (t.isEmpty()) {
        SqlStatement st = db.prepare("select * from medecins");
        return rowsOf(st);
    }
    // The text is a bound value inside the pattern; untrimmed.
    SqlStatement st = db.prepare("select * from medecins where prenom like '%' || ?1 || '%' or "
                                 "nom like '%' || ?1 || '%' or rpps like '%' || ?1 || '%'");
    // ?1 appears in all three LIKE patterns, so this one bind serves them; % and _ in the text
    // still act as wildcards.
    st.bind(1, t);
    return rowsOf(st);
}

qsizetype DoctorsListQuery::rowOf(const ListRows& rows, qint64 n) {
    // lastRowOf picks the last of several rows with the same key; -1 is answered directly, so "no
    // doctor" never matches a row.
    return n == -1 ? -1 : rows.lastRowOf(n);
}

QString DoctorsListQuery::countLabel(qint64 n) {
    // Example: 0 and 1 take the singular; 2 gives "2 médecin trouvés".
    return QString::number(n) +
           (n > 1 ? QStringLiteral(" médecin trouvés") : QStringLiteral(" médecin trouvé"));
}
