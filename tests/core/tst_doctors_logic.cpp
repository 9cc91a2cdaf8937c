/*
 * Tests the doctors list's query, its button rules and the doctor entry form without any window.
 * initTestCase builds one Medecins.rsdb in a temporary folder, with the directory's table and five
 * rows inserted out of number order. The query tests read that file through
 * DoctorsListQuery::load, which gives ListRows, and rowNumbers turns the rows into doctor numbers
 * for comparison. The rule tests call DoctorsListMode's and DoctorEntryForm's helpers directly,
 * and the hand-over test records the calls the form makes on a DoctorEntryOwner.
 */
#include "data/SqlDatabase.h"
#include "support/RowNumbers.h"
#include "ui/doctors/DoctorEntryForm.h"
#include "ui/doctors/DoctorsListMode.h"
#include "ui/doctors/DoctorsListQuery.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Same columns as the directory's medecins table; columnsFoundByName uses them in another order.
const SqlText kTable =
    "create table medecins (numero integer ,prenom varchar, nom varchar,adresse1 varchar, "
    "adresse2 varchar, cp varchar, ville varchar, rpps varchar, zephmail varchar, "
    "divers1 varchar, divers2 varchar, divers3 varchar, divers4 varchar)";

// Every row gets the same address lines and postal code, so only the given fields differ between
// doctors; adresse2 is 'second' so the listing test can check it is never shown.
void insert(SqlDatabase& db, qint64 numero, const QString& prenom, const QString& nom,
            const QString& ville, const QString& rpps, const QString& zeph) {
    SqlStatement st = db.prepare("insert into medecins (numero, prenom, nom, adresse1, adresse2, "
                                 "cp, ville, rpps, zephmail) values (?1, ?2, ?3, ?4, 'second', "
                                 "'06000', ?5, ?6, ?7)");
    // Values are bound rather than pasted into the statement text, so names with quotes are stored
    // as they are.
    st.bind(1, numero)
        .bind(2, prenom)
        .bind(3, nom)
        .bind(4, QStringLiteral("1 rue Haute"))
        .bind(5, ville)
        .bind(6, rpps)
        .bind(7, zeph);
    QVERIFY(st.exec());
}

// Records each add or modify as one '|'-joined line, so a single comparison checks the call kind
// and every argument in order.
class Receiver : public DoctorEntryOwner {
public:
    QStringList calls;
    void add(const QString& prenom, const QString& nom, const QString& adresse1,
             const QString& adresse2, const QString& cp, const QString& ville, const QString& rpps,
             const QString& zephmail) override {
        calls << QStringList{"add", prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail}
                     .join('|');
    }
    void modify(qint64 numero, const QString& prenom, const QString& nom, const QString& adresse1,
                const QString& adresse2, const QString& cp, const QString& ville,
                const QString& rpps, const QString& zephmail) override {
        calls << QStringList{"modify", QString::number(numero),
                             prenom,   nom,
                             adresse1, adresse2,
                             cp,       ville,
                             rpps,     zephmail}
                     .join('|');
    }
};

} // namespace

// The doctors list's query, its enabling rules and the entry form, without
// windows, over a directory made here with the directory's own table.
class TestDoctorsLogic : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyDoctorInTableOrderWithTheirCells();
    void search_data();
    void search();
    void columnsFoundByName();
    void unopenedDirectoryGivesNoRows();
    void rowOf();
    void countLabel_data();
    void countLabel();
    void enablingPerMode_data();
    void enablingPerMode();
    void entryOkRule_data();
    void entryOkRule();
    void entryHandsTextsAsTyped();

private:
    // Owns the folder for the whole run; fDb stays open on Medecins.rsdb inside it and is shared
    // by all the query tests.
    QTemporaryDir fDir;
    SqlDatabase fDb;
};

void TestDoctorsLogic::initTestCase() {
    QVERIFY(fDir.isValid());
    QVERIFY(fDb.create(fDir.filePath(QStringLiteral("Medecins.rsdb"))));
    QVERIFY(fDb.exec(kTable));
    // Table order differs from number order: the list keeps the table's.
    insert(fDb, 7, "Jean", "Martin", "Paris", "10001234567", "jean.martin@zephyl.fr");
    // The last name is stored with '¬' where the list shows an apostrophe.
    insert(fDb, 2, "Anne", "D¬Artagnan", "Lyon", "10009876543", "anne@zephyl.fr");
    // A six-digit number, wider than the number column's padding.
    insert(fDb, 123456, "Élise", "Roma", "Martigues", "", "roma@zephyl.fr");
    // A leading blank and an underscore, used by the untrimmed and wildcard searches.
    insert(fDb, 40, " Paul", "Bl_nc", "Nice", "2_3", "martin@zephyl.fr");
    // Empty rpps and mail address.
    insert(fDb, 41, "Léa", "Blanc", "Toulon", "", "");
}

