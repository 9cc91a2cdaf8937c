/*
 * Tests the patient search dialog's candidate lists against a register that is created again
 * before each test. init creates the register in the fixture's data folder, adds five patients and
 * keeps the numbers AddPatient returns, ending with fAll. cleanup resets the fixture, so the next
 * test starts from a new register. Each test either writes an HPRIM text file through writeHprim
 * or types a search string, asks FindDossierSearch for rows, and passes them through numbers,
 * which reduces them to sorted dossier numbers. The data rows of typedSearch hold fixed numbers,
 * so they depend on init numbering the patients 1 to 5 in the order added.
 */
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "support/CoreFixture.h"
#include "support/HprimText.h"
#include "support/RowNumbers.h"
#include "ui/main/PatientListQuery.h"
#include "ui/patient/FindDossierSearch.h"

#include <QDir>
#include <QTest>
#include <algorithm>

// The candidate lists of the patient search dialog, on a real register.
class TestPatientDialogsSearch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultCandidatesOfAnHprimFile();
    void defaultCandidatesAreEveryPatient_data();
    void defaultCandidatesAreEveryPatient();
    void typedSearch_data();
    void typedSearch();
    void rowsShowStoredForms();
    void unboundRegisterGivesNoRows();

private:
    // Adds a patient with the given names, date and town and the fixed postcode 75001, and returns
    // the number AddPatient assigns; an empty date or town is stored as passed.
    qint64 add(const QString& prenom, const QString& nom, const QString& date,
               const QString& ville = QString());
    QString writeHprim(const QString& name, const QByteArray& prenom, const QByteArray& nom,
                       const QByteArray& naissance);
    // Sorting makes the comparisons independent of the order in which the search returns its rows.
    static QList<qint64> numbers(const ListRows& rows);
    // Expected result whenever a search gives back the whole register; typedSearch checks that
    // this list is 1 to 5 in ascending order, as numbers() returns it.
    QList<qint64> everyone() const { return fAll; }

    std::unique_ptr<CoreFixture> f;
    GestionPatients* reg = nullptr;
    // Dossier numbers returned by AddPatient in init, kept so tests can name patients instead of
    // writing fixed numbers.
    qint64 jeanne = 0, paul = 0, luc = 0, marie = 0, dartagnan = 0;
    QList<qint64> fAll;
};

void TestPatientDialogsSearch::init() {
    f = std::make_unique<CoreFixture>();
    QDir().mkpath(f->dataFolder());
    reg = f->app.fGestionPatients.get();
    // The register must be created before AddPatient can store anything; this check expects
    // InitCreate to return 0.
    QCOMPARE(reg->InitCreate(f->dataFolder()), qint64(0));
    jeanne = add(QStringLiteral("Jeanne"), QStringLiteral("Martin"), QStringLiteral("1990-01-01"));
    paul = add(QStringLiteral("Paul"), QStringLiteral("Dupont"), QStringLiteral("1970-02-03"),
               QStringLiteral("Paris"));
    luc = add(QStringLiteral("Luc"), QStringLiteral("Durand"), QStringLiteral("1985-07-23"));
    marie = add(QStringLiteral("Marie"), QStringLiteral("Curie"), QStringLiteral("1867-11-07"));
    // Has no birth date and is the only patient in Lupiac; the apostrophe in the last name is used
    // by the matching tests.
    dartagnan = add(QStringLiteral("Charles"), QStringLiteral("D'Artagnan"), QString(),
                    QStringLiteral("Lupiac"));
    // Kept in the order added, which is also ascending dossier order on a new register.
    fAll = {jeanne, paul, luc, marie, dartagnan};
}

void TestPatientDialogsSearch::cleanup() {
    f.reset();
}

qint64 TestPatientDialogsSearch::add(const QString& prenom, const QString& nom, const QString& date,
                                     const QString& ville) {
    Patient p;
    p.fprenom = prenom;
    p.fnom = nom;
    p.fdatenaissance = date;
    p.fville = ville;
    // Every patient gets the same postcode, so no test can tell patients apart by it.
    p.fcp = QStringLiteral("75001");
    return reg->AddPatient(p);
}

