/*
 * Exercises GestionPatients, the patient register kept in Patients.rsdb, together with the
 * DossiersPatients folder that holds one numbered folder per patient. The tests cover creating and
 * reopening the register, checking its columns, and the equivalent column checks for the dossier
 * and doctor stores. They also cover the stored form of apostrophes, exact search and numbering
 * that skips leftover folders. Deleting a patient is covered in order: the dossier window is
 * closed, the dossier lock is waited for, the row is removed and the folder is moved to the trash
 * under a name unique to its tick. When the trash cannot be used, the folder is renamed in place
 * instead.
 */
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/FileItem.h"
#include "platform/Trash.h"
#include "support/CoreFixture.h"
#include "support/FakeDossierWindow.h"
#include "support/HeldElsewhere.h"
#include "support/ScriptedProgress.h"
#include "ui/doctors/DoctorsListQuery.h"
#include "ui/dossier/DocumentListQuery.h"
#include "ui/main/PatientListQuery.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <sqlite3.h>

namespace {

// A dossier window in the main window's table: closing it frees its slot and
// notes whether the patient's row was still there at that moment.
class FakeDossier : public FakeDossierWindow {
public:
    // Registers itself in the main window's dossier table at the given slot, as an open window
    // would be.
    FakeDossier(FakeMainWindow& main, int slot, qint64 id)
        : FakeDossierWindow(id), fMain(main), fSlot(slot) {
        main.fwDossier[slot] = this;
    }
    void reloadPatientHeader() override { ++headerReloads; }
    void closeWindow() override {
        // Records whether the patient's row still existed at the moment of closing, which lets the
        // delete tests check the order of the steps.
        closedWhileRowExisted = App::get().fGestionPatients->RowExists(fId);
        closed = true;
        fMain.fwDossier[fSlot] = nullptr;
    }
    int headerReloads = 0;
    bool closed = false;
    bool closedWhileRowExisted = false;

private:
    FakeMainWindow& fMain;
    int fSlot;
};

// Builds a Patient with only the first name, last name and birth date set.
Patient patient(const QString& prenom, const QString& nom, const QString& date) {
    Patient p;
    p.fprenom = prenom;
    p.fnom = nom;
    p.fdatenaissance = date;
    return p;
}

// Reads one column by name exactly as stored; returns "<no row>" so that a missing row cannot be
// mistaken for an empty value.
QString rawText(SqlDatabase& db, qint64 numero, const char* column) {
    SqlStatement st = db.prepare("select * from Patients where numero=?1");
    st.bind(1, numero);
    return st.next() ? st.text(column) : QStringLiteral("<no row>");
}

// Returns the create statement of the file's first table, or an empty string when the file will
// not open or has no table.
QString tableSql(const QString& file) {
    SqlDatabase db;
    if (!db.openExisting(file))
        return QString();
    SqlStatement st = db.prepare("select sql from sqlite_master where type='table'");
    return st.next() ? st.text(0) : QString();
}

// SQLite keeps the statement as sent, its first two words in capitals.
const QString kCreate = QStringLiteral(
    "CREATE TABLE Patients (numero integer ,prenom varchar, nom varchar, datenaissance date, "
    "addligne1 varchar,addligne2 varchar, addligne3 varchar, cp varchar, ville varchar, "
    "secu varchar, idpatient varchar,mtid integer)");

// A database file made by another program: sql run as it is.
bool makeDatabase(const QString& path, const QByteArray& sql) {
    // Uses the SQLite C API directly so that none of the program's checks run on the file. The
    // handle is closed even when open or exec failed, and the result is true only when open, exec
    // and close all succeeded.
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    return sqlite3_close(db) == SQLITE_OK && ok;
}

} // namespace

