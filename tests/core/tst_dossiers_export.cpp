/*
 * Tests DossiersExport, the export of a list of patients' dossiers, against a fake main window
 * that keeps its dossier windows in a real WindowTable. Windows stands in for the main window: it
 * answers the export's questions about slots and opens temporary windows in a free slot. Windows
 * and ExportWindow write every open, export and close to a text log that each test compares line
 * for line. A failing patient's export appends its problem line to the same report string the test
 * hands to run, so the exporter's lines and the export's own lines end up in one report. Each test
 * builds a StoreFixture for the register and the scripted folder prompter, runs one export and
 * checks the events, count() and the report.
 */
#include "app/WindowTable.h"
#include "support/FakeDossierWindow.h"
#include "support/FakeMainWindow.h"
#include "support/ScriptedProgress.h"
#include "support/StoreFixture.h"
#include "ui/main/DossiersExport.h"

#include <QTest>
#include <memory>
#include <vector>

namespace {

// Declared ahead because each ExportWindow keeps a reference to the table that owns it, and
// Windows in turn stores ExportWindow objects in its table.
class Windows;

// A dossier window as the export sees it: it records its export and its
// close, and its close step frees its slot.
class ExportWindow : public QObject, public FakeDossierWindow {
public:
    // Keeps the owning table and its slot so that each event line can name the slot the window
    // sits in.
    ExportWindow(Windows& main, int slot, qint64 id)
        : FakeDossierWindow(id), fMain(main), fSlot(slot) {}
    void exporterdossier() override;
    void closeWindow() override;
    // Does nothing, so bringing a window forward leaves no trace in events; the expected event
    // lists hold only opens, exports and closes.
    void bringToFront() {}
    // Queues a callback for the next close. closeWindow runs each queued callback once and then
    // drops it.
    void whenClosed(std::function<void()> f) { fClosed.push_back(std::move(f)); }

private:
    Windows& fMain;
    int fSlot;
    // Callbacks waiting for the next close, in the order they were registered.
    std::vector<std::function<void()>> fClosed;
};

// The main window's dossier windows in a real table, recording what the
// export does with them. The "exporter" may write report lines, as the
// register's exporter does.
class Windows : public FakeMainWindow {
public:
    // Built with the member that gives each window's patient number; freeSlot and at answer the
    // export's questions about slots.
    WindowTable<ExportWindow> dossiers{&ExportWindow::patientNumber};
    // One line per open, export and close, in the order they happened; tests compare it word for
    // word, so its wording is part of what they check.
    QStringList events;
    // Where a failing export writes its problem line. Tests that expect such lines point it at the
    // same string they pass to run.
    QString* report = nullptr;
    QList<qint64> failing; // patients whose export writes a problem line