void TestDoctorsLogic::everyDoctorInTableOrderWithTheirCells() {
    using enum DoctorsListQuery::Column;
    // An empty search text lists every doctor.
    const ListRows rows = DoctorsListQuery::load(fDb, QString());
    QCOMPARE(rowNumbers(rows, Numero), (QList<qint64>{7, 2, 123456, 40, 41}));
    QCOMPARE(rows.size(), qsizetype(5));
    // Numbers are right-aligned in five characters: 7 becomes four blanks then "7", while 123456
    // is longer and stays as it is.
    const QStringList first = ListRows::byColumn(ColumnCount, {{Numero, "    7"},
                                                               {Prenom, "Jean"},
                                                               {Nom, "Martin"},
                                                               {Adresse, "1 rue Haute"},
                                                               {CP, "06000"},
                                                               {Ville, "Paris"},
                                                               {Zephyl, "jean.martin@zephyl.fr"},
                                                               {RPPS, "10001234567"}});
    for (int c = 0; c < ColumnCount; ++c)
        QCOMPARE(rows.cell(0, c), first[c]);
    // The '¬' stored in the table is listed as an apostrophe.
    QCOMPARE(rows.cell(1, Nom), QStringLiteral("D'Artagnan"));
    QCOMPARE(rows.cell(2, Numero), QStringLiteral("123456"));
    // Leading blanks are kept.
    QCOMPARE(rows.cell(3, Prenom), QStringLiteral(" Paul"));
    // The second address line is not listed.
    for (int c = 0; c < ColumnCount; ++c)
        QVERIFY(rows.cell(0, c) != QStringLiteral("second"));
}

void TestDoctorsLogic::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("expected");
    // Only first name, last name and rpps are searched, ignoring the case of unaccented letters;
    // "mar" finds number 7 by last name, not 123456 by town or 40 by mail address.
    QTest::newRow("last name, any case") << "mar" << QList<qint64>{7};
    QTest::newRow("first name") << "ANNE" << QList<qint64>{2};
    QTest::newRow("rpps") << "98765" << QList<qint64>{2};
    QTest::newRow("not the town") << "Lyon" << QList<qint64>{};
    QTest::newRow("not the zephyl address") << "zephyl" << QList<qint64>{};
    QTest::newRow("not the address") << "rue" << QList<qint64>{};
    // An apostrophe in the search matches the '¬' stored in the name.
    QTest::newRow("apostrophe") << "d'art" << QList<qint64>{2};
    // The search text is not trimmed: " " matches only the first name that starts with a blank.
    QTest::newRow("blank, untrimmed") << " " << QList<qint64>{40};
    // '%' matches any run and '_' any single character, so "bl_nc" finds both 40 and 41.
    QTest::newRow("percent lists everyone") << "%" << QList<qint64>{7, 2, 123456, 40, 41};
    QTest::newRow("underscore is any one character") << "bl_nc" << QList<qint64>{40, 41};
    // Case folding covers only unaccented letters, so "élise" misses "Élise".
    QTest::newRow("accents keep their case") << "élise" << QList<qint64>{};
    QTest::newRow("accent in the same case") << "Élise" << QList<qint64>{123456};
    QTest::newRow("quote and semicolon are text")
        << "'; drop table medecins; --" << QList<qint64>{};
}

void TestDoctorsLogic::search() {
    QFETCH(QString, text);
    QFETCH(QList<qint64>, expected);
    // The whole search result must equal the expected numbers, in table order.
    QCOMPARE(rowNumbers(DoctorsListQuery::load(fDb, text), DoctorsListQuery::Numero), expected);
    // After each search, including the one that looks like SQL, the table still lists all five
    // doctors.
    QCOMPARE(DoctorsListQuery::load(fDb, QString()).size(), qsizetype(5));
}

void TestDoctorsLogic::columnsFoundByName() {
    QTemporaryDir dir;
    SqlDatabase db;
    QVERIFY(db.create(dir.filePath(QStringLiteral("Medecins.rsdb"))));
    // The columns are in reverse order, so load must find each one by name, not by position.
    QVERIFY(db.exec("create table medecins (zephmail varchar, rpps varchar, ville varchar, cp "
                    "varchar, adresse2 varchar, adresse1 varchar, nom varchar, prenom varchar, "
                    "numero integer)"));
    QVERIFY(db.exec("insert into medecins values ('z@z', '123', 'Brest', '29200', 'b', 'a', "
                    "'Nom', 'Prénom', 9)"));
    using enum DoctorsListQuery::Column;
    // "123" matches the rpps column, found by its name.
    const ListRows rows = DoctorsListQuery::load(db, QStringLiteral("123"));
    QCOMPARE(rowNumbers(rows, Numero), QList<qint64>{9});
    const QStringList expected = ListRows::byColumn(ColumnCount, {{Numero, "    9"},
                                                                  {Prenom, "Prénom"},
                                                                  {Nom, "Nom"},
                                                                  {Adresse, "a"},
                                                                  {CP, "29200"},
                                                                  {Ville, "Brest"},
                                                                  {Zephyl, "z@z"},
                                                                  {RPPS, "123"}});
    for (int c = 0; c < ColumnCount; ++c)
        QCOMPARE(rows.cell(0, c), expected[c]);
}

