#include "ui/doctors/DoctorsListQuery.h"

#include "app/App.h"
#include "data/SqlDatabase.h"

namespace {

// Columns are found by name: a directory whose table was made with its
// columns in another order still lists right.
DoctorsListQuery::Rows rowsOf(SqlStatement& st) {
    DoctorsListQuery::Rows rows;
    const int numero = st.columnIndex("numero");
    const int prenom = st.columnIndex("prenom");
    const int nom = st.columnIndex("nom");
    const int adresse1 = st.columnIndex("adresse1");
    const int cp = st.columnIndex("cp");
    const int ville = st.columnIndex("ville");
    const int zephmail = st.columnIndex("zephmail");
    const int rpps = st.columnIndex("rpps");
    while (st.next()) {
        rows.cells.append({App::spacendigits(st.text(numero)), App::sqltotext(st.text(prenom)),
                           App::sqltotext(st.text(nom)), App::sqltotext(st.text(adresse1)),
                           App::sqltotext(st.text(cp)), App::sqltotext(st.text(ville)),
                           App::sqltotext(st.text(zephmail)), App::sqltotext(st.text(rpps))});
        rows.numeros.append(st.integer(numero));
    }
    return rows;
}

} // namespace

qsizetype DoctorsListQuery::Rows::rowOf(qint64 n) const {
    if (n == -1)
        return -1;
    return numeros.lastIndexOf(n);
}

DoctorsListQuery::Rows DoctorsListQuery::load(SqlDatabase& db, const QString& search) {
    const QString t = App::texttosql(search);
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

QString DoctorsListQuery::countLabel(qint64 n) {
    return QString::number(n) + (n > 1 ? QStringLiteral(" m\u00E9decin trouv\u00E9s")
                                       : QStringLiteral(" m\u00E9decin trouv\u00E9"));
}
