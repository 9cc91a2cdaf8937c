/*
 * Tests the change notices that the patient, dossier and doctor stores send, and how WindowNotices
 * fans them out to open windows. RowWitness records, with each removal notice, whether the row was
 * still stored, to prove the notice comes first. The Log window fakes append what each window is
 * told to one shared list, so both the order across windows and which windows are skipped can be
 * checked.
 */
#include "app/WindowNotices.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/Patient.h"
#include "support/FakeDossierWindow.h"
#include "support/FakeMainWindow.h"
#include "support/StoreFixture.h"

#include <QTest>

namespace {

// Only the names are set, which is enough for AddPatient and RecreatePatient here.
Patient patient(const QString& nom) {
    Patient p;
    p.fprenom = QStringLiteral("A");
    p.fnom = nom;
    return p;
}

// Notes, with each notice, whether the row it names was still stored.
class RowWitness : public RecordingEvents {
public:
    // Each pointer must be set before a matching removal notice arrives, since it is dereferenced
    // unchecked. Each test sets only the one it needs.
    GestionPatients* reg = nullptr;
    GestionDossier* dossier = nullptr;
    QList<bool> rowThere;
    void patientAboutToBeRemoved(qint64 n) override {
        rowThere.append(reg->RowExists(n));
        RecordingEvents::patientAboutToBeRemoved(n);
    }
    void documentAboutToBeRemoved(qint64 patient, qint64 n) override {
        Acte a;
        // The marker is preset, so a header read that replaces it counts as the row still being
        // there.
        a.fde = QStringLiteral("<none>");
        dossier->GetActeHeader(n, a);
        rowThere.append(a.fde != QStringLiteral("<none>"));
        RecordingEvents::documentAboutToBeRemoved(patient, n);
    }
};

// Windows that write what is done to them into one shared log.
class LogActe : public ActeWindowLink {
public:
    // Holds a reference to the log, which must outlive the window.
    LogActe(QStringList& log, qint64 n) : fLog(log), fN(n) {}
    qint64 acteNumber() const override { return fN; }
    void closeWindow() override { fLog.append(QStringLiteral("close acte %1").arg(fN)); }

private:
    QStringList& fLog;
    qint64 fN;
};

class LogDossier : public FakeDossierWindow {
public:
    LogDossier(QStringList& log, qint64 id) : FakeDossierWindow(id), fLog(log) {}
    void reloadPatientHeader() override { fLog.append(QStringLiteral("header %1").arg(fId)); }
    void closeWindow() override { fLog.append(QStringLiteral("close dossier %1").arg(fId)); }

private:
    QStringList& fLog;
};

class LogMain : public FakeMainWindow {
public:
    explicit LogMain(QStringList& log) : fLog(log) {}
    void reloadlistepatient(qint64 n) override { fLog.append(QStringLiteral("list %1").arg(n)); }

private:
    QStringList& fLog;
};

// Derives from QObject as well as the link, because WindowRef is given the same object as both.
class LogDoctors : public QObject, public DoctorsListLink {
public:
    QList<qint64> loads;
    void loadlistemedecins(qint64 n) override { loads.append(n); }
};

} // namespace

class TestStoreNotices : public QObject {
    Q_OBJECT
private slots:
    void registerNotices();
    void documentAndDoctorNotices();
    void fanOut();
    void fanOutWithoutWindows();
};

void TestStoreNotices::registerNotices() {
    StoreFixture f;
    RowWitness events;
    GestionPatients reg(f.prompter, f.clock, &events);
    events.reg = &reg;
    TestEnv::makeFolder(f.dataFolder());
    QCOMPARE(reg.InitCreate(f.dataFolder()), qint64(0));

    // Each added patient sends a list notice with its new number. An update sends "updated", and a
    // removal sends "removing" while the row is still stored.
    QCOMPARE(reg.AddPatient(patient("B")), qint64(1));
    QCOMPARE(reg.AddPatient(patient("C")), qint64(2));
    QVERIFY(reg.UpdatePatient(1, patient("D")));
    QVERIFY(reg.DelPatient(2));
    QCOMPARE(events.notices, (QStringList{"list 1", "list 2", "updated 1", "removing 2"}));
    QCOMPARE(events.rowThere, QList<bool>{true}); // told before the row went
    QVERIFY(!reg.RowExists(2));

    // A batch tells once, at its end; a refused row tells nothing.
    events.notices.clear();
    // Between beginBatch and endBatch, notices are held back. endBatch sends a single "list -1",
    // and the refused duplicate number 7 adds nothing.
    reg.beginBatch();
    QVERIFY(reg.RecreatePatient(patient("E"), 7));
    QVERIFY(reg.RecreatePatient(patient("F"), 8));
    QVERIFY(!reg.RecreatePatient(patient("G"), 7));
    QVERIFY(events.notices.isEmpty());
    reg.endBatch();
    QCOMPARE(events.notices, QStringList{"list -1"});

    // Without notices the register works alone.
    GestionPatients quiet(f.prompter, f.clock);
    QCOMPARE(quiet.InitCreate(f.dataFolder()), qint64(0));
    QVERIFY(quiet.UpdatePatient(1, patient("H")));
    QVERIFY(quiet.DelPatient(1));
    QVERIFY(!quiet.RowExists(1));
}

