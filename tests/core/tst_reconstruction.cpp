/*
 * Tests the Reconstruction pass, which walks the dossier folders, finds numbered dossiers that
 * have no row in the patient register, and recreates those rows from the dossier's last document,
 * journalling each step. A Run bundles a StoreFixture with a journal that collects lines in order.
 * Each test binds the register, seeds dossiers with addActe, runs a Reconstruction and compares
 * the journal, the counters and the register rows. Other tests force failures: an aborting
 * trigger, a commit hook that rolls back, a folder where a database should be, a child process
 * killed mid-run, and a scripted progress that stops. They check that rows already recreated stay
 * committed and the rest are left for a later run.
 */
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "support/AddDocument.h"
#include "support/HprimText.h"
#include "support/ScriptedProgress.h"
#include "support/StoreFixture.h"
#include "ui/main/Reconstruction.h"

#include <QDir>
#include <QTest>

#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A received report as the practice gets them, with the identity header.
QString hprimText(const QByteArray& nom, const QByteArray& prenom, const QByteArray& adresse,
                  const QByteArray& naissance) {
    // Only the identity fields change between calls. The town line "75001 PARIS" and the social
    // security number are fixed, so every recreated patient gets the same postcode, town and
    // number, as the checks on dossier 12 show.
    return HprimText{.code = "C123",
                     .nom = nom,
                     .prenom = prenom,
                     .adresse1 = adresse,
                     .ville = "75001 PARIS",
                     .naissance = naissance,
                     .secu = "1500375001001",
                     .date = "17/05/2019",
                     .emetteur = "Labo Central",
                     .destinataire = "Dr Qui",
                     .corps = {"R\xE9sultats d'analyse"}}
        .text();
}

} // namespace

// Each slot builds its own Run, so no register, folder or journal is shared between tests.
class TestReconstruction : public QObject {
    Q_OBJECT
private slots:
    void numerique_data();
    void numerique();
    void rebuildsMissingRowsOnly();
    void emptyFolderRecreatesNothing();
    void failedInsertionIsJournalled();
    void unboundRegisterFindsNoDossiers();
    void rowsAreCommittedBeforeAMessage();
    void failedCommitIsJournalled();
    void interruptedRunIsRunAgain();
    void stoppedBetweenDossiers_data();
    void stoppedBetweenDossiers();

private:
    // The rebuild needs no application object: a register, a prompter, the
    // year and a journal.
    struct Run {
        // Supplies the register, prompter, events recorder, environment and clock that the tests
        // reach through r.f.
        StoreFixture f;
        // Journal lines in arrival order. Most checks use mid(1) to skip the opening "Parcours des
        // dossiers ormelin..." line.
        QStringList lines;
        GestionPatients& reg() { return f.reg; }
        bool bind() { return f.bind(); }
        QString dossiers() const { return f.reg.fDossiersPatients; }
        // Adding a document under a number makes that dossier without a register row, which is
        // what turns 12, 13 and 14 below into missing dossiers.
        void addActe(qint64 patient, const QString& texte) {
            Acte a;
            a.fdateacte = QStringLiteral("2019-05-17");
            a.ftexte = texte;
            // QVERIFY in a helper only returns from the helper: the test is marked failed but the
            // caller carries on.
            QVERIFY(addDocument(f.reg, patient, a) > 0);
        }
        Reconstruction::Journal journal() {
            // The lambda keeps a pointer to this Run, so a Reconstruction built from it must not
            // outlive the Run.
            return [this](const QStringList& l) { lines.append(l); };
        }
        Reconstruction rebuild() { return Reconstruction(f.reg, f.prompter, 2026, journal()); }
    };
    // Returns -1 when the count query yields no row, so a failed query is not mistaken for zero
    // rows.
    static qint64 rowsWithNumber(GestionPatients& reg, qint64 n);
};