void TestDoctorsLogic::unopenedDirectoryGivesNoRows() {
    // This database was never created or opened: both an empty and a non-empty search give no rows
    // instead of failing.
    SqlDatabase closed;
    QCOMPARE(DoctorsListQuery::load(closed, QString()).size(), qsizetype(0));
    QCOMPARE(DoctorsListQuery::load(closed, QStringLiteral("a")).size(), qsizetype(0));
}

void TestDoctorsLogic::rowOf() {
    ListRows rows;
    // Rows numbered 5, 3, 5 and -1, at indices 0 to 3.
    for (qint64 n : {5, 3, 5, -1})
        rows.append({QString::number(n)}, n);
    QCOMPARE(DoctorsListQuery::rowOf(rows, 5), qsizetype(2)); // the last row wins
    QCOMPARE(DoctorsListQuery::rowOf(rows, 3), qsizetype(1));
    // A number that is not in the list gives -1.
    QCOMPARE(DoctorsListQuery::rowOf(rows, 4), qsizetype(-1));
    QCOMPARE(DoctorsListQuery::rowOf(rows, -1), qsizetype(-1)); // -1 asks for no row
}

void TestDoctorsLogic::countLabel_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("label");
    // "médecin" stays singular; only "trouvé" takes an s, from 2 on, so 0 and 1 are both singular.
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 médecin trouvé");
    QTest::newRow("1") << qint64(1) << QStringLiteral("1 médecin trouvé");
    QTest::newRow("2") << qint64(2) << QStringLiteral("2 médecin trouvés");
    QTest::newRow("10000") << qint64(10000) << QStringLiteral("10000 médecin trouvés");
}

void TestDoctorsLogic::countLabel() {
    QFETCH(qint64, n);
    QFETCH(QString, label);
    QCOMPARE(DoctorsListQuery::countLabel(n), label);
}

void TestDoctorsLogic::enablingPerMode_data() {
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("setsOk");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("annuler");
    // In browse mode OK is always enabled; in choose mode it needs a selected row, and setsOk
    // follows the mode.
    QTest::newRow("browse, no row") << false << false << false << false << true << false;
    QTest::newRow("browse, a row") << false << true << true << false << true << false;
    QTest::newRow("choose, no row") << true << false << false << true << false << true;
    QTest::newRow("choose, a row") << true << true << true << true << true << true;
}

void TestDoctorsLogic::enablingPerMode() {
    QFETCH(bool, choose);
    QFETCH(bool, selected);
    // Modify and delete share one rule: they are enabled exactly when a row is selected.
    const DoctorsListMode::Buttons b = DoctorsListMode::enabling(choose, selected);
    QTEST(b.modifier, "edit");
    QTEST(b.supprimer, "edit");
    QTEST(b.setsOk, "setsOk");
    QTEST(b.ok, "ok");
    QTEST(DoctorsListMode::shown(choose).annuler, "annuler");
    // OK is shown in both modes; Annuler is shown only when choosing.
    QVERIFY(DoctorsListMode::shown(choose).ok);
}

void TestDoctorsLogic::entryOkRule_data() {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<bool>("ok");
    QTest::newRow("both") << "Martin"
                          << "Jean" << true;
    QTest::newRow("first name only") << ""
                                     << "Jean" << false;
    QTest::newRow("last name only") << "Martin"
                                    << "" << false;
    QTest::newRow("neither") << ""
                             << "" << false;
    // Blanks count as text: nothing is trimmed before the check.
    QTest::newRow("blanks count") << " "
                                  << "  " << true;
}

void TestDoctorsLogic::entryOkRule() {
    QFETCH(QString, nom);
    QFETCH(QString, prenom);
    // OK needs both names to be non-empty.
    QTEST(DoctorEntryForm::okEnabled(nom, prenom), "ok");
}

void TestDoctorsLogic::entryHandsTextsAsTyped() {
    DoctorEntryForm f;
    f.prenom = QStringLiteral(" Jérôme ");
    f.nom = QStringLiteral("d'Arc");
    f.adresse1 = QStringLiteral("a1");
    f.adresse2 = QStringLiteral("a2");
    f.cp = QStringLiteral("cp");
    f.ville = QStringLiteral("v");
    f.rpps = QStringLiteral("r");
    f.zephmail = QStringLiteral("z");
    Receiver r;
    // Number -1 gives add; any other number, here 12, gives modify with that number.
    f.handTo(r, -1);
    f.handTo(r, 12);
    // Texts go out as typed: the blanks around the first name are kept and the apostrophe is not
    // turned into '¬'.
    QCOMPARE(r.calls, (QStringList{"add| Jérôme |d'Arc|a1|a2|cp|v|r|z",
                                   "modify|12| Jérôme |d'Arc|a1|a2|cp|v|r|z"}));
}

QTEST_GUILESS_MAIN(TestDoctorsLogic)
#include "tst_doctors_logic.moc"
