/*
 * Exercises GestionDossier, the per-patient store of actes kept in an SQLite file named
 * Patient.rsdb inside the patient's folder under DossiersPatients. init builds a fresh CoreFixture
 * and binds its patient register to the data folder first, because each GestionDossier is built on
 * that register and takes its folder from it. Each test then opens a store with
 * InitCreate(patient) and checks the file and rows through AddActe, UpdateActe, DelActe and
 * GetActe, or reads them raw through factes. The tests cover new, empty and foreign files, storing
 * the apostrophe as "¬", numbering past leftover attachment folders, refused and lost writes, and
 * the closing of acte windows. They also cover two stores or two processes writing into one
 * dossier.
 */
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/hprim.h"
#include "platform/Charset.h"
#include "platform/Helpers.h"
#include "support/CoreFixture.h"
#include "support/FakeDossierWindow.h"

#include <QFile>
#include <QTest>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds an Acte with only its date, sender, subject and text set; every other field keeps the
// value Acte gives it by default.
Acte acte(const QString& date, const QString& de, const QString& sujet, const QString& texte) {
    Acte a;
    a.fdateacte = date;
    a.fde = de;
    a.fsujet = sujet;
    a.ftexte = texte;
    return a;
}

} // namespace

class TestGestionDossier : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newDossier();
    void zeroByteFileGetsItsTable();
    void textsComeBackExactly();
    void numbersSkipLeftoverAttachmentFolders();
    void failedWrites();
    void updateWritesOnlyItsFields_data();
    void updateWritesOnlyItsFields();
    void writesToAReplacedFileFail();
    void delActeClosesItsWindowFirst();
    void lastActeAndHeader();
    void twoStoresOnOneFile();
    void twoCopiesMakeOneNewDossier();
    void setDefaultDate();

private:
    // Rebuilt in init and destroyed in cleanup, so no database, folder or window table is carried
    // from one test into the next.
    std::unique_ptr<CoreFixture> fx;
    // Expected path of patient n's dossier folder, used to check the paths GestionDossier works
    // out for itself.
    QString folder(qint64 n) const {
        return fx->dataFolder() + "/DossiersPatients/" + QString::number(n);
    }
};

void TestGestionDossier::init() {
    fx = std::make_unique<CoreFixture>();
    TestEnv::makeFolder(fx->dataFolder());
    // The register has to be bound before any dossier is opened; with an unbound register,
    // GestionDossier::InitCreate fails and attachmentFolder returns an empty string.
    QCOMPARE(fx->app.fGestionPatients->InitCreate(fx->dataFolder()), qint64(0));
}

void TestGestionDossier::cleanup() {
    // Runs before the fixture is destroyed, so a message a test armed with expectMessage but never
    // got still fails that test.
    VERIFY_SCRIPT_USED(fx->prompter);
    fx.reset();
}

void TestGestionDossier::newDossier() {
    GestionDossier d(*fx->app.fGestionPatients);
    // InitCreate returns 0 on success and creates the database and its table when the file does
    // not exist yet.
    QCOMPARE(d.InitCreate(3), qint64(0));
    QCOMPARE(d.fPatientID, qint64(3));
    QCOMPARE(d.factesfolder, folder(3));
    // An acte's attachments live in a subfolder named after its number, here 2 inside patient 3's
    // folder.
    QCOMPARE(d.attachmentFolder(2), folder(3) + "/2");
    SqlStatement st = d.factes.prepare("select sql from sqlite_master");
    QVERIFY(st.next());
    // SQLite keeps the create statement as it was sent, so this pins the exact column list and its
    // spacing.
    QCOMPARE(st.text(0), QString("CREATE TABLE actes (numero integer ,dateacte date, de varchar, "
                                 "sujet varchar,texte varchar,typeacte integer)"));
    // AddActe returns the number it gave the new row, 1 for the first acte of a dossier.
    QCOMPARE(d.AddActe(acte("2024-03-05", QStringLiteral("moi-même"), "", "")), qint64(1));

    // An existing file is opened as it is.
    GestionDossier again(*fx->app.fGestionPatients);
    QCOMPARE(again.InitCreate(3), qint64(0));
    Acte a;
    again.GetActe(1, a);
    QCOMPARE(a.fdateacte, QString("2024-03-05"));
    QCOMPARE(a.fde, QStringLiteral("moi-même"));

    // A file that is not a database stays as it is.
    TestEnv::writeFile(folder(4) + "/Patient.rsdb", "letter");
    // Armed before InitCreate, because the refusal shows its message during that call.
    fx->prompter.expectMessage(QStringLiteral("Base de données non créée !"));
    GestionDossier broken(*fx->app.fGestionPatients);
    // After a refused open, every write reports failure (-1 from AddActe, false from UpdateActe)
    // and the file's bytes stay as they were.
    QCOMPARE(broken.InitCreate(4), qint64(-1));
    QCOMPARE(broken.AddActe(acte("", "", "", "x")), qint64(-1));
    QVERIFY(!broken.UpdateActe(1, acte("", "", "", "x")));
    QCOMPARE(TestEnv::readFile(folder(4) + "/Patient.rsdb"), QByteArray("letter"));
}

