/*
 * Tests the dossier's document list, patient header, attachment folder, save planning and
 * recovery-file logic against a freshly created store. Each test starts from a new fixture with a
 * data folder, a created patient store and a dossier store created for patient 1. Documents are
 * put straight into the actes table under chosen numbers, and then the listing, header,
 * attachment, saving and recovery helpers are called and their results compared. Each *_data slot
 * fills the table rows that QTest runs its matching slot on, one row at a time.
 */
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/Helpers.h"
#include "support/CoreFixture.h"
#include "support/LockedDatabase.h"
#include "support/ReadOnlyItem.h"
#include "support/RowNumbers.h"
#include "ui/dossier/ActeAttachments.h"
#include "ui/dossier/ActeRecovery.h"
#include "ui/dossier/ActeSaving.h"
#include "ui/dossier/DocumentListQuery.h"
#include "ui/dossier/PatientHeader.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>

// Registers Patient as a metatype so that header_data can use it as a QTest data column.
Q_DECLARE_METATYPE(Patient)

namespace {

// Inserts a document under a given number (the store allocates its own).
void insert(GestionDossier& d, qint64 numero, const QString& date, const QString& de,
            const QString& sujet, const QString& texte = QString()) {
    // Positional parameters bind the number exactly as given, so tests can pick gaps, large values
    // and insertion orders that differ from sort order; de, sujet and texte pass through texttosql
    // before binding.
    SqlStatement st = d.factes.prepare(
        "insert into actes (numero,dateacte,de,sujet,texte) values (?1,?2,?3,?4,?5)");
    st.bind(1, numero).bind(2, date).bind(3, texttosql(de)).bind(4, texttosql(sujet));
    st.bind(5, texttosql(texte));
    QVERIFY(st.exec());
}

} // namespace

// Each slot runs between init and cleanup, so no documents or files carry over from one test or
// data row to the next.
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
    void unreadableDocuments_data();
    void unreadableDocuments();
    void header_data();
    void header();
    void doctorCaption_data();
    void doctorCaption();
    void attachmentStates_data();
    void attachmentStates();
    void attachmentFolderToOpen();
    void attachmentFolderNotOpened_data();
    void attachmentFolderNotOpened();
    void savingKeepsUntouchedFields();
    void failedSaveMessages_data();
    void failedSaveMessages();
    void recoveryFileName_data();
    void recoveryFileName();
    void recoveryFileWrite();

private:
    // Owns the application objects, including the patient store and the scripted prompter that
    // expects messages and URL openings.
    std::unique_ptr<CoreFixture> fx;
    // Dossier store for patient 1, built on the fixture's patient store.
    std::unique_ptr<GestionDossier> fDossier;
};

// The patient store is created in the data folder first because the dossier store is constructed
// on it; InitCreate returns 0 on success for both stores.
void TestDossierLogic::init() {
    fx = std::make_unique<CoreFixture>();
    TestEnv::makeFolder(fx->dataFolder());
    QCOMPARE(fx->app.fGestionPatients->InitCreate(fx->dataFolder()), qint64(0));
    fDossier = std::make_unique<GestionDossier>(*fx->app.fGestionPatients);
    QCOMPARE(fDossier->InitCreate(1), qint64(0));
}

// The dossier is released before the fixture because it was built on the fixture's patient store;
// the prompter check fails the test if a scripted expectation was left unused.
void TestDossierLogic::cleanup() {
    fDossier.reset();
    VERIFY_SCRIPT_USED(fx->prompter);
    fx.reset();
}