class TestGestionPatients : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newRegister();
    void missingDatabaseFolderMakesNothing();
    void fileThatIsNotADatabaseStaysUntouched();
    void zeroByteFileGetsItsTable();
    void oldRegisterGetsMtid();
    void tableLackingAColumn_data();
    void tableLackingAColumn();
    void storedFormsAndApostrophes();
    void searchIsExact();
    void numbersSkipLeftoverFolders();
    void recreateNeverTouchesAnExistingRow();
    void failedInsert();
    void updateReloadsListAndHeaders();
    void delPatientClosesWindowThenTrashes();
    void delPatientKeepsTrashNamesUnique();
    void delPatientsInOneTickEachTheirOwnName();
    void delPatientWithoutTrashLeavesTheNumber();
    void delPatientWaitsForItsDossier();
    void delPatientWithALockThatCannotBeTaken();
    void deletemt();

private:
    std::unique_ptr<CoreFixture> fx;
    // The register of the fixture's application object, the same one that GestionDossier and the
    // windows reach.
    GestionPatients& reg() { return *fx->app.fGestionPatients; }
    QString dossiers() const { return fx->dataFolder() + "/DossiersPatients"; }
};

void TestGestionPatients::init() {
    fx = std::make_unique<CoreFixture>();
    TestEnv::makeFolder(fx->dataFolder());
}

void TestGestionPatients::cleanup() {
    VERIFY_SCRIPT_USED(fx->prompter);
    fx.reset();
}

void TestGestionPatients::newRegister() {
    // InitCreate makes the DossiersPatients folder and the table, with the exact create statement
    // held in kCreate.
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QVERIFY(QFileInfo(dossiers()).isDir());
    QCOMPARE(tableSql(fx->dataFolder() + "/Patients.rsdb"), kCreate);
    QCOMPARE(reg().GetNewNumero(), qint64(1));
    // AddPatient makes the patient's folder and reloads the main list with the new number.
    QCOMPARE(reg().AddPatient(patient("Jean", "Dupont", "1950-03-02")), qint64(1));
    QVERIFY(QFileInfo(dossiers() + "/1").isDir());
    QCOMPARE(fx->main.reloads, QList<qint64>{1});
    QCOMPARE(reg().dossierFolder(1), dossiers() + "/1");

    // Opened again: the same rows, the schema unchanged.
    GestionPatients again(fx->prompter, fx->clock);
    QCOMPARE(again.InitCreate(fx->dataFolder()), qint64(0));
    QVERIFY(again.RowExists(1));
    QVERIFY(!again.RowExists(2));
    QCOMPARE(tableSql(fx->dataFolder() + "/Patients.rsdb"), kCreate);
}

void TestGestionPatients::missingDatabaseFolderMakesNothing() {
    const QString missing = fx->env.path("nowhere");
    fx->prompter.expectMessage(QStringLiteral("Base de données non créée !"));
    // A missing data folder is not created: dossierFolder is empty, and AddPatient returns 0,
    // which is the register's failure value.
    QCOMPARE(reg().InitCreate(missing), qint64(-1));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(reg().dossierFolder(3), QString());
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(0));

    // The dossier store of an unbound register makes no folder either.
    fx->prompter.expectMessage(QStringLiteral("Base de données non créée !"));
    GestionDossier d(*fx->app.fGestionPatients);
    QCOMPARE(d.InitCreate(1), qint64(-1));
    QCOMPARE(d.attachmentFolder(1), QString());
    QVERIFY(!QFileInfo::exists(missing));
    // No folder appears relative to the working directory either.
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/1"));
}

void TestGestionPatients::fileThatIsNotADatabaseStaysUntouched() {
    const QString file = fx->dataFolder() + "/Patients.rsdb";
    const QByteArray bytes("This is a letter, not a database.\n");
    TestEnv::writeFile(file, bytes);
    fx->prompter.expectMessage(QStringLiteral("Base de données non créée !"));
    // A non-database file is refused, every write fails, and the bytes are compared afterwards to
    // show nothing was written.
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(-1));
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(0));
    QVERIFY(!reg().UpdatePatient(1, patient("A", "B", "")));
    QVERIFY(!reg().DelPatient(1));
    QCOMPARE(TestEnv::readFile(file), bytes);
}

