/*
 * Exercises GestionMedecins, the doctors directory kept in Medecins.rsdb in the data folder. init
 * does not bind the store, so each test calls InitCreate itself; this lets existingFiles prepare
 * the file first. The tests check the schema and numbering, the list window being told to reload
 * after an add, and how apostrophes are stored and read back. They also check exact matching in
 * zephylexists, how modify keeps a number and rolls back when it fails, and that a non-database
 * file is refused and left untouched.
 */
#include "data/GestionMedecins.h"
#include "support/CoreFixture.h"

#include <QTest>

namespace {

// Stands in for the doctors list window and records the number passed on each reload.
class FakeDoctorsList : public QObject, public DoctorsListLink {
public:
    QList<qint64> loads;
    void loadlistemedecins(qint64 n) override { loads.append(n); }
};

// Holds the eight output strings that getdatafor fills.
struct Doctor {
    QString v[8];
};

// Orders by rowid so that the checks see insertion order, which shows a modified row moving to the
// end.
QStringList numbersInTableOrder(SqlDatabase& db) {
    QStringList out;
    SqlStatement st = db.prepare("select numero from medecins order by rowid");
    while (st.next())
        out << st.text(0);
    return out;
}

} // namespace

class TestGestionMedecins : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newDirectoryAndNumbers();
    void apostrophesAndReads();
    void zephylexistsIsExact();
    void modifyKeepsNumberAndOldRowOnFailure();
    void existingFiles();

private:
    std::unique_ptr<CoreFixture> fx;
    GestionMedecins& med() { return *fx->app.fgestionmedecins; }
    // Fills the address, postcode, city and RPPS fields with fixed values, so only the names and
    // the mail address vary.
    bool add(const QString& prenom, const QString& nom, const QString& zeph = QString()) {
        return med().add(prenom, nom, "a1", "a2", "75001", "Paris", "100", zeph);
    }
};

void TestGestionMedecins::init() {
    fx = std::make_unique<CoreFixture>();
}

void TestGestionMedecins::cleanup() {
    VERIFY_SCRIPT_USED(fx->prompter);
    fx.reset();
}

void TestGestionMedecins::newDirectoryAndNumbers() {
    // The folder is made when missing.
    QCOMPARE(med().InitCreate(fx->dataFolder()), qint64(0));
    QVERIFY(QFileInfo(fx->dataFolder() + "/Medecins.rsdb").isFile());
    SqlStatement st = med().fmedecins.prepare("select sql from sqlite_master");
    QVERIFY(st.next());
    QCOMPARE(st.text(0),
             QString("CREATE TABLE medecins (numero integer ,prenom varchar, nom varchar,adresse1 "
                     "varchar, adresse2 varchar, cp varchar, ville varchar, rpps varchar, "
                     "zephmail varchar, divers1 varchar, divers2 varchar, divers3 varchar, "
                     "divers4 varchar)"));

    FakeDoctorsList list;
    // No list window is set, so no reload is recorded for this add.
    QVERIFY(add("A", "One")); // no list open: nothing to reload
    fx->app.ffenlistemed = WindowRef<DoctorsListLink>(&list);
    QVERIFY(add("B", "Two"));
    QVERIFY(add("C", "Three"));
    // Each add reloads the open list with the new doctor's number.
    QCOMPARE(list.loads, (QList<qint64>{2, 3}));
    QVERIFY(med().Delete(3));
    // After deleting 3, the highest remaining number is 2, so the next number is 3; after also
    // deleting 2, the next add gets 2.
    QCOMPARE(med().GetNewNumero(), qint64(3));
    QVERIFY(med().Delete(2));
    QVERIFY(add("D", "Four"));
    QCOMPARE(list.loads.last(), qint64(2)); // the highest is 1 again
    QCOMPARE(numbersInTableOrder(med().fmedecins), (QStringList{"1", "2"}));
}