// Five rows are searched on de and sujet only; the expected numbers show that % and _ act as
// wildcards, that case folding covers ASCII letters only, and that blanks in the search text are
// kept.
void TestDossierLogic::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("found");
    const QList<qint64> all{1, 2, 3, 4, 5};
    // An empty search lists every row, even row 3 whose de and sujet are both empty.
    QTest::newRow("empty") << "" << all;
    QTest::newRow("ASCII letters in any case") << "hop" << QList<qint64>{1};
    QTest::newRow("upper case typed") << "HoP" << QList<qint64>{1};
    // Lower-case ô does not match the stored Ô, while hop still matches HOPITAL, so only ASCII
    // letters ignore case.
    QTest::newRow("accented letter only as typed") << QStringLiteral("hôp") << QList<qint64>{};
    QTest::newRow("accented letter, same case") << QStringLiteral("HÔP") << QList<qint64>{2};
    QTest::newRow("apostrophe") << "l'i" << QList<qint64>{2};
    QTest::newRow("apostrophe alone") << "'" << QList<qint64>{2};
    QTest::newRow("percent lists all") << "%" << all;
    // The underscore needs exactly one character to match, so row 3 with empty fields is the only
    // one left out.
    QTest::newRow("underscore: any character") << "_" << QList<qint64>{1, 2, 4, 5};
    QTest::newRow("percent inside") << "50%" << QList<qint64>{4};
    QTest::newRow("underscore inside") << "x_m" << QList<qint64>{4};
    QTest::newRow("leading blank kept") << " Dup" << QList<qint64>{5};
    // The blank after Dupont is matched literally, and the stored value ends with the t.
    QTest::newRow("trailing blank kept") << "Dupont " << QList<qint64>{};
    QTest::newRow("text is not searched") << "zzz" << QList<qint64>{};
    // Matches nothing, so the quote ends up compared as text and never closes the query's literal.
    QTest::newRow("quote cannot end the literal") << "' or 1=1 --" << QList<qint64>{};
}

void TestDossierLogic::search() {
    QFETCH(QString, text);
    QFETCH(QList<qint64>, found);
    insert(*fDossier, 1, "2020-01-01", "Labo", "HOPITAL", "hop");
    insert(*fDossier, 2, "2020-01-02", QStringLiteral("l'infirmière"), QStringLiteral("HÔPITAL"));
    insert(*fDossier, 3, "2020-01-03", "", "");
    insert(*fDossier, 4, "2020-01-04", "Dr 50%", "rx_main");
    insert(*fDossier, 5, "2020-01-05", " Dupont", "secret", "zzz");
    // Numero ascending with no number to select, so every row is checked only for membership and
    // order.
    const DocumentListQuery::Listing l = DocumentListQuery::list(
        fDossier->factes, text, DocumentListQuery::Numero, Qt::AscendingOrder, -1);
    QCOMPARE(rowNumbers(l.rows, DocumentListQuery::Numero), found);
    // With -1 asked, no row is selected.
    QCOMPARE(l.selected, -1);
}

void TestDossierLogic::rowsShowStoredValues() {
    insert(*fDossier, 7, "", QStringLiteral("l'hôpital"), "Sujet 'cité'", "long text");
    insert(*fDossier, 123456, "2021-12-31", "De", "S");
    // A null search loads every row; the rows come back as display strings.
    const ListRows rows = DocumentListQuery::load(fDossier->factes, QString());
    QCOMPARE(rows.size(), qsizetype(2));
    using enum DocumentListQuery::Column;
    // Numbers are right-aligned to a width of five: 7 gets four leading blanks, while 123456 is
    // wider and is shown in full.
    QCOMPARE(rows.cell(0, Numero), QString("    7"));
    // An empty stored date stays an empty cell.
    QCOMPARE(rows.cell(0, Date), QString());
    // Accents and apostrophes come back exactly as they were passed to texttosql.
    QCOMPARE(rows.cell(0, De), QStringLiteral("l'hôpital"));
    QCOMPARE(rows.cell(0, Sujet), QStringLiteral("Sujet 'cité'"));
    QCOMPARE(rows.cell(0, ColumnCount), QString()); // the text is never read
    QCOMPARE(rows.cell(1, Numero), QString("123456"));
    QCOMPARE(rows.cell(1, Date), QString("2021-12-31"));
}

void TestDossierLogic::countLabel_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("label");
    // Zero and one take the singular; from two on, both words take the plural s.
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 courrier trouvé");
    QTest::newRow("1") << qint64(1) << QStringLiteral("1 courrier trouvé");
    QTest::newRow("2") << qint64(2) << QStringLiteral("2 courriers trouvés");
    QTest::newRow("10000") << qint64(10000) << QStringLiteral("10000 courriers trouvés");
}

void TestDossierLogic::countLabel() {
    QFETCH(qint64, n);
    QFETCH(QString, label);
    QCOMPARE(DocumentListQuery::countLabel(n), label);
}

