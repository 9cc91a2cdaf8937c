#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/Helpers.h"
#include "support/CoreFixture.h"
#include "ui/dossier/ActeAttachments.h"
#include "ui/dossier/ActeSaving.h"
#include "ui/dossier/DocumentListQuery.h"
#include "ui/dossier/PatientHeader.h"

#include <QDir>
#include <QFile>
#include <QTest>

Q_DECLARE_METATYPE(Patient)

namespace {

// Inserts a document under a given number (the store allocates its own).
void insert(GestionDossier& d, qint64 numero, const QString& date, const QString& de,
            const QString& sujet, const QString& texte = QString()) {
    SqlStatement st = d.factes.prepare(
        "insert into actes (numero,dateacte,de,sujet,texte) values (?1,?2,?3,?4,?5)");
    st.bind(1, numero).bind(2, date).bind(3, texttosql(de)).bind(4, texttosql(sujet));
    st.bind(5, texttosql(texte));
    QVERIFY(st.exec());
}

// The rows' keys, checked against the numbers their first cells show.
QList<qint64> numbers(const ListRows& rows) {
    QList<qint64> n;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        n.append(rows.numberKey(r));
        if (leadingNumber(rows.cell(r, DocumentListQuery::Numero)) != n.last())
            n.last() = -1;
    }
    return n;
}

} // namespace

class TestDossierLogic : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void search_data();
    void search();
    void rowsShowStoredValues();
    void countLabel_data();
    void countLabel();
    void sortAndSelectedRow_data();
    void sortAndSelectedRow();
    void unopenedDossierListsNothing();
    void header_data();
    void header();
    void doctorCaption_data();
    void doctorCaption();
    void attachmentStates_data();
    void attachmentStates();
    void attachmentFolderToOpen();
    void savingKeepsUntouchedFields();

private:
    std::unique_ptr<CoreFixture> fx;
    std::unique_ptr<GestionDossier> fDossier;
};

void TestDossierLogic::init() {
    fx = std::make_unique<CoreFixture>();
    TestEnv::makeFolder(fx->dataFolder());
    QCOMPARE(fx->app.fGestionPatients->InitCreate(fx->dataFolder()), qint64(0));
    fDossier = std::make_unique<GestionDossier>(*fx->app.fGestionPatients);
    QCOMPARE(fDossier->InitCreate(1), qint64(0));
}

void TestDossierLogic::cleanup() {
    fDossier.reset();
    VERIFY_SCRIPT_USED(fx->prompter);
    fx.reset();
}

void TestDossierLogic::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("found");
    const QList<qint64> all{1, 2, 3, 4, 5};
    QTest::newRow("empty") << "" << all;
    QTest::newRow("ASCII letters in any case") << "hop" << QList<qint64>{1};
    QTest::newRow("upper case typed") << "HoP" << QList<qint64>{1};
    QTest::newRow("accented letter only as typed") << QStringLiteral("h\u00F4p") << QList<qint64>{};
    QTest::newRow("accented letter, same case") << QStringLiteral("H\u00D4P") << QList<qint64>{2};
    QTest::newRow("apostrophe") << "l'i" << QList<qint64>{2};
    QTest::newRow("apostrophe alone") << "'" << QList<qint64>{2};
    QTest::newRow("percent lists all") << "%" << all;
    QTest::newRow("underscore: any character") << "_" << QList<qint64>{1, 2, 4, 5};
    QTest::newRow("percent inside") << "50%" << QList<qint64>{4};
    QTest::newRow("underscore inside") << "x_m" << QList<qint64>{4};
    QTest::newRow("leading blank kept") << " Dup" << QList<qint64>{5};
    QTest::newRow("trailing blank kept") << "Dupont " << QList<qint64>{};
    QTest::newRow("text is not searched") << "zzz" << QList<qint64>{};
    QTest::newRow("quote cannot end the literal") << "' or 1=1 --" << QList<qint64>{};
}