    // Patient id's window in slot, opened by the user.
    void open(int slot, qint64 id) { dossiers.put(slot, make(slot, id)); }
    // Patient number shown in the slot, or -1 when the slot is empty.
    qint64 shown(int slot) const {
        const ExportWindow* w = dossiers.at(slot);
        return w ? w->patientNumber() : -1;
    }
    // How the export looks at the user's windows: the slot's window, or null when the slot is
    // free.
    DossierWindowLink* dossierWindow(int slot) const override { return dossiers.at(slot); }
    // Opens a temporary window in the free slot the table gives (slot 3 when 0, 1, 2, 4 and 5 are
    // taken). With no free slot it returns null, and the export turns that into a problem line for
    // the patient.
    WindowRef<DossierWindowLink> openDossierForExport(qint64 id) override {
        const int slot = dossiers.freeSlot();
        if (slot < 0)
            return nullptr;
        ExportWindow* w = make(slot, id);
        dossiers.put(slot, w);
        // Logged after the window is in its slot, so an open line always comes before that
        // window's export and close lines.
        events << QStringLiteral("open %1 in %2").arg(id).arg(slot);
        return WindowRef<DossierWindowLink>(w);
    }

private:
    // Owns every window ever made, closed ones included, so the plain pointers held in the table
    // stay valid until the whole Windows object goes.
    std::vector<std::unique_ptr<ExportWindow>> fWindows;
    ExportWindow* make(int slot, qint64 id) {
        fWindows.push_back(std::make_unique<ExportWindow>(*this, slot, id));
        return fWindows.back().get();
    }
};

// Logs the export with the patient and the slot. For a patient listed in failing it also appends
// the same line the register's exporter writes when a dossier cannot be opened.
void ExportWindow::exporterdossier() {
    fMain.events << QStringLiteral("export %1 from %2").arg(fId).arg(fSlot);
    if (fMain.failing.contains(fId))
        *fMain.report += QStringLiteral("Le dossier du patient %1 n'a pu être ouvert !\n").arg(fId);
}

void ExportWindow::closeWindow() {
    fMain.events << QStringLiteral("close %1").arg(fSlot);
    // Moved out before any callback runs, so the member is empty afterwards and a second close
    // runs nothing; a callback that registers another one adds it to the emptied member, not to
    // the list being walked.
    const auto closed = std::move(fClosed);
    for (const auto& f : closed)
        f();
}

// Start of the report for a finished export; tests append the count, e.g. kDone + "3" after three
// dossiers.
const QString kDone =
    QStringLiteral("Exportation terminée. Nombre de dossiers-patient exportés : ");
// Appended when a problem line was written, in place of the count sentence.
const QString kIncomplete = QStringLiteral("\nL'exportation n'est pas complète !");

// The line the export writes for patient n when it can get no window for it, as when every slot is
// taken.
QString problem(qint64 n) {
    return QStringLiteral("Problème d'exportation patient %1 fermez les dossiers patients "
                          "avant d'exporter\n")
        .arg(n);
}

// The export needs no application object: the main window, a register, a
// prompter and the Documents folder.
DossiersExport exportOf(Windows& main, StoreFixture& f) {
    // The Documents folder is the starting place offered to the folder chooser, as
    // cancelExportsNothing sees in the recorded request.
    return DossiersExport(main, f.reg, f.prompter, f.env.locations().documentsFolder);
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
    void stoppedBetweenDossiers_data();
    void stoppedBetweenDossiers();
};

// An empty answer from the folder chooser cancels the export: run returns false, empties the
// report it was given, leaves the folder argument as it was, and touches no window.
void TestDossiersExport::cancelExportsNothing() {
    StoreFixture f;
    Windows table;
    QString report = QStringLiteral("old report\n");
    QString folder = QStringLiteral("/former");
    f.prompter.expectChooseFolder(QString());
    DossiersExport e = exportOf(table, f);
    QVERIFY(!e.run({1, 2}, report, folder));
    QCOMPARE(report, QString());
    QCOMPARE(folder, QStringLiteral("/former"));
    QVERIFY(table.events.isEmpty());
    // The request carries the title, an empty second field, the button text and the Documents
    // folder as its starting place.
    QCOMPARE(f.prompter.folderRequests,
             (QList<QStringList>{{QStringLiteral("Choisir un dossier d'exportation"), QString(),
                                  QStringLiteral("OK"), f.env.locations().documentsFolder}}));
    VERIFY_SCRIPT_USED(f.prompter);
}

// With only slot 3 free, each of the three patients is opened there, exported and closed before
// the next one opens, so a single free slot is enough for any number of dossiers.
void TestDossiersExport::temporaryWindowsShareOneFreeSlot() {
    StoreFixture f;
    Windows table;
    for (int i : {0, 1, 2, 4, 5})
        table.open(i, 100 + i);
    QString report, folder;
    table.report = &report;
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({7, 8, 9}, report, folder));
    QCOMPARE(folder, QStringLiteral("/dest"));
    // Each close frees slot 3 again before the next open, which is why every open line reads "in
    // 3".
    QCOMPARE(table.events, (QStringList{"open 7 in 3", "export 7 from 3", "close 3", "open 8 in 3",
                                        "export 8 from 3", "close 3", "open 9 in 3",
                                        "export 9 from 3", "close 3"}));
    QCOMPARE(e.count(), 3);
    QCOMPARE(table.dossiers.freeSlot(), 3); // free again
    // Three dossiers and no problem line: the report is the finished sentence followed by 3.
    QCOMPARE(report, kDone + QStringLiteral("3"));
    VERIFY_SCRIPT_USED(f.prompter);
}

// A patient already shown in a window is exported from it, with nothing opened or closed; patient
// 6 has no window and gets a temporary one in slot 0, the first free slot.
void TestDossiersExport::openWindowExportsAndStaysOpen() {
    StoreFixture f;
    Windows table;
    table.open(2, 5);
    table.open(4, 5); // the first window found serves
    QString report, folder;
    table.report = &report;
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({5, 6}, report, folder));
    QCOMPARE(table.events,
             (QStringList{"export 5 from 2", "open 6 in 0", "export 6 from 0", "close 0"}));
    // The user's window for patient 5 is still in slot 2 after the run.
    QCOMPARE(table.shown(2), 5);
    QCOMPARE(report, kDone + QStringLiteral("2"));
}