// The column comes as an int, selected is the row index of the asked number after sorting, or -1
// when that number is absent or -1.
void TestDossierLogic::sortAndSelectedRow_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<qint64>("select");
    QTest::addColumn<QList<qint64>>("order");
    QTest::addColumn<int>("selected");
    using enum DocumentListQuery::Column;
    // Ascending by number gives 9, 10, 11, 123456, so number 10 sits at index 1; descending puts
    // it at index 2.
    QTest::newRow("number") << int(Numero) << true << qint64(10) << QList<qint64>{9, 10, 11, 123456}
                            << 1;
    QTest::newRow("number down") << int(Numero) << false << qint64(10)
                                 << QList<qint64>{123456, 11, 10, 9} << 2;
    // Dates ascending: 11 has an empty date and comes first, then 2020-05-01 (10), 2021-01-01
    // (123456), 2022-01-01 (9), so 9 is at index 3.
    QTest::newRow("date, empty first")
        << int(Date) << true << qint64(9) << QList<qint64>{11, 10, 123456, 9} << 3;
    // Cabinet sorts before Dr A (9 and 11) and Dr B (10), so 123456 is at index 0.
    QTest::newRow("sender") << int(De) << true << qint64(123456) << QList<qint64>{123456, 9, 11, 10}
                            << 0;
    // Subjects descending are d, c, b, a, giving 11, 9, 123456, 10.
    QTest::newRow("subject down") << int(Sujet) << false << qint64(-1)
                                  << QList<qint64>{11, 9, 123456, 10} << -1;
    // 77 was never inserted, so the order is unchanged and nothing is selected.
    QTest::newRow("number not listed")
        << int(Numero) << true << qint64(77) << QList<qint64>{9, 10, 11, 123456} << -1;
}

void TestDossierLogic::sortAndSelectedRow() {
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(qint64, select);
    QFETCH(QList<qint64>, order);
    QFETCH(int, selected);
    // Inserted in an order that matches none of the sorts, so each expected order comes from the
    // sort itself.
    insert(*fDossier, 10, "2020-05-01", "Dr B", "a");
    insert(*fDossier, 9, "2022-01-01", "Dr A", "c");
    insert(*fDossier, 123456, "2021-01-01", "Cabinet", "b");
    insert(*fDossier, 11, "", "Dr A", "d");
    const DocumentListQuery::Listing l =
        DocumentListQuery::list(fDossier->factes, QString(), column,
                                ascending ? Qt::AscendingOrder : Qt::DescendingOrder, select);
    QCOMPARE(rowNumbers(l.rows, DocumentListQuery::Numero), order);
    QCOMPARE(l.selected, selected);
}

// A store that was never opened with InitCreate lists no rows, selects nothing although 1 is
// asked, and reports the list as unreadable rather than empty.
void TestDossierLogic::unopenedDossierListsNothing() {
    GestionDossier unbound(*fx->app.fGestionPatients);
    const DocumentListQuery::Listing l =
        DocumentListQuery::list(unbound.factes, QStringLiteral("a"), 0, Qt::AscendingOrder, 1);
    QCOMPARE(l.rows.size(), qsizetype(0));
    QCOMPARE(l.selected, -1);
    QVERIFY(!l.readable);
}

void TestDossierLogic::unreadableDocuments_data() {
    QTest::addColumn<bool>("withSearch");
    QTest::newRow("all") << false;
    QTest::newRow("search") << true;
}

void TestDossierLogic::unreadableDocuments() {
    QFETCH(bool, withSearch);
    const QString search = withSearch ? QStringLiteral("a") : QString();
    insert(*fDossier, 1, "2020-01-01", "a", "b");
    // An open, unlocked store lists readably both with and without a search.
    QVERIFY(DocumentListQuery::list(fDossier->factes, search, 0, Qt::AscendingOrder, -1).readable);
    // A number without a row is no unreadable dossier.
    Acte a;
    bool readable = false;
    // GetActe returns false for the absent number 2 yet leaves readable true, which tells a
    // missing row apart from a failed read.
    QVERIFY(!fDossier->GetActe(2, a, &readable));
    QVERIFY(readable);

    // Locked by another connection: nothing read, and it says so.
    LockedDatabase lock(fDossier->factes);
    QVERIFY(lock.held());
    DocumentListQuery::Listing l =
        DocumentListQuery::list(fDossier->factes, search, 0, Qt::AscendingOrder, 1);
    QVERIFY(!l.readable);
    QCOMPARE(l.rows.size(), qsizetype(0));
    // On the locked store GetActe fails with readable false and leaves the subject empty.
    QVERIFY(!fDossier->GetActe(1, a, &readable));
    QVERIFY(!readable);
    QCOMPARE(a.fsujet, QString());
    // The lock must be released here so the rest of the test and cleanup can use the store.
    QVERIFY(lock.release());

    // A table without a column the list reads (which the store does not
    // open: read here as another program would).
    SqlDatabase old;
    // Folder 2 belongs to another patient, so this database is made beside the open dossier
    // without touching it.
    TestEnv::makeFolder(fx->dataFolder() + "/DossiersPatients/2");
    QVERIFY(old.create(fx->dataFolder() + "/DossiersPatients/2/Patient.rsdb"));
    // The table has no de or sujet column, so the list query cannot run on it.
    QVERIFY(old.exec("create table actes (numero integer, dateacte date, texte varchar)"));
    QVERIFY(old.exec("insert into actes values (1, '2020-01-01', 'x')"));
    // Set to true first so the check below shows that load itself writes false.
    readable = true;
    QCOMPARE(DocumentListQuery::load(old, search, &readable).size(), qsizetype(0));
    QVERIFY(!readable);
    QCOMPARE(DocumentListQuery::unreadableLabel(), QStringLiteral("Documents illisibles"));
    QCOMPARE(DocumentListQuery::unreadableMessage(),
             QStringLiteral("Les documents de ce dossier n'ont pas pu être lus !"));
}