void TestGestionPatients::zeroByteFileGetsItsTable() {
    const QString file = fx->dataFolder() + "/Patients.rsdb";
    TestEnv::writeFile(file, QByteArray());
    // A file of zero bytes gets the full table.
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(tableSql(file), kCreate);
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(1));
}

// A register whose table lacks mtid opens, and the test name states that the column is added. A
// row made before that reads mtid as 0, even over a value the caller set.
void TestGestionPatients::oldRegisterGetsMtid() {
    {
        SqlDatabase db;
        QVERIFY(db.create(fx->dataFolder() + "/Patients.rsdb"));
        QVERIFY(db.exec("create table Patients (numero integer ,prenom varchar, nom varchar, "
                        "datenaissance date, addligne1 varchar,addligne2 varchar, addligne3 "
                        "varchar, cp varchar, ville varchar, secu varchar, idpatient varchar)"));
        QVERIFY(db.exec("insert into Patients values (4,'A','B','0-00-00','','','','','','',"
                        "NULL)"));
    }
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    Patient p;
    p.fmtid = 9;
    reg().GetPatient(4, p);
    QCOMPARE(p.fnom, QString("B"));
    QCOMPARE(p.fmtid, qint64(0));
    // The stored birth date "0-00-00" reads back as empty.
    QCOMPARE(p.fdatenaissance, QString()); // "0-00-00" reads as empty
}

// Each row builds, in one of the three stores, a table missing one column. The used flag says
// whether the store accepts the table. The accepted cases show that idpatient, typeacte and the
// divers columns may be missing, and that column order and case do not matter. Missing nom, de,
// texte or zephmail is refused, as is missing secu together with mtid.
void TestGestionPatients::tableLackingAColumn_data() {
    QTest::addColumn<QString>("store");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("used");
    const QByteArray patients = "insert into Patients (numero, prenom) values (1, 'Jean');";
    QTest::newRow("register without nom")
        << "register"
        << "create table Patients (numero integer, prenom varchar, datenaissance date, "
           "addligne1 varchar, addligne2 varchar, addligne3 varchar, cp varchar, ville "
           "varchar, secu varchar, idpatient varchar, mtid integer);" +
               patients
        << false;
    QTest::newRow("register without secu nor mtid: mtid not added")
        << "register"
        << "create table Patients (numero integer, prenom varchar, nom varchar, datenaissance "
           "date, addligne1 varchar, addligne2 varchar, addligne3 varchar, cp varchar, ville "
           "varchar);" +
               patients
        << false;
    QTest::newRow("register without its table")
        << "register" << QByteArray("create table Patient (numero integer, nom varchar);") << false;
    QTest::newRow("register without idpatient, columns in another order")
        << "register"
        << "create table Patients (mtid integer, secu varchar, ville varchar, cp varchar, "
           "addligne3 varchar, addligne2 varchar, addligne1 varchar, datenaissance date, NOM "
           "varchar, prenom varchar, numero integer);" +
               patients
        << true;
    const QByteArray actes = "insert into actes (numero, dateacte) values (1, '2024-01-02');";
    QTest::newRow("dossier without de")
        << "dossier"
        << "create table actes (numero integer, dateacte date, sujet varchar, texte varchar, "
           "typeacte integer);" +
               actes
        << false;
    QTest::newRow("dossier without texte")
        << "dossier"
        << "create table actes (numero integer, dateacte date, de varchar, sujet varchar);" + actes
        << false;
    QTest::newRow("dossier without typeacte")
        << "dossier"
        << "create table actes (numero integer, dateacte date, de varchar, sujet varchar, "
           "texte varchar);" +
               actes
        << true;
    const QByteArray medecins = "insert into medecins (numero, prenom) values (1, 'Paul');";
    QTest::newRow("doctors without nom")
        << "doctors"
        << "create table medecins (numero integer, prenom varchar, adresse1 varchar, adresse2 "
           "varchar, cp varchar, ville varchar, rpps varchar, zephmail varchar);" +
               medecins
        << false;
    QTest::newRow("doctors without zephmail")
        << "doctors"
        << "create table medecins (numero integer, prenom varchar, nom varchar, adresse1 "
           "varchar, adresse2 varchar, cp varchar, ville varchar, rpps varchar);" +
               medecins
        << false;
    QTest::newRow("doctors without divers")
        << "doctors"
        << "create table medecins (numero integer, prenom varchar, nom varchar, adresse1 "
           "varchar, adresse2 varchar, cp varchar, ville varchar, rpps varchar, zephmail "
           "varchar);" +
               medecins
        << true;
}