// Only the ASCII digits 0-9 count, with no limit on length. Blanks, a sign, a decimal point,
// letters, Arabic-Indic digits and fullwidth digits all make the name non-numeric, while a
// 30-digit name still counts as digits.
void TestReconstruction::numerique_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("digits");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("0") << "0" << true;
    QTest::newRow("007") << "007" << true;
    QTest::newRow("long") << "123456789012345678901234567890" << true;
    QTest::newRow("trailing blank") << "12 " << false;
    QTest::newRow("leading blank") << " 12" << false;
    QTest::newRow("minus") << "-5" << false;
    QTest::newRow("decimal") << "1.5" << false;
    QTest::newRow("letter") << "12a" << false;
    QTest::newRow("arabic-indic digit") << QStringLiteral("1\u0663") << false;
    QTest::newRow("fullwidth digit") << QStringLiteral("\uFF11") << false;
}

void TestReconstruction::numerique() {
    QFETCH(QString, name);
    QFETCH(bool, digits);
    QCOMPARE(Reconstruction::numerique(name), digits);
}

// Queries the register's own connection, so it also sees rows the run has not yet committed.
qint64 TestReconstruction::rowsWithNumber(GestionPatients& reg, qint64 n) {
    SqlStatement st = reg.fpatients.prepare("select count(*) from Patients where numero=?1");
    st.bind(1, n);
    return st.next() ? st.integer(0) : -1;
}

