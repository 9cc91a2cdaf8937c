/*
 * Checks the widths of the program's list columns: headings fit, columns stay inside the viewport,
 * the inbox columns share the width, the patient list's fixed widths follow a base layout, and
 * date, number and postcode cells show whole in several lists at two font sizes.
 * verifyHeadingsInView and verifyNoHelpTags are the shared checks. Each test opens the program
 * through GuiFixture or Program, fills a list, waits for its window to be exposed, then measures
 * the header's sections. valuesShowWhole sets the application font before the program is built and
 * restores it on the way out, so the next row starts from the toolkit's font.
 */
#include "app/GuiApp.h"
#include "app/SuperListBox.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/TabPanel.h"
#include "support/CellMargins.h"
#include "support/GuiFixture.h"
#include "support/HprimText.h"
#include "support/Program.h"
#include "ui/doctors/DoctorsListQuery.h"
#include "ui/doctors/wlistemedecins.h"
#include "ui/dossier/DocumentListQuery.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/InboxScan.h"
#include "ui/main/PatientListQuery.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/wFindDossier.h"

#include <QApplication>
#include <QScopeGuard>
#include <QStyle>
#include <memory>

#include <QDir>
#include <QHeaderView>
#include <QMap>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// Every column lies inside the list and is wide enough for its heading.
void verifyHeadingsInView(ListBox& list) {
    QVERIFY(list.isVisible());
    // The list must be filled until a vertical scroll bar shows, so that the checks measure the
    // viewport it narrows; the message tells the test writer to add rows.
    QTRY_VERIFY2(list.verticalScrollBar()->isVisible(), "fill the list past its height");
    const QHeaderView* header = list.horizontalHeader();
    const int columns = list.model()->columnCount();
    for (int i = 0; i < columns; ++i) {
        const QString heading = list.model()->headerData(i, Qt::Horizontal).toString();
        // The section's size hint is what its heading needs; a narrower section would cut the
        // heading.
        QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i), qPrintable(heading));
        // Each section's right edge lies inside the viewport, so no column needs horizontal
        // scrolling to be seen.
        QVERIFY2(header->sectionViewportPosition(i) + header->sectionSize(i) <=
                     list.viewport()->width(),
                 qPrintable(heading));
    }
}

void verifyNoHelpTags(const ListBox& list) {
    for (int r = 0; r < list.model()->rowCount(); ++r)
        for (int c = 0; c < list.model()->columnCount(); ++c)
            QVERIFY(!list.model()->index(r, c).data(Qt::ToolTipRole).isValid());
}

} // namespace

class TestListColumns : public QObject {
    Q_OBJECT
private slots:
    void inboxColumnsShareTheWidth();
    void patientListAndCommands();
    void searchDialogHeadingsWhole();
    void valuesShowWhole_data();
    void valuesShowWhole();
};

void TestListColumns::inboxColumnsShareTheWidth() {
    GuiFixture prog;
    prog.openProgram();
    const QString import = prog.env.path(QStringLiteral("import"));
    QDir().mkpath(import);
    // The program reads its inbox from this fresh folder, set before the files are written.
    prog.app.fImportFolder = import;
    // Twelve letters with distinct senders, enough rows for the scroll bar that
    // verifyHeadingsInView waits for.
    for (int i = 0; i < 12; ++i)
        HprimText{.emetteur = "Dr Martin " + QByteArray::number(i), .corps = {"texte"}}.write(
            import + QStringLiteral("/courrier-%1.txt").arg(i));
    WBrisolt* w = WBrisolt::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Tab 1 holds the inbox list, which must be visible to be measured.
    w->TabPanel1->setCurrentIndex(1);
    QCOMPARE(w->ListeRecus->rowCountList(), 12);
    verifyHeadingsInView(*w->ListeRecus);
    // "Fichier" has a fair share, not what the others left over.
    const QHeaderView* header = w->ListeRecus->horizontalHeader();
    // At least an even share: the viewport's width divided by the number of columns.
    QVERIFY(header->sectionSize(InboxScan::Fichier) >=
            w->ListeRecus->viewport()->width() / InboxScan::ColumnCount);
    for (int i = 0; i < InboxScan::ColumnCount; ++i)
        QCOMPARE(header->sectionResizeMode(i), QHeaderView::Interactive);
    verifyNoHelpTags(*w->ListeRecus);
    prog.quit();
}