void TestDossierLogic::search() {
    QFETCH(QString, text);
    QFETCH(QList<qint64>, found);
    insert(*fDossier, 1, "2020-01-01", "Labo", "HOPITAL", "hop");
    insert(*fDossier, 2, "2020-01-02", QStringLiteral("l'infirmi\u00E8re"),
           QStringLiteral("H\u00D4PITAL"));
    insert(*fDossier, 3, "2020-01-03", "", "");
    insert(*fDossier, 4, "2020-01-04", "Dr 50%", "rx_main");
    insert(*fDossier, 5, "2020-01-05", " Dupont", "secret", "zzz");
    const DocumentListQuery::Listing l = DocumentListQuery::list(
        fDossier->factes, text, DocumentListQuery::Numero, Qt::AscendingOrder, -1);
    QCOMPARE(numbers(l.rows), found);
    QCOMPARE(l.selected, -1);
}

void TestDossierLogic::rowsShowStoredValues() {
    insert(*fDossier, 7, "", QStringLiteral("l'h\u00F4pital"), "Sujet 'cit\u00E9'", "long text");
    insert(*fDossier, 123456, "2021-12-31", "De", "S");
    const ListRows rows = DocumentListQuery::load(fDossier->factes, QString());
    QCOMPARE(rows.size(), qsizetype(2));
    QCOMPARE(rows.cell(0, 0), QString("    7"));
    QCOMPARE(rows.cell(0, 1), QString());
    QCOMPARE(rows.cell(0, 2), QStringLiteral("l'h\u00F4pital"));
    QCOMPARE(rows.cell(0, 3), QStringLiteral("Sujet 'cit\u00E9'"));
    QCOMPARE(rows.cell(0, 4), QString()); // the text is never read
    QCOMPARE(rows.cell(1, 0), QString("123456"));
    QCOMPARE(rows.cell(1, 1), QString("2021-12-31"));
}

void TestDossierLogic::countLabel_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("label");
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 courrier trouv\u00E9");
    QTest::newRow("1") << qint64(1) << QStringLiteral("1 courrier trouv\u00E9");
    QTest::newRow("2") << qint64(2) << QStringLiteral("2 courriers trouv\u00E9s");
    QTest::newRow("10000") << qint64(10000) << QStringLiteral("10000 courriers trouv\u00E9s");
}

void TestDossierLogic::countLabel() {
    QFETCH(qint64, n);
    QFETCH(QString, label);
    QCOMPARE(DocumentListQuery::countLabel(n), label);
}

void TestDossierLogic::sortAndSelectedRow_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<qint64>("select");
    QTest::addColumn<QList<qint64>>("order");
    QTest::addColumn<int>("selected");
    QTest::newRow("number") << 0 << true << qint64(10) << QList<qint64>{9, 10, 11, 123456} << 1;
    QTest::newRow("number down") << 0 << false << qint64(10) << QList<qint64>{123456, 11, 10, 9}
                                 << 2;
    QTest::newRow("date, empty first")
        << 1 << true << qint64(9) << QList<qint64>{11, 10, 123456, 9} << 3;
    QTest::newRow("sender") << 2 << true << qint64(123456) << QList<qint64>{123456, 9, 11, 10} << 0;
    QTest::newRow("subject down") << 3 << false << qint64(-1) << QList<qint64>{11, 9, 123456, 10}
                                  << -1;
    QTest::newRow("number not listed")
        << 0 << true << qint64(77) << QList<qint64>{9, 10, 11, 123456} << -1;
}

void TestDossierLogic::sortAndSelectedRow() {
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(qint64, select);
    QFETCH(QList<qint64>, order);
    QFETCH(int, selected);
    insert(*fDossier, 10, "2020-05-01", "Dr B", "a");
    insert(*fDossier, 9, "2022-01-01", "Dr A", "c");
    insert(*fDossier, 123456, "2021-01-01", "Cabinet", "b");
    insert(*fDossier, 11, "", "Dr A", "d");
    const DocumentListQuery::Listing l =
        DocumentListQuery::list(fDossier->factes, QString(), column,
                                ascending ? Qt::AscendingOrder : Qt::DescendingOrder, select);
    QCOMPARE(numbers(l.rows), order);
    QCOMPARE(l.selected, selected);
}

