/*
 * Tests PatientListQuery, which reads the main patient list's rows from an SQL database, against a
 * Patients table that initTestCase creates and fills once in a temporary folder. add inserts rows
 * directly through a prepared statement, so stored forms such as ¬ in a name, a 0-00-00 date or a
 * leading blank reach the table unchanged. The tests read rows back through load with an empty or
 * typed text and check row order, cell contents and matching rules. They also check the French
 * count label. Since the data is built once and the tests only read it, their order does not
 * matter.
 */
#include "data/SqlDatabase.h"
#include "support/RowNumbers.h"
#include "ui/main/PatientListQuery.h"

#include <QTemporaryDir>
#include <QTest>

// The main patient list's rows, read from a register made here with the
// register's own table.
class TestPatientListQuery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void allPatientsNewestFirstWithTheirCells();
    void search_data();
    void search();
    void unopenedRegisterGivesNoRows();
    void countLabel_data();
    void countLabel();

private:
    // Fills the address lines, social security number and idpatient with empty text and mtid with
    // 0, as the list does not read them.
    void add(qint64 numero, const QString& prenom, const QString& nom, const QString& date,
             const QString& cp, const QString& ville);

    QTemporaryDir fDir;
    SqlDatabase fDb;
};

void TestPatientListQuery::add(qint64 numero, const QString& prenom, const QString& nom,
                               const QString& date, const QString& cp, const QString& ville) {
    SqlStatement st = fDb.prepare("insert into Patients (numero, prenom, nom, datenaissance, "
                                  "addligne1, addligne2, addligne3, cp, ville, secu, idpatient, "
                                  "mtid) values (?1, ?2, ?3, ?4, '', '', '', ?5, ?6, '', '', 0)");
    // Values are bound as parameters, so names holding quotes, ¬ or underscores are stored exactly
    // as given.
    st.bind(1, numero).bind(2, prenom).bind(3, nom).bind(4, date).bind(5, cp).bind(6, ville);
    QVERIFY(st.exec());
}

void TestPatientListQuery::initTestCase() {
    QVERIFY(fDir.isValid());
    // The database lives in the temporary folder, which is removed when fDir is destroyed.
    QVERIFY(fDb.create(fDir.filePath(QStringLiteral("Patients.rsdb"))));
    // The date column is declared as date, yet it takes free text such as "0-00-00" and empty
    // strings.
    QVERIFY(fDb.exec("create table Patients (numero integer ,prenom varchar, nom varchar, "
                     "datenaissance date, addligne1 varchar,addligne2 varchar, addligne3 "
                     "varchar, cp varchar, ville varchar, secu varchar, idpatient "
                     "varchar,mtid integer)"));
    add(1, QStringLiteral("Jean"), QStringLiteral("Martin"), QStringLiteral("1950-03-02"),
        QStringLiteral("75001"), QStringLiteral("Paris"));
    add(2, QStringLiteral("Anne"), QStringLiteral("Durand"), QStringLiteral("0-00-00"),
        QStringLiteral("13000"), QStringLiteral("Marseille"));
    // Stores ¬ where the list shows an apostrophe, and leaves the date empty.
    add(3, QStringLiteral("Luc"), QStringLiteral("D¬Artagnan"), QString(), QStringLiteral("06500"),
        QStringLiteral("Lyon"));
    // A five-digit number and a first name starting with an accented capital.
    add(12345, QStringLiteral("Éric"), QStringLiteral("Roma"), QStringLiteral("2001-12-31"),
        QStringLiteral("06000"), QStringLiteral("Nice"));
    // A first name with a leading blank, an underscore inside the last name and no postcode.
    add(40, QStringLiteral(" Paul"), QStringLiteral("Bl_nc"), QStringLiteral("1999-01-01"),
        QString(), QStringLiteral("Toulon"));
}