void TestListColumns::patientListAndCommands() {
    GuiFixture prog;
    prog.openProgram();
    Patient p;
    p.fprenom = QStringLiteral("Jean");
    p.fnom = QStringLiteral("Dupont");
    QVERIFY(prog.reg().AddPatient(p) > 0);
    WBrisolt* w = WBrisolt::instance();
    using enum PatientListQuery::Column;
    const QHeaderView* header = w->ListePatients->horizontalHeader();
    // The patient list's columns cannot be resized.
    for (int i = 0; i < ColumnCount; ++i)
        QCOMPARE(header->sectionResizeMode(i), QHeaderView::Fixed);
    // "50,200,220,70,70", but a number, a date and a postcode whole: what
    // they need more comes from "Prénom" and "Nom", in their proportions.
    const QMap<int, int> widths{
        {Dossier, 50}, {Prenom, 200}, {Nom, 220}, {Naissance, 70}, {CP, 70}};
    int more = 0;
    for (int i : {Dossier, Naissance, CP}) {
        QVERIFY(header->sectionSize(i) >= widths[i]);
        more += header->sectionSize(i) - widths[i];
    }
    // Worked: if Dossier takes 60, Naissance 80 and CP 70, more is 30 and Prénom and Nom together
    // get 390.
    QCOMPARE(header->sectionSize(Prenom) + header->sectionSize(Nom), 420 - more);
    // Prénom to Nom stays 200 to 220, compared by cross-multiplying: with 186 and 204, 186×220 −
    // 204×200 = 120, within the 420 allowed.
    QVERIFY(qAbs(header->sectionSize(Prenom) * 220 - header->sectionSize(Nom) * 200) <= 420);
    QCOMPARE(w->ListePatients->rowCountList(), 1);
    verifyNoHelpTags(*w->ListePatients);
    // Each command button is raised and never takes focus.
    for (QPushButton* b :
         {w->BevelButton1, w->BevelButtonmodifier, w->BevelButtonsupprimer, w->BevelButton4,
          w->BevelButtonVoirDossier, w->pjbutton, w->BevelButton5, w->BevelButtonExporterDosiers}) {
        QVERIFY2(!b->isFlat(), qPrintable(b->objectName()));
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    // The filing button is only checked to be raised, not for focus.
    QVERIFY(!w->PushButtonRanger->isFlat());
    prog.quit();
}

void TestListColumns::searchDialogHeadingsWhole() {
    GuiFixture prog;
    prog.openProgram();
    wFindDossier d;
    using enum PatientListQuery::Column;
    // Twelve rows, each value placed by its named column, enough to bring up the scroll bar.
    for (int i = 0; i < 12; ++i)
        d.Listepatients->addRow(
            ListRows::byColumn(ColumnCount, {{Dossier, QStringLiteral("   %1").arg(i)},
                                             {Prenom, "Jean"},
                                             {Nom, "Dupont"},
                                             {Naissance, "1960-02-01"},
                                             {CP, "75011"},
                                             {Ville, "Paris"}}));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The search dialog keeps its size of 622 by 434.
    QCOMPARE(d.size(), QSize(622, 434));
    verifyHeadingsInView(*d.Listepatients);
    verifyNoHelpTags(*d.Listepatients);
    QVERIFY(!d.BevelButton1->isFlat());
    d.close();
    prog.quit();
}

void TestListColumns::valuesShowWhole_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("fontSize"); // 0: the toolkit's
    // Ten rows: each of five lists at the toolkit's font and at a 17 px font.
    for (int size : {0, 17})
        for (const char* list : {"patients", "search", "documents", "doctors", "inbox"})
            QTest::addRow("%s, font %d", list, size) << QString::fromLatin1(list) << size;
}