void TestGestionDossier::zeroByteFileGetsItsTable() {
    // A file of zero bytes counts as a new database: it gets its table and takes rows.
    TestEnv::writeFile(folder(2) + "/Patient.rsdb", QByteArray());
    GestionDossier d(*fx->app.fGestionPatients);
    QCOMPARE(d.InitCreate(2), qint64(0));
    QCOMPARE(d.AddActe(acte("", "", "", "x")), qint64(1));
}

void TestGestionDossier::textsComeBackExactly() {
    GestionDossier d(*fx->app.fGestionPatients);
    QCOMPARE(d.InitCreate(1), qint64(0));
    // All 256 byte values in order, decoded as Windows-1252, so the text holds every character of
    // that charset.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Every Windows-1252 character, NUL included, and the apostrophe.
    const QString text = Charset::decode(all, Charset::Windows1252) + "l'os";
    QVERIFY(text.contains(QChar(0)));
    // The date and sender given here are the ones that stay, as the checks below show after an
    // update that passes other values.
    const qint64 n = d.AddActe(acte("2024-01-02", "Dr O'Brien", "d'abord", ""));
    QCOMPARE(n, qint64(1));
    QVERIFY(d.UpdateActe(n, acte("1999-09-09", "other", "l'objet", text)));

    // Reads the columns directly to show the stored form: each apostrophe is kept as "¬".
    SqlStatement st = d.factes.prepare("select de, sujet, texte from actes where numero=?1");
    st.bind(1, n);
    QVERIFY(st.next());
    QCOMPARE(st.text(0), QStringLiteral("Dr O¬Brien"));
    QCOMPARE(st.text(1), QStringLiteral("l¬objet"));
    // The text column holds exactly what texttosql makes of the text, NUL included.
    QCOMPARE(st.text(2), texttosql(text));

    Acte a;
    d.GetActe(n, a);
    // Only the stored apostrophe changes back ("¬", byte AC, reads as "'").
    QCOMPARE(a.ftexte, QString(text).replace(QChar(0xAC), QLatin1Char('\'')));
    QCOMPARE(a.fsujet, QString("l'objet"));
    // The date and the sender stay as first written.
    QCOMPARE(a.fdateacte, QString("2024-01-02"));
    QCOMPARE(a.fde, QString("Dr O'Brien"));
}

// The cases show how GetNewNumero works: one above the highest of the row numbers and the numbers
// of any attachment folders left on disk. With row 1 and folder 2 it gives 3; with rows 1 and 3
// and folder 8 it gives 9.
void TestGestionDossier::numbersSkipLeftoverAttachmentFolders() {
    GestionDossier d(*fx->app.fGestionPatients);
    QCOMPARE(d.InitCreate(1), qint64(0));
    QCOMPARE(d.AddActe(acte("", "", "", "")), qint64(1));
    QCOMPARE(d.AddActe(acte("", "", "", "")), qint64(2));
    QVERIFY(d.DelActe(2));
    QCOMPARE(d.AddActe(acte("", "", "", "")), qint64(2)); // no folder: the number is free
    TestEnv::makeFolder(d.attachmentFolder(2));
    QVERIFY(d.DelActe(2));
    QVERIFY(QFileInfo(d.attachmentFolder(2)).isDir()); // left on disk
    QCOMPARE(d.AddActe(acte("", "", "", "")), qint64(3));
    TestEnv::makeFolder(d.attachmentFolder(8));
    QCOMPARE(d.GetNewNumero(), qint64(9));
}