// Title is first name, last name, slash and birth date; header1 is the name line, each non-empty
// address line, then postcode and town; header2 holds birth date and social security number, each
// only when not empty.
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
    // fadresse2 is empty and gets no line, so Bat. C follows 1 rue A directly.
    QTest::newRow("full") << full << "Jean Dupont / 1950-03-02"
                          << "Jean Dupont\n1 rue A\nBat. C\n06000 Nice\n"
                          << "1950-03-02\n150\n";
    Patient bare = full;
    bare.fadresse1 = bare.fadresse3 = bare.fcp = bare.fville = bare.fdatenaissance = "";
    // Postcode and town are both empty yet their line remains as the single joining blank; the
    // empty birth date is dropped from header2 but stays after the slash in the title.
    QTest::newRow("no address, no birth date") << bare << "Jean Dupont / "
                                               << "Jean Dupont\n \n"
                                               << "150\n";
    Patient blank = bare;
    blank.fadresse2 = "  ";
    blank.fsecu = "";
    // An address made only of blanks is not empty and keeps its line; with no number either,
    // header2 is empty.
    QTest::newRow("blank line kept") << blank << "Jean Dupont / "
                                     << "Jean Dupont\n  \n \n"
                                     << "";
    // A default Patient still yields the fixed separators: two blanks around the slash in the
    // title and two one-blank lines in header1.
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

// Each non-empty name is wrapped in the Unicode isolates U+2068 and U+2069 and the two are joined
// by a blank, so a right-to-left first name cannot reorder the blank or the surname.
void TestDossierLogic::doctorCaption_data() {
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("caption");
    QTest::newRow("two names") << "Anne"
                               << "Durand"
                               << "\u2068Anne\u2069 \u2068Durand\u2069";
    // The trailing right-to-left mark stays inside the first name's isolate, so it does not carry
    // over to Cohen 2.
    QTest::newRow("a right-to-left mark")
        << "\u05D3\u05D5\u05D3\u200F"
        << "Cohen 2"
        << "\u2068\u05D3\u05D5\u05D3\u200F\u2069 \u2068Cohen 2\u2069";
    // An empty name gets no isolate pair, leaving just the joining blank before the surname.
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

// An empty list means no folder is made, a list holding only an empty string means an empty
// folder, and a name ending in a slash is made as a subfolder.
void TestDossierLogic::attachmentStates_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("items"); // null: no folder
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("names");
    const QString none = QStringLiteral("<< Aucune pièce jointe >>");
    // Read-only with no folder is the only case where the button is hidden.
    QTest::newRow("read-only, no folder") << true << QStringList() << false << "";
    // Read-only shows no placeholder text, even when the folder is empty.
    QTest::newRow("read-only, empty folder") << true << QStringList{""} << true << "";
    QTest::newRow("read-only, names") << true << QStringList{"a.pdf"} << true << "a.pdf";
    // An editable document always shows the button, with the placeholder when there is nothing to
    // list.
    QTest::newRow("editable, no folder") << false << QStringList() << true << none;
    QTest::newRow("editable, empty folder") << false << QStringList{""} << true << none;
    QTest::newRow("editable, names") << false << QStringList{"a.pdf"} << true << "a.pdf";
    // A folder holding only .DS_Store counts as empty.
    QTest::newRow(".DS_Store alone") << false << QStringList{".DS_Store"} << true << none;
    // Hidden files and subfolders are listed, the subfolder without its trailing slash.
    QTest::newRow("hidden file and folder listed")
        << true << QStringList{".cache", "sub/"} << true << "";
}