void TestReconstruction::rebuildsMissingRowsOnly() {
    Run r;
    QVERIFY(r.bind());
    GestionPatients& reg = r.reg();

    // Patient 1 has its row; its last document names someone else.
    Patient known;
    known.fprenom = QStringLiteral("Anne");
    known.fnom = QStringLiteral("Durand");
    // RecreatePatient inserts a row under the given number. Dossier 1 is therefore not missing,
    // and the other identity in its last document must not replace Durand.
    QVERIFY(reg.RecreatePatient(known, 1));
    r.addActe(1, hprimText("AUTRE", "PERSONNE", "x", "01/01/1901"));
    // Patient 5 has a row with an empty last name: not missing.
    Patient nameless;
    nameless.fprenom = QStringLiteral("Sans");
    // Only the first name is set here. The test later checks that dossier 5 is neither journalled
    // nor given a second row.
    QVERIFY(reg.RecreatePatient(nameless, 5));
    r.addActe(5, hprimText("DUPONT", "JEAN", "x", "02/03/1950"));
    // Missing: 12 (an HPRIM report last), 13 (no document), 14 (a typed note last).
    r.addActe(12, QStringLiteral("une note plus ancienne"));
    // The older note comes first, so the HPRIM report is the last document and its header supplies
    // Jean Dupont's identity.
    r.addActe(12, hprimText("DUPONT", "JEAN", "1 rue de l'\xC9glise", "02/03/1950"));
    {
        // Scoped so that the GestionDossier is gone before the run. Dossier 13 has a database but
        // no document, so it is found missing and cannot be recreated.
        GestionDossier d(reg);
        QCOMPARE(d.InitCreate(13), 0);
    }
    r.addActe(14, QStringLiteral("Note tapée dans le programme"));
    // Names that are not dossier numbers, and one too long for a number.
    for (const char* name : {"12a", "abc", ".5", " 12", "123456789012345678901234567890"})
        QVERIFY(QDir(r.dossiers()).mkdir(QString::fromLatin1(name)));
    // 007 speaks of dossier 7, which it binds (and so makes), not of itself.
    TestEnv::makeFolder(r.dossiers() + QStringLiteral("/007"));
    // A leftover file of the old way of reading headers is not touched.
    const QString leftover = r.f.env.locations().tempFolder + QStringLiteral("/tmppatient.txt");
    // Seeded so the test can show the run neither reads nor removes this file; its content is
    // compared after the run.
    TestEnv::writeFile(leftover, "old");
    const QStringList tempBefore =
        QDir(r.f.env.locations().tempFolder)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Cleared so that the notices check after the run sees only what the run itself sent.
    r.f.events.notices.clear();
    // Dossiers are only read: a database the run reads is not written to.
    const QString db12 = r.dossiers() + QStringLiteral("/12/Patient.rsdb");
    // Byte snapshot of dossier 12's database, compared after the run to show that reading a
    // dossier leaves its file unchanged.
    const QByteArray db12Before = TestEnv::readFile(db12);

    Reconstruction rebuild = r.rebuild();
    rebuild.run();

    QCOMPARE(
        r.lines,
        (QStringList{QStringLiteral("Parcours des dossiers ormelin..."),
                     QStringLiteral("Dossier 7 manquant"), QStringLiteral("Dossier 12 manquant"),
                     QStringLiteral("Dossier 12 recréé (Jean Dupont 1950-03-02)"),
                     QStringLiteral("Dossier 13 manquant"), QStringLiteral("Dossier 14 manquant"),
                     QStringLiteral("Dossier 14 recréé (???? ???? )"),
                     QStringLiteral("2 patients recréés"),
                     QStringLiteral("2 dossiers trouvés n'ont pas pu être "
                                    "recréés, voir listing ci-dessus")}));
    QCOMPARE(rebuild.missingCount(), 4);
    QCOMPARE(rebuild.recreatedCount(), 2);
    // A run that finds dossiers shows no message to the user.
    QVERIFY(r.f.prompter.messages.isEmpty());
    QCOMPARE(TestEnv::readFile(db12), db12Before);

    // The header's upper-case names come back as "Dupont" and "Jean". The birth date 02/03/1950
    // becomes 1950-03-02, and "75001 PARIS" is split into postcode 75001 and town "Paris".
    Patient p12;
    reg.GetPatient(12, p12);
    QCOMPARE(p12.fnom, QStringLiteral("Dupont"));
    QCOMPARE(p12.fprenom, QStringLiteral("Jean"));
    QCOMPARE(p12.fdatenaissance, QStringLiteral("1950-03-02"));
    QCOMPARE(p12.fadresse1, QStringLiteral("1 rue de l'Église"));
    QCOMPARE(p12.fcp, QStringLiteral("75001"));
    QCOMPARE(p12.fville, QStringLiteral("Paris"));
    QCOMPARE(p12.fsecu, QStringLiteral("1500375001001"));
    QCOMPARE(p12.fadresse3, QString());
    QCOMPARE(p12.fmtid, 0);
    Patient p14;
    reg.GetPatient(14, p14);
    QCOMPARE(p14.fnom, QStringLiteral("????"));
    QCOMPARE(p14.fdatenaissance, QString());

    // Rows that existed are neither doubled nor changed.
    QCOMPARE(rowsWithNumber(reg, 5), 1);
    Patient p1;
    reg.GetPatient(1, p1);
    QCOMPARE(p1.fnom, QStringLiteral("Durand"));
    // Dossiers 7 and 13 were journalled as missing but still have no row: neither had a document
    // to read an identity from.
    QCOMPARE(rowsWithNumber(reg, 7), 0);
    QCOMPARE(rowsWithNumber(reg, 13), 0);
    // The run opened dossier 7 when reading folder 007, and that created its database.
    QVERIFY(QFileInfo(r.dossiers() + QStringLiteral("/7/Patient.rsdb")).isFile());
    // One refill once the rows are in, not one per row.
    QCOMPARE(r.f.events.notices, QStringList{QStringLiteral("list -1")});

    // Nothing is written to or left in the temporary folder.
    QCOMPARE(QDir(r.f.env.locations().tempFolder)
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             tempBefore);
    // The leftover file keeps its old content.
    QCOMPARE(TestEnv::readFile(leftover), QByteArray("old"));

    // A second run finds only what could not be rebuilt; the folder 7 made by
    // the first run now comes up on its own too.
    r.lines.clear();
    // On the second pass dossier 7 is reached twice, once through 007 and once through the new
    // folder 7. Together with 13 that makes three failures.
    Reconstruction again = r.rebuild();
    again.run();
    // No "recréé" line appears, because dossiers 12 and 14 now have rows and are no longer
    // missing.
    QCOMPARE(
        r.lines.mid(1),
        (QStringList{QStringLiteral("Dossier 7 manquant"), QStringLiteral("Dossier 13 manquant"),
                     QStringLiteral("Dossier 7 manquant"), QStringLiteral("Aucun patient recréé"),
                     QStringLiteral("3 dossiers trouvés n'ont pas pu être "
                                    "recréés, voir listing ci-dessus")}));
}