QString TestPatientDialogsSearch::writeHprim(const QString& name, const QByteArray& prenom,
                                             const QByteArray& nom, const QByteArray& naissance) {
    // Builds an HPRIM header with CRLF line ends from the given names and birth date, writes it
    // under the import folder, and returns what write gives back, which the tests use as the file
    // path.
    return HprimText::crlf(prenom, nom, naissance)
        .write(f->env.path(QStringLiteral("import/") + name));
}

QList<qint64> TestPatientDialogsSearch::numbers(const ListRows& rows) {
    // rowNumbers reads the Dossier column of each row as a number.
    QList<qint64> n = rowNumbers(rows, PatientListQuery::Dossier);
    std::sort(n.begin(), n.end());
    return n;
}

void TestPatientDialogsSearch::defaultCandidatesOfAnHprimFile() {
    // First name "Jean" begins "Jeanne"; last name "Dupont" is Paul's; the birth
    // date is Luc's. Marie and D'Artagnan resemble nothing.
    const QString file = writeHprim(QStringLiteral("courrier.txt"), "JEAN", "DUPONT", "23/07/1985");
    // Sorted here because numbers() returns sorted lists; a patient is listed when any one of
    // first name, last name or birth date matches.
    QList<qint64> expected{jeanne, paul, luc};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(numbers(FindDossierSearch::defaultCandidates(*reg, file, 2026)), expected);

    // The ".txt" rule ignores letter case.
    const QString upper =
        writeHprim(QStringLiteral("COURRIER.TXT"), "JEAN", "DUPONT", "23/07/1985");
    QCOMPARE(numbers(FindDossierSearch::defaultCandidates(*reg, upper, 2026)), expected);

    // The birth date alone is enough.
    const QString byDate = writeHprim(QStringLiteral("date.txt"), "ZOE", "ZOLA", "07/11/1867");
    QCOMPARE(numbers(FindDossierSearch::defaultCandidates(*reg, byDate, 2026)),
             QList<qint64>{marie});

    // An apostrophe in the document's name matches the stored form.
    const QString quote = writeHprim(QStringLiteral("quote.txt"), "ZOE", "D'ART", "07/11/1900");
    QCOMPARE(numbers(FindDossierSearch::defaultCandidates(*reg, quote, 2026)),
             QList<qint64>{dartagnan});
}

// Each row names a kind of path for which defaultCandidates is expected to give back the whole
// register instead of a filtered list.
void TestPatientDialogsSearch::defaultCandidatesAreEveryPatient_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty birth date in an HPRIM file") << "emptydate";
    QTest::newRow("text file that is not HPRIM") << "nothprim";
    QTest::newRow("folder of attachments") << "folder";
    QTest::newRow("file without .txt") << "other";
    QTest::newRow("missing file") << "missing";
}

void TestPatientDialogsSearch::defaultCandidatesAreEveryPatient() {
    QFETCH(QString, kind);
    QString path;
    if (kind == QLatin1String("emptydate")) {
        // "/" makes the header HPRIM; too short to be a date, it reads as empty.
        path = writeHprim(QStringLiteral("a.txt"), "ZOE", "ZOLA", "/");
    } else if (kind == QLatin1String("nothprim")) {
        // A .txt file written directly, without going through writeHprim, so its content has no
        // HPRIM header even though a known last name appears in it.
        path = f->env.path(QStringLiteral("import/b.txt"));
        TestEnv::writeFile(path, "Bonjour\r\nDUPONT\r\nJEAN\r\n");
    } else if (kind == QLatin1String("folder")) {
        // A folder rather than a file; it is named after Paul's last name, yet the expected result
        // is every patient.
        path = f->env.path(QStringLiteral("import/Dupont"));
        TestEnv::makeFolder(path);
    } else if (kind == QLatin1String("other")) {
        // HPRIM content under a name without ".txt": not looked at.
        path = writeHprim(QStringLiteral("c.hpr"), "ZOE", "ZOLA", "07/11/1867");
    } else {
        // This path is never written, so the file does not exist.
        path = f->env.path(QStringLiteral("import/gone.txt"));
    }
    QCOMPARE(numbers(FindDossierSearch::defaultCandidates(*reg, path, 2026)), everyone());
}