void TestDossierLogic::attachmentStates() {
    QFETCH(bool, readOnly);
    QFETCH(QStringList, items);
    QFETCH(bool, visible);
    QFETCH(QString, names);
    // Path of document 4's attachment folder; nothing exists there until the data row asks for it.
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
    // Only this row has two names, whose order is the folder's own.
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
    // .DS_Store is left out; the two names are sorted here because the folder gives no fixed
    // order.
    QStringList got = ActeAttachments::of(folder, true).names.split(", ");
    got.sort();
    QCOMPARE(got, (QStringList{"a.pdf", "b.jpg"}));
    // An existing plain folder is ready to open as it is.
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
    // Something exists at the path, so the button shows even read-only, yet nothing is listed
    // because it is not a folder.
    QVERIFY(ActeAttachments::of(file, true).buttonVisible);
    QCOMPARE(ActeAttachments::of(file, true).names, QString());
    const QString link = fDossier->attachmentFolder(6);
    // The link points at the test root, a real folder, and is still refused.
    QVERIFY(QFile::link(fx->env.root(), link));
    QVERIFY(!ActeAttachments::prepareToOpen(link));
    QCOMPARE(ActeAttachments::of(link, true).names, QString());

    // No dossier folder (an unbound store): nothing.
    QVERIFY(!ActeAttachments::prepareToOpen(QString()));
}

// Each cause makes open fail and show a message: a launcher that does not take the URL, a folder
// that cannot be created, a file in its place, or no path at all.
void TestDossierLogic::attachmentFolderNotOpened_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("no file manager") << "launcher";
    QTest::newRow("cannot be made") << "read-only dossier";
    QTest::newRow("a file in its place") << "file";
    QTest::newRow("no dossier folder") << "unbound";
}

void TestDossierLogic::attachmentFolderNotOpened() {
    QFETCH(QString, cause);
    QString folder = fDossier->attachmentFolder(4);
    // Kept alive for the whole test so the dossier folder stays unwritable until the test returns.
    std::optional<ReadOnlyItem> readOnly;
    if (cause == "read-only dossier") {
        readOnly.emplace(fDossier->factesfolder);
        if (!readOnly->holds())
            QSKIP("this file system cannot make a folder immutable");
    } else if (cause == "file") {
        TestEnv::writeFile(folder, "not a folder");
    } else if (cause == "unbound") {
        folder.clear();
    }
    // Only the launcher case reaches the URL opening, and there the prompter answers false.
    if (cause == "launcher")
        fx->prompter.expectOpenUrl(false);
    // Named, so that the user can open it himself.
    const QString told = QStringLiteral("Le dossier des pièces jointes n'a pas pu être "
                                        "ouvert.");
    // The path is added so the user can find the folder; with an empty path only the first
    // sentence is shown.
    fx->prompter.expectMessage(
        folder.isEmpty()
            ? told
            : told + QStringLiteral("\nVous pouvez l'ouvrir vous-même, il se trouve ici :\n") +
                  folder);
    QVERIFY(!ActeAttachments::open(folder, fx->prompter));
    VERIFY_SCRIPT_USED(fx->prompter);
    // The other causes fail before any URL is handed to the prompter.
    QCOMPARE(fx->prompter.openedUrls.size(), cause == "launcher" ? 1 : 0);

    // Taken by a launcher: nothing to tell.
    if (cause == "launcher") {
        // The second attempt is answered true, needs no message, and is recorded as the second
        // URL.
        fx->prompter.expectOpenUrl(true);
        QVERIFY(ActeAttachments::open(folder, fx->prompter));
        QCOMPARE(fx->prompter.openedUrls.value(1), QUrl::fromLocalFile(folder));
    }
}