// Triggers that abort every insert and every update make the store's own writes fail, without
// touching the file by other means.
void TestGestionDossier::failedWrites() {
    GestionDossier d(*fx->app.fGestionPatients);
    QCOMPARE(d.InitCreate(1), qint64(0));
    QCOMPARE(d.AddActe(acte("", "", "", "one")), qint64(1));
    QVERIFY(d.factes.exec(
        "create trigger t before insert on actes begin select raise(abort,'x'); end;"));
    QVERIFY(d.factes.exec(
        "create trigger u before update on actes begin select raise(abort,'x'); end;"));
    // A refused insert gives -1, and a refused update returns false and leaves the earlier text in
    // place.
    QCOMPARE(d.AddActe(acte("", "", "", "two")), qint64(-1));
    QVERIFY(!d.UpdateActe(1, acte("", "", "", "changed")));
    Acte a;
    d.GetActe(1, a);
    QCOMPARE(a.ftexte, QString("one"));

    // An update that reaches no row stored nothing; a refused delete keeps the row.
    QVERIFY(d.factes.exec("drop trigger u"));
    QVERIFY(!d.UpdateActe(9, acte("", "", "s", "t")));
    // The Sujet-only form also reports false when no row has that number.
    QVERIFY(!d.UpdateActe(9, acte("", "", "s", "t"), GestionDossier::Sujet));
    QVERIFY(d.factes.exec(
        "create trigger v before delete on actes begin select raise(abort,'x'); end;"));
    // A refused delete returns false, and GetActe still finds the row afterwards.
    QVERIFY(!d.DelActe(1));
    QVERIFY(d.GetActe(1, a));
}

// The subject and text start out either as bytes that are not valid UTF-8 held as text, or as
// blobs.
void TestGestionDossier::updateWritesOnlyItsFields_data() {
    QTest::addColumn<bool>("blob");
    QTest::newRow("text that is not UTF-8") << false;
    QTest::newRow("blob") << true;
}

void TestGestionDossier::updateWritesOnlyItsFields() {
    QFETCH(bool, blob);
    GestionDossier d(*fx->app.fGestionPatients);
    QCOMPARE(d.InitCreate(1), qint64(0));
    // Written raw, past AddActe, so the columns hold bytes the store never produced.
    QVERIFY(blob ? d.factes.exec("insert into actes (numero,sujet,texte) values "
                                 "(1, x'53ff', x'41ff420d0a')")
                 : d.factes.exec("insert into actes (numero,sujet,texte) values "
                                 "(1, cast(x'53ff' as text), cast(x'41ff420d0a' as text))"));
    // Returns the type and hex of both columns so the checks compare stored bytes exactly; returns
    // an empty list when there is no row.
    const auto raw = [&d] {
        SqlStatement st = d.factes.prepare(
            "select typeof(sujet), hex(sujet), typeof(texte), hex(texte) from actes");
        return st.next() ? QStringList{st.text(0), st.text(1), st.text(2), st.text(3)}
                         : QStringList();
    };
    const QStringList before = raw();
    QCOMPARE(before.value(3), QString("41FF420D0A"));

    // A Sujet-only update rewrites the subject alone, as text; the text passed with it is ignored,
    // and the text column keeps its type and bytes.
    QVERIFY(d.UpdateActe(1, acte("", "", "l'objet", "ignored"), GestionDossier::Sujet));
    QCOMPARE(raw(), (QStringList{"text", "6CC2AC6F626A6574", before[2], before[3]}));
    // Puts the raw subject back so the next step can show that a Texte-only update leaves it
    // alone.
    QVERIFY(blob ? d.factes.exec("update actes set sujet=x'53ff'")
                 : d.factes.exec("update actes set sujet=cast(x'53ff' as text)"));
    QVERIFY(d.UpdateActe(1, acte("", "", "ignored", "t"), GestionDossier::Texte));
    QCOMPARE(raw(), (QStringList{before[0], before[1], "text", "74"}));
    // Without a field mask, UpdateActe rewrites both columns as text.
    QVERIFY(d.UpdateActe(1, acte("", "", "s", "u")));
    QCOMPARE(raw(), (QStringList{"text", "73", "text", "75"}));
}

