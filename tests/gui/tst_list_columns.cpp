#include "app/GuiApp.h"
#include "app/SuperListBox.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/TabPanel.h"
#include "support/GuiFixture.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/wFindDossier.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// Every column lies inside the list and is wide enough for its heading.
void verifyHeadingsInView(ListBox& list) {
    QVERIFY(list.isVisible());
    QTRY_VERIFY2(list.verticalScrollBar()->isVisible(), "fill the list past its height");
    const QHeaderView* header = list.horizontalHeader();
    const int columns = list.model()->columnCount();
    for (int i = 0; i < columns; ++i) {
        const QString heading = list.model()->headerData(i, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i), qPrintable(heading));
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

QByteArray hprimFile(int i) {
    return "4711\nDUPONT\nJEAN\n3 rue\n\n75011 PARIS\n01/02/1960\n1600275\n\n15/03/2024\n"
           "Dr Martin " +
           QByteArray::number(i) + "\nDr Ormelin\ntexte\n";
}

} // namespace

class TestListColumns : public QObject {
    Q_OBJECT
private slots:
    void inboxColumnsShareTheWidth();
    void patientListAndCommands();
    void searchDialogHeadingsWhole();
};

void TestListColumns::inboxColumnsShareTheWidth() {
    GuiFixture prog;
    prog.openProgram();
    const QString import = prog.env.path(QStringLiteral("import"));
    QDir().mkpath(import);
    prog.app.fImportFolder = import;
    for (int i = 0; i < 12; ++i)
        TestEnv::writeFile(import + QStringLiteral("/courrier-%1.txt").arg(i), hprimFile(i));
    WBrisolt* w = WBrisolt::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->TabPanel1->setCurrentIndex(1);
    QCOMPARE(w->ListeRecus->rowCountList(), 12);
    verifyHeadingsInView(*w->ListeRecus);
    // "Fichier" has a fair share, not what the others left over.
    const QHeaderView* header = w->ListeRecus->horizontalHeader();
    QVERIFY(header->sectionSize(8) >= w->ListeRecus->viewport()->width() / 9);
    for (int i = 0; i < 9; ++i)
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
    const QHeaderView* header = w->ListePatients->horizontalHeader();
    const QList<int> widths{50, 200, 220, 70, 70};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(header->sectionResizeMode(i), QHeaderView::Fixed);
        if (i < widths.size())
            QCOMPARE(header->sectionSize(i), widths[i]);
    }
    QCOMPARE(w->ListePatients->rowCountList(), 1);
    verifyNoHelpTags(*w->ListePatients);
    for (QPushButton* b :
         {w->BevelButton1, w->BevelButtonmodifier, w->BevelButtonsupprimer, w->BevelButton4,
          w->BevelButtonVoirDossier, w->pjbutton, w->BevelButton5, w->BevelButtonExporterDosiers}) {
        QVERIFY2(b->isFlat(), qPrintable(b->objectName()));
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    QVERIFY(!w->PushButtonRanger->isFlat());
    prog.quit();
}

void TestListColumns::searchDialogHeadingsWhole() {
    GuiFixture prog;
    prog.openProgram();
    wFindDossier d;
    for (int i = 0; i < 12; ++i)
        d.Listepatients->addRow({QStringLiteral("   %1").arg(i), QStringLiteral("Jean"),
                                 QStringLiteral("Dupont"), QStringLiteral("1960-02-01"),
                                 QStringLiteral("75011"), QStringLiteral("Paris")});
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.size(), QSize(622, 434));
    verifyHeadingsInView(*d.Listepatients);
    verifyNoHelpTags(*d.Listepatients);
    QVERIFY(d.BevelButton1->isFlat());
    d.close();
    prog.quit();
}

QTEST_MAIN(TestListColumns)
#include "tst_list_columns.moc"