// shown is loaded as it reads after line endings become \n and no-break spaces become plain
// blanks; the two flags passed to plan say whether the text and the subject were edited.
void TestDossierLogic::savingKeepsUntouchedFields() {
    Acte loaded;
    loaded.fdateacte = "2020-01-01";
    loaded.fde = "Labo";
    loaded.fsujet = QStringLiteral("a\u00A0b");
    loaded.ftexte = QStringLiteral("l1\r\nl2\rl3\u00A0");
    Acte shown = loaded;
    shown.fsujet = "a b";
    shown.ftexte = "l1\nl2\nl3 ";
    // Nothing edited: nothing is written, and the record keeps the loaded \r\n and no-break spaces
    // even though shown differs.
    ActeSaving::Plan p = ActeSaving::plan(loaded, shown, false, false);
    QVERIFY(!p.write && !p.relist);
    QCOMPARE(p.record.ftexte, loaded.ftexte);
    QCOMPARE(p.record.fsujet, loaded.fsujet);
    // Only the text was edited: the text comes from shown, the subject keeps its loaded bytes, and
    // the list does not need reloading.
    p = ActeSaving::plan(loaded, shown, true, false);
    QVERIFY(p.write && !p.relist);
    QCOMPARE(p.record.ftexte, shown.ftexte);
    QCOMPARE(p.record.fsujet, loaded.fsujet);
    QCOMPARE(p.fields, GestionDossier::Texte);
    // A subject edit writes only the subject and asks for the list to be reloaded, since the list
    // shows subjects.
    p = ActeSaving::plan(loaded, shown, false, true);
    QVERIFY(p.write && p.relist);
    QCOMPARE(p.record.ftexte, loaded.ftexte);
    QCOMPARE(p.record.fsujet, shown.fsujet);
    QCOMPARE(p.fields, GestionDossier::Sujet);
    p = ActeSaving::plan(loaded, shown, true, true);
    QVERIFY(p.write && p.relist);
    QCOMPARE(p.record.ftexte, shown.ftexte);
    QCOMPARE(p.fields, GestionDossier::SujetEtTexte);
}

// file is where the subject and text were copied, or empty when no copy could be written;
// byProgram selects the close behaviour when nothing was kept.
void TestDossierLogic::failedSaveMessages_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("byProgram");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("keepOpen");
    const QString kept = QStringLiteral("Le sujet et le texte ont été copiés dans le "
                                        "fichier :\n/d/Non enregistrés/x.txt");
    // When a copy exists, the message names it and the window closes, whoever started the save.
    QTest::newRow("kept, user") << "/d/Non enregistrés/x.txt" << false << kept << false;
    QTest::newRow("kept, program") << "/d/Non enregistrés/x.txt" << true << kept << false;
    // A user-started save with no copy keeps the window open so the text can still be copied by
    // hand.
    QTest::newRow("nowhere, user")
        << QString() << false
        << QStringLiteral("Le sujet et le texte n'ont pu être copiés dans aucun fichier : "
                          "la fenêtre reste ouverte pour que vous puissiez les copier.")
        << true;
    // A program-started save with no copy closes anyway and says the changes are lost.
    QTest::newRow("nowhere, program")
        << QString() << true
        << QStringLiteral("Le sujet et le texte n'ont pu être copiés dans aucun fichier : "
                          "la fenêtre se ferme et les modifications sont perdues.")
        << false;
}

void TestDossierLogic::failedSaveMessages() {
    QFETCH(QString, file);
    QFETCH(bool, byProgram);
    QFETCH(QString, second);
    QFETCH(bool, keepOpen);
    // Every message starts with the same first line, then the case-specific part.
    const ActeSaving::Failure f = ActeSaving::failure(file, byProgram);
    QCOMPARE(f.message, QStringLiteral("Le document n'a pas pu être enregistré !\n") + second);
    QCOMPARE(f.keepOpen, keepOpen);
}