// Replaces the dossier file under the open connection by renaming another database over its path.
void TestGestionDossier::writesToAReplacedFileFail() {
    GestionDossier d(*fx->app.fGestionPatients);
    QCOMPARE(d.InitCreate(1), qint64(0));
    QCOMPARE(d.AddActe(acte("", "", "s", "t")), qint64(1));
    // Another file takes the dossier's name: what the open connection writes
    // goes to a file nobody reads any more.
    const QString path = d.factes.path();
    {
        // Closed when the block ends, before the rename, so the replacement is complete on disk.
        SqlDatabase other;
        QVERIFY(other.create(path + ".new"));
        QVERIFY(other.exec("create table actes (numero integer, dateacte date, de varchar, "
                           "sujet varchar, texte varchar, typeacte integer)"));
        QVERIFY(other.exec("insert into actes (numero, sujet, texte) values (1, 's', 't')"));
    }
    // rename replaces the target in one step on POSIX systems; the store's connection keeps the
    // old, now unnamed file.
    QVERIFY(::rename(QFile::encodeName(path + ".new").constData(),
                     QFile::encodeName(path).constData()) == 0);
    // hasMoved reports the change of file, and every write after it fails: false, -1, false.
    QVERIFY(d.factes.hasMoved());
    QVERIFY(!d.UpdateActe(1, acte("", "", "lost", "lost")));
    QCOMPARE(d.AddActe(acte("", "", "", "lost")), qint64(-1));
    QVERIFY(!d.DelActe(1));

    // A store opened afterwards works on the replacement and sees its row.
    GestionDossier fresh(*fx->app.fGestionPatients);
    QCOMPARE(fresh.InitCreate(1), qint64(0));
    QVERIFY(!fresh.factes.hasMoved());
    Acte a;
    QVERIFY(fresh.GetActe(1, a));
    QCOMPARE(a.fsujet, QString("s"));
}

// When a dossier window is open for the patient, DelActe closes the acte's window before the row
// goes.
void TestGestionDossier::delActeClosesItsWindowFirst() {
    GestionDossier d(*fx->app.fGestionPatients);
    QCOMPARE(d.InitCreate(1), qint64(0));
    QCOMPARE(d.AddActe(acte("", "", "", "a")), qint64(1));
    QCOMPARE(d.AddActe(acte("", "", "", "b")), qint64(2));
    // The open dossier window of patient 1.
    FakeDossierWindow w(1);
    // The table slot (2) has nothing to do with the patient number (1); the window is found
    // through the patient id it carries.
    fx->main.fwDossier[2] = &w;
    // The window for acte 2 is held in slot 4 of the dossier window's acte table; the window for
    // acte 1 is held in slot 0.
    FakeActeWindow shown(d, 2, "edited", &w.actes[4]);
    FakeActeWindow other(d, 1, "other", &w.actes[0]);
    QVERIFY(d.DelActe(2));
    QVERIFY(shown.savedOk); // the row was there when the window saved
    // Only the deleted acte's window slot is cleared; the other acte window stays registered.
    QCOMPARE(w.actes[4], nullptr);
    QCOMPARE(w.actes[0], &other);
    Acte gone;
    gone.ftexte = "as set";
    // GetActe on a missing row leaves the Acte as the caller set it.
    d.GetActe(2, gone);
    QCOMPARE(gone.ftexte, QString("as set"));
    // Deleting a number that has no row still returns true.
    QVERIFY(d.DelActe(7)); // no row, nothing changes
    Acte kept;
    d.GetActe(1, kept);
    QCOMPARE(kept.ftexte, QString("a"));
}

