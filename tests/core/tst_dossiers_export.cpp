#include "support/StoreFixture.h"
#include "ui/main/DossierWindowTable.h"
#include "ui/main/DossiersExport.h"

#include <QTest>

namespace {

// Six slots of dossier windows, recording what the export does with them. The
// "exporter" may write report lines, as the register's exporter does.
class FakeTable : public DossierWindowTable {
public:
    qint64 shown[6] = {-1, -1, -1, -1, -1, -1}; // patient shown, -1 free
    QStringList events;
    QString* report = nullptr;
    QList<qint64> failing; // patients whose export writes a problem line

    bool showsPatient(int slot, qint64 id) const override { return shown[slot] == id; }
    int freeSlot() override {
        for (int i = 0; i < 6; ++i)
            if (shown[i] < 0)
                return i;
        return -1;
    }
    void openDossier(int slot, qint64 id) override {
        QVERIFY(shown[slot] < 0);
        shown[slot] = id;
        events << QStringLiteral("open %1 in %2").arg(id).arg(slot);
    }
    void exportDossier(int slot) override {
        events << QStringLiteral("export %1 from %2").arg(shown[slot]).arg(slot);
        if (failing.contains(shown[slot]))
            *report += QStringLiteral("Le dossier du patient %1 n'a pu \u00EAtre ouvert !\n")
                           .arg(shown[slot]);
    }
    void closeDossier(int slot) override {
        events << QStringLiteral("close %1").arg(slot);
        shown[slot] = -1;
    }
};

const QString kDone =
    QStringLiteral("Exportation termin\u00E9e. Nombre de dossiers-patient export\u00E9s : ");
const QString kIncomplete = QStringLiteral("\nL'exportation n'est pas compl\u00E8te !");

QString problem(qint64 n) {
    return QStringLiteral("Probl\u00E8me d'exportation patient %1 fermez les dossiers patients "
                          "avant d'exporter\n")
        .arg(n);
}

// The export needs no application object: the table, a register, a prompter
// and the Documents folder.
DossiersExport exportOf(DossierWindowTable& table, StoreFixture& f) {
    return DossiersExport(table, f.reg, f.prompter, f.env.locations().documentsFolder);
}

} // namespace

class TestDossiersExport : public QObject {
    Q_OBJECT
private slots:
    void cancelExportsNothing();
    void temporaryWindowsShareOneFreeSlot();
    void openWindowExportsAndStaysOpen();
    void allSlotsTakenReportsThePatient();
    void exporterLineHidesTheCount();
    void nothingSelected();
};

void TestDossiersExport::cancelExportsNothing() {
    StoreFixture f;
    FakeTable table;
    QString report = QStringLiteral("old report\n");
    QString folder = QStringLiteral("/former");
    f.prompter.expectChooseFolder(QString());
    DossiersExport e = exportOf(table, f);
    QVERIFY(!e.run({1, 2}, report, folder));
    QCOMPARE(report, QString());
    QCOMPARE(folder, QStringLiteral("/former"));
    QVERIFY(table.events.isEmpty());
    QCOMPARE(f.prompter.folderRequests,
             (QList<QStringList>{{QStringLiteral("Choisir un dossier d'exportation"), QString(),
                                  QStringLiteral("OK"), f.env.locations().documentsFolder}}));
    VERIFY_SCRIPT_USED(f.prompter);
}

void TestDossiersExport::temporaryWindowsShareOneFreeSlot() {
    StoreFixture f;
    FakeTable table;
    for (int i : {0, 1, 2, 4, 5})
        table.shown[i] = 100 + i;
    QString report, folder;
    table.report = &report;
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({7, 8, 9}, report, folder));
    QCOMPARE(folder, QStringLiteral("/dest"));
    QCOMPARE(table.events, (QStringList{"open 7 in 3", "export 7 from 3", "close 3", "open 8 in 3",
                                        "export 8 from 3", "close 3", "open 9 in 3",
                                        "export 9 from 3", "close 3"}));
    QCOMPARE(e.count(), 3);
    QCOMPARE(report, kDone + QStringLiteral("3"));
    VERIFY_SCRIPT_USED(f.prompter);
}

void TestDossiersExport::openWindowExportsAndStaysOpen() {
    StoreFixture f;
    FakeTable table;
    table.shown[2] = 5;
    table.shown[4] = 5; // the first window found serves
    QString report, folder;
    table.report = &report;
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({5, 6}, report, folder));
    QCOMPARE(table.events,
             (QStringList{"export 5 from 2", "open 6 in 0", "export 6 from 0", "close 0"}));
    QCOMPARE(table.shown[2], 5);
    QCOMPARE(report, kDone + QStringLiteral("2"));
}

void TestDossiersExport::allSlotsTakenReportsThePatient() {
    StoreFixture f;
    FakeTable table;
    for (int i = 0; i < 6; ++i)
        table.shown[i] = 10 + i;
    QString report, folder;
    table.report = &report;
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({11, 99, 15, 98}, report, folder));
    QCOMPARE(table.events, (QStringList{"export 11 from 1", "export 15 from 5"}));
    QCOMPARE(e.count(), 2);
    QCOMPARE(report, problem(99) + problem(98) + kIncomplete);
}

void TestDossiersExport::exporterLineHidesTheCount() {
    StoreFixture f;
    FakeTable table;
    QString report, folder;
    table.report = &report;
    table.failing = {2};
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({1, 2, 3}, report, folder));
    QCOMPARE(e.count(), 3);
    QCOMPARE(report,
             QStringLiteral("Le dossier du patient 2 n'a pu \u00EAtre ouvert !\n") + kIncomplete);
}

void TestDossiersExport::nothingSelected() {
    StoreFixture f;
    FakeTable table;
    QString report, folder;
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({}, report, folder));
    QCOMPARE(report, kDone + QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestDossiersExport)
#include "tst_dossiers_export.moc"
