#include "ui/doctors/DoctorsListQuery.h"

#include "data/SqlDatabase.h"
#include "platform/Helpers.h"

namespace {

// Columns are found by name: a directory whose table was made with its
// columns in another order still lists right.
ListRows rowsOf(SqlStatement& st) {
    ListRows rows;
    const int numero = st.columnIndex("numero");
    const int prenom = st.columnIndex("prenom");
    const int nom = st.columnIndex("nom");
    const int adresse1 = st.columnIndex("adresse1");
    const int cp = st.columnIndex("cp");
    const int ville = st.columnIndex("ville");
    const int zephmail = st.columnIndex("zephmail");
    const int rpps = st.columnIndex("rpps");
    while (st.next())
        rows.append({spacendigits(st.text(numero)), sqltotext(st.text(prenom)),
                     sqltotext(st.text(nom)), sqltotext(st.text(adresse1)), sqltotext(st.text(cp)),
                     sqltotext(st.text(ville)), sqltotext(st.text(zephmail)),
                     sqltotext(st.text(rpps))},
                    st.integer(numero));
    return rows;
}

} // namespace

ListRows DoctorsListQuery::load(SqlDatabase& db, const QString& search) {
    const QString t = texttosql(search);
    if (t.isEmpty()) {
        SqlStatement st = db.prepare("select * from medecins");
        return rowsOf(st);
    }
    // The text is a bound value inside the pattern; untrimmed.
    SqlStatement st = db.prepare("select * from medecins where prenom like '%' || ?1 || '%' or "
                                 "nom like '%' || ?1 || '%' or rpps like '%' || ?1 || '%'");
    st.bind(1, t);
    return rowsOf(st);
}

qsizetype DoctorsListQuery::rowOf(const ListRows& rows, qint64 n) {
    return n == -1 ? -1 : rows.lastRowOf(n);
}

QString DoctorsListQuery::countLabel(qint64 n) {
    return QString::number(n) + (n > 1 ? QStringLiteral(" m\u00E9decin trouv\u00E9s")
                                       : QStringLiteral(" m\u00E9decin trouv\u00E9"));
}