// GetLastActe and GetLastActeHeader return false on a dossier with no acte, and otherwise read the
// acte with the highest number.
void TestGestionDossier::lastActeAndHeader() {
    GestionDossier d(*fx->app.fGestionPatients);
    QCOMPARE(d.InitCreate(1), qint64(0));
    Acte a;
    QVERIFY(!d.GetLastActe(a));
    QString none;
    QVERIFY(!d.GetLastActeHeader(none));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(d.AddActe(acte("2024-01-0" + QString::number(i + 1), "de", "s",
                                "t" + QString::number(i + 1))),
                 qint64(i + 1));
    // With 3 and 4 gone, the last acte is 5.
    QVERIFY(d.DelActe(3));
    QVERIFY(d.DelActe(4));
    QVERIFY(d.GetLastActe(a));
    QCOMPARE(a.ftexte, QString("t5"));
    // The header of the last one alone, as stored (apostrophes given back),
    // whatever its line ends.
    const QString text =
        QStringLiteral("C1\r\nD'ÉTÉ\nMARIE\r3\r\n4\n5\n6\n7\n8\n9\n10\n11\r\nRésultat\nsuite");
    QCOMPARE(d.AddActe(acte("2024-01-06", "de", "s", text)), qint64(6));
    QString header;
    QVERIFY(d.GetLastActeHeader(header));
    // The header is the text up to the start of its result part, and its UTF-8 length agrees with
    // hprim::headerLength on the same text.
    QCOMPARE(header, text.first(text.indexOf(QStringLiteral("Résultat"))));
    QCOMPARE(header.toUtf8().size(), hprim::headerLength(text.toUtf8()));

    Acte h;
    h.ftexte = "kept";
    // GetActeHeader fills the date but leaves ftexte as the caller set it.
    d.GetActeHeader(2, h);
    QCOMPARE(h.fdateacte, QString("2024-01-02"));
    QCOMPARE(h.ftexte, QString("kept"));
}

// Two stores open on one patient's file: each sees the other's rows, so numbers do not collide (1,
// then 2).
void TestGestionDossier::twoStoresOnOneFile() {
    GestionDossier window(*fx->app.fGestionPatients), filing(*fx->app.fGestionPatients);
    QCOMPARE(window.InitCreate(1), qint64(0));
    QCOMPARE(filing.InitCreate(1), qint64(0));
    QCOMPARE(filing.AddActe(acte("", "", "", "filed")), qint64(1));
    QCOMPARE(window.AddActe(acte("", "", "", "written")), qint64(2));
    Acte a;
    filing.GetActe(2, a);
    QCOMPARE(a.ftexte, QString("written"));
}

// For each of 40 patients, two forked processes each open a register and a dossier that does not
// exist yet, then add one acte; the dossier must end with exactly rows 1 and 2.
void TestGestionDossier::twoCopiesMakeOneNewDossier() {
    // Two copies of the program file into a patient whose dossier has no
    // database yet, at the same moment: both store, into one database.
    for (qint64 patient = 100; patient < 140; ++patient) {
        int start[2];
        // The pipe is a start gate. Each child blocks in read until the parent has closed both
        // ends, and that end of file wakes both children together.
        QVERIFY(::pipe(start) == 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            // The child closes its copy of the write end first; otherwise its read would never see
            // end of file.
            if (child == 0) {
                ::close(start[1]);
                char c;
                static_cast<void>(::read(start[0], &c, 1)); // both go at once
                // Each child builds its own register and store rather than using the parent's
                // connections.
                GestionPatients patients(fx->prompter, fx->clock);
                if (patients.InitCreate(fx->dataFolder()) != 0)
                    ::_exit(2);
                GestionDossier d(patients);
                // fQuiet is set so that a child never stops on a prompt.
                d.fQuiet = true;
                ::_exit(d.InitCreate(patient, true) == 0 && d.AddActe(acte("", "", "", "x")) > 0
                            ? 0
                            : 1);
            }
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t child : children) {
            int status = -1;
            // child > 0 also catches a failed fork, which returns -1.
            QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child);
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                     qPrintable(QStringLiteral("patient %1").arg(patient)));
        }
        GestionDossier d(*fx->app.fGestionPatients);
        QCOMPARE(d.InitCreate(patient), qint64(0));
        SqlStatement st = d.factes.prepare("select group_concat(numero) from "
                                           "(select numero from actes order by numero)");
        QVERIFY(st.next());
        // Both processes stored one row each, with distinct numbers, into the same database file.
        QCOMPARE(st.text(0), QStringLiteral("1,2"));
    }
}

void TestGestionDossier::setDefaultDate() {
    // The fixture's clock is fixed, so the date that SetDefaultDate writes is known in advance.
    fx->clock.fNow = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    Acte a = acte("1999-12-31", "de", "s", "t");
    // SetDefaultDate overwrites a date that is already set with the clock's current date in
    // year-month-day form, and leaves the sender alone.
    a.SetDefaultDate(fx->clock);
    QCOMPARE(a.fdateacte, QString("2025-01-01"));
    QCOMPARE(a.fde, QString("de"));
}

QTEST_GUILESS_MAIN(TestGestionDossier)
#include "tst_gestiondossier.moc"