void TestReconstruction::emptyFolderRecreatesNothing() {
    Run r;
    QVERIFY(r.bind());
    Reconstruction rebuild = r.rebuild();
    // With nothing missing, the run writes neither a missing line nor a failure line, only the
    // summary.
    rebuild.run();
    QCOMPARE(r.lines, (QStringList{QStringLiteral("Parcours des dossiers ormelin..."),
                                   QStringLiteral("Aucun patient recréé")}));
}

void TestReconstruction::failedInsertionIsJournalled() {
    Run r;
    QVERIFY(r.bind());
    r.addActe(3, hprimText("MARTIN", "PAUL", "x", "04/05/1960"));
    r.addActe(4, hprimText("MARTIN", "LUC", "x", "04/05/1962"));
    // Aborts any insert of patient 3, so only that dossier's recreation fails. The journal shows
    // that the run goes on to dossier 4: 1 recreated and 1 failed.
    QVERIFY(r.reg().fpatients.exec("create trigger t before insert on Patients when "
                                   "new.numero = 3 begin select raise(abort,'x'); end;"));
    Reconstruction rebuild = r.rebuild();
    rebuild.run();
    QCOMPARE(r.lines.mid(1),
             (QStringList{QStringLiteral("Dossier 3 manquant"),
                          QStringLiteral("Erreur recréation Dossier 3 (Paul Martin 1960-05-04)"),
                          QStringLiteral("Dossier 4 manquant"),
                          QStringLiteral("Dossier 4 recréé (Luc Martin 1962-05-04)"),
                          QStringLiteral("1 patient recréé"),
                          QStringLiteral("Un dossier trouvé n'a pas pu être "
                                         "recréé, voir listing ci-dessus")}));
}

// The register is never bound, so there is no dossier folder to walk. The run journals only its
// opening line and tells the user through the prompter.
void TestReconstruction::unboundRegisterFindsNoDossiers() {
    Run r;
    r.f.prompter.expectMessage(QStringLiteral("Aucun dossier Ormelin trouvé !"));
    Reconstruction rebuild = r.rebuild();
    rebuild.run();
    QCOMPARE(r.lines, QStringList{QStringLiteral("Parcours des dossiers ormelin...")});
    // Fails if the expected message was scripted but never shown.
    VERIFY_SCRIPT_USED(r.f.prompter);
}

namespace {

// Checks, when the dossier store's message comes, that the rows written so far
// are committed and their lines journalled.
class CheckingPrompter : public Prompter {
public:
    // Must be set before any message arrives, because calling an empty std::function throws.
    std::function<void()> check;
    QStringList messages;
    Answer message(const QString& text, Buttons) override {
        messages.append(text);
        // Runs the checks at the very moment the store reports its problem. A failing QCOMPARE
        // inside only leaves the lambda, but the test is still marked failed.
        check();
        return AnswerOk;
    }
    // The remaining overrides are inert stubs that this test does not exercise.
    void beep() override {}
    QString chooseFolder(const QString&, const QString&, const QString&, const QString&) override {
        return QString();
    }
    bool openUrl(const QUrl&) override { return false; }
};

// Opens a second, read-only connection, so the count includes only rows that have been committed,
// not rows inside an open transaction on the register's own connection.
qint64 committedRows(const QString& registerPath) {
    SqlDatabase other;
    if (!other.openReadOnly(registerPath))
        return -1;
    SqlStatement st = other.prepare("select count(*) from Patients");
    return st.next() ? st.integer(0) : -1;
}

} // namespace