// Every date, number and postcode cell of each list shows its text whole, at
// the window's size, in the list's own font.
void TestListColumns::valuesShowWhole() {
    QFETCH(QString, list);
    QFETCH(int, fontSize);
    const QFont toolkit = QApplication::font();
    if (fontSize > 0) {
        QFont f = toolkit;
        f.setPixelSize(fontSize);
        // Set before Program is built, so its windows take the larger font.
        QApplication::setFont(f);
    }
    // Restores the toolkit's font on every way out, a failing check's early return included.
    auto restore = qScopeGuard([&] { QApplication::setFont(toolkit); });
    Program p;
    // The column and the widest value of each of its cells.
    QList<std::pair<int, QString>> cells;
    ListBox* box = nullptr;
    std::unique_ptr<wFindDossier> search;
    // The search dialog is made here and owned by search; the patient list belongs to the main
    // window.
    if (list == "patients" || list == "search") {
        using enum PatientListQuery::Column;
        if (list == "patients") {
            box = p.w->ListePatients;
        } else {
            search = std::make_unique<wFindDossier>();
            box = search->Listepatients;
        }
        box->addRow(ListRows::byColumn(ColumnCount, {{Dossier, "123456"},
                                                     {Prenom, "Jeanne"},
                                                     {Nom, "Dupont"},
                                                     {Naissance, "1958-08-28"},
                                                     {CP, "88888"},
                                                     {Ville, "Paris"}}),
                    123456);
        cells = {{Dossier, "123456"}, {Naissance, "1958-08-28"}, {CP, "88888"}};
        if (search)
            search->show();
    } else if (list == "documents") {
        using enum DocumentListQuery::Column;
        // Adds a patient and opens its dossier, whose first window holds the document list.
        p.voir(p.add("Jeanne", "Dupont"));
        wDossierPatient* d = p.w->fwDossier.at(0);
        QVERIFY(d);
        box = d->ListeActes;
        box->addRow(
            ListRows::byColumn(
                ColumnCount,
                {{Numero, "123456"}, {Date, "2028-08-28"}, {De, "Laboratoire"}, {Sujet, "Bilan"}}),
            123456);
        cells = {{Numero, "123456"}, {Date, "2028-08-28"}};
    } else if (list == "doctors") {
        using enum DoctorsListQuery::Column;
        // Opens the doctors list; its window is then fetched from the application.
        p.w->ListeMedecins();
        auto* doctors = qobject_cast<wlistemedecins*>(p.app.ffenlistemed.object());
        QVERIFY(doctors);
        box = doctors->ListeMedecins;
        box->addRow(ListRows::byColumn(ColumnCount, {{Numero, "123456"},
                                                     {Prenom, "Anne"},
                                                     {Nom, "Durand"},
                                                     {Adresse, "3 rue"},
                                                     {CP, "88888"},
                                                     {Ville, "Paris"},
                                                     {Zephyl, "a@z.fr"},
                                                     {RPPS, "80808080808"}}),
                    123456);
        cells = {{Numero, "123456"}, {CP, "88888"}, {RPPS, "80808080808"}};
    } else {
        using enum InboxScan::Column;
        // The inbox tab is made current so its list is visible when measured.
        p.w->TabPanel1->setCurrentIndex(1);
        box = p.w->ListeRecus;
        box->addRow(ListRows::byColumn(ColumnCount, {{Prenom, "Jeanne"},
                                                     {Nom, "Dupont"},
                                                     {Naissance, "1958-08-28"},
                                                     {CP, "88888"},
                                                     {Ville, "Paris"},
                                                     {Date, "2028-08-28"},
                                                     {De, "Dr Martin"},
                                                     {Sujet, "Bilan"},
                                                     {Fichier, "b.txt"}}));
        // Unlike the other lists, the inbox row is added without a key.
        cells = {{Naissance, "1958-08-28"}, {CP, "88888"}, {Date, "2028-08-28"}};
    }
    QWidget* window = box->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(box->isVisible());
    const QFontMetrics metrics(box->font());
    // The list's font height matches the application's, so the font set above reached the list.
    QCOMPARE(metrics.height(), QFontMetrics(QApplication::font()).height());
    // The text's room in a cell: its width less the margins the style draws
    // and the grid line.
    const int margins = cellMargins(*box);
    const QHeaderView* header = box->horizontalHeader();
    for (const auto& [column, text] : cells) {
        const QString heading = box->model()->headerData(column, Qt::Horizontal).toString();
        const QString what = heading + ": " + text;
        // Each text fits in its section less the margins and the grid line.
        QVERIFY2(metrics.horizontalAdvance(text) <= header->sectionSize(column) - margins,
                 qPrintable(what + " in " + QString::number(header->sectionSize(column))));
        // And each measured column lies wholly inside the viewport.
        QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <=
                     box->viewport()->width(),
                 qPrintable(what));
    }
}

QTEST_MAIN(TestListColumns)
#include "tst_list_columns.moc"