void TestGestionPatients::tableLackingAColumn() {
    QFETCH(QString, store);
    QFETCH(QByteArray, sql);
    QFETCH(bool, used);
    // A table without a column the program reads or writes: the store says
    // so as for a file that is no database, and the file stays as it was
    // whatever is asked of the store.
    const QString folder = fx->dataFolder();
    QString file;
    if (store == QLatin1String("dossier")) {
        QCOMPARE(reg().InitCreate(folder), qint64(0));
        file = dossiers() + "/1/Patient.rsdb";
        // The dossier folder has to exist before makeDatabase can create the file inside it.
        TestEnv::makeFolder(dossiers() + "/1");
    } else {
        file = folder + (store == QLatin1String("doctors") ? "/Medecins.rsdb" : "/Patients.rsdb");
    }
    QVERIFY(makeDatabase(file, sql));
    // Bytes taken before any store touches the file, to be compared at the end.
    const QByteArray bytes = TestEnv::readFile(file);

    if (store == QLatin1String("register")) {
        if (!used)
            fx->prompter.expectMessage(QStringLiteral("Base de données non créée !"));
        QCOMPARE(reg().InitCreate(folder), qint64(used ? 0 : -1));
        // The list query loads the inserted row when the table is accepted, and nothing when it is
        // refused.
        QCOMPARE(PatientListQuery::load(reg().fpatients, QString()).size(), qsizetype(used));
        QCOMPARE(reg().AddPatient(patient("A", "B", "")) > 0, used);
        if (used)
            return;
        QVERIFY(!reg().UpdatePatient(1, patient("A", "B", "")));
        QVERIFY(!reg().DelPatient(1));
        QVERIFY(!reg().deletemt(1));
    } else if (store == QLatin1String("dossier")) {
        GestionDossier d(reg());
        // openReadOnly agrees with InitCreate on acceptance; the message is armed only afterwards,
        // for InitCreate.
        QCOMPARE(d.openReadOnly(1), used);
        if (!used)
            fx->prompter.expectMessage(QStringLiteral("Base de données non créée !"));
        QCOMPARE(d.InitCreate(1), qint64(used ? 0 : -1));
        QCOMPARE(DocumentListQuery::load(d.factes, QString()).size(), qsizetype(used));
        Acte a;
        a.ftexte = "x";
        QCOMPARE(d.AddActe(a) > 0, used);
        if (used)
            return;
        QVERIFY(!d.UpdateActe(1, a));
        QVERIFY(!d.DelActe(1));
    } else {
        GestionMedecins& med = *fx->app.fgestionmedecins;
        if (!used)
            fx->prompter.expectMessage(QStringLiteral("Base de données médecins non créée !"));
        QCOMPARE(med.InitCreate(folder), qint64(used ? 0 : -1));
        QCOMPARE(DoctorsListQuery::load(med.fmedecins, QString()).size(), qsizetype(used));
        QCOMPARE(med.add("A", "B", "", "", "", "", "", ""), used);
        if (used)
            return;
        QVERIFY(!med.modify(1, "A", "B", "", "", "", "", "", ""));
        QVERIFY(!med.Delete(1));
    }
    // Reached only for refused tables: none of the calls above changed the file.
    QCOMPARE(TestEnv::readFile(file), bytes);
}