void TestPatientListQuery::allPatientsNewestFirstWithTheirCells() {
    using enum PatientListQuery::Column;
    // Empty search text loads every row.
    const ListRows rows = PatientListQuery::load(fDb, QString());
    // 12345 comes before 40 although 40 was inserted last, so rows are ordered by falling dossier
    // number, not by insertion.
    QCOMPARE(rowNumbers(rows, Dossier), (QList<qint64>{12345, 40, 3, 2, 1}));
    // Five digits stand as they are; shorter numbers are padded to five.
    QCOMPARE(rows.cell(0, Dossier), QStringLiteral("12345"));
    // Number 1 is padded with four spaces to the width of five digits.
    QCOMPARE(rows.cell(4, Dossier), QStringLiteral("    1"));
    QCOMPARE(rows.cell(4, Naissance), QStringLiteral("1950-03-02"));
    QCOMPARE(rows.cell(4, CP), QStringLiteral("75001"));
    QCOMPARE(rows.cell(4, Ville), QStringLiteral("Paris"));
    // The legacy "0-00-00" and an empty date both show empty.
    QCOMPARE(rows.cell(3, Naissance), QString());
    // Row 2 is dossier 3, whose date was inserted empty.
    QCOMPARE(rows.cell(2, Naissance), QString());
    // Stored apostrophes come back; the postcode keeps its leading zero.
    QCOMPARE(rows.cell(2, Nom), QStringLiteral("D'Artagnan"));
    QCOMPARE(rows.cell(2, CP), QStringLiteral("06500"));
    QCOMPARE(rows.cell(1, Prenom), QStringLiteral(" Paul"));
}

void TestPatientListQuery::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("expected");
    using L = QList<qint64>;
    // "ma" begins Martin, Jean's last name, and Marseille, Anne's town; rows come newest first, so
    // 2 before 1.
    QTest::newRow("last name or town prefix") << "ma" << L{2, 1};
    QTest::newRow("ASCII case ignored") << "MAR" << L{2, 1};
    // "tin" ends Martin, yet nothing matches, so text is matched only at the start of a field.
    QTest::newRow("inside a name is no match") << "tin" << L{};
    QTest::newRow("first name") << "luc" << L{3};
    QTest::newRow("town") << "nic" << L{12345};
    // A typed apostrophe finds D¬Artagnan, so typed text is brought to the stored form before
    // matching.
    QTest::newRow("apostrophe matches the stored form") << "d'art" << L{3};
    QTest::newRow("stored form typed") << "D¬a" << L{3};
    // A leading percent lets the match start inside Martin, which "tin" alone could not.
    QTest::newRow("percent is a wildcard") << "%tin" << L{1};
    // The underscore stands for the "a" in both Martin and Marseille.
    QTest::newRow("underscore is a wildcard") << "M_r" << L{2, 1};
    QTest::newRow("underscore also matches itself") << "bl_n" << L{40};
    // Lowercase "é" does not find Éric, so case is ignored only for plain ASCII letters.
    QTest::newRow("accented letters keep their case") << "ér" << L{};
    QTest::newRow("accented letter exact") << "Ér" << L{12345};
    // A lone blank finds only " Paul", so leading blanks in typed text are kept, not trimmed.
    QTest::newRow("leading blank") << " " << L{40};
    QTest::newRow("blank then letter") << " p" << L{40};
    // "75" begins Jean's postcode, yet nothing matches because the postcode is not searched.
    QTest::newRow("postcode is not searched") << "75" << L{};
    // The quote stays part of the matched text, so this string finds no row instead of every row.
    QTest::newRow("quote cannot break out") << "x' or 1=1 --" << L{};
    QTest::newRow("no match") << "zz" << L{};
}

void TestPatientListQuery::search() {
    QFETCH(QString, text);
    QFETCH(QList<qint64>, expected);
    QCOMPARE(rowNumbers(PatientListQuery::load(fDb, text), PatientListQuery::Dossier), expected);
}

void TestPatientListQuery::unopenedRegisterGivesNoRows() {
    // Default constructed and never created or opened.
    SqlDatabase closed;
    QCOMPARE(PatientListQuery::load(closed, QString()).size(), 0);
    QCOMPARE(PatientListQuery::load(closed, QStringLiteral("a")).size(), 0);
}

void TestPatientListQuery::countLabel_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("label");
    // Singular for 0 and 1, plural with an s on both words from 2 on; 100000 is written without
    // any thousands separator.
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 patient trouvé");
    QTest::newRow("1") << qint64(1) << QStringLiteral("1 patient trouvé");
    QTest::newRow("2") << qint64(2) << QStringLiteral("2 patients trouvés");
    QTest::newRow("100000") << qint64(100000) << QStringLiteral("100000 patients trouvés");
}

void TestPatientListQuery::countLabel() {
    QFETCH(qint64, n);
    QFETCH(QString, label);
    QCOMPARE(PatientListQuery::countLabel(n), label);
}

QTEST_GUILESS_MAIN(TestPatientListQuery)
#include "tst_patient_list_query.moc"