// The register is rebuilt on the same data folder with a CheckingPrompter, so the store's message
// about dossier 9 reaches the checks.
void TestReconstruction::rowsAreCommittedBeforeAMessage() {
    Run r;
    QVERIFY(r.bind());
    r.addActe(12, hprimText("MARTIN", "PAUL", "x", "04/05/1960"));
    r.addActe(3, hprimText("MARTIN", "LUC", "x", "04/05/1962"));
    // Dossier 9's database can neither be opened nor made: a folder holds its name.
    TestEnv::makeFolder(r.dossiers() + QStringLiteral("/9/Patient.rsdb"));
    const QString registerPath = r.f.dataFolder() + QStringLiteral("/Patients.rsdb");

    CheckingPrompter prompter;
    GestionPatients reg(prompter, r.f.clock);
    QCOMPARE(reg.InitCreate(r.f.dataFolder()), 0);
    prompter.check = [&] {
        // When the message arrives, 2 rows are already committed, and 6 lines have been
        // journalled: the opening line, two lines each for 12 and 3, then "Dossier 9 manquant".
        QCOMPARE(committedRows(registerPath), 2);
        QCOMPARE(r.lines.size(), 6);
        QCOMPARE(r.lines.last(), QStringLiteral("Dossier 9 manquant"));
    };
    Reconstruction rebuild(reg, prompter, 2026, r.journal());
    rebuild.run();
    QCOMPARE(prompter.messages, QStringList{QStringLiteral("Base de données non créée !")});
    // In this run dossier 12 is journalled before 3, and 3 before 9.
    QCOMPARE(
        r.lines.mid(1),
        (QStringList{QStringLiteral("Dossier 12 manquant"),
                     QStringLiteral("Dossier 12 recréé (Paul Martin 1960-05-04)"),
                     QStringLiteral("Dossier 3 manquant"),
                     QStringLiteral("Dossier 3 recréé (Luc Martin 1962-05-04)"),
                     QStringLiteral("Dossier 9 manquant"), QStringLiteral("2 patients recréés"),
                     QStringLiteral("Un dossier trouvé n'a pas pu être "
                                    "recréé, voir listing ci-dessus")}));
    // The message did not stop the run from finishing with both rows committed.
    QCOMPARE(committedRows(registerPath), 2);
}

void TestReconstruction::failedCommitIsJournalled() {
    Run r;
    QVERIFY(r.bind());
    r.addActe(3, hprimText("MARTIN", "PAUL", "x", "04/05/1960"));
    r.addActe(4, hprimText("MARTIN", "LUC", "x", "04/05/1962"));
    // Every commit turns into a rollback.
    sqlite3_commit_hook(
        r.reg().fpatients.handle(), [](void*) { return 1; }, nullptr);
    // SQLite turns a commit into a rollback when the commit hook returns non-zero, so both
    // recreations fail and are each journalled as an error.
    Reconstruction rebuild = r.rebuild();
    rebuild.run();
    // Removed right after the run so that nothing later on this connection is rolled back.
    sqlite3_commit_hook(r.reg().fpatients.handle(), nullptr, nullptr);
    QCOMPARE(r.lines.mid(1),
             (QStringList{QStringLiteral("Dossier 3 manquant"),
                          QStringLiteral("Erreur recréation Dossier 3 (Paul Martin 1960-05-04)"),
                          QStringLiteral("Dossier 4 manquant"),
                          QStringLiteral("Erreur recréation Dossier 4 (Luc Martin 1962-05-04)"),
                          QStringLiteral("Aucun patient recréé"),
                          QStringLiteral("2 dossiers trouvés n'ont pas pu être "
                                         "recréés, voir listing ci-dessus")}));
    QCOMPARE(rebuild.recreatedCount(), 0);
    // The rolled-back insert leaves no row behind, even though the insert statement itself
    // succeeded.
    QCOMPARE(rowsWithNumber(r.reg(), 3), 0);
}

void TestReconstruction::interruptedRunIsRunAgain() {
    Run r;
    QVERIFY(r.bind());
    for (int n = 1; n <= 5; ++n)
        r.addActe(n, hprimText("MARTIN", "PAUL", "x", "04/05/1960"));
    const QString registerPath = r.f.dataFolder() + QStringLiteral("/Patients.rsdb");
    // Closed before fork so that the child opens its own SQLite connection instead of sharing one
    // across processes.
    r.reg().fpatients.close();

    // A run killed once its third row is written, in a process of its own.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        GestionPatients reg(r.f.prompter, r.f.clock);
        // Exit codes 2 and 3 mark a setup failure and 4 marks a run that was not killed; the
        // parent then sees a normal exit instead of SIGKILL. _exit skips the test framework's
        // teardown in the child.
        if (reg.InitCreate(r.f.dataFolder()) != 0)
            ::_exit(2);
        // Registers a SQL function, kill_now, which sends SIGKILL to the child's own process; the
        // temporary trigger below calls it.
        sqlite3_create_function(
            reg.fpatients.handle(), "kill_now", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context*, int, sqlite3_value**) { ::kill(::getpid(), SIGKILL); }, nullptr,
            nullptr);
        if (!reg.fpatients.exec("create temp trigger k after insert on main.Patients when "
                                "new.numero = 3 begin select kill_now(); end"))
            ::_exit(3);
        Reconstruction(reg, r.f.prompter, 2026, [](const QStringList&) {}).run();
        ::_exit(4);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);

    // Reopened, the register is as it was before the run; running it again
    // recreates every row, once.
    QVERIFY(r.bind());
    // None of the killed run's inserts survive, so the second run starts from an untouched
    // register.
    QCOMPARE(committedRows(registerPath), 0);
    Reconstruction again = r.rebuild();
    again.run();
    // All five dossiers are still missing, so all five are recreated, and each number gets exactly
    // one row.
    QCOMPARE(again.recreatedCount(), 5);
    for (qint64 n = 1; n <= 5; ++n)
        QCOMPARE(rowsWithNumber(r.reg(), n), 1);
    QCOMPARE(committedRows(registerPath), 5);
}