// All six slots are taken. Patients 11 and 15 are exported from the windows that show them; 99 and
// 98 have neither a window nor a free slot.
void TestDossiersExport::allSlotsTakenReportsThePatient() {
    StoreFixture f;
    Windows table;
    for (int i = 0; i < 6; ++i)
        table.open(i, 10 + i);
    QString report, folder;
    table.report = &report;
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({11, 99, 15, 98}, report, folder));
    QCOMPARE(table.events, (QStringList{"export 11 from 1", "export 15 from 5"}));
    QCOMPARE(e.count(), 2);
    // One problem line per patient left out, in the order given, then the incomplete sentence
    // instead of a count; count() still says 2.
    QCOMPARE(report, problem(99) + problem(98) + kIncomplete);
}

// When the exporter itself writes a line for patient 2, the report also becomes problem lines plus
// the incomplete sentence, even though count() says all three were exported.
void TestDossiersExport::exporterLineHidesTheCount() {
    StoreFixture f;
    Windows table;
    QString report, folder;
    table.report = &report;
    table.failing = {2};
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({1, 2, 3}, report, folder));
    QCOMPARE(e.count(), 3);
    QCOMPARE(report,
             QStringLiteral("Le dossier du patient 2 n'a pu être ouvert !\n") + kIncomplete);
}

// An empty selection still asks for a folder and reports zero dossiers exported.
void TestDossiersExport::nothingSelected() {
    StoreFixture f;
    Windows table;
    QString report, folder;
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({}, report, folder));
    QCOMPARE(report, kDone + QStringLiteral("0"));
}

// Each row stops the run at the progress text shown before a given dossier, so the events hold
// exactly the dossiers finished before that text appeared.
void TestDossiersExport::stoppedBetweenDossiers_data() {
    QTest::addColumn<QString>("stopWhen"); // the text at which the user stops
    QTest::addColumn<QList<qint64>>("failing");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("report");
    const QString stopped =
        QStringLiteral("Exportation arrêtée à votre demande. Nombre de dossiers-patient "
                       "exportés : %1 sur 3");
    // Stopped before anything ran: no events, and 0 of 3 in the stopped sentence.
    QTest::newRow("before the first")
        << "Dossier 1 sur 3" << QList<qint64>{} << QStringList{} << stopped.arg(0);
    QTest::newRow("before the second")
        << "Dossier 2 sur 3" << QList<qint64>{}
        << QStringList{"open 7 in 0", "export 7 from 0", "close 0"} << stopped.arg(1);
    // Patient 8's exporter writes a problem line and the stop comes before the third dossier, so
    // the report is that line, the incomplete sentence, a newline, then 2 of 3.
    QTest::newRow("with a problem")
        << "Dossier 3 sur 3" << QList<qint64>{8}
        << QStringList{"open 7 in 0", "export 7 from 0", "close 0",
                       "open 8 in 0", "export 8 from 0", "close 0"}
        << QStringLiteral("Le dossier du patient 8 n'a pu être ouvert !\n") + kIncomplete +
               QLatin1Char('\n') + stopped.arg(2);
    // An empty stop text never matches, so the run completes like an unstopped one.
    QTest::newRow("never") << QString() << QList<qint64>{}
                           << QStringList{"open 7 in 0", "export 7 from 0", "close 0",
                                          "open 8 in 0", "export 8 from 0", "close 0",
                                          "open 9 in 0", "export 9 from 0", "close 0"}
                           << kDone + QStringLiteral("3");
}

void TestDossiersExport::stoppedBetweenDossiers() {
    QFETCH(QString, stopWhen);
    QFETCH(QList<qint64>, failing);
    QFETCH(QStringList, events);
    QFETCH(QString, report);
    StoreFixture f;
    Windows table;
    QString written, folder;
    table.report = &written;
    table.failing = failing;
    f.prompter.expectChooseFolder(QStringLiteral("/dest"));
    ScriptedProgress::Script script;
    script.stopWhen = stopWhen;
    // Progress under the title the export uses; script.texts collects every text it was shown, in
    // order.
    ScriptedProgress progress(script, QStringLiteral("Exportation"));
    DossiersExport e = exportOf(table, f);
    QVERIFY(e.run({7, 8, 9}, written, folder, &progress));
    QCOMPARE(table.events, events);
    QCOMPARE(written, report);
    // Told of each dossier before it begins, then of the files' writing to disk.
    QCOMPARE(script.texts.first(), QStringLiteral("Dossier 1 sur 3 : patient n° 7"));
    QCOMPARE(script.texts.last(), QStringLiteral("Écriture des fichiers sur le disque…"));
    VERIFY_SCRIPT_USED(f.prompter);
}

QTEST_GUILESS_MAIN(TestDossiersExport)
#include "tst_dossiers_export.moc"