void TestStoreNotices::documentAndDoctorNotices() {
    StoreFixture f;
    RowWitness events;
    GestionPatients reg(f.prompter, f.clock, &events);
    TestEnv::makeFolder(f.dataFolder());
    QCOMPARE(reg.InitCreate(f.dataFolder()), qint64(0));
    GestionDossier d(reg);
    events.dossier = &d;
    // Documents are added under patient 3, so each removal notice names patient 3.
    QCOMPARE(d.InitCreate(3), qint64(0));
    Acte a;
    a.fde = QStringLiteral("Labo");
    QCOMPARE(d.AddActe(a), qint64(1));
    QCOMPARE(d.AddActe(a), qint64(2));

    // Every removal is told, naming the dossier's patient, before the row goes.
    QVERIFY(d.DelActe(1));
    QVERIFY(d.DelActe(2));
    QCOMPARE(events.notices, (QStringList{"document 1 of 3", "document 2 of 3"}));
    QCOMPARE(events.rowThere, (QList<bool>{true, true}));
    Acte gone;
    // Reading the headers of removed documents leaves fde empty: the rows are gone.
    d.GetActeHeader(1, gone);
    d.GetActeHeader(2, gone);
    QVERIFY(gone.fde.isEmpty());

    GestionMedecins doctors(f.prompter, &events);
    QCOMPARE(doctors.InitCreate(f.dataFolder()), qint64(0));
    // The doctor notice carries the new doctor's number, 1, after the earlier document notices.
    QVERIFY(doctors.add("Jean", "Martin", "", "", "", "", "", ""));
    QCOMPARE(events.notices, (QStringList{"document 1 of 3", "document 2 of 3", "doctor 1"}));
}

void TestStoreNotices::fanOut() {
    QStringList log;
    LogMain main(log);
    // One dossier window per patient.
    LogDossier first(log, 5), second(log, 9), third(log, 11);
    // The map keys are window slots, not patient numbers: the windows in slots 1, 3 and 5 belong
    // to patients 5, 9 and 11.
    main.fwDossier[1] = &first;
    main.fwDossier[3] = &second;
    main.fwDossier[5] = &third;
    LogActe a1(log, 1), a2(log, 2), b1(log, 1), c1(log, 1), d1(log, 1);
    first.actes[0] = &a1;
    first.actes[2] = &a2;
    first.actes[4] = &b1;
    second.actes[1] = &c1; // other patients' document 1: stays
    third.actes[0] = &d1;
    LogDoctors doctors;
    WindowRef<DoctorsListLink> doctorsRef;
    WindowNotices notices([&main] { return &main; }, doctorsRef);

    notices.patientListChanged(4);
    notices.patientUpdated(5);
    notices.patientAboutToBeRemoved(9);
    // Removing document 1 of patient 5 closes a1 and b1, whose number is 1. It leaves a2 (number
    // 2) open, along with c1 and d1, which belong to other patients.
    notices.documentAboutToBeRemoved(7, 1); // no dossier window of patient 7: nothing closes
    notices.documentAboutToBeRemoved(5, 1);
    // The list first, then the patient's windows, slot by slot.
    QCOMPARE(log, (QStringList{"list 4", "list 5", "header 5", "close dossier 9", "close acte 1",
                               "close acte 1"}));

    // The ref is empty, so the notice is dropped; only the load for doctor 4 reaches the list.
    notices.doctorAdded(3); // no doctors list open: nothing
    doctorsRef = WindowRef<DoctorsListLink>(&doctors, &doctors);
    notices.doctorAdded(4);
    QCOMPARE(doctors.loads, QList<qint64>{4});
}

// Every notice is sent with no main window and no doctors list. The test passes when none of them
// dereferences a missing window.
void TestStoreNotices::fanOutWithoutWindows() {
    WindowRef<DoctorsListLink> none;
    WindowNotices notices([] { return nullptr; }, none);
    notices.patientListChanged(1);
    notices.patientUpdated(1);
    notices.patientAboutToBeRemoved(1);
    notices.documentAboutToBeRemoved(1, 1);
    notices.doctorAdded(1);
}

QTEST_GUILESS_MAIN(TestStoreNotices)
#include "tst_store_notices.moc"