void TestGestionMedecins::apostrophesAndReads() {
    QCOMPARE(med().InitCreate(fx->dataFolder()), qint64(0));
    // Apostrophes in every field, plus a "¬" typed into the city.
    QVERIFY(med().add("Jean-Luc", "O'Neil", "l'Orme", "", "75'", QStringLiteral("S¬te"), "1'2",
                      "o'neil@z"));
    SqlStatement raw = med().fmedecins.prepare(
        "select nom, cp, ville, typeof(adresse2), typeof(divers1) from medecins");
    QVERIFY(raw.next());
    QCOMPARE(raw.text(0), QStringLiteral("O¬Neil"));
    QCOMPARE(raw.text(1), QStringLiteral("75¬"));
    // An empty address is stored as empty text, while a divers column that add never writes stays
    // NULL.
    QCOMPARE(raw.text(3), QString("text"));
    QCOMPARE(raw.text(4), QString("null"));

    Doctor d;
    QVERIFY(med().getdatafor(1, d.v[0], d.v[1], d.v[2], d.v[3], d.v[4], d.v[5], d.v[6], d.v[7]));
    QCOMPARE(QStringList(std::begin(d.v), std::end(d.v)),
             (QStringList{"Jean-Luc", "O'Neil", "l'Orme", "", "75'", "S'te", "1'2", "o'neil@z"}));
    QCOMPARE(med().GetDisplayForID(1), QString("Jean-Luc O'Neil"));
    // A NameJoin chooses how the first and last names are put together; the default used above
    // gives "prenom nom".
    const GestionMedecins::NameJoin lastFirst = [](const QString& prenom, const QString& nom) {
        return nom + QStringLiteral(", ") + prenom;
    };
    QCOMPARE(med().GetDisplayForID(1, lastFirst), QString("O'Neil, Jean-Luc"));
    QCOMPARE(med().GetDisplayForID(9, lastFirst), QString());

    Doctor kept;
    kept.v[0] = "as set";
    QVERIFY(!med().getdatafor(9, kept.v[0], kept.v[1], kept.v[2], kept.v[3], kept.v[4], kept.v[5],
                              kept.v[6], kept.v[7]));
    QCOMPARE(kept.v[0], QString("as set"));
    // Numbers 0 and 9 have no row, so both give an empty string; an empty first name still leaves
    // the separating space.
    QCOMPARE(med().GetDisplayForID(0), QString());
    QVERIFY(med().add("", "Seul", "", "", "", "", "", ""));
    QCOMPARE(med().GetDisplayForID(2), QString(" Seul"));
}

void TestGestionMedecins::zephylexistsIsExact() {
    QCOMPARE(med().InitCreate(fx->dataFolder()), qint64(0));
    QVERIFY(add("Anne", "Roy"));
    QVERIFY(add("Paul", "Roy", "p@z"));
    // The match is exact on case, on trailing spaces and on the mail address, so an empty address
    // does not match a doctor who has one.
    QVERIFY(med().zephylexists("Anne", "Roy", ""));
    QVERIFY(med().zephylexists("Paul", "Roy", "p@z"));
    QVERIFY(!med().zephylexists("anne", "Roy", ""));
    QVERIFY(!med().zephylexists("Paul", "Roy", ""));
    QVERIFY(!med().zephylexists("Anne", "Roy ", ""));
}

void TestGestionMedecins::modifyKeepsNumberAndOldRowOnFailure() {
    QCOMPARE(med().InitCreate(fx->dataFolder()), qint64(0));
    QVERIFY(add("A", "One"));
    QVERIFY(add("B", "Two"));
    // modify keeps the number but rewrites the row, which then comes after the others in rowid
    // order.
    QVERIFY(med().modify(1, "A", "Un", "", "", "", "", "", ""));
    QCOMPARE(med().GetDisplayForID(1), QString("A Un"));
    QCOMPARE(numbersInTableOrder(med().fmedecins), (QStringList{"2", "1"}));
    // modify on a number that has no row creates it with that number.
    QVERIFY(med().modify(5, "E", "Five", "", "", "", "", "", ""));
    QCOMPARE(med().GetDisplayForID(5), QString("E Five"));

    QVERIFY(med().fmedecins.exec(
        "create trigger t before insert on medecins begin select raise(abort,'x'); end;"));
    // With inserts refused, modify fails and the old row survives, so the row is only removed
    // together with a successful insert.
    QVERIFY(!med().modify(2, "B", "Deux", "", "", "", "", "", ""));
    QCOMPARE(med().GetDisplayForID(2), QString("B Two"));
    QVERIFY(!med().add("F", "Six", "", "", "", "", "", ""));
    // No transaction is left open: later writes are committed at once.
    QVERIFY(med().Delete(5));
    SqlDatabase other;
    QVERIFY(other.openExisting(fx->dataFolder() + "/Medecins.rsdb"));
    QCOMPARE(numbersInTableOrder(other), (QStringList{"2", "1"}));
}

void TestGestionMedecins::existingFiles() {
    const QString file = fx->dataFolder() + "/Medecins.rsdb";
    TestEnv::writeFile(file, "not a database at all");
    fx->prompter.expectMessage(QStringLiteral("Base de données médecins non créée !"));
    // A file that is not a database is refused with a message; add and zephylexists then fail, and
    // the bytes stay as they were.
    QCOMPARE(med().InitCreate(fx->dataFolder()), qint64(-1));
    QVERIFY(!add("A", "B"));
    QVERIFY(!med().zephylexists("A", "B", ""));
    QCOMPARE(TestEnv::readFile(file), QByteArray("not a database at all"));

    // Emptying the file lets InitCreate create the table in it.
    TestEnv::writeFile(file, QByteArray());
    QCOMPARE(med().InitCreate(fx->dataFolder()), qint64(0));
    QVERIFY(add("A", "B"));
    QVERIFY(med().zephylexists("A", "B", ""));
}

QTEST_GUILESS_MAIN(TestGestionMedecins)
#include "tst_gestionmedecins.moc"