void TestGestionPatients::storedFormsAndApostrophes() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    Patient p = patient("Jeanne", "D'Arc", "1412-01-06");
    p.fadresse1 = "l'Orme";
    p.fcp = "88'";
    p.fville = QStringLiteral("Domrémy");
    p.fsecu = "2'12";
    p.fmtid = 3;
    const qint64 n = reg().AddPatient(p);
    QCOMPARE(n, qint64(1));

    // Converted columns hold "¬", raw ones the apostrophe; empty is text, not NULL.
    QCOMPARE(rawText(reg().fpatients, n, "nom"), QStringLiteral("D¬Arc"));
    QCOMPARE(rawText(reg().fpatients, n, "addligne1"), QStringLiteral("l¬Orme"));
    QCOMPARE(rawText(reg().fpatients, n, "cp"), QString("88'"));
    QCOMPARE(rawText(reg().fpatients, n, "secu"), QString("2'12"));
    SqlStatement st = reg().fpatients.prepare(
        "select typeof(addligne3), typeof(idpatient) from Patients where numero=?1");
    st.bind(1, n);
    QVERIFY(st.next());
    QCOMPARE(st.text(0), QString("text"));
    QCOMPARE(st.text(1), QString("null"));

    Patient back;
    reg().GetPatient(n, back);
    QCOMPARE(back.fnom, p.fnom);
    QCOMPARE(back.fadresse1, p.fadresse1);
    QCOMPARE(back.fcp, p.fcp);
    QCOMPARE(back.fville, p.fville);
    QCOMPARE(back.fsecu, p.fsecu);
    QCOMPARE(back.fmtid, qint64(3));
    // Search finds the patient from the same record, whose apostrophes are converted for the
    // lookup.
    QCOMPARE(reg().Search(p), n);

    // A "¬" typed by the user comes back as an apostrophe.
    p.fnom = QStringLiteral("O¬Neil");
    QVERIFY(reg().UpdatePatient(n, p));
    reg().GetPatient(n, back);
    QCOMPARE(back.fnom, QString("O'Neil"));

    // A missing row leaves the record as the caller set it.
    Patient untouched = patient("x", "y", "z");
    reg().GetPatient(42, untouched);
    QCOMPARE(untouched.fnom, QString("y"));
    // pasvide is false on a default Patient.
    QVERIFY(!Patient().pasvide());
}

void TestGestionPatients::searchIsExact() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(reg().AddPatient(patient("Jean", "Dupont", "1950-03-02")), qint64(1));
    QCOMPARE(reg().AddPatient(patient("Jean", "Dupont", "")), qint64(2));
    // Search compares the first name, last name and birth date exactly. Case, a trailing space and
    // an unpadded date all miss, and "%" is not treated as a wildcard.
    QCOMPARE(reg().Search(patient("Jean", "Dupont", "1950-03-02")), qint64(1));
    QCOMPARE(reg().Search(patient("Jean", "Dupont", "")), qint64(2));
    QCOMPARE(reg().Search(patient("jean", "Dupont", "1950-03-02")), qint64(-1));
    QCOMPARE(reg().Search(patient("Jean ", "Dupont", "1950-03-02")), qint64(-1));
    QCOMPARE(reg().Search(patient("Jean", "Dupont", "1950-3-2")), qint64(-1));
    QCOMPARE(reg().Search(patient("Jean", "Dupont%", "1950-03-02")), qint64(-1));
}

void TestGestionPatients::numbersSkipLeftoverFolders() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(1));
    // Names that are not plain 64-bit numbers do not count.
    for (const char* name : {"12a", "-20", "99999999999999999999", "3 ", "20261239574821-6"})
        TestEnv::makeFolder(dossiers() + "/" + name);
    QCOMPARE(reg().GetNewNumero(), qint64(2));
    TestEnv::makeFolder(dossiers() + "/7");
    TestEnv::writeFile(dossiers() + "/9", "a file holds the name too");
    QCOMPARE(reg().GetNewNumero(), qint64(10));
    QCOMPARE(reg().AddPatient(patient("C", "D", "")), qint64(10));
}