void TestDossierLogic::unopenedDossierListsNothing() {
    GestionDossier unbound(*fx->app.fGestionPatients);
    const DocumentListQuery::Listing l =
        DocumentListQuery::list(unbound.factes, QStringLiteral("a"), 0, Qt::AscendingOrder, 1);
    QCOMPARE(l.rows.size(), qsizetype(0));
    QCOMPARE(l.selected, -1);
}

void TestDossierLogic::header_data() {
    QTest::addColumn<Patient>("p");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("header1");
    QTest::addColumn<QString>("header2");
    Patient full;
    full.fprenom = "Jean";
    full.fnom = "Dupont";
    full.fdatenaissance = "1950-03-02";
    full.fadresse1 = "1 rue A";
    full.fadresse2 = "";
    full.fadresse3 = "Bat. C";
    full.fcp = "06000";
    full.fville = "Nice";
    full.fsecu = "150";
    QTest::newRow("full") << full << "Jean Dupont / 1950-03-02"
                          << "Jean Dupont\n1 rue A\nBat. C\n06000 Nice\n"
                          << "1950-03-02\n150\n";
    Patient bare = full;
    bare.fadresse1 = bare.fadresse3 = bare.fcp = bare.fville = bare.fdatenaissance = "";
    QTest::newRow("no address, no birth date") << bare << "Jean Dupont / "
                                               << "Jean Dupont\n \n"
                                               << "150\n";
    Patient blank = bare;
    blank.fadresse2 = "  ";
    blank.fsecu = "";
    QTest::newRow("blank line kept") << blank << "Jean Dupont / "
                                     << "Jean Dupont\n  \n \n"
                                     << "";
    QTest::newRow("missing patient") << Patient() << "  / "
                                     << " \n \n"
                                     << "";
}

void TestDossierLogic::header() {
    QFETCH(Patient, p);
    QFETCH(QString, title);
    QFETCH(QString, header1);
    QFETCH(QString, header2);
    const PatientHeader h = PatientHeader::of(p);
    QCOMPARE(h.title, title);
    QCOMPARE(h.header1, header1);
    QCOMPARE(h.header2, header2);
}

void TestDossierLogic::doctorCaption_data() {
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("caption");
    QTest::newRow("two names") << "Anne"
                               << "Durand"
                               << "\u2068Anne\u2069 \u2068Durand\u2069";
    QTest::newRow("a right-to-left mark")
        << "\u05D3\u05D5\u05D3\u200F"
        << "Cohen 2"
        << "\u2068\u05D3\u05D5\u05D3\u200F\u2069 \u2068Cohen 2\u2069";
    QTest::newRow("no first name") << ""
                                   << "Seul"
                                   << " \u2068Seul\u2069";
    QTest::newRow("no names") << ""
                              << ""
                              << " ";
}

void TestDossierLogic::doctorCaption() {
    QFETCH(QString, prenom);
    QFETCH(QString, nom);
    QFETCH(QString, caption);
    QCOMPARE(PatientHeader::doctorCaption(prenom, nom), caption);
}

void TestDossierLogic::attachmentStates_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("items"); // null: no folder
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("names");
    const QString none = QStringLiteral("<< Aucune pi\u00E8ce jointe >>");
    QTest::newRow("read-only, no folder") << true << QStringList() << false << "";
    QTest::newRow("read-only, empty folder") << true << QStringList{""} << true << "";
    QTest::newRow("read-only, names") << true << QStringList{"a.pdf"} << true << "a.pdf";
    QTest::newRow("editable, no folder") << false << QStringList() << true << none;
    QTest::newRow("editable, empty folder") << false << QStringList{""} << true << none;
    QTest::newRow("editable, names") << false << QStringList{"a.pdf"} << true << "a.pdf";
    QTest::newRow(".DS_Store alone") << false << QStringList{".DS_Store"} << true << none;
    QTest::newRow("hidden file and folder listed")
        << true << QStringList{".cache", "sub/"} << true << "";
}