void TestReconstruction::stoppedBetweenDossiers_data() {
    // stopAt 2 means two dossiers are done, so 3 and 4 are recreated and 5 and 6 are left. A value
    // of 0 stops before any dossier is handled.
    QTest::addColumn<int>("stopAt"); // the step at which the user stops; -1: never
    QTest::addColumn<QStringList>("ending");
    QTest::addColumn<QList<qint64>>("recreated");
    QTest::newRow("before the first") << 0
                                      << QStringList{"Reconstruction arrêtée à votre demande : "
                                                     "0 dossiers parcourus sur 4.",
                                                     "Aucun patient recréé"}
                                      << QList<qint64>{};
    QTest::newRow("before the third") << 2
                                      << QStringList{"Dossier 4 recréé (Paul Martin 1960-05-04)",
                                                     "Reconstruction arrêtée à votre demande : "
                                                     "2 dossiers parcourus sur 4.",
                                                     "2 patients recréés"}
                                      << QList<qint64>{3, 4};
    QTest::newRow("never") << -1
                           << QStringList{"Dossier 6 recréé (Paul Martin 1960-05-04)",
                                          "4 patients recréés"}
                           << QList<qint64>{3, 4, 5, 6};
}

// Four dossiers, 3 to 6, all carry the same report. A ScriptedProgress stands in for the user and
// stops at the scripted step.
void TestReconstruction::stoppedBetweenDossiers() {
    QFETCH(int, stopAt);
    QFETCH(QStringList, ending);
    QFETCH(QList<qint64>, recreated);
    Run r;
    QVERIFY(r.bind());
    for (qint64 n = 3; n <= 6; ++n)
        r.addActe(n, hprimText("MARTIN", "PAUL", "x", "04/05/1960"));
    const QString registerPath = r.f.dataFolder() + QStringLiteral("/Patients.rsdb");

    ScriptedProgress::Script script;
    script.stopAt = stopAt;
    ScriptedProgress progress(script, QStringLiteral("Reconstruction"));
    Reconstruction rebuild = r.rebuild();
    rebuild.run(&progress);

    QCOMPARE(rebuild.stopped(), stopAt >= 0);
    QCOMPARE(r.lines.mid(r.lines.size() - ending.size()), ending);
    // What was recreated before the stop is committed, the rest left missing.
    QCOMPARE(committedRows(registerPath), recreated.size());
    for (qint64 n = 3; n <= 6; ++n)
        QCOMPARE(rowsWithNumber(r.reg(), n), recreated.contains(n) ? 1 : 0);
    // Told of each dossier before it is visited, and no further.
    QCOMPARE(script.textsWith(QStringLiteral("sur 4")).first(), QStringLiteral("Dossier 1 sur 4"));
    // The step at which the user stops is still announced. Stopping at 2 gives three "sur 4"
    // texts, and a run that is never stopped gives four.
    QCOMPARE(script.textsWith(QStringLiteral("sur 4")).size(), stopAt >= 0 ? stopAt + 1 : 4);
}

QTEST_GUILESS_MAIN(TestReconstruction)
#include "tst_reconstruction.moc"