void TestGestionPatients::recreateNeverTouchesAnExistingRow() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(1));
    // RecreatePatient refuses a number whose row exists, and leaves that row and the row count
    // alone.
    QVERIFY(!reg().RecreatePatient(patient("X", "Y", ""), 1));
    Patient p;
    reg().GetPatient(1, p);
    QCOMPARE(p.fnom, QString("B"));
    SqlStatement st = reg().fpatients.prepare("select count(*) from Patients");
    QVERIFY(st.next());
    QCOMPARE(st.integer(0), qint64(1));

    // A folder found on disk gets its row again and keeps its content.
    TestEnv::writeFile(dossiers() + "/5/Patient.rsdb", "content");
    // It restores the row for a folder found on disk without touching what the folder holds.
    QVERIFY(reg().RecreatePatient(patient("E", "F", ""), 5));
    QVERIFY(reg().RowExists(5));
    QCOMPARE(TestEnv::readFile(dossiers() + "/5/Patient.rsdb"), QByteArray("content"));
}

void TestGestionPatients::failedInsert() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QVERIFY(reg().fpatients.exec(
        "create trigger t before insert on Patients begin select raise(abort,'x'); end;"));
    // A refused insert returns 0, but the folder has already been made and the list reloaded.
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(0));
    // The folder is still made and the list reloaded.
    QVERIFY(QFileInfo(dossiers() + "/1").isDir());
    QCOMPARE(fx->main.reloads, QList<qint64>{1});
    QVERIFY(!reg().RecreatePatient(patient("A", "B", ""), 3));
}

void TestGestionPatients::updateReloadsListAndHeaders() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(1));
    // Two dossier windows, for patients 1 and 2, in slots 4 and 0.
    FakeDossier mine(fx->main, 4, 1), other(fx->main, 0, 2);
    fx->main.reloads.clear();
    Patient p = patient("A", "New", "2000-01-01");
    p.fmtid = 5;
    // The update reloads the main list with the patient's number and reloads the header of that
    // patient's window only.
    QVERIFY(reg().UpdatePatient(1, p));
    QCOMPARE(fx->main.reloads, QList<qint64>{1});
    QCOMPARE(mine.headerReloads, 1);
    QCOMPARE(other.headerReloads, 0);
    Patient back;
    reg().GetPatient(1, back);
    QCOMPARE(back.fnom, QString("New"));
    QCOMPARE(back.fdatenaissance, QString("2000-01-01"));
    QCOMPARE(back.fmtid, qint64(5));

    // No row: nothing written, the list still reloaded.
    QVERIFY(!reg().UpdatePatient(8, p));
    QVERIFY(!reg().RowExists(8));
    QCOMPARE(fx->main.reloads, (QList<qint64>{1, 8}));
}

void TestGestionPatients::delPatientClosesWindowThenTrashes() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(1));
    QCOMPARE(reg().AddPatient(patient("C", "D", "")), qint64(2));
    TestEnv::writeFile(dossiers() + "/2/Patient.rsdb", "saved");
    FakeDossier two(fx->main, 3, 2), one(fx->main, 1, 1);

    // The dossier window is closed while the row still exists, its slot is cleared, and then the
    // row goes and the folder is moved to the trash.
    QVERIFY(reg().DelPatient(2));
    QVERIFY(two.closed && two.closedWhileRowExisted);
    QVERIFY(!one.closed);
    QCOMPARE(fx->main.fwDossier[3], nullptr);
    QVERIFY(!reg().RowExists(2));
    QVERIFY(!QFileInfo::exists(dossiers() + "/2"));
    // 3 December 2026 at 09:05:07, ticks 4821: no leading zeros.
    const QString trashed = Trash::userTrashFolder() + "/files/20261239574821-6";
    QCOMPARE(TestEnv::readFile(trashed + "/Patient.rsdb"), QByteArray("saved"));

    // The number is given again, to a fresh folder.
    QCOMPARE(reg().AddPatient(patient("E", "F", "")), qint64(2));
    QVERIFY(!QFileInfo::exists(dossiers() + "/2/Patient.rsdb"));

    // A folder without row still goes to the trash.
    TestEnv::makeFolder(dossiers() + "/6");
    // A folder with no row is still moved to the trash and counts as a success.
    QVERIFY(reg().DelPatient(6));
    QVERIFY(!QFileInfo::exists(dossiers() + "/6"));

    // A delete the register refuses: the patient keeps its row and its dossier.
    QVERIFY(reg().fpatients.exec(
        "create trigger t before delete on Patients begin select raise(abort,'x'); end;"));
    // When the register refuses the delete, both the row and the folder stay.
    QVERIFY(!reg().DelPatient(1));
    QVERIFY(reg().RowExists(1));
    QVERIFY(QFileInfo(dossiers() + "/1").isDir());
}