void TestDossierLogic::attachmentStates() {
    QFETCH(bool, readOnly);
    QFETCH(QStringList, items);
    QFETCH(bool, visible);
    QFETCH(QString, names);
    const QString folder = fDossier->attachmentFolder(4);
    if (!items.isEmpty())
        TestEnv::makeFolder(folder);
    for (const QString& item : std::as_const(items)) {
        if (item.endsWith('/'))
            TestEnv::makeFolder(folder + '/' + item);
        else if (!item.isEmpty())
            TestEnv::writeFile(folder + '/' + item, "x");
    }
    const ActeAttachments::State s = ActeAttachments::of(folder, readOnly);
    QCOMPARE(s.buttonVisible, visible);
    if (QTest::currentDataTag() == QByteArray("hidden file and folder listed")) {
        // The folder's own order: both names, whichever first.
        QStringList got = s.names.split(", ");
        got.sort();
        QCOMPARE(got, (QStringList{".cache", "sub"}));
    } else {
        QCOMPARE(s.names, names);
    }
}

void TestDossierLogic::attachmentFolderToOpen() {
    // Several names keep the folder's own order, joined by ", " and nothing after.
    const QString folder = fDossier->attachmentFolder(2);
    TestEnv::writeFile(folder + "/a.pdf", "a");
    TestEnv::writeFile(folder + "/b.jpg", "b");
    TestEnv::writeFile(folder + "/.DS_Store", "");
    QStringList got = ActeAttachments::of(folder, true).names.split(", ");
    got.sort();
    QCOMPARE(got, (QStringList{"a.pdf", "b.jpg"}));
    QVERIFY(ActeAttachments::prepareToOpen(folder));

    // Missing: made, inside the patient's folder.
    const QString missing = fDossier->attachmentFolder(3);
    QVERIFY(ActeAttachments::prepareToOpen(missing));
    QVERIFY(QFileInfo(missing).isDir());

    // A file, or a link to a folder, in its place is never opened nor replaced.
    const QString file = fDossier->attachmentFolder(5);
    TestEnv::writeFile(file, "not a folder");
    QVERIFY(!ActeAttachments::prepareToOpen(file));
    QCOMPARE(TestEnv::readFile(file), QByteArray("not a folder"));
    QVERIFY(ActeAttachments::of(file, true).buttonVisible);
    QCOMPARE(ActeAttachments::of(file, true).names, QString());
    const QString link = fDossier->attachmentFolder(6);
    QVERIFY(QFile::link(fx->env.root(), link));
    QVERIFY(!ActeAttachments::prepareToOpen(link));
    QCOMPARE(ActeAttachments::of(link, true).names, QString());

    // No dossier folder (an unbound store): nothing.
    QVERIFY(!ActeAttachments::prepareToOpen(QString()));
}

void TestDossierLogic::savingKeepsUntouchedFields() {
    Acte loaded;
    loaded.fdateacte = "2020-01-01";
    loaded.fde = "Labo";
    loaded.fsujet = QStringLiteral("a\u00A0b");
    loaded.ftexte = QStringLiteral("l1\r\nl2\rl3\u00A0");
    Acte shown = loaded;
    shown.fsujet = "a b";
    shown.ftexte = "l1\nl2\nl3 ";
    ActeSaving::Plan p = ActeSaving::plan(loaded, shown, false, false);
    QVERIFY(!p.write && !p.relist);
    QCOMPARE(p.record.ftexte, loaded.ftexte);
    QCOMPARE(p.record.fsujet, loaded.fsujet);
    p = ActeSaving::plan(loaded, shown, true, false);
    QVERIFY(p.write && !p.relist);
    QCOMPARE(p.record.ftexte, shown.ftexte);
    QCOMPARE(p.record.fsujet, loaded.fsujet);
    p = ActeSaving::plan(loaded, shown, false, true);
    QVERIFY(p.write && p.relist);
    QCOMPARE(p.record.ftexte, loaded.ftexte);
    QCOMPARE(p.record.fsujet, shown.fsujet);
}

QTEST_GUILESS_MAIN(TestDossierLogic)
#include "tst_dossier_logic.moc"