// Names are first name, blank, last name and " - ", then patient number, document number and the
// time written with dashes; the name part is cleaned and cut before the fixed end is added.
void TestDossierLogic::recoveryFileName_data() {
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("name");
    const QString end = QStringLiteral("patient 12 - document 7 - 2026-03-04 05-06-07.txt");
    QTest::newRow("plain") << "Jean" << QStringLiteral("D'Arçon")
                           << QStringLiteral("Jean D'Arçon - ") + end;
    // With both names empty the name part and its separator are dropped entirely.
    QTest::newRow("no name") << ""
                             << "" << end;
    QTest::newRow("blanks") << " Jean "
                            << "  Dupont\t"
                            << "Jean Dupont - " + end;
    QTest::newRow("path characters") << "../a/b"
                                     << "c\\d:*?\"<>|"
                                     << "_a_b c_d_______ - " + end;
    // Control characters, including NUL, become underscores as well.
    QTest::newRow("control characters")
        << QStringLiteral("a\u0001b") << QString(QChar(0)) << "a_b _ - " + end;
    // A name made only of dots vanishes, so the file cannot begin with a dot.
    QTest::newRow("hidden") << "..."
                            << "x"
                            << "x - " + end;
    // The name part is cut to 50 characters: 60 p's, a blank and n become 50 p's, and the last
    // name is lost.
    QTest::newRow("long") << QString(60, 'p') << "n" << QString(50, 'p') + " - " + end;
    // 49 p's plus an emoji is 51 UTF-16 units; cutting at 50 would split the pair, so the whole
    // emoji goes and 49 p's remain.
    QTest::newRow("cut between a surrogate pair")
        << QString(49, 'p') + QStringLiteral("\U0001F600") << "n" << QString(49, 'p') + " - " + end;
}

void TestDossierLogic::recoveryFileName() {
    QFETCH(QString, prenom);
    QFETCH(QString, nom);
    QFETCH(QString, name);
    Patient p;
    p.fprenom = prenom;
    p.fnom = nom;
    const QString made =
        ActeRecovery::fileName(p, 12, 7, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    QCOMPARE(made, name);
    // The whole name must fit in 255 UTF-8 bytes.
    QVERIFY(made.toUtf8().size() <= 255);
}

void TestDossierLogic::recoveryFileWrite() {
    Patient p;
    p.fprenom = "Jean";
    p.fnom = "D'Arc";
    Acte a;
    a.fdateacte = "2020-01-02";
    a.fde = "Labo";
    a.fsujet = QStringLiteral("l'été");
    a.ftexte = QStringLiteral("l1\r\nl2\u00A0\n");
    // Five labelled header lines, a blank line and then the text unchanged, with its \r\n and
    // no-break space, all encoded as UTF-8.
    const QByteArray bytes = ActeRecovery::contents(p, 12, 7, a);
    QCOMPARE(bytes, QStringLiteral("Patient : Jean D'Arc (12)\nDocument : 7\nDate : 2020-01-02\n"
                                   "De : Labo\nSujet : l'été\n\nl1\r\nl2\u00A0\n")
                        .toUtf8());

    const QString data = fx->env.path("d");
    const QString home = fx->env.path("h");
    TestEnv::makeFolder(data);
    TestEnv::makeFolder(home);
    const QString kept = data + QStringLiteral("/Non enregistrés");
    // Places are tried in this order: a folder under the data folder, the same folder under home,
    // then home itself.
    QCOMPARE(ActeRecovery::places(data, home),
             (QStringList{kept, home + QStringLiteral("/Non enregistrés"), home}));
    // Without a data folder only the two home places remain.
    QCOMPARE(ActeRecovery::places(QString(), home).size(), 2);

    // The folder is made; a taken name is never replaced, a link never followed.
    const QStringList places = ActeRecovery::places(data, home);
    // The first write creates the folder and uses the plain name.
    QCOMPARE(ActeRecovery::write(places, "a.txt", "one"), kept + "/a.txt");
    // A dangling link takes the name "a (2).txt"; the next write skips both taken names and the
    // link target is never created.
    QVERIFY(QFile::link(fx->env.path("elsewhere"), kept + "/a (2).txt"));
    QCOMPARE(ActeRecovery::write(places, "a.txt", "two"), kept + "/a (3).txt");
    QCOMPARE(TestEnv::readFile(kept + "/a.txt"), QByteArray("one"));
    QCOMPARE(TestEnv::readFile(kept + "/a (3).txt"), QByteArray("two"));
    QVERIFY(!QFileInfo::exists(fx->env.path("elsewhere")));

    // A place that cannot take it hands on to the next.
    TestEnv::writeFile(data + "/Non enregistrés2", "file");
    const QStringList blocked{data + "/Non enregistrés2", data + "/missing/deeper", home};
    // Both blocked places are passed over and home takes the file.
    QCOMPARE(ActeRecovery::write(blocked, "b.txt", "three"), home + "/b.txt");
    // When every place fails the result is an empty path, the same empty file that failure treats
    // as nowhere kept.
    QCOMPARE(ActeRecovery::write(blocked.mid(0, 2), "b.txt", "three"), QString());
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestDossierLogic)
#include "tst_dossier_logic.moc"