void TestGestionPatients::delPatientKeepsTrashNamesUnique() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(1));
    // A folder already in DossiersPatients with the name this tick would give makes the deletion
    // take the next suffix; the existing folder stays where it is.
    TestEnv::makeFolder(dossiers() + "/20261239574821-6"); // same tick, earlier deletion
    QVERIFY(reg().DelPatient(1));
    QVERIFY(!QFileInfo::exists(dossiers() + "/1"));
    QVERIFY(QFileInfo(dossiers() + "/20261239574821-6").isDir());
    QVERIFY(QFileInfo(Trash::userTrashFolder() + "/files/20261239574821-7").isDir());
}

void TestGestionPatients::delPatientsInOneTickEachTheirOwnName() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(reg().AddPatient(patient("A", QString(QChar('A' + i)), "")), qint64(i));
    // An earlier run left a dossier in the trash under the first name of this tick.
    const QString trash = Trash::userTrashFolder();
    // The trash already holds an entry under the first name for this tick, with its info file.
    TestEnv::makeFolder(trash + "/files/20261239574821-6");
    TestEnv::writeFile(trash + "/info/20261239574821-6.trashinfo", "[Trash Info]\n");

    // Three deletions within one tick take the next free suffixes, one each, after the name
    // already in the trash.
    for (int i = 1; i <= 3; ++i) // as the main window deletes a selection: one tick
        QVERIFY(reg().DelPatient(i));
    QStringList names = QDir(trash + "/files").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    QCOMPARE(names, (QStringList{"20261239574821-6", "20261239574821-7", "20261239574821-8",
                                 "20261239574821-9"}));
    // Each records a place of its own, so a restore puts none onto another.
    QSet<QString> places;
    // Skips the entry left by the earlier run and collects each new entry's Path= line up to its
    // newline.
    for (const QString& name : names.mid(1)) {
        const QByteArray info = TestEnv::readFile(trash + "/info/" + name + ".trashinfo");
        const qsizetype at = info.indexOf("Path=");
        QVERIFY(at >= 0);
        places.insert(QString::fromUtf8(info.mid(at, info.indexOf('\n', at) - at)));
    }
    QCOMPARE(places.size(), 3);
    QVERIFY(QDir(dossiers()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

void TestGestionPatients::delPatientWithoutTrashLeavesTheNumber() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(1));
    TestEnv::writeFile(dossiers() + "/1/keep", "k");
    // No trash can be made: its place is taken by a file.
    TestEnv::writeFile(Trash::userTrashFolder(), "not a folder");
    // The delete still succeeds: the row goes and the folder is renamed inside DossiersPatients to
    // a tick-based name, keeping its content.
    QVERIFY(reg().DelPatient(1));
    QVERIFY(!reg().RowExists(1));
    QVERIFY(!QFileInfo::exists(dossiers() + "/1"));
    const QStringList left = QDir(dossiers()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(left.size(), 1);
    QVERIFY(left[0].startsWith("20261239574821-"));
    QCOMPARE(TestEnv::readFile(dossiers() + "/" + left[0] + "/keep"), QByteArray("k"));
}

void TestGestionPatients::delPatientWaitsForItsDossier() {
    using namespace std::chrono_literals;
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(1));
    TestEnv::writeFile(dossiers() + "/1/Patient.rsdb", "saved");
    // The time DelPatient waits for the dossier's lock before giving up.
    reg().fLockWait = 300ms;
    {
        // Another program files into the dossier, or moves documents out of it.
        HeldElsewhere other(dossiers() + "/1");
        QVERIFY(other.held());
        QList<FolderLock::Holder> busy;
        QElapsedTimer waited;
        waited.start();
        // With the lock held elsewhere, DelPatient waits about fLockWait, returns false, and
        // reports the one holder with a description of where it is open.
        QVERIFY(!reg().DelPatient(1, nullptr, &busy));
        QVERIFY(waited.elapsed() >= 290);
        QCOMPARE(busy.size(), 1);
        QCOMPARE(busy[0].phrase(),
                 QStringLiteral("Ormelin, ouvert dans une autre fenêtre de ce poste"));
        // A wait the user stops deletes nothing either.
        ScriptedProgress::Script script;
        // The progress stops at its first step, so the wait ends early even though fLockWait is
        // long.
        script.stopAt = 0;
        ScriptedProgress progress(script, QString());
        reg().fLockWait = 10s;
        QVERIFY(!reg().DelPatient(1, &progress));
        QCOMPARE(script.texts.size(), 1);
        QVERIFY(reg().RowExists(1));
        QCOMPARE(TestEnv::readFile(dossiers() + "/1/Patient.rsdb"), QByteArray("saved"));
    }
    // Once it is done, the patient goes, with a dossier that carries no lock.
    QVERIFY(reg().DelPatient(1));
    QVERIFY(!reg().RowExists(1));
    QVERIFY(!QFileInfo::exists(dossiers() + "/1"));
    const QStringList trashed =
        QDir(Trash::userTrashFolder() + "/files").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(trashed.size(), 1);
    QCOMPARE(FileItem::names(Trash::userTrashFolder() + "/files/" + trashed[0]),
             QStringList{"Patient.rsdb"});
}

