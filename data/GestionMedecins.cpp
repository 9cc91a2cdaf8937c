/*
 * Keeps the doctors directory as one database file in a folder, and reads and writes its rows by
 * number. InitCreate must run first: it closes any file still open, makes the folder when missing,
 * then opens or creates the file with its table and number index, and refuses a file without the
 * needed columns. add picks the next number and inserts in one write transaction; modify replaces
 * a row by delete then insert inside one transaction. Texts go in through texttosql and come out
 * through sqltotext, so stored forms match across methods.
 */
#include "data/GestionMedecins.h"

#include "data/NumberedFolders.h"
#include "data/StoreEvents.h"
#include "platform/FileItem.h"
#include "platform/Helpers.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QFileInfo>

namespace {

const SqlText kCreateTable =
    "create table medecins (numero integer ,prenom varchar, nom varchar,adresse1 varchar, "
    "adresse2 varchar, cp varchar, ville varchar, rpps varchar, zephmail varchar, "
    "divers1 varchar, divers2 varchar, divers3 varchar, divers4 varchar)";

// Lookups by number in time independent of the directory's size; the table
// stays as it is.
const SqlText kNumberIndex = "create index if not exists MedecinsNumero on medecins (numero)";

// A directory whose table lacks a column the program reads or writes is not
// used: its list would show nothing and its writes would fail. Nothing is
// written to it.
bool hasItsColumns(SqlDatabase& db) {
    return db.hasColumns(
        QStringLiteral("medecins"),
        {"numero", "prenom", "nom", "adresse1", "adresse2", "cp", "ville", "rpps", "zephmail"});
}

const QString kNotCreated = QStringLiteral("Base de données médecins non créée !");

} // namespace

GestionMedecins::GestionMedecins(Prompter& prompter, StoreEvents* events)
    : fPrompter(prompter), fEvents(events) {}

// The folder is kept and the old file closed even when this call fails, so after a failure no
// directory is open. An empty or relative folder goes straight to the message. QDir::mkdir makes
// only the last level, so its parent must already exist.
qint64 GestionMedecins::InitCreate(const QString& folder) {
    fBrisoltFolder = folder;
    fmedecins.close();
    const QFileInfo info(folder);
    if (!folder.isEmpty() && info.isAbsolute()) {
        if (!FileItem::exists(folder))
            QDir().mkdir(folder);
        if (fmedecins.openOrCreate(folder + QStringLiteral("/Medecins.rsdb"), kCreateTable,
                                   kNumberIndex, [this] { return hasItsColumns(fmedecins); }) !=
            SqlDatabase::NotOpened)
            return 0;
    }
    fPrompter.message(kNotCreated);
    return -1;
}

// True when at least one row matches all three texts. They are compared in their stored forms,
// converted as insertRow converts them.
bool GestionMedecins::zephylexists(const QString& prenom, const QString& nom,
                                   const QString& zephmail) {
    SqlStatement st =
        fmedecins.prepare("select numero from medecins where prenom=?1 and nom=?2 and zephmail=?3");
    st.bind(1, texttosql(prenom)).bind(2, texttosql(nom)).bind(3, texttosql(zephmail));
    return st.next();
}

bool GestionMedecins::insertRow(qint64 numero, const QString& prenom, const QString& nom,
                                const QString& adresse1, const QString& adresse2, const QString& cp,
                                const QString& ville, const QString& rpps,
                                const QString& zephmail) {
    SqlStatement st =
        fmedecins.prepare("insert into medecins (numero,prenom,nom,adresse1,adresse2,cp,ville,"
                          "rpps,zephmail) values (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
    st.bind(1, numero)
        .bind(2, texttosql(prenom))
        .bind(3, texttosql(nom))
        .bind(4, texttosql(adresse1))
        .bind(5, texttosql(adresse2))
        .bind(6, texttosql(cp))
        .bind(7, texttosql(ville))
        .bind(8, texttosql(rpps))
        .bind(9, texttosql(zephmail));
    return st.exec();
}

bool GestionMedecins::add(const QString& prenom, const QString& nom, const QString& adresse1,
                          const QString& adresse2, const QString& cp, const QString& ville,
                          const QString& rpps, const QString& zephmail) {
    // Events hear of n whether or not the row was stored, so n may be -1 or a number that no row
    // holds.
    qint64 n = -1;
    // Chosen in the transaction that inserts the row: another copy of the
    // program adding a doctor meanwhile waits, and takes the next number.
    const bool stored = fmedecins.writeTransaction([&] {
        n = GetNewNumero();
        return n > 0 && insertRow(n, prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail);
    });
    if (fEvents)
        fEvents->doctorAdded(n);
    return stored;
}

// With 0 as the second argument, only the highest stored number counts; the patient register
// passes its highest dossier folder there instead. A query that gives no row yields -1, which add
// rejects because it requires n > 0.
qint64 GestionMedecins::GetNewNumero() {
    SqlStatement st = fmedecins.prepare("select max(numero) from medecins");
    if (!st.next())
        return -1;
    return NumberedFolders::next(st.integer(0), 0);
}

// True means the statement ran. Unlike UpdatePatient, no count of changed rows is checked, so an
// unknown number also answers true.
bool GestionMedecins::Delete(qint64 numero) {
    SqlStatement st = fmedecins.prepare("delete from medecins where numero=?1");
    st.bind(1, numero);
    return st.exec();
}

bool GestionMedecins::getdatafor(qint64 numero, QString& prenom, QString& nom, QString& adresse1,
                                 QString& adresse2, QString& cp, QString& ville, QString& rpps,
                                 QString& zephmail) {
    // Reading by column name makes the result independent of the table's column order, and the
    // columns not read here are ignored.
    SqlStatement st = fmedecins.prepare("select * from medecins where numero=?1");
    st.bind(1, numero);
    if (!st.next())
        return false;
    prenom = sqltotext(st.text("prenom"));
    nom = sqltotext(st.text("nom"));
    adresse1 = sqltotext(st.text("adresse1"));
    adresse2 = sqltotext(st.text("adresse2"));
    cp = sqltotext(st.text("cp"));
    ville = sqltotext(st.text("ville"));
    rpps = sqltotext(st.text("rpps"));
    zephmail = sqltotext(st.text("zephmail"));
    return true;
}

bool GestionMedecins::modify(qint64 numero, const QString& prenom, const QString& nom,
                             const QString& adresse1, const QString& adresse2, const QString& cp,
                             const QString& ville, const QString& rpps, const QString& zephmail) {
    // One transaction: a failed insert keeps the old row.
    if (!fmedecins.exec("begin"))
        return false;
    // When no row has numero, the delete removes nothing and the insert still adds one, so modify
    // can also create a row under a chosen number.
    SqlStatement del = fmedecins.prepare("delete from medecins where numero=?1");
    del.bind(1, numero);
    const bool ok = del.exec() &&
                    insertRow(numero, prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail) &&
                    fmedecins.exec("commit");
    // A rollback fails only when no transaction is left open.
    if (!ok)
        static_cast<void>(fmedecins.exec("rollback"));
    return ok;
}

QString GestionMedecins::GetDisplayForID(qint64 numero, NameJoin join) {
    SqlStatement st = fmedecins.prepare("select prenom,nom from medecins where numero=?1");
    st.bind(1, numero);
    if (!st.next())
        return QString();
    const QString prenom = sqltotext(st.text("prenom"));
    const QString nom = sqltotext(st.text("nom"));
    // For example, prenom "Jean" and nom "Dupont" give "Jean Dupont" when join is null.
    return join ? join(prenom, nom) : prenom + QLatin1Char(' ') + nom;
}