void TestPatientDialogsSearch::typedSearch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("expected");
    // Numbers as init() registers them: 1 Jeanne Martin, 2 Paul Dupont (Paris),
    // 3 Luc Durand, 4 Marie Curie, 5 Charles D'Artagnan (Lupiac); {-1}: everyone.
    QTest::newRow("empty text") << "" << QList<qint64>{-1};
    // Lowercase "dup" finds Dupont, so letter case is ignored for these letters.
    QTest::newRow("lower case") << "dup" << QList<qint64>{2};
    QTest::newRow("apostrophe") << "d'a" << QList<qint64>{5};
    // The percent sign acts as a wildcard for any run of characters: "%ont" reaches the "ont" in
    // Dupont.
    QTest::newRow("percent") << "%ont" << QList<qint64>{2};
    // The underscore stands for one character: J, any letter, then "an" matches Jeanne.
    QTest::newRow("underscore") << "J_an" << QList<qint64>{1};
    QTest::newRow("town") << "lup" << QList<qint64>{5};
    // 1985 is Luc's birth year, but no row comes back because the birth date is not among the
    // searched fields.
    QTest::newRow("birth date is not searched") << "1985" << QList<qint64>{};
    QTest::newRow("accents must match") << "É" << QList<qint64>{};
}

void TestPatientDialogsSearch::typedSearch() {
    QFETCH(QString, text);
    QFETCH(QList<qint64>, expected);
    // Guards the fixed numbers in the data rows, which only hold while init numbers the patients 1
    // to 5.
    QCOMPARE(fAll, (QList<qint64>{1, 2, 3, 4, 5}));
    // {-1} marks the rows that expect every patient, because fAll is only known once init has run.
    if (expected == QList<qint64>{-1})
        expected = everyone();
    QCOMPARE(numbers(FindDossierSearch::search(*reg, text)), expected);
}

void TestPatientDialogsSearch::rowsShowStoredForms() {
    Patient p;
    p.fprenom = QStringLiteral("Léa");
    p.fnom = QStringLiteral("O'Neil");
    // Stored as written; the dialog's row is expected to show this date unchanged.
    p.fdatenaissance = QStringLiteral("0-00-00");
    p.fcp = QStringLiteral("01000");
    p.fville = QStringLiteral("L'Isle");
    // Stores the patient under the chosen number 123456, which has six digits.
    QVERIFY(reg->RecreatePatient(p, 123456));
    const ListRows rows = FindDossierSearch::search(*reg, QStringLiteral("o'n"));
    QCOMPARE(rows.size(), qsizetype(1));
    using enum PatientListQuery::Column;
    // byColumn lays the expected cells out by column index, so the loop below can compare every
    // column of the single row.
    const QStringList expected = ListRows::byColumn(ColumnCount, {{Dossier, "123456"},
                                                                  {Prenom, p.fprenom},
                                                                  {Nom, p.fnom},
                                                                  {Naissance, "0-00-00"},
                                                                  {CP, p.fcp},
                                                                  {Ville, p.fville}});
    for (int c = 0; c < ColumnCount; ++c)
        QCOMPARE(rows.cell(0, c), expected[c]);
    const ListRows small = FindDossierSearch::search(*reg, QStringLiteral("Luc"));
    // Luc's number 3 comes back padded with four leading spaces to five characters, while 123456
    // above is shown as is.
    QCOMPARE(small.cell(0, Dossier), QStringLiteral("    3"));
}

void TestPatientDialogsSearch::unboundRegisterGivesNoRows() {
    // A register never passed to InitCreate: searches and HPRIM candidates are expected to give no
    // rows at all, not the fallback of every patient.
    GestionPatients unbound(f->prompter, f->clock);
    QCOMPARE(FindDossierSearch::search(unbound, QString()).size(), qsizetype(0));
    QCOMPARE(FindDossierSearch::search(unbound, QStringLiteral("a")).size(), qsizetype(0));
    // This header finds three patients in a created register, as the first test shows.
    const QString file = writeHprim(QStringLiteral("d.txt"), "JEAN", "DUPONT", "23/07/1985");
    QCOMPARE(FindDossierSearch::defaultCandidates(unbound, file, 2026).size(), qsizetype(0));
}

QTEST_GUILESS_MAIN(TestPatientDialogsSearch)
#include "tst_patient_dialogs_search.moc"