void TestGestionPatients::delPatientWithALockThatCannotBeTaken() {
    using namespace std::chrono_literals;
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    QCOMPARE(reg().AddPatient(patient("A", "B", "")), qint64(1));
    TestEnv::writeFile(dossiers() + "/1/Patient.rsdb", "saved");
    // Something under the lock's name that no program can take over.
    const QString lock = dossiers() + "/1/.ormelin-verrou";
    TestEnv::makeFolder(lock);
    reg().fLockWait = 10s;
    QList<FolderLock::Holder> busy;
    QStringList blocked;
    QElapsedTimer waited;
    waited.start();
    // DelPatient returns at once: no holder is reported, the blocking path is listed, and the row
    // and files stay.
    QVERIFY(!reg().DelPatient(1, nullptr, &busy, &blocked));
    QVERIFY(waited.elapsed() < 5000); // nothing to wait for
    QVERIFY(busy.isEmpty());
    QCOMPARE(blocked, QStringList{lock});
    QVERIFY(reg().RowExists(1));
    QCOMPARE(FileItem::names(dossiers() + "/1"), QStringList({".ormelin-verrou", "Patient.rsdb"}));
    // Once the user removed it, the patient goes.
    QVERIFY(QDir(lock).removeRecursively());
    QVERIFY(reg().DelPatient(1));
    QVERIFY(!reg().RowExists(1));
    QVERIFY(!QFileInfo::exists(dossiers() + "/1"));
}

void TestGestionPatients::deletemt() {
    QCOMPARE(reg().InitCreate(fx->dataFolder()), qint64(0));
    Patient p = patient("A", "B", "");
    p.fmtid = 3;
    QCOMPARE(reg().AddPatient(p), qint64(1));
    p.fmtid = 4;
    QCOMPARE(reg().AddPatient(p), qint64(2));
    // deletemt sets mtid back to 0 on the patients that had that value and leaves any other value
    // alone.
    QVERIFY(reg().deletemt(3));
    Patient a, b;
    reg().GetPatient(1, a);
    reg().GetPatient(2, b);
    QCOMPARE(a.fmtid, qint64(0));
    QCOMPARE(b.fmtid, qint64(4));
}

QTEST_GUILESS_MAIN(TestGestionPatients)
#include "tst_gestionpatients.moc"
