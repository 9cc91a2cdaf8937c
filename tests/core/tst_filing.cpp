#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/Charset.h"
#include "platform/FileItem.h"
#include "platform/FolderLock.h"
#include "platform/FolderWatch.h"
#include "platform/Helpers.h"
#include "support/Capabilities.h"
#include "support/Copies.h"
#include "support/HeldElsewhere.h"
#include "support/HprimText.h"
#include "support/InodeFlag.h"
#include "support/LeaseProbe.h"
#include "support/LockedDatabase.h"
#include "support/NoDescriptorLeft.h"
#include "support/OtherUser.h"
#include "support/ReadOnlyItem.h"
#include "support/ScriptedProgress.h"
#include "support/SmallDisk.h"
#include "support/StoreFixture.h"
#include "ui/main/AttachmentMove.h"
#include "ui/main/FilingRecord.h"
#include "ui/main/InboxFiling.h"
#include "ui/main/InboxScan.h"
#include "ui/main/ReceivedRemoval.h"
#include "ui/main/Vouching.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Builds a report in the HPRIM layout from the identity fields given. The sender has blanks and a
// tab around it, so tests can see it stored trimmed; eol lets a test use CRLF line ends.
QByteArray hprimFile(const QByteArray& nom, const QByteArray& prenom, const QByteArray& naissance,
                     const QByteArray& date, const QByteArray& eol = "\n") {
    return HprimText{.nom = nom,
                     .prenom = prenom,
                     .naissance = naissance,
                     .date = date,
                     .emetteur = " \tDr Martin  ",
                     .corps = {"Compte rendu de l'examen du 15/03 : normal.", "R\xE9sultat \x80"},
                     .eol = eol}
        .bytes();
}

// The report of the first registered patient, matching its name, first name and birth date
// exactly, so filing it needs no dialog.
const QByteArray kDupont = hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024");
// The same for the second registered patient; used where a report must belong to another patient
// than the one being filed.
const QByteArray kDurand = hprimFile("DURAND", "PAUL", "03/04/1970", "15/03/2024");

// Writes bytes under a temporary name, then renames it over path: how the
// sending software replaces a file.
void replaceFile(const QString& path, const QByteArray& bytes) {
    // The rename puts the new file under the name in one step, so a reader of the name sees the
    // old file or the whole new one, and the file under the name is a different one afterwards.
    TestEnv::writeFile(path + QStringLiteral(".part"), bytes);
    QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".part")).constData(),
                     QFile::encodeName(path).constData()) == 0);
}

// Writes bytes to a new file at path when nothing holds the name: a sender
// that writes to a name it sees free. True when it wrote.
bool writeIfFree(const QString& path, const QByteArray& bytes) {
    // writeNew only succeeds when nothing holds the name, so a false result while filing shows the
    // received file's name was never found free.
    return FileItem::writeNew(FileItem::native(path), bytes);
}

// Writes bytes whole to the descriptor fd (a sender's, held open).
bool writeAll(int fd, const QByteArray& bytes) {
    // True only when a single write took every byte.
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
}

// The items under folder, sorted: "a/" for a folder, "a/b=bytes" for a file.
QStringList treeOf(const QString& folder, const QString& within = QString()) {
    // Example: a folder holding B/a.pdf with the bytes "a" gives "B/" and "B/a.pdf=a"; anything
    // that is not a folder is shown with its bytes read as UTF-8.
    QStringList out;
    for (const QString& name : FileItem::names(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        // within is the relative path so far, so nested items carry their full path from the
        // folder that was asked for.
        const QString item = within.isEmpty() ? name : within + QLatin1Char('/') + name;
        if (FileItem::kind(path) == FileItem::Folder)
            out << item + QLatin1Char('/') << treeOf(path, item);
        else
            out << item + QLatin1Char('=') + QString::fromUtf8(TestEnv::readFile(path));
    }
    // Sorted after the recursion, so the whole list, subfolders included, compares the same
    // whatever order the names were listed in.
    out.sort();
    return out;
}

// A row for each road an item takes into the dossier: a rename on the same
// disk, or a copy, then the original's removal, as across disks.
constexpr bool kRoads[] = {false, true};
// Adds a row named after the case and the road, with the road as its first column; the caller
// streams the remaining columns onto the returned row.
QTestData& onRoad(const char* name, bool copyRoad) {
    return QTest::addRow("%s, %s", name, copyRoad ? "copy road" : "same disk") << copyRoad;
}
// For tests whose only column is the road: one row on the same disk, one on the copy road.
void bothRoads() {
    QTest::addColumn<bool>("copyRoad");
    QTest::newRow("same disk") << false;
    QTest::newRow("copy road") << true;
}

} // namespace

class TestFiling : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exactMatchFilesTextAndAttachments_data();
    void exactMatchFilesTextAndAttachments();
    void withoutExactMatchAsksForThePatient_data();
    void withoutExactMatchAsksForThePatient();
    void noPatientChosenLeavesTheRowsInPlace();
    void refusedInsertLeavesFileAndFolder();
    void storeNotOpenedLeavesFileAndFolder();
    void unreadableItemsAreNotFiled();
    void failedMoveRemovesTheDocumentAgain();
    void hostileNames_data();
    void hostileNames();
    void itemsWithoutTextGoIntoTheDocumentFolder_data();
    void itemsWithoutTextGoIntoTheDocumentFolder();
    void plainFileBesideStaysInTheInbox_data();
    void plainFileBesideStaysInTheInbox();
    void numberedItemsAreNeverOverwritten_data();
    void numberedItemsAreNeverOverwritten();
    void missingItemIsPassedOver();
    void setAsideNames();
    void moveNeverReplaces();
    void copyAcrossDevices();
    void copyTellsEachFileAndEveryFewMegabytes();
    void runTellsEachRowAndStopsBetweenRows_data();
    void runTellsEachRowAndStopsBetweenRows();
    void failedCopyLeavesNothingBehind();
    void faultsBetweenSteps_data();
    void faultsBetweenSteps();
    void acrossDisksWithReadOnlySubfolder();
    void endOfRunMessage_data();
    void endOfRunMessage();
    void endOfRunMessageCut_data();
    void endOfRunMessageCut();
    void removalTakesTheNameFirst_data();
    void removalTakesTheNameFirst();
    void killWhileTheSourceIsRemoved_data();
    void killWhileTheSourceIsRemoved();
    void leftCopiesAreRemovedByTheNextMove();
    void failedUndoIsTold();
    void otherFilesAreReadForTheDialog_data();
    void otherFilesAreReadForTheDialog();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void anotherUsersWriter_data();
    void anotherUsersWriter();
    void unvouchedFileWaitsForAMinute_data();
    void unvouchedFileWaitsForAMinute();
    void watchLapseIsToldOnce_data();
    void watchLapseIsToldOnce();
    void removalFollowsTheKernelsRules_data();
    void removalFollowsTheKernelsRules();
    void stickyFolderWithAnotherUsersFile();
    void replacementKeepsItsName_data();
    void replacementKeepsItsName();
    void longNameThroughAKill_data();
    void longNameThroughAKill();
    void killedRowIsFiledWholeOrNotAtAll_data();
    void killedRowIsFiledWholeOrNotAtAll();
    void sourceThatCannotBeRemoved_data();
    void sourceThatCannotBeRemoved();
    void hiddenItemsAreNamedNeverListed();
    void changesDuringTheCopyGoBack_data();
    void changesDuringTheCopyGoBack();
    void fileAloneLeftHiddenIsJudgedAgain_data();
    void fileAloneLeftHiddenIsJudgedAgain();
    void copyThatCannotBeTakenBack_data();
    void copyThatCannotBeTakenBack();
    void attachmentStillBeingWritten_data();
    void attachmentStillBeingWritten();
    void attachmentWrittenWhileThePatientIsChosen();
    void hiddenLeftoverGivesBackWhatChanged_data();
    void hiddenLeftoverGivesBackWhatChanged();
    void givenBackIsTold_data();
    void givenBackIsTold();
    void listingKilledWhileGivingBackIsToldByTheNext_data();
    void listingKilledWhileGivingBackIsToldByTheNext();
    void receivedFileReopenedBeforeItsRemoval_data();
    void receivedFileReopenedBeforeItsRemoval();
    void attachmentsMadeOrReopenedAfterTheCheck_data();
    void attachmentsMadeOrReopenedAfterTheCheck();
    void givenBackNeverPairs_data();
    void givenBackNeverPairs();
    void anotherProgramAtWork_data();
    void anotherProgramAtWork();
    void secondProgramListsWhileFiling();
    void runHoldsTheImportFolder();
    void lockTakenOverWhileFiling_data();
    void lockTakenOverWhileFiling();
    void waitStoppedByTheUser_data();
    void waitStoppedByTheUser();
    void lockThatCannotBeTaken_data();
    void lockThatCannotBeTaken();
    void twoCopiesAndALockThatCannotBeTaken_data();
    void twoCopiesAndALockThatCannotBeTaken();
    void listingLeavesAFolderWhoseLockCannotBeTakenAlone();
    void folderMountedAgainIsReachedByACopy();
    void killedBeforeCommitNeverTakesAnothersDocument_data();
    void killedBeforeCommitNeverTakesAnothersDocument();
    void whoeverFilesSettlesFirst_data();
    void whoeverFilesSettlesFirst();
    void recordNotOwnIsNeverActedOn_data();
    void recordNotOwnIsNeverActedOn();
    void reportRewrittenAfterTheKill_data();
    void reportRewrittenAfterTheKill();
    void undoKilledMidwayLeavesNothingBehind_data();
    void undoKilledMidwayLeavesNothingBehind();
    void rowsLeftSayWhy_data();
    void rowsLeftSayWhy();

private:
    // Rebuilt by init for each test and data row, so no test sees another test's folders,
    // databases or scripted prompts.
    std::unique_ptr<StoreFixture> f;
    // The import folder, made empty by init.
    QString import;
    QStringList asked;     // paths given to the patient choice
    QList<qint64> answers; // its answers, in order
    // Ids of the two patients bindRegister adds; they change whenever a test binds the register to
    // another folder.
    qint64 dupont = 0, durand = 0;

    GestionPatients& reg() { return f->reg; }
    // Path of name inside the import folder.
    QString in(const QString& name) const { return import + QLatin1Char('/') + name; }
    // B.txt with its attachment folder B (a.pdf holding a, sub/x.pdf); the
    // path of a copy of B to compare with, empty when it could not be made.
    QString receivedWithAttachments(const QByteArray& a) {
        TestEnv::writeFile(in(QStringLiteral("B.txt")), kDupont);
        TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), a);
        TestEnv::writeFile(in(QStringLiteral("B/sub/x.pdf")), "x");
        const QString expected = f->env.path(QStringLiteral("expected"));
        // copyTree copies B as it is, so the returned folder is the exact tree later compared with
        // the document's attachment folder.
        return FileItem::copyTree(in(QStringLiteral("B")), expected) ? expected : QString();
    }
    QString dossier(qint64 patient) const { return reg_const().dossierFolder(patient); }
    const GestionPatients& reg_const() const { return f->reg; }
    // A filer on the test's import folder and register. Its patient choice records the path it was
    // asked about and answers from answers in order, giving -1 (no patient) once they run out.
    InboxFiling filing() {
        return InboxFiling(import, &f->reg, f->clock,
                           [this](const QString& path, const hprim&, bool) {
                               asked.append(path);
                               return answers.isEmpty() ? qint64(-1) : answers.takeFirst();
                           });
    }
    // The row of name as the inbox lists it.
    static InboxItem rowOf(const QString& folder, const QString& name) {
        // Asks the listing code for one name's row, so the row holds the header exactly as the
        // inbox would show it.
        return InboxScan::itemFor(FileItem::native(folder), FileItem::native(name), 2026);
    }
    InboxItem rowOf(const QString& name) const { return rowOf(import, name); }
    // A row listed with Jean Dupont's identity.
    static InboxItem dupontRow(const char* name) {
        // A row that claims a received text with the first patient's identity, built without
        // reading the item; tests use it to show that filing judges the item itself, not the row.
        InboxItem item;
        item.name = name;
        item.receivedText = true;
        item.header.fprenom = QStringLiteral("Jean");
        item.header.fnom = QStringLiteral("Dupont");
        item.header.fnaissance = QStringLiteral("1960-02-01");
        return item;
    }
    qint64 addPatient(const QString& prenom, const QString& nom, const QString& naissance) {
        Patient p;
        p.fprenom = prenom;
        p.fnom = nom;
        p.fdatenaissance = naissance;
        // AddPatient returns the new patient's id; bindRegister requires it to be positive.
        return reg().AddPatient(p);
    }
    // Creates the register's databases in folder and adds the two patients. Tests call it again to
    // put the databases elsewhere, such as inside an attachment folder or on another file system.
    void bindRegister(const QString& folder) {
        TestEnv::makeFolder(folder);
        QCOMPARE(reg().InitCreate(folder), 0);
        dupont = addPatient(QStringLiteral("Jean"), QStringLiteral("Dupont"),
                            QStringLiteral("1960-02-01"));
        durand = addPatient(QStringLiteral("Paul"), QStringLiteral("Durand"),
                            QStringLiteral("1970-04-03"));
        QVERIFY(dupont > 0 && durand > 0);
    }
    // With the databases' folder inside an attachment folder, the register's
    // own open files would hold it back as still being received: the lease
    // tells nothing, and the clock is past their quiet minute.
    void quietDatabases(InboxFiling& filer) {
        // Turns off the lease check and moves the clock two minutes past now, beyond the minute of
        // quiet the register's own open files would otherwise need.
        filer.fLease = false;
        f->clock.fNow = QDateTime::currentDateTime().addSecs(120);
    }
    // Files row in a process of its own, killed at step: true once it was.
    // from: its import folder (the test's by default); patient: the one the
    // user chooses when asked.
    bool killedWhileFiling(const InboxItem& row, int step, bool copyRoad,
                           const QString& from = QString(), qint64 patient = -1) {
        // The child does its own filing, with its own register on the same data folder. SIGKILL at
        // the chosen step ends it with no destructor and no cleanup, so it leaves exactly what a
        // crash at that point would leave.
        const pid_t child = ::fork();
        if (child == 0) {
            GestionPatients patients(f->prompter, f->clock);
            // Exit code 2 (register not opened) or 3 (step never reached) makes the parent's check
            // fail, since only death by SIGKILL counts.
            if (patients.InitCreate(f->dataFolder()) != 0)
                ::_exit(2);
            InboxFiling filer(from.isEmpty() ? import : from, &patients, f->clock,
                              [patient](const QString&, const hprim&, bool) { return patient; });
            filer.fCopyRoad = copyRoad;
            // Called between filing steps; raising SIGKILL on itself stops the child at once.
            filer.fBetweenSteps = [step](InboxFiling::Step s) {
                if (s == step)
                    ::kill(::getpid(), SIGKILL);
            };
            filer.fileRow(row);
            ::_exit(3);
        }
        // waitpid reaps the child; the result is true only when the child ended by a signal and
        // that signal was SIGKILL.
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
               WTERMSIG(status) == SIGKILL;
    }
    // Opens the patient's dossier, creating its folder and database when they are missing, which
    // is why tests call it first to have the dossier folder present; -1 when the count query
    // returns no row.
    qint64 acteCount(qint64 patient) {
        GestionDossier d(reg());
        d.InitCreate(patient);
        SqlStatement st = d.factes.prepare("select count(*) from actes");
        return st.next() ? st.integer(0) : -1;
    }
};

// A fresh fixture, an empty import folder and two patients before every test and data row.
void TestFiling::init() {
    f = std::make_unique<StoreFixture>();
    asked.clear();
    answers.clear();
    import = f->env.path(QStringLiteral("import"));
    TestEnv::makeFolder(import);
    bindRegister(f->dataFolder());
}

void TestFiling::cleanup() {
    // Checks that every scripted prompt expectation was consumed before the fixture and its
    // prompter go.
    VERIFY_SCRIPT_USED(f->prompter);
    f.reset();
}

void TestFiling::exactMatchFilesTextAndAttachments_data() {
    bothRoads();
}

// Files an exactly matching report with its attachment folder, on either road. It checks the
// stored fields and the moved tree, and that a second report of the same patient gets the next
// number.
void TestFiling::exactMatchFilesTextAndAttachments() {
    QFETCH(bool, copyRoad);
    // Two documents in the dossier already: the new one is number 3.
    {
        GestionDossier d(reg());
        QCOMPARE(d.InitCreate(dupont), 0);
        Acte a;
        a.fdateacte = QStringLiteral("2001-01-01");
        QCOMPARE(d.AddActe(a), 1);
        QCOMPARE(d.AddActe(a), 2);
    }
    // CRLF line ends: the stored text must still be the whole file decoded as Windows-1252.
    const QByteArray bytes = hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024", "\r\n");
    TestEnv::writeFile(in(QStringLiteral("B.txt")), bytes);
    TestEnv::writeFile(in(QStringLiteral("B.txt2")), bytes); // same patient, next number
    TestEnv::writeFile(in(QStringLiteral("B/x.pdf")), "%PDF-1.4");
    TestEnv::writeFile(in(QStringLiteral("B/sub/y.jpg")), "JPG");
    const QString outside = f->env.path(QStringLiteral("outside.pdf"));
    TestEnv::writeFile(outside, "outside");
    // A link inside the attachment folder pointing outside the import folder; it must arrive as a
    // link, and its target must stay untouched.
    QVERIFY(QFile::link(outside, in(QStringLiteral("B/link.pdf"))));
    const QString expected = f->env.path(QStringLiteral("expected"));
    // Snapshot of B before filing, compared afterwards with the document's folder.
    QVERIFY(FileItem::copyTree(in(QStringLiteral("B")), expected));

    InboxItem row = rowOf(QStringLiteral("B.txt"));
    QCOMPARE(row.header.fdatedossier, QStringLiteral("2024-03-15"));
    // A header that is no longer the listed one is not filed.
    InboxItem other = row;
    // The same row with another document date. Filing rereads the header and refuses a row whose
    // header no longer matches what was listed.
    other.header.fdatedossier = QStringLiteral("2019-12-31");
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    // Changed leaves everything as it was: still two documents.
    QCOMPARE(int(filer.fileRow(other).outcome), int(InboxFiling::Changed));
    QCOMPARE(acteCount(dupont), qint64(2));
    const InboxFiling::Result r = filer.fileRow(row);
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QCOMPARE(r.patient, dupont);
    QCOMPARE(r.numero, qint64(3));
    // No dialog was needed, because the listed identity matched a patient exactly.
    QVERIFY(asked.isEmpty());

    GestionDossier d(reg());
    QCOMPARE(d.InitCreate(dupont), 0);
    Acte a;
    d.GetActe(3, a);
    QCOMPARE(a.fdateacte, QStringLiteral("2024-03-15"));
    // The sender is stored trimmed of the blanks and the tab around it.
    QCOMPARE(a.fde, QStringLiteral("Dr Martin"));
    QCOMPARE(a.fsujet, QString());
    QCOMPARE(a.ftexte, Charset::decode(bytes, Charset::Windows1252));
    {
        SqlStatement st = d.factes.prepare("select texte, sujet from actes where numero=3");
        QVERIFY(st.next());
        // The text goes into the database through texttosql; the subject is empty but not NULL.
        QCOMPARE(st.text(0), texttosql(Charset::decode(bytes, Charset::Windows1252)));
        QVERIFY(!st.isNull(1));
    }

    // The attachment folder is the document's, link included and not followed.
    const QString pj = d.attachmentFolder(3);
    QVERIFY(FileItem::sameTree(expected, pj));
    QCOMPARE(FileItem::kind(pj + QStringLiteral("/link.pdf")), FileItem::Link);
    // Both the received file and its folder are gone from the import folder.
    QVERIFY(!FileItem::exists(in(QStringLiteral("B.txt"))));
    QVERIFY(!FileItem::exists(in(QStringLiteral("B"))));
    // Nothing was sent back to the import folder during the move.
    QVERIFY(filer.left().returned.isEmpty());

    // A second file of the same patient: the next number, no attachment folder left.
    const InboxFiling::Result r2 = filer.fileRow(rowOf(QStringLiteral("B.txt2")));
    QCOMPARE(int(r2.outcome), int(InboxFiling::Filed));
    // Number 4, with no attachment folder made for it.
    QCOMPARE(r2.numero, qint64(4));
    QVERIFY(!FileItem::exists(d.attachmentFolder(4)));
    QCOMPARE(TestEnv::readFile(outside), QByteArray("outside"));
    QCOMPARE(FileItem::names(import), QStringList());
}

// Rows whose identity does not exactly match a registered patient, on either road: a birth date
// not in full form, another birth date, a first name that differs by an accent, and a text that is
// not HPRIM at all.
void TestFiling::withoutExactMatchAsksForThePatient_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("naissance"); // overrides the listed cell unless "-"
    QTest::addColumn<QString>("sender");
    for (const bool road : kRoads) {
        onRoad("empty birth date", road)
            << hprimFile("DUPONT", "JEAN", "1/2/60", "15/03/2024") << "-"
            << "Dr Martin";
        onRoad("other birth date", road)
            << hprimFile("DUPONT", "JEAN", "02/02/1960", "15/03/2024") << "-"
            << "Dr Martin";
        onRoad("accent differs", road) << hprimFile("DUPONT",
                                                    "J\xC9"
                                                    "AN",
                                                    "01/02/1960", "15/03/2024")
                                       << "-"
                                       << "Dr Martin";
        // Not HPRIM: the expected sender is the blank-trimmed text of the line holding "  Labo X
        // ".
        onRoad("not hprim", road) << QByteArray("a\nb\nc\n\n\n\n\n\n\nno date\n  Labo X \n") << "-"
                                  << "Labo X";
    }
}

// Each such row asks once, with the file's full path, and is filed under the patient the dialog
// gives, with its text whole and no attachment folder.
void TestFiling::withoutExactMatchAsksForThePatient() {
    QFETCH(bool, copyRoad);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sender);
    TestEnv::writeFile(in(QStringLiteral("R.txt")), bytes);
    answers = {durand};
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("R.txt")));
    QCOMPARE(asked, QStringList({in(QStringLiteral("R.txt"))}));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QCOMPARE(r.patient, durand);
    GestionDossier d(reg());
    d.InitCreate(durand);
    Acte a;
    d.GetActe(r.numero, a);
    QCOMPARE(a.fde, sender);
    QCOMPARE(a.ftexte, Charset::decode(bytes, Charset::Windows1252));
    QVERIFY(!FileItem::exists(d.attachmentFolder(r.numero)));
    QCOMPARE(FileItem::names(import), QStringList());
}

// Two rows whose identity matches nobody: a cancelled dialog (-1) and a creation that gave no
// patient (0) both leave the row in place. The third row matches exactly and is filed without
// asking, so the dialog ran twice.
void TestFiling::noPatientChosenLeavesTheRowsInPlace() {
    TestEnv::writeFile(in(QStringLiteral("R1.txt")), hprimFile("X", "Y", "1/1/1", "1/1/1"));
    TestEnv::writeFile(in(QStringLiteral("R1/a.pdf")), "a");
    TestEnv::writeFile(in(QStringLiteral("R2.txt")), hprimFile("X", "Y", "1/1/1", "1/1/1"));
    TestEnv::writeFile(in(QStringLiteral("R3.txt")),
                       hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024"));
    answers = {-1, 0}; // cancelled; a creation that gave no patient
    InboxFiling filer = filing();
    QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("R1.txt"))).outcome),
             int(InboxFiling::NoPatient));
    QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("R2.txt"))).outcome),
             int(InboxFiling::NoPatient));
    QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("R3.txt"))).outcome), int(InboxFiling::Filed));
    QCOMPARE(asked.size(), 2);
    QVERIFY(FileItem::exists(in(QStringLiteral("R1.txt"))));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("R1/a.pdf"))), QByteArray("a"));
    QVERIFY(FileItem::exists(in(QStringLiteral("R2.txt"))));
    QVERIFY(!FileItem::exists(in(QStringLiteral("R3.txt"))));
    // Answering 0 created no dossier folder for a patient 0.
    QVERIFY(!FileItem::exists(dossier(0)));
}

// A trigger aborts every insert into the first patient's documents, so storing fails with
// NotStored. The received file and attachments stay, and the dossier holds only its database.
void TestFiling::refusedInsertLeavesFileAndFolder() {
    {
        GestionDossier d(reg());
        QCOMPARE(d.InitCreate(dupont), 0);
        QVERIFY(d.factes.exec(
            "create trigger refuse before insert on actes begin select raise(abort,'x'); end;"));
    }
    TestEnv::writeFile(in(QStringLiteral("B.txt")),
                       hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024"));
    TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
    TestEnv::writeFile(in(QStringLiteral("P.txt")),
                       hprimFile("DURAND", "PAUL", "03/04/1970", "15/03/2024"));
    TestEnv::writeFile(in(QStringLiteral("P/b.pdf")), "b");
    InboxFiling filer = filing();
    QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("B.txt"))).outcome),
             int(InboxFiling::NotStored));
    QVERIFY(FileItem::exists(in(QStringLiteral("B.txt"))));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B/a.pdf"))), QByteArray("a"));
    QCOMPARE(acteCount(dupont), qint64(0));
    QStringList inDossier =
        QDir(dossier(dupont)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(inDossier, QStringList({QStringLiteral("Patient.rsdb")}));
    // The next row goes on.
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("P.txt")));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    // The second patient's row still files, and its attachment folder becomes document 1's folder.
    QCOMPARE(TestEnv::readFile(dossier(durand) + QStringLiteral("/1/b.pdf")), QByteArray("b"));
}

// A folder sits where the dossier's database file should be, so the store can be neither opened
// nor created, giving StoreNotOpened.
void TestFiling::storeNotOpenedLeavesFileAndFolder() {
    // A folder where the dossier's database should be: neither opened nor created.
    TestEnv::makeFolder(dossier(dupont) + QStringLiteral("/Patient.rsdb"));
    TestEnv::writeFile(in(QStringLiteral("B.txt")),
                       hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024"));
    TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
    InboxFiling filer = filing();
    QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("B.txt"))).outcome),
             int(InboxFiling::StoreNotOpened));
    // Named in the run's message, with the file that could not serve.
    const QString message = InboxFiling::endOfRunMessage(filer.left());
    QVERIFY2(message.contains(QStringLiteral("n'ont pas été rangés, car la base du dossier "
                                             "patient %1 (« %2/Patient.rsdb ») n'a pas pu être "
                                             "ouverte ni créée :\n\nB.txt")
                                  .arg(dupont)
                                  .arg(dossier(dupont))),
             qPrintable(message));
    QVERIFY(FileItem::exists(in(QStringLiteral("B.txt"))));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B/a.pdf"))), QByteArray("a"));
}

// A symbolic link, a named pipe with a folder beside it, and a folder named like a report: none is
// a regular file, so none is read or filed, and no dialog opens.
void TestFiling::unreadableItemsAreNotFiled() {
    const QByteArray bytes = hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024");
    const QString target = f->env.path(QStringLiteral("target.txt"));
    TestEnv::writeFile(target, bytes);
    QVERIFY(QFile::link(target, in(QStringLiteral("l.txt"))));
    QVERIFY(::mkfifo(QFile::encodeName(in(QStringLiteral("p.txt"))).constData(), 0600) == 0);
    TestEnv::writeFile(in(QStringLiteral("p/a.pdf")), "a");
    TestEnv::makeFolder(in(QStringLiteral("X.txt")));
    // Rows as they would be if the items had been readable when listed.
    InboxItem row = rowOf(import, QStringLiteral("l.txt"));
    QVERIFY(row.header.fnom.isEmpty()); // the link is not followed when listing either
    InboxFiling filer = filing();
    // Each row claims a matching identity, yet filing, which opens the item itself, reports
    // Unreadable for all three.
    for (const char* name : {"l.txt", "p.txt", "X.txt"})
        QCOMPARE(int(filer.fileRow(dupontRow(name)).outcome), int(InboxFiling::Unreadable));
    // Listed as the inbox lists them: passed over without a dialog.
    for (const char* name : {"l.txt", "p.txt", "X.txt"})
        QCOMPARE(int(filer.fileRow(rowOf(QLatin1String(name))).outcome),
                 int(InboxFiling::Unreadable));
    QVERIFY(asked.isEmpty());
    QCOMPARE(FileItem::kind(in(QStringLiteral("l.txt"))), FileItem::Link);
    QCOMPARE(TestEnv::readFile(target), bytes);
    // The pipe is still a pipe with its neighbouring folder p intact, and X.txt is still a folder.
    QCOMPARE(FileItem::kind(in(QStringLiteral("p.txt"))), FileItem::Other);
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("p/a.pdf"))), QByteArray("a"));
    QCOMPARE(FileItem::kind(in(QStringLiteral("X.txt"))), FileItem::Folder);
    QCOMPARE(acteCount(dupont), qint64(0));
}

// Checks that the undo after a failed attachment move removes only its own document, even when
// another row shares its number.
void TestFiling::failedMoveRemovesTheDocumentAgain() {
    // The databases' folder inside the attachment folder: B cannot move into itself.
    bindRegister(in(QStringLiteral("B/data")));
    TestEnv::writeFile(in(QStringLiteral("B.txt")),
                       hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024"));
    TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
    InboxFiling filer = filing();
    quietDatabases(filer);
    // A copy of an earlier version stores a document under the same number
    // meanwhile: the undo removes the row it stored, never that one.
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s != InboxFiling::Stored)
            return;
        GestionDossier other(reg());
        QCOMPARE(other.InitCreate(dupont), 0);
        // A second row numbered 1 now sits beside the one filing stored, so the undo has to tell
        // the two apart.
        QVERIFY(other.factes.exec("insert into actes (numero, de) values (1, 'theirs')"));
    };
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(r.outcome), int(InboxFiling::MoveFailed));
    QVERIFY(FileItem::exists(in(QStringLiteral("B.txt"))));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B/a.pdf"))), QByteArray("a"));
    // One document is left, and it is the inserted one; no folder 1 was left in the dossier.
    QCOMPARE(acteCount(r.patient), qint64(1));
    GestionDossier d(reg());
    QCOMPARE(d.InitCreate(dupont), 0);
    Acte theirs;
    QVERIFY(d.GetActe(1, theirs));
    QCOMPARE(theirs.fde, QStringLiteral("theirs"));
    QVERIFY(!FileItem::exists(dossier(r.patient) + QStringLiteral("/1")));
}

// Odd names around the .txt suffix; moved says whether the folder B (or B.txt) beside the file is
// its attachment folder.
void TestFiling::hostileNames_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder"); // a folder beside, with a.pdf
    QTest::addColumn<bool>("moved");     // it is the file's attachment folder
    for (const bool road : kRoads) {
        onRoad(".txt", road) << ".txt"
                             << "B" << false;
        onRoad("..txt", road) << "..txt"
                              << "B" << false;
        onRoad("...txt", road) << "...txt"
                               << "B" << false;
        // Matching ignores case: B.TXT takes B as its attachment folder.
        onRoad("upper-case TXT", road) << "B.TXT"
                                       << "B" << true;
        // Only a name ending in ".txt" has an attachment folder: the one the inbox hides.
        onRoad("txt inside", road) << "B.Txt.bak"
                                   << "B" << false;
        onRoad("txt twice", road) << "B.txt.txt"
                                  << "B" << false;
        // For B.txt.txt the attachment folder is the name minus its last .txt, so the folder B.txt
        // is taken while B would not be.
        onRoad("txt twice, folder named like a file", road) << "B.txt.txt"
                                                            << "B.txt" << true;
    }
}

// Each name is filed. The folder moves only when it is the file's attachment folder, and nothing
// outside the import folder is touched.
void TestFiling::hostileNames() {
    QFETCH(bool, copyRoad);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(bool, moved);
    TestEnv::writeFile(in(name), hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024"));
    TestEnv::writeFile(in(folder + QStringLiteral("/a.pdf")), "a");
    TestEnv::writeFile(in(QStringLiteral("keep.pdf")), "k");
    // The folder is listed on its own row exactly when it is no attachment folder.
    bool listed = false;
    // An attachment folder is hidden from the listing; any other folder is a row of its own.
    for (const InboxItem& item : InboxScan::items(import, 2026))
        listed = listed || item.fichier() == folder;
    QCOMPARE(listed, !moved);
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    const InboxFiling::Result r = filer.fileRow(rowOf(name));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QVERIFY(!FileItem::exists(in(name)));
    // The import folder and its parent stay where they are, with their items.
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("keep.pdf"))), QByteArray("k"));
    // The register's data folder is still a folder: no odd name led filing to it.
    QVERIFY(QFileInfo(f->dataFolder()).isDir());
    const QString pj = dossier(dupont) + QLatin1Char('/') + QString::number(r.numero);
    if (!moved) {
        QVERIFY(!FileItem::exists(pj));
        QCOMPARE(TestEnv::readFile(in(folder + QStringLiteral("/a.pdf"))), QByteArray("a"));
    } else {
        QCOMPARE(TestEnv::readFile(pj + QStringLiteral("/a.pdf")), QByteArray("a"));
        QVERIFY(!FileItem::exists(in(folder)));
    }
    // No private working names are left in the import folder.
    QVERIFY(FileItem::names(import).filter(QStringLiteral(".ormelin")).isEmpty());
}

// Items that are not reports, each on both roads: plain files with and without an extension, a
// folder, and three kinds of link.
void TestFiling::itemsWithoutTextGoIntoTheDocumentFolder_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<QString>("kind");
    for (const bool road : kRoads)
        for (const char* kind : {"file", "file without extension", "folder", "link",
                                 "link to a folder", "dangling link"})
            onRoad(kind, road) << kind;
}

// A non-report item is filed as the attachment of an empty document after a dialog; links are
// never read, so they stay where they are.
void TestFiling::itemsWithoutTextGoIntoTheDocumentFolder() {
    QFETCH(bool, copyRoad);
    QFETCH(QString, kind);
    const QString outside = f->env.path(QStringLiteral("outside.pdf"));
    TestEnv::writeFile(outside, "outside");
    TestEnv::writeFile(f->env.path(QStringLiteral("outdir/a.pdf")), "a");
    // file covers both plain-file kinds; the name is D without an extension only for that kind,
    // D.pdf otherwise.
    const bool file = kind.startsWith(QLatin1String("file"));
    const QString name =
        kind.endsWith(QLatin1String("extension")) ? QStringLiteral("D") : QStringLiteral("D.pdf");
    const bool link = kind.contains(QLatin1String("link"));
    if (file)
        TestEnv::writeFile(in(name), "%PDF");
    else if (kind == QLatin1String("folder"))
        TestEnv::writeFile(in(name + QStringLiteral("/a.pdf")), "%PDF");
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(outside, in(name)));
    else if (kind == QLatin1String("link to a folder"))
        QVERIFY(QFile::link(f->env.path(QStringLiteral("outdir")), in(name)));
    else
        QVERIFY(QFile::link(f->env.path(QStringLiteral("nothing")), in(name)));
    answers = {durand};
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    const InboxFiling::Result r = filer.fileRow(rowOf(name));
    if (link) {
        // The inbox reads no link: no dialog, nothing made, the link stays.
        QCOMPARE(int(r.outcome), int(InboxFiling::Unreadable));
        QVERIFY(asked.isEmpty());
        QCOMPARE(FileItem::kind(in(name)), FileItem::Link);
        QCOMPARE(acteCount(durand), qint64(0));
        QCOMPARE(TestEnv::readFile(outside), QByteArray("outside"));
        QCOMPARE(TestEnv::readFile(f->env.path(QStringLiteral("outdir/a.pdf"))), QByteArray("a"));
        return;
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    // Filed once, whole, and gone from the import folder: nothing hidden
    // there, nothing told.
    QCOMPARE(FileItem::names(import), QStringList());
    QCOMPARE(InboxFiling::endOfRunMessage(filer.left()), QString());
    QCOMPARE(acteCount(durand), qint64(1));
    GestionDossier d(reg());
    d.InitCreate(durand);
    Acte a;
    d.GetActe(r.numero, a);
    QCOMPARE(a.fdateacte, QStringLiteral("2026-12-03")); // today
    // No sender and no text: nothing of the item itself is stored in the document.
    QCOMPARE(a.fde, QString());
    QCOMPARE(a.ftexte, QString());
    // A file lands inside the new attachment folder under its own name, while a folder's contents
    // become the attachment folder. Example: a folder D.pdf holding a.pdf gives "a.pdf=%PDF".
    const QString pj = d.attachmentFolder(r.numero);
    QCOMPARE(FileItem::kind(pj), FileItem::Folder);
    QCOMPARE(treeOf(pj),
             QStringList{file ? name + QStringLiteral("=%PDF") : QStringLiteral("a.pdf=%PDF")});
}

void TestFiling::plainFileBesideStaysInTheInbox_data() {
    bothRoads();
}

// F beside F.txt is a plain file, not a folder, so it is no attachment folder: it stays in the
// inbox and no folder is made for the document.
void TestFiling::plainFileBesideStaysInTheInbox() {
    QFETCH(bool, copyRoad);
    TestEnv::writeFile(in(QStringLiteral("F.txt")),
                       hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024"));
    TestEnv::writeFile(in(QStringLiteral("F")), "plain");
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("F.txt")));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("F"))), QByteArray("plain"));
    QVERIFY(!FileItem::exists(dossier(dupont) + QStringLiteral("/1")));
    QCOMPARE(FileItem::names(import), QStringList{QStringLiteral("F")});
}

void TestFiling::numberedItemsAreNeverOverwritten_data() {
    bothRoads();
}

// A folder already under the number the new document gets must not be overwritten, and an inbox
// item named like a number is nobody's attachment.
void TestFiling::numberedItemsAreNeverOverwritten() {
    QFETCH(bool, copyRoad);
    // A deleted document's folder in the dossier, an item named like the new
    // number in the import folder.
    TestEnv::writeFile(dossier(dupont) + QStringLiteral("/1/old.pdf"), "old");
    TestEnv::writeFile(in(QStringLiteral("2/inbox.pdf")), "inbox");
    TestEnv::writeFile(in(QStringLiteral("B.txt")),
                       hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024"));
    TestEnv::writeFile(in(QStringLiteral("B/new.pdf")), "new");
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    // The import folder keeps only its own folder 2 and that folder's file.
    QCOMPARE(treeOf(import),
             QStringList({QStringLiteral("2/"), QStringLiteral("2/inbox.pdf=inbox")}));
    const QString pj = dossier(dupont) + QLatin1Char('/') + QString::number(r.numero);
    // The new document's folder holds only the new attachment.
    QCOMPARE(QDir(pj).entryList(QDir::Files), QStringList({QStringLiteral("new.pdf")}));
    // The old folder is kept, under its number or set aside.
    QStringList kept;
    // Searches every entry of the dossier for old.pdf, so the test passes whether the old folder
    // kept its number or was set aside.
    for (const QString& n : FileItem::names(dossier(dupont)))
        if (TestEnv::readFile(dossier(dupont) + QLatin1Char('/') + n +
                              QStringLiteral("/old.pdf")) == "old")
            kept.append(n);
    QCOMPARE(kept.size(), 1);
}

// Rows whose item is gone, including the name "..", give Missing and open no dialog.
void TestFiling::missingItemIsPassedOver() {
    InboxItem row;
    row.name = "gone.txt";
    QCOMPARE(int(filing().fileRow(row).outcome), int(InboxFiling::Missing));
    row.name = "..";
    QCOMPARE(int(filing().fileRow(row).outcome), int(InboxFiling::Missing));
    QVERIFY(asked.isEmpty());

    // Filed by another program while the user chose its patient: nothing is
    // stored a second time, and the row is told gone.
    TestEnv::writeFile(in(QStringLiteral("D.pdf")), "d");
    answers = {durand};
    InboxFiling filer = filing();
    // The hook removes the file just after the patient has been chosen, as another copy filing it
    // would.
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s == InboxFiling::PatientChosen)
            QVERIFY(QFile::remove(in(QStringLiteral("D.pdf"))));
    };
    QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("D.pdf"))).outcome), int(InboxFiling::Missing));
    QCOMPARE(acteCount(durand), qint64(0));
    // The message lists the file and says another copy may have filed it meanwhile.
    QCOMPARE(InboxFiling::endOfRunMessage(filer.left()),
             QStringLiteral("Ces fichiers ne sont plus dans le dossier d'importation ; ils n'ont "
                            "pas été rangés :\n\nD.pdf\n\nUn autre exemplaire d'Ormelin les a "
                            "peut-être rangés entre-temps."));
}

// setAside renames a folder to "<name>-ancien-<number>" using the number given, adds -2 when that
// name is taken, and returns the new path.
void TestFiling::setAsideNames() {
    const QString folder = f->env.path(QStringLiteral("d"));
    TestEnv::writeFile(folder + QStringLiteral("/5/a"), "1");
    QCOMPARE(AttachmentMove::setAside(folder + QStringLiteral("/5"), 4821),
             folder + QStringLiteral("/5-ancien-4821"));
    TestEnv::writeFile(folder + QStringLiteral("/5/a"), "2");
    QCOMPARE(AttachmentMove::setAside(folder + QStringLiteral("/5"), 4821),
             folder + QStringLiteral("/5-ancien-4821-2"));
    QVERIFY(!FileItem::exists(folder + QStringLiteral("/5")));
    QCOMPARE(TestEnv::readFile(folder + QStringLiteral("/5-ancien-4821/a")), QByteArray("1"));
    QCOMPARE(TestEnv::readFile(folder + QStringLiteral("/5-ancien-4821-2/a")), QByteArray("2"));
    // Nothing named 6 exists, so nothing is set aside and the result is empty.
    QCOMPARE(AttachmentMove::setAside(folder + QStringLiteral("/6"), 1), QString());
}

// A plain rename would silently replace an empty destination folder. Both the move and the copy
// path refuse it, leaving source and destination as they were.
void TestFiling::moveNeverReplaces() {
    const QString a = f->env.path(QStringLiteral("a")), b = f->env.path(QStringLiteral("b"));
    TestEnv::writeFile(a + QStringLiteral("/x"), "a");
    TestEnv::makeFolder(b); // empty: a plain rename would replace it
    QVERIFY(!AttachmentMove::moveItem(a, b));
    QVERIFY(!AttachmentMove::copyThenRemove(a, b));
    QCOMPARE(TestEnv::readFile(a + QStringLiteral("/x")), QByteArray("a"));
    QVERIFY(QDir(b).isEmpty());
}

// The copy road copies the tree, keeping hidden files and keeping links as links, then removes the
// source, leaving exactly d/7 in the destination folder.
void TestFiling::copyAcrossDevices() {
    const QString src = f->env.path(QStringLiteral("src"));
    const QString outside = f->env.path(QStringLiteral("outside"));
    TestEnv::writeFile(outside + QStringLiteral("/keep"), "keep");
    TestEnv::writeFile(src + QStringLiteral("/a.pdf"), QByteArray(200000, 'x'));
    TestEnv::writeFile(src + QStringLiteral("/sub/.hidden"), "h");
    QVERIFY(QFile::link(outside, src + QStringLiteral("/sub/toOutside")));
    const QString expected = f->env.path(QStringLiteral("expected"));
    // Snapshot of the source, since it is gone after the move.
    QVERIFY(FileItem::copyTree(src, expected));
    const QString target = f->env.path(QStringLiteral("d/7"));
    TestEnv::makeFolder(f->env.path(QStringLiteral("d")));
    QVERIFY(AttachmentMove::copyThenRemove(src, target));
    QVERIFY(!FileItem::exists(src));
    QVERIFY(FileItem::sameTree(expected, target));
    QCOMPARE(FileItem::kind(target + QStringLiteral("/sub/toOutside")), FileItem::Link);
    QCOMPARE(TestEnv::readFile(outside + QStringLiteral("/keep")), QByteArray("keep"));
    // No temporary names are left beside the target.
    QCOMPARE(FileItem::names(f->env.path(QStringLiteral("d"))), QStringList({"7"}));
}

// The progress callback gets the bytes copied so far after each file and every 4 MB. For a 10 MB
// file plus a 1-byte and a 2-byte file that is 4 MB, 8 MB and three file ends: five reports, the
// last at 10 MB + 3. The link adds neither a report nor bytes.
void TestFiling::copyTellsEachFileAndEveryFewMegabytes() {
    const QString src = f->env.path(QStringLiteral("src"));
    constexpr qint64 kBig = qint64(10) << 20;
    TestEnv::writeFile(src + QStringLiteral("/big.pdf"), QByteArray(kBig, 'x'));
    TestEnv::writeFile(src + QStringLiteral("/a.pdf"), "a");
    TestEnv::writeFile(src + QStringLiteral("/sub/b.pdf"), "bb");
    QVERIFY(QFile::link(QStringLiteral("a.pdf"), src + QStringLiteral("/link.pdf")));
    QList<qint64> told;
    QVERIFY(FileItem::copyTree(FileItem::native(src),
                               FileItem::native(f->env.path(QStringLiteral("copy"))), false, true,
                               [&told](qint64 bytes) { told.append(bytes); }));
    // After each of the three files, and at 4 and 8 MB of the large one: the
    // bytes copied so far, never fewer.
    QCOMPARE(told.size(), 5);
    QVERIFY(std::is_sorted(told.cbegin(), told.cend()));
    QCOMPARE(told.last(), kBig + 3);
}

// Stopping at a progress text only stops the run between rows: a row already begun runs to its
// end, so every stopped row leaves C.txt and D.txt.
void TestFiling::runTellsEachRowAndStopsBetweenRows_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<QString>("stopWhen"); // the text at which the user stops
    QTest::addColumn<QStringList>("left"); // what stays in the import folder
    const QStringList rest{"C.txt", "D.txt"};
    for (const bool copyRoad : {false, true}) {
        const char* road = copyRoad ? "copy road" : "same disk";
        QTest::addRow("%s, never stopped", road) << copyRoad << QString() << QStringList{};
        QTest::addRow("%s, stopped before the second row", road)
            << copyRoad << "Document 2 sur 3" << rest;
        // A row begun runs to its end.
        QTest::addRow("%s, stopped while the attachments are checked", road)
            << copyRoad << "Vérification des pièces jointes" << rest;
    }
    // Only the copy road shows copy texts, so this stop exists on one road only.
    QTest::newRow("copy road, stopped while the attachments are copied")
        << true << "Copie des pièces jointes" << rest;
}

// Files three reports, the first with a 10 MB attachment, under a scripted progress that stops at
// a given text, and checks the texts shown and the bar.
void TestFiling::runTellsEachRowAndStopsBetweenRows() {
    QFETCH(bool, copyRoad);
    QFETCH(QString, stopWhen);
    QFETCH(QStringList, left);
    constexpr qint64 kBig = qint64(10) << 20;
    // B.txt with a 10 MB a.pdf and sub/x.pdf; expected is a copy of B for comparison.
    const QString expected = receivedWithAttachments(QByteArray(kBig, 'a'));
    QVERIFY(!expected.isEmpty());
    TestEnv::writeFile(in(QStringLiteral("C.txt")), kDupont);
    TestEnv::writeFile(in(QStringLiteral("D.txt")), kDupont);
    const QList<InboxItem> rows{rowOf(QStringLiteral("B.txt")), rowOf(QStringLiteral("C.txt")),
                                rowOf(QStringLiteral("D.txt"))};

    ScriptedProgress::Script script;
    script.stopWhen = stopWhen;
    ScriptedProgress progress(script, QStringLiteral("Rangement"));
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    filer.fProgress = &progress;
    const QList<InboxFiling::Result> results = filer.fileRows(rows);

    // Example: stopped before the second row, results holds only B's result and two names stay in
    // the folder.
    QCOMPARE(results.size(), 3 - left.size());
    for (const InboxFiling::Result& r : results)
        QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QStringList names = FileItem::names(import);
    names.sort();
    QCOMPARE(names, left);
    QCOMPARE(acteCount(dupont), qint64(results.size()));
    GestionDossier d(reg());
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(results.first().numero)));

    // Each row is told by its name as the inbox shows it, before it begins.
    QCOMPARE(script.texts.first(), QStringLiteral("Document 1 sur 3 : B.txt"));
    QCOMPARE(script.texts.contains(QStringLiteral("Document 2 sur 3 : C.txt")), left.size() < 3);
    // The two attachment files: each checked; across disks each copied (the
    // large one told at 4 and 8 MB too), each compared, each original removed.
    const QString first = QStringLiteral("Document 1 sur 3 : B.txt\n");
    QCOMPARE(script.texts.count(first + QStringLiteral("Vérification des pièces jointes…")), 2);
    const QStringList copies = script.textsWith(first + QStringLiteral("Copie des pièces jointes"));
    // Copy texts: a.pdf at 4 MB, at 8 MB and at its end, plus x.pdf at its end, make four; the
    // same disk shows none.
    QCOMPARE(copies.size(), copyRoad ? 4 : 0);
    if (copyRoad) {
        QCOMPARE(copies.last(),
                 first + QStringLiteral("Copie des pièces jointes : 10 Mo sur 10 Mo"));
        QCOMPARE(
            script.texts.count(first + QStringLiteral("Comparaison de la copie avec l'original…")),
            2);
        QCOMPARE(script.texts.count(
                     first + QStringLiteral("Suppression de l'original des pièces jointes…")),
                 2);
    }
    // The bar goes one way, the rows' share each.
    qint64 before = 0;
    for (const auto& [done, total] : std::as_const(script.counts)) {
        // Each row is worth a thousand of the total 3000, and the done count never goes back.
        QCOMPARE(total, qint64(3000));
        QVERIFY(done >= before && done <= total);
        before = done;
    }
    // Stopped, the run says how far it got; the rows not begun are in view.
    QCOMPARE(InboxFiling::endOfRunMessage(filer.left()),
             left.isEmpty() ? QString()
                            : QStringLiteral("Rangement arrêté à votre demande : 1 document "
                                             "rangé sur 3."));
}

// A named pipe in the source cannot be copied: the copy fails, the source stays whole, and nothing
// partial is left in the destination folder.
void TestFiling::failedCopyLeavesNothingBehind() {
    const QString src = f->env.path(QStringLiteral("src"));
    TestEnv::writeFile(src + QStringLiteral("/a.pdf"), "a");
    QVERIFY(::mkfifo(QFile::encodeName(src + QStringLiteral("/pipe")).constData(), 0600) == 0);
    TestEnv::makeFolder(f->env.path(QStringLiteral("d")));
    QVERIFY(!AttachmentMove::copyThenRemove(src, f->env.path(QStringLiteral("d/7"))));
    QCOMPARE(TestEnv::readFile(src + QStringLiteral("/a.pdf")), QByteArray("a"));
    QCOMPARE(FileItem::kind(src + QStringLiteral("/pipe")), FileItem::Other);
    QVERIFY(FileItem::names(f->env.path(QStringLiteral("d"))).isEmpty());
}

// Trouble injected at a filing step, or before filing when step is -1, with the expected outcome
// and whether the listed version ends up in the dossier.
void TestFiling::faultsBetweenSteps_data() {
    QTest::addColumn<int>("step"); // -1: after listing, before filing
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("stored"); // the listed version is in the dossier
    // Outcome values kept as ints so they fit the int column.
    const int changed = InboxFiling::Changed, kept = InboxFiling::StoredNotRemoved;
    const int replaced = InboxFiling::StoredReplaced, modified = InboxFiling::StoredModified;
    const int receiving = InboxFiling::BeingReceived, stuck = InboxFiling::NotRemovable;
    // Any change to the file before storing (after listing, while it is read, or during the
    // dialog) means the header checked is not the one listed: Changed, nothing stored.
    QTest::newRow("another patient's file after listing") << -1 << "swap" << changed << false;
    QTest::newRow("appended while read") << int(InboxFiling::Read) << "append" << changed << false;
    QTest::newRow("new version while read")
        << int(InboxFiling::Read) << "replace" << changed << false;
    QTest::newRow("another patient's file while read")
        << int(InboxFiling::Read) << "swap" << changed << false;
    QTest::newRow("new version during the dialog")
        << int(InboxFiling::PatientChosen) << "replace" << changed << false;
    QTest::newRow("appended during the dialog")
        << int(InboxFiling::PatientChosen) << "append" << changed << false;
    // The file stored is gone with its name: what holds the name now is not stored.
    QTest::newRow("new version once stored")
        << int(InboxFiling::Stored) << "replace" << replaced << true;
    QTest::newRow("new version once moved")
        << int(InboxFiling::Moved) << "replace" << replaced << true;
    QTest::newRow("another patient's file once moved")
        << int(InboxFiling::Moved) << "swap" << replaced << true;
    // The file stored is still there, grown: what it holds now is not stored.
    QTest::newRow("appended once stored")
        << int(InboxFiling::Stored) << "append" << modified << true;
    QTest::newRow("appended once moved") << int(InboxFiling::Moved) << "append" << modified << true;
    // Only its bytes tell: the same size, its time set back.
    QTest::newRow("rewritten in place once moved, its time set back")
        << int(InboxFiling::Moved) << "rewrite" << modified << true;
    // With a read-only import folder once the attachments are in the dossier, the received file
    // cannot be removed, but the document is kept.
    QTest::newRow("read-only import folder once moved")
        << int(InboxFiling::Moved) << "read-only" << kept << true;
    // The attachments cannot leave: the document is removed again.
    QTest::newRow("read-only import folder once stored")
        << int(InboxFiling::Stored) << "read-only" << int(InboxFiling::MoveFailed) << false;
    // The name taken away first: what a sender renames onto it meanwhile stays.
    QTest::newRow("new version renamed onto the name during removal")
        << int(InboxFiling::Taken) << "replace" << int(InboxFiling::Filed) << true;
    // A new version keeps its name all along: a sender never finds it free.
    QTest::newRow("new version once moved, then a sender writing to a free name")
        << int(InboxFiling::Moved) << "replace, then a sender" << replaced << true;
    // Still being written: not filed in this run.
    QTest::newRow("writer holding the file open") << -1 << "hold open" << receiving << false;
    // A writer that opens the file only while filing reads it is still caught before storing.
    QTest::newRow("writer opening the file while read")
        << int(InboxFiling::Read) << "hold open" << receiving << false;
    // Modified 1.5 s before the clock's time: too recent for the file to count as finished without
    // other evidence.
    QTest::newRow("modified just before reading") << -1 << "just modified" << receiving << false;
    // What could not leave the import folder is not stored.
    QTest::newRow("name that cannot be removed, before storing")
        << int(InboxFiling::PatientChosen) << "not removable" << stuck << false;
    // A read-only folder keeps the name from leaving, so filing stops before storing.
    QTest::newRow("read-only import folder before storing")
        << int(InboxFiling::PatientChosen) << "read-only" << stuck << false;
}

// Runs one row: the filer's hooks perform the action at the chosen step. The test then checks the
// outcome, what holds the name, the lock and record files, the dossier and the run's lists, and
// that a later filing takes what is there now.
void TestFiling::faultsBetweenSteps() {
    QFETCH(int, step);
    QFETCH(QString, action);
    QFETCH(int, outcome);
    QFETCH(bool, stored);
    // A writer holding the file open is only detectable through a lease, so the row is skipped
    // where no lease reports writers.
    if (action == QLatin1String("hold open") && !LeaseProbe::tellsWriters(import))
        QSKIP("no lease tells a writer here");
    const QString file = in(QStringLiteral("B.txt"));
    TestEnv::writeFile(file, kDupont);
    TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
    const InboxItem row = rowOf(QStringLiteral("B.txt"));
    const qint64 modified = QFileInfo(file).lastModified().toMSecsSinceEpoch();

    QByteArray left; // what the import folder must still hold under B.txt
    bool sender = false, senderWrote = false;
    std::unique_ptr<ReadOnlyItem> readOnly;
    std::unique_ptr<QFile> writer;
    bool removable = true;
    InboxFiling filer = filing();
    // The not-removable action refuses removal on demand; otherwise the real check decides.
    filer.fCanRemove = [&](const QByteArray& path) {
        return removable && FileItem::canRemoveName(path);
    };
    auto act = [&] {
        if (action == QLatin1String("append")) {
            left = kDupont + "suite du compte rendu\n";
            QFile f(file);
            QVERIFY(f.open(QIODevice::Append));
            f.write("suite du compte rendu\n");
        } else if (action == QLatin1String("replace")) {
            left = kDupont + "version 2\n";
            replaceFile(file, left);
        } else if (action == QLatin1String("rewrite")) {
            left = kDupont;
            // Same size with one byte changed: once the times are set back below, only the bytes
            // differ.
            left[left.size() - 2] = '!';
            const FileItem::Identity read = FileItem::identityOf(FileItem::native(file));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.write(left) == left.size());
            f.close();
            // Modification and access times are restored to the ones read, so the identity
            // compares equal and only the contents tell.
            const timespec times[2] = {{read.mtimeSec, read.mtimeNsec},
                                       {read.mtimeSec, read.mtimeNsec}};
            QVERIFY(::utimensat(AT_FDCWD, FileItem::native(file).constData(), times, 0) == 0);
            QVERIFY(FileItem::identityOf(FileItem::native(file)) == read);
        } else if (action == QLatin1String("replace, then a sender")) {
            left = kDupont + "version 2\n";
            replaceFile(file, left);
            sender = true;
        } else if (action == QLatin1String("swap")) {
            left = kDurand;
            replaceFile(file, left);
        } else if (action == QLatin1String("hold open")) {
            left = kDupont;
            writer = std::make_unique<QFile>(file);
            QVERIFY(writer->open(QIODevice::Append));
        } else if (action == QLatin1String("just modified")) {
            left = kDupont;
            // The clock 1.5 s past the file's modification, so the file still counts as being
            // written.
            f->clock.fNow = QDateTime::fromMSecsSinceEpoch(modified + 1500);
        } else if (action == QLatin1String("not removable")) {
            left = kDupont;
            removable = false;
        } else {
            left = kDupont;
            // Any other action makes the import folder read-only for the rest of the row.
            readOnly = std::make_unique<ReadOnlyItem>(import);
        }
    };
    // Step -1 acts before filing begins, as if the change came just after listing.
    if (step < 0)
        act();
    // At the chosen step the action runs. At every later step of a replace-then-sender row, a
    // sender tries to write a third version to a free name.
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s == step)
            act();
        else if (sender)
            senderWrote = writeIfFree(file, kDupont + "version 3\n") || senderWrote;
    };
    // Skipped when the folder could not be made read-only here.
    if (readOnly && !readOnly->holds())
        QSKIP("no read-only folder here");
    const InboxFiling::Result r = filer.fileRow(row);
    // Checked again after filing, then the folder is made writable before the checks that follow.
    if (readOnly) {
        const bool held = readOnly->holds();
        readOnly.reset();
        if (!held)
            QSKIP("no read-only folder here");
    }
    QCOMPARE(int(r.outcome), outcome);
    QVERIFY(asked.isEmpty());
    // The file that holds the name now is never removed, whatever was stored.
    QCOMPARE(TestEnv::readFile(file), left);
    QVERIFY(!senderWrote);
    QVERIFY(!FileItem::exists(in(QStringLiteral("B (2).txt"))));
    // But the lock file and the row's record, when the folder refused their
    // removal at the end: the program's next hold of the folder removes the
    // one, the next listing settles the other.
    const bool lockLeft = action == QLatin1String("read-only");
    // Private names may remain only in the read-only rows, and then only the lock file and the
    // row's record.
    for (const QString& name : FileItem::names(import))
        QVERIFY2(!name.startsWith(QLatin1String(".ormelin")) ||
                     (lockLeft && (FolderLock::isLockName(FileItem::native(name)) ||
                                   FilingRecord::isRecordName(FileItem::native(name)))),
                 qPrintable(name));
    // A new lock on the import folder can be taken, so the filer let it go; that temporary lock
    // goes at once, and no lock file is left.
    QCOMPARE(FolderLock(FileItem::native(import)).state(), FolderLock::Held);
    QVERIFY(!FileItem::exists(in(QStringLiteral(".ormelin-verrou"))));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    // One document when the listed version was stored, none otherwise; the second patient never
    // gets one.
    QCOMPARE(acteCount(dupont), qint64(stored ? 1 : 0));
    QCOMPARE(acteCount(durand), qint64(0));
    if (stored) {
        Acte a;
        d.GetActe(1, a);
        QCOMPARE(a.ftexte, Charset::decode(kDupont, Charset::Windows1252));
        QCOMPARE(TestEnv::readFile(d.attachmentFolder(1) + QStringLiteral("/a.pdf")),
                 QByteArray("a"));
    } else {
        QCOMPARE(TestEnv::readFile(in(QStringLiteral("B/a.pdf"))), QByteArray("a"));
        QVERIFY(!FileItem::exists(d.attachmentFolder(1)));
    }
    // Named at the end of the run by what happened to it.
    const QStringList named = {QStringLiteral("B.txt")};
    // Each outcome puts the file's name in exactly the list that matches it; notUndone stays empty
    // in every row.
    QCOMPARE(filer.left().storedNotRemoved,
             outcome == InboxFiling::StoredNotRemoved ? named : QStringList());
    QCOMPARE(filer.left().replaced, outcome == InboxFiling::StoredReplaced ? named : QStringList());
    QCOMPARE(filer.left().modified, outcome == InboxFiling::StoredModified ? named : QStringList());
    QCOMPARE(filer.left().beingReceived,
             outcome == InboxFiling::BeingReceived ? named : QStringList());
    QCOMPARE(filer.left().notRemovable,
             outcome == InboxFiling::NotRemovable ? named : QStringList());
    QVERIFY(filer.left().notUndone.isEmpty());
    // The next filing takes what is there now, once listed again.
    writer.reset();
    // With the writer closed and the clock 2.5 s past the file's last modification, a later filing
    // takes what the name holds now.
    f->clock.fNow = QFileInfo(file).lastModified().addMSecs(2500);
    // Only for rows that stored nothing, and not for swap: the swapped-in report belongs to the
    // second patient and would be filed outside d.
    if (!stored && action != QLatin1String("swap")) {
        const InboxFiling::Result again = filing().fileRow(rowOf(QStringLiteral("B.txt")));
        QCOMPARE(int(again.outcome), int(InboxFiling::Filed));
        Acte a;
        d.GetActe(again.numero, a);
        QCOMPARE(a.ftexte, Charset::decode(left, Charset::Windows1252));
        QVERIFY(!FileItem::exists(file));
    }
}

// Puts the databases under /dev/shm when that is another file system, and otherwise forces the
// copy road; either way the attachments go by copy then removal.
void TestFiling::acrossDisksWithReadOnlySubfolder() {
    // The dossiers on another file system when there is one here; otherwise
    // filing takes the road across disks all the same.
    QTemporaryDir shm(QStringLiteral("/dev/shm/ormelin-test-XXXXXX"));
    struct stat a, b;
    const bool otherDisk =
        shm.isValid() && ::stat(QFile::encodeName(shm.path()).constData(), &a) == 0 &&
        ::stat(QFile::encodeName(import).constData(), &b) == 0 && a.st_dev != b.st_dev;
    if (otherDisk)
        bindRegister(shm.path() + QStringLiteral("/data"));
    const QString expected = receivedWithAttachments(QByteArray(100000, 'a'));
    QVERIFY(!expected.isEmpty());

    InboxFiling filer = filing();
    // The copy is forced only when no other disk was found.
    filer.fCopyRoad = !otherDisk;
    {
        // B/sub is made read-only for the first attempt only.
        ReadOnlyItem sub(in(QStringLiteral("B/sub")));
        if (!sub.holds())
            QSKIP("no read-only folder here");
        const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
        // The source cannot be removed whole, so the move fails and the copy is taken back.
        QCOMPARE(int(r.outcome), int(InboxFiling::MoveFailed));
    }
    // Nothing copied, nothing removed: the folder is whole where it was.
    QVERIFY(FileItem::sameTree(in(QStringLiteral("B")), expected));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
    QCOMPARE(acteCount(dupont), qint64(0));
    QCOMPARE(FileItem::names(dossier(dupont)), QStringList({QStringLiteral("Patient.rsdb")}));

    // With sub writable again the same row files, and the dossier holds the database and one
    // attachment folder.
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(r.numero)));
    QVERIFY(!FileItem::exists(in(QStringLiteral("B"))));
    QVERIFY(!FileItem::exists(in(QStringLiteral("B.txt"))));
    QCOMPARE(FileItem::names(dossier(dupont)).size(), 2);
}

// Each row fills the left lists of one kind, or of every kind, and gives the exact message.
// copyNamed says one of the copies left ends in -copie, which adds the sentence about its later
// removal.
void TestFiling::endOfRunMessage_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("replaced");
    QTest::addColumn<QStringList>("modified");
    QTest::addColumn<QStringList>("reopened");
    QTest::addColumn<QStringList>("notUndone");
    QTest::addColumn<QStringList>("copiesLeft");
    QTest::addColumn<bool>("copyNamed"); // one of copiesLeft is a "-copie" folder
    QTest::addColumn<QStringList>("notRemovable");
    QTest::addColumn<QStringList>("receiving");
    QTest::addColumn<QStringList>("sourcesLeft");
    QTest::addColumn<QStringList>("returned");
    QTest::addColumn<QStringList>("notGivenBack");
    QTest::addColumn<QStringList>("busy");
    QTest::addColumn<QString>("message");
    const QStringList none;
    const QString storedText =
        QStringLiteral("Ces documents ont été rangés, mais leur fichier est resté dans le dossier "
                       "d'importation :\n\nA.txt\nRésultat.txt\n\nLes ranger de nouveau les "
                       "enregistrerait une seconde fois.");
    const QString replacedText = QStringLiteral(
        "Ces documents ont été rangés, mais un autre fichier a pris leur nom dans le dossier "
        "d'importation :\n\nG.txt\n\nLes fichiers qui portent maintenant ces noms n'ont pas été "
        "rangés.");
    const QString modifiedText = QStringLiteral(
        "Ces documents ont été rangés tels qu'ils ont été lus, mais leur fichier a été modifié "
        "ensuite et est resté dans le dossier d'importation :\n\nH.txt\n\nLeurs modifications "
        "n'ont pas été rangées ; les ranger de nouveau enregistrerait leur fichier en entier, à "
        "côté du document déjà rangé.");
    const QString notUndoneText = QStringLiteral(
        "Ces documents ont été enregistrés sans leurs pièces jointes, qui n'ont pas pu être "
        "déplacées ; leur fichier et leurs pièces jointes sont restés dans le dossier "
        "d'importation :\n\nC.txt (dossier 12, document 5)\n\nLes ranger de nouveau les "
        "enregistrerait une seconde fois.");
    const QString copiesLeftWhat = QStringLiteral(
        "Les pièces jointes de ces fichiers n'ont pas pu être rangées, et la copie qui en avait "
        "été faite n'a pas pu être retirée du dossier du patient, où elle reste :\n\n");
    const QString copiesLeftStay =
        QStringLiteral("\n\nLes pièces jointes elles-mêmes sont restées dans le dossier "
                       "d'importation.");
    const QString copieGoes = QStringLiteral(
        " Une copie dont le nom finit par -copie sera supprimée au prochain rangement ou "
        "déplacement de pièces jointes vers ce dossier depuis un autre disque.");
    const QString copiesLeftText = copiesLeftWhat + QStringLiteral("K.txt (dossier 12 : 6-copie)") +
                                   copiesLeftStay + copieGoes;
    const QString returnedText = QStringLiteral(
        "Ces pièces jointes ont été ajoutées, modifiées ou rouvertes pour y écrire pendant leur "
        "rangement ; elles n'ont pas été rangées et sont restées dans le dossier d'importation :"
        "\n\nL/nouveau.pdf\nL/sous/a.pdf\n\nElles ne sont pas jointes au document rangé, qui a "
        "ses autres pièces jointes ; rangez-les à leur tour une fois leur réception terminée.");
    const QString reopenedText = QStringLiteral(
        "Ces documents ont été rangés tels qu'ils ont été lus, mais un programme a rouvert leur "
        "fichier pour y écrire ; il est resté dans le dossier d'importation :\n\nM.txt\n\nCe qui "
        "y est écrit ensuite n'est pas rangé ; une fois l'écriture terminée, les ranger de "
        "nouveau enregistrerait leur fichier en entier, à côté du document déjà rangé.");
    const QString notRemovableText =
        QStringLiteral("Ces fichiers n'ont pas été rangés, car ils ne peuvent pas être retirés "
                       "du dossier d'importation :\n\nD.txt");
    const QString receivingText = QStringLiteral(
        "Ces fichiers sont encore en cours de réception et n'ont pas été rangés :\n\nE.txt\n"
        "F.txt\n\nRangez-les de nouveau une fois leur réception terminée.");
    const QString busyText = QStringLiteral(
        "Ces fichiers n'ont pas été rangés, car le dossier d'importation est occupé par Ormelin, "
        "ouvert dans une autre fenêtre de ce poste :\n\nP.txt\n\nRangez-les de nouveau dans un "
        "moment.");
    const QString sourcesLeftText = QStringLiteral(
        "Ces pièces jointes ont été rangées, mais leur original n'a pas pu être supprimé du "
        "dossier d'importation, où il reste sous un nom caché :\n\n.ormelin-comparaison/element/"
        "I\n\nIl n'est pas listé et ne sera pas rangé une seconde fois. Ce qui y reste identique "
        "à sa copie rangée sera supprimé dès que le dossier d'importation le permettra ; si "
        "quelque chose y est ajouté ou modifié d'ici là, cela reviendra dans le dossier "
        "d'importation, avec ce qui n'aura pas encore pu être supprimé.");
    const QString notGivenBackText = QStringLiteral(
        "Ces fichiers reçus n'ont pas pu reprendre leur nom dans le dossier d'importation, où ils "
        "restent sous un nom caché :\n\n.ormelin-retrait/J.txt\n\nIls ne sont pas listés ; ils "
        "reprendront leur nom dès que le dossier d'importation le permettra.");
    const QStringList stored = {QStringLiteral("A.txt"), QStringLiteral("Résultat.txt")};
    const QStringList replaced = {QStringLiteral("G.txt")};
    const QStringList modified = {QStringLiteral("H.txt")};
    const QStringList notUndone = {QStringLiteral("C.txt (dossier 12, document 5)")};
    const QStringList copiesLeft = {QStringLiteral("K.txt (dossier 12 : 6-copie)")};
    const QStringList numberLeft = {QStringLiteral("M.txt (dossier 12 : 7)")};
    const QStringList notRemovable = {QStringLiteral("D.txt")};
    const QStringList receiving = {QStringLiteral("E.txt"), QStringLiteral("F.txt")};
    const QStringList sourcesLeft = {QStringLiteral(".ormelin-comparaison/element/I")};
    const QStringList returned = {QStringLiteral("L/nouveau.pdf"), QStringLiteral("L/sous/a.pdf")};
    const QStringList notGivenBack = {QStringLiteral(".ormelin-retrait/J.txt")};
    const QStringList reopened = {QStringLiteral("M.txt")};
    const QStringList busy = {QStringLiteral("P.txt")};
    // Columns: stored, replaced, modified, reopened, notUndone, copiesLeft,
    // (copyNamed), notRemovable, receiving, sourcesLeft, returned, notGivenBack,
    // busy.
    const auto row = [&](const char* name, QList<QStringList> lists, bool copyNamed,
                         const QString& message) {
        // Lists from index 6 on are streamed after copyNamed, so index 6 feeds notRemovable and
        // index 11 feeds busy.
        QTest::newRow(name) << lists[0] << lists[1] << lists[2] << lists[3] << lists[4] << lists[5]
                            << copyNamed << lists[6] << lists[7] << lists[8] << lists[9]
                            << lists[10] << lists[11] << message;
    };
    // only(k, names): twelve empty lists with list k set; e.g. only(7, receiving) fills just the
    // receiving column.
    const auto only = [&](int k, const QStringList& names) {
        QList<QStringList> lists(12, none);
        lists[k] = names;
        return lists;
    };
    // Nothing left gives an empty message.
    row("nothing left", only(0, none), false, QString());
    row("stored, not removed", only(0, stored), false, storedText);
    row("stored, name taken by another file", only(1, replaced), false, replacedText);
    row("stored, file modified since", only(2, modified), false, modifiedText);
    row("stored, file reopened for writing", only(3, reopened), false, reopenedText);
    row("stored without attachments", only(4, notUndone), false, notUndoneText);
    row("copy of the attachments left in the dossier", only(5, copiesLeft), true, copiesLeftText);
    // A copy that could not even leave the document's number: no later copy removes it.
    row("copy left under its number", only(5, numberLeft), false,
        copiesLeftWhat + numberLeft[0] + copiesLeftStay);
    // Two copies left: their names share one part, separated by a newline, with the -copie
    // sentence because one of them has that name.
    row("copies left under a number and under a -copie name", only(5, numberLeft + copiesLeft),
        true,
        copiesLeftWhat + numberLeft[0] + QLatin1Char('\n') + copiesLeft[0] + copiesLeftStay +
            copieGoes);
    row("not removable", only(6, notRemovable), false, notRemovableText);
    row("being received", only(7, receiving), false, receivingText);
    row("original of copied attachments left", only(8, sourcesLeft), false, sourcesLeftText);
    row("attachments changed during the copy, back in the import folder", only(9, returned), false,
        returnedText);
    row("not given back", only(10, notGivenBack), false, notGivenBackText);
    row("another program at work", only(11, busy), false, busyText);
    // Every kind at once. Parts are joined by a blank line in a fixed order in which the busy part
    // comes before the sourcesLeft part, unlike the column order.
    row("every kind, in one message",
        {stored, replaced, modified, reopened, notUndone, copiesLeft, notRemovable, receiving,
         sourcesLeft, returned, notGivenBack, busy},
        true,
        QStringList({storedText, replacedText, modifiedText, reopenedText, notUndoneText,
                     copiesLeftText, notRemovableText, receivingText, busyText, sourcesLeftText,
                     returnedText, notGivenBackText})
            .join(QStringLiteral("\n\n")));
}

// Fills a Left from the columns and compares the message exactly.
void TestFiling::endOfRunMessage() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, replaced);
    QFETCH(QStringList, modified);
    QFETCH(QStringList, reopened);
    QFETCH(QStringList, notUndone);
    QFETCH(QStringList, copiesLeft);
    QFETCH(bool, copyNamed);
    QFETCH(QStringList, notRemovable);
    QFETCH(QStringList, receiving);
    QFETCH(QStringList, sourcesLeft);
    QFETCH(QStringList, returned);
    QFETCH(QStringList, notGivenBack);
    QFETCH(QStringList, busy);
    QFETCH(QString, message);
    InboxFiling::Left left;
    left.storedNotRemoved = stored;
    left.replaced = replaced;
    left.modified = modified;
    left.reopened = reopened;
    left.notUndone = notUndone;
    left.copiesLeft = copiesLeft;
    left.copyNamedLeft = copyNamed;
    left.notRemovable = notRemovable;
    left.beingReceived = receiving;
    left.sourcesLeft = sourcesLeft;
    left.returned = returned;
    left.notGivenBack = notGivenBack;
    left.busy = busy;
    // Each busy name gets its reason.
    left.busyBy = QStringList(busy.size(), QStringLiteral("le dossier d'importation est occupé par "
                                                          "Ormelin, ouvert dans une autre fenêtre "
                                                          "de ce poste"));
    const QString m = InboxFiling::endOfRunMessage(left);
    QCOMPARE(m, message);
    // Names within a part are separated by single newlines.
    if (!stored.isEmpty()) {
        QVERIFY(m.startsWith(QStringLiteral("Ces documents ont été rangés")));
        QVERIFY(m.contains(QStringLiteral("\nA.txt\nRésultat.txt\n")));
    }
}

// cap limits how many names each part lists, and the rest is counted. Example: 60 names with a cap
// of 8 show S1 to S8 then "… et 52 autres"; a single name left out uses the singular.
void TestFiling::endOfRunMessageCut_data() {
    QTest::addColumn<int>("stored");       // names of each kind
    QTest::addColumn<int>("notRemovable"); // (its part has no closing sentence)
    QTest::addColumn<int>("receiving");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QString>("message");
    const QString stored = QStringLiteral(
        "Ces documents ont été rangés, mais leur fichier est resté dans le dossier "
        "d'importation :\n\n%1\n\nLes ranger de nouveau les enregistrerait une seconde fois.");
    const QString notRemovable =
        QStringLiteral("Ces fichiers n'ont pas été rangés, car ils ne peuvent pas être retirés "
                       "du dossier d'importation :\n\n%1");
    const QString receiving = QStringLiteral(
        "Ces fichiers sont encore en cours de réception et n'ont pas été rangés :\n\n%1\n\n"
        "Rangez-les de nouveau une fois leur réception terminée.");
    QStringList sixty;
    for (int i = 1; i <= 60; ++i)
        sixty << QStringLiteral("S") + QString::number(i);
    // kUncut lists all sixty names.
    QTest::newRow("uncut") << 60 << 0 << 0 << int(Prompter::kUncut)
                           << stored.arg(sixty.join(QLatin1Char('\n')));
    QTest::newRow("as many names as the cap") << 3 << 0 << 0 << 3 << stored.arg("S1\nS2\nS3");
    QTest::newRow("cut, the rest counted")
        << 60 << 0 << 0 << 8 << stored.arg("S1\nS2\nS3\nS4\nS5\nS6\nS7\nS8\n… et 52 autres");
    QTest::newRow("one left out") << 3 << 0 << 0 << 2 << stored.arg("S1\nS2\n… et 1 autre");
    // A cap of 0 lists no name, only the count.
    QTest::newRow("no name at all") << 2 << 0 << 0 << 0 << stored.arg("… et 2 autres");
    // Each part is cut on its own: 5 stored with a cap of 2 counts 3 others, 4 not removable
    // counts 2, and 2 receiving fit exactly.
    QTest::newRow("each list cut on its own")
        << 5 << 4 << 2 << 2
        << stored.arg("S1\nS2\n… et 3 autres") + QStringLiteral("\n\n") +
               notRemovable.arg("N1\nN2\n… et 2 autres") + QStringLiteral("\n\n") +
               receiving.arg("R1\nR2");
}

// Builds prefixed name lists of the given sizes and compares the message cut at cap.
void TestFiling::endOfRunMessageCut() {
    QFETCH(int, stored);
    QFETCH(int, notRemovable);
    QFETCH(int, receiving);
    QFETCH(int, cap);
    QFETCH(QString, message);
    const auto names = [](const char* prefix, int count) {
        QStringList list;
        for (int i = 1; i <= count; ++i)
            list << QLatin1String(prefix) + QString::number(i);
        return list;
    };
    InboxFiling::Left left;
    left.storedNotRemoved = names("S", stored);
    left.notRemovable = names("N", notRemovable);
    left.beingReceived = names("R", receiving);
    QCOMPARE(InboxFiling::endOfRunMessage(left, cap), message);
}

// removeIfSame takes the received file away only while it is still the one read. The columns give
// what happens before and during that removal, and the folder's contents after it.
void TestFiling::removalTakesTheNameFirst_data() {
    QTest::addColumn<QString>("before"); // what happens to B.txt once read
    QTest::addColumn<QString>("during"); // and while it is taken away
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("after"); // the folder's names and contents, sorted
    const int removed = ReceivedRemoval::Removed, modified = ReceivedRemoval::Modified;
    // An unchanged file is removed, leaving nothing.
    QTest::newRow("the file read") << ""
                                   << "" << removed << QStringList();
    // A new version renamed onto the name while the read one is taken away stays; the taken one is
    // removed.
    QTest::newRow("new version during removal")
        << ""
        << "replace" << removed << QStringList({QStringLiteral("B.txt=v3")});
    // Anything else under the name is never taken away: it keeps its name.
    QTest::newRow("new version before removal")
        << "replace"
        << "" << int(ReceivedRemoval::NotTheSame) << QStringList({QStringLiteral("B.txt=v2")});
    // Appended before removal: the file differs from what was read, is never taken, and is
    // reported Modified.
    QTest::newRow("appended before removal")
        << "append"
        << "" << modified << QStringList({QStringLiteral("B.txt=v1+")});
    // Rewritten with its times restored, nothing but the bytes differs: the file is taken, found
    // different, and put back under its name.
    QTest::newRow("rewritten in place before removal, its time set back")
        << "rewrite"
        << "" << modified << QStringList({QStringLiteral("B.txt=v9")});
    // Already gone: Gone, with nothing to take.
    QTest::newRow("gone before removal") << "remove"
                                         << "" << int(ReceivedRemoval::Gone) << QStringList();
    // Changed while taken: it goes back, beside a new file that took its name.
    QTest::newRow("appended during removal")
        << ""
        << "append" << modified << QStringList({QStringLiteral("B.txt=v1+")});
    // Changed while taken, with a new file now holding B.txt: the changed one comes back under the
    // next free numbered name, B (2).txt.
    QTest::newRow("appended during removal, new version meanwhile")
        << ""
        << "append, replace" << modified
        << QStringList({QStringLiteral("B (2).txt=v1+"), QStringLiteral("B.txt=v3")});
    // Neither a name taken nor one beside a folder that would become its attachments.
    QTest::newRow("free names taken")
        << ""
        << "append, replace, occupied" << modified
        << QStringList({QStringLiteral("B (2).txt=x"), QStringLiteral("B (3)/"),
                        QStringLiteral("B (4).txt=v1+"), QStringLiteral("B.txt=v3")});
}

// Writes v1, records its identity as read, applies the "before" action, then removes the file with
// a hook that runs while it is taken and applies the "during" actions.
void TestFiling::removalTakesTheNameFirst() {
    QFETCH(QString, before);
    QFETCH(QString, during);
    QFETCH(int, result);
    QFETCH(QStringList, after);
    const QString file = in(QStringLiteral("B.txt"));
    TestEnv::writeFile(file, "v1");
    // The identity as read, which removeIfSame compares first.
    const FileItem::Identity read = FileItem::identityOf(FileItem::native(file));
    const auto append = [&](const QString& path) {
        QFile grown(path);
        QVERIFY(grown.open(QIODevice::Append) && grown.write("+") == 1);
    };
    if (before == QLatin1String("replace"))
        replaceFile(file, "v2");
    if (before == QLatin1String("remove"))
        QVERIFY(QFile::remove(file));
    if (before == QLatin1String("append"))
        append(file);
    if (before == QLatin1String("rewrite")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.write("v9") == 2);
        f.close();
        const timespec times[2] = {{read.mtimeSec, read.mtimeNsec},
                                   {read.mtimeSec, read.mtimeNsec}};
        // Times set back to the ones read, so the identity no longer shows the rewrite.
        QVERIFY(::utimensat(AT_FDCWD, FileItem::native(file).constData(), times, 0) == 0);
    }
    QStringList whileTaken;
    bool taken = false;
    // The bytes read, "v1", are what a taken file is compared with.
    const int r = ReceivedRemoval::removeIfSame(
        FileItem::native(import), "B.txt", read, "v1", Vouching(f->clock), [&] {
            taken = true;
            // Seen from inside the hook: the folder's names while the file is taken.
            whileTaken = FileItem::names(import);
            whileTaken.sort();
            // An append during removal grows the file inside the private folder it was taken into.
            if (during.startsWith(QLatin1String("append")))
                append(in(QStringLiteral(".ormelin-retrait/B.txt")));
            if (during.contains(QLatin1String("replace")))
                replaceFile(file, "v3");
            if (during.endsWith(QLatin1String("occupied"))) {
                TestEnv::writeFile(in(QStringLiteral("B (2).txt")), "x");
                TestEnv::makeFolder(in(QStringLiteral("B (3)")));
            }
        });
    QCOMPARE(r, result);
    // Only the file read is taken: into a private folder, its name left free.
    QCOMPARE(taken, before.isEmpty() || before == QLatin1String("rewrite"));
    // While the file is taken, the private folder is the folder's only entry, so B.txt's name is
    // free.
    if (taken)
        QCOMPARE(whileTaken, QStringList({QStringLiteral(".ormelin-retrait")}));
    QStringList got;
    for (const QString& name : FileItem::names(import))
        got.append(FileItem::kind(in(name)) == FileItem::Folder
                       ? name + QLatin1Char('/')
                       : name + QLatin1Char('=') + QString::fromUtf8(TestEnv::readFile(in(name))));
    got.sort();
    QCOMPARE(got, after);
}

// A copy-road filing interrupted once the original was set aside for comparison, after the
// original was altered; the columns give what the next listing shows back and what the document
// keeps.
void TestFiling::killWhileTheSourceIsRemoved_data() {
    QTest::addColumn<QString>("meanwhile");    // what happened to the original before the kill
    QTest::addColumn<QStringList>("back");     // what the next listing shows of it
    QTest::addColumn<QStringList>("document"); // the document's attachments after it
    const QStringList whole = {QStringLiteral("a.pdf=a"), QStringLiteral("sub/"),
                               QStringLiteral("sub/x.pdf=x")};
    const QStringList withoutA = {QStringLiteral("sub/"), QStringLiteral("sub/x.pdf=x")};
    // B.txt, filed whole by the listing, is gone: what comes back keeps its name.
    QTest::newRow("half of it removed") << "remove" << QStringList() << whole;
    // A file added to the set-aside original comes back under B, while the document keeps
    // everything that was copied.
    QTest::newRow("a file added by a sender")
        << "add" << QStringList({QStringLiteral("B/"), QStringLiteral("B/nouveau.pdf=n")}) << whole;
    // What comes back is in no document: its copy goes.
    QTest::newRow("a file changed by a sender")
        << "change" << QStringList({QStringLiteral("B/"), QStringLiteral("B/a.pdf=a+")})
        << withoutA;
    // Its writer went on once it was copied: the copy is cut, and goes.
    QTest::newRow("a file written on once copied")
        << "write on" << QStringList({QStringLiteral("B/"), QStringLiteral("B/a.pdf=a+suite")})
        << withoutA;
    // Nothing tells what was copied: it comes back whole, never removed blind.
    QTest::newRow("its note lost")
        << "lose note"
        << QStringList({QStringLiteral("B/"), QStringLiteral("B/a.pdf=a"), QStringLiteral("B/sub/"),
                        QStringLiteral("B/sub/x.pdf=x")})
        << whole;
}

// Copy road, with a hook that may append at the copy step. At the step the original is set aside,
// it records the folder's names, alters the set-aside original, then throws to stop filing there.
void TestFiling::killWhileTheSourceIsRemoved() {
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, back);
    QFETCH(QStringList, document);
    // Thrown from the hook so that fileRow ends at that step without running the rest of it.
    struct Killed {};
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    QStringList inView;
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s == InboxFiling::Copied && meanwhile == "write on") {
            QFile a(in(QStringLiteral("B/a.pdf")));
            QVERIFY(a.open(QIODevice::Append) && a.write("+suite") == 6);
        }
        if (s != InboxFiling::SourceAside)
            return;
        inView = FileItem::names(import);
        // Where the original waits while it is compared with its copy.
        const QString aside = in(QStringLiteral(".ormelin-comparaison/element/B"));
        if (meanwhile == "remove")
            QVERIFY(QFile::remove(aside + QStringLiteral("/a.pdf")));
        else if (meanwhile == "add")
            TestEnv::writeFile(aside + QStringLiteral("/nouveau.pdf"), "n");
        else if (meanwhile == "change")
            TestEnv::writeFile(aside + QStringLiteral("/a.pdf"), "a+");
        else if (meanwhile == "lose note")
            QVERIFY(QFile::remove(in(QStringLiteral(".ormelin-comparaison/copie"))));
        throw Killed();
    };
    bool killed = false;
    try {
        filer.fileRow(rowOf(QStringLiteral("B.txt")));
    } catch (const Killed&) {
        killed = true;
    }
    QVERIFY(killed);
    inView.sort();
    // The import folder's lock is held the while, and the row is on record.
    QCOMPARE(inView, QStringList({QStringLiteral(".ormelin-comparaison"),
                                  QStringLiteral(".ormelin-rangement"),
                                  QStringLiteral(".ormelin-verrou"), QStringLiteral("B.txt")}));
    // The document has all its attachments; the next listing files the
    // report whole, and shows what of the original its copy does not hold,
    // never a half folder that the copy holds.
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(1)));
    ReceivedRemoval::GivenBack told;
    // A listing with the register settles the record: B.txt is filed whole and told as filed,
    // whatever happened to the original.
    const QList<InboxItem> items = InboxScan::items(import, 2026, &told, Vouching::plain(), &reg());
    // One row when anything came back under B, none otherwise.
    QCOMPARE(items.size(), back.isEmpty() ? 0 : 1);
    QCOMPARE(told.filed, QList<QByteArray>({"B.txt"}));
    QStringList tree = treeOf(import);
    QStringList want = back;
    tree.sort();
    want.sort();
    QCOMPARE(tree, want);
    QCOMPARE(treeOf(d.attachmentFolder(1)), document);
    QCOMPARE(acteCount(dupont), qint64(1));
    // What came back is told: changed pieces as in no document, a whole
    // item as nothing shows to be the same as its copy.
    QStringList changed, whole, files;
    // changed lists each piece that came back; whole lists an item returned because no note tells
    // what was copied.
    for (const QByteArray& path : told.changed)
        changed.append(FileItem::display(path));
    for (const QByteArray& path : told.whole)
        whole.append(FileItem::display(path));
    for (const QString& item : back)
        if (!item.endsWith(QLatin1Char('/')))
            files.append(item.left(item.indexOf(QLatin1Char('='))));
    // With its note lost, the whole folder B is told; otherwise exactly the files that came back
    // are told as changed.
    if (meanwhile == "lose note") {
        QCOMPARE(whole, QStringList({QStringLiteral("B")}));
        QVERIFY(changed.isEmpty());
    } else {
        QVERIFY(whole.isEmpty());
        QCOMPARE(changed, files);
    }
}

// Leftover copies named "<number>-copie" or "<number>-copie-<n>", files or folders, are removed by
// the next copy into the dossier; names that only contain "copie", and set-aside folders, stay.
void TestFiling::leftCopiesAreRemovedByTheNextMove() {
    const QString folder = dossier(dupont);
    // What kills during earlier moves left, and what is no such copy.
    TestEnv::writeFile(folder + QStringLiteral("/3-copie/half.pdf"), "h");
    TestEnv::writeFile(folder + QStringLiteral("/3-copie-2/half.pdf"), "h");
    TestEnv::writeFile(folder + QStringLiteral("/12-copie"), "h");
    TestEnv::writeFile(folder + QStringLiteral("/copie/keep"), "k");
    TestEnv::writeFile(folder + QStringLiteral("/7-copie-x/keep"), "k");
    TestEnv::writeFile(folder + QStringLiteral("/3-ancien-5/keep"), "k");
    TestEnv::writeFile(in(QStringLiteral("B.txt")), kDupont);
    TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QStringList names = FileItem::names(folder);
    names.sort();
    // What is left: the new document's folder, the three entries that are no such copy, and the
    // database.
    QCOMPARE(names, QStringList({QString::number(r.numero), QStringLiteral("3-ancien-5"),
                                 QStringLiteral("7-copie-x"), QStringLiteral("Patient.rsdb"),
                                 QStringLiteral("copie")}));
}

// The attachment move fails and a delete trigger stops the document's removal, so the row ends
// NotUndone with document 1 stored and the files still in the import folder.
void TestFiling::failedUndoIsTold() {
    // B cannot move into itself, and the document cannot be deleted again.
    bindRegister(in(QStringLiteral("B/data")));
    {
        GestionDossier d(reg());
        QCOMPARE(d.InitCreate(dupont), 0);
        QVERIFY(d.factes.exec(
            "create trigger keep before delete on actes begin select raise(abort,'x'); end;"));
    }
    TestEnv::writeFile(in(QStringLiteral("B.txt")), kDupont);
    TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
    InboxFiling filer = filing();
    quietDatabases(filer);
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(r.outcome), int(InboxFiling::NotUndone));
    QCOMPARE(r.numero, qint64(1));
    QCOMPARE(acteCount(dupont), qint64(1));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B/a.pdf"))), QByteArray("a"));
    // Named with its dossier and document number, and not among the files stored but not removed.
    QCOMPARE(filer.left().notUndone,
             QStringList({QStringLiteral("B.txt (dossier %1, document 1)").arg(dupont)}));
    QVERIFY(filer.left().storedNotRemoved.isEmpty());
}

// Items not ending in .txt are filed as attachments after the dialog. The column renders the
// header the dialog receives: first name, last name, and whether it was read as HPRIM.
void TestFiling::otherFilesAreReadForTheDialog_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: a folder
    QTest::addColumn<QString>("identity"); // first name, last name, HPRIM or not
    for (const bool road : kRoads) {
        onRoad("not HPRIM-like", road)
            << "D.pdf" << QByteArray("%PDF-1.4\n%\xE2\xE3\n1 0 obj\n") << "???? ???? no";
        // HPRIM-shaped content in a .hpr file reaches the dialog with its identity, but is not
        // stored as text.
        onRoad("HPRIM-like", road) << "D.hpr" << kDupont << "Jean Dupont hprim";
        onRoad("without a line end", road) << "D.png" << QByteArray(100000, 'x') << "???? ???? no";
        // A folder gives empty names and no HPRIM.
        onRoad("folder", road) << "C" << QByteArray() << "  no";
    }
}

// The dialog callback renders the header it receives and always answers the second patient.
void TestFiling::otherFilesAreReadForTheDialog() {
    QFETCH(bool, copyRoad);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, identity);
    if (bytes.isEmpty())
        TestEnv::writeFile(in(name + QStringLiteral("/a.pdf")), "a");
    else
        TestEnv::writeFile(in(name), bytes);
    QString seen;
    InboxFiling filer(import, &f->reg, f->clock,
                      [&](const QString&, const hprim& header, bool isHprim) {
                          seen = header.fprenom + QLatin1Char(' ') + header.fnom +
                                 (isHprim ? QStringLiteral(" hprim") : QStringLiteral(" no"));
                          return durand;
                      });
    filer.fCopyRoad = copyRoad;
    const InboxFiling::Result r = filer.fileRow(rowOf(name));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QCOMPARE(seen, identity);
    // Nothing of it is stored as text; the item itself is the attachment.
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(durand), 0);
    Acte a;
    QVERIFY(d.GetActe(r.numero, a));
    QCOMPARE(a.fde, QString());
    QCOMPARE(a.ftexte, QString());
    QCOMPARE(FileItem::names(import), QStringList());
    const QString inside = d.attachmentFolder(r.numero) + QLatin1Char('/');
    // A folder's contents, or the file under its own name, end up in the attachment folder.
    if (bytes.isEmpty())
        QCOMPARE(TestEnv::readFile(inside + QStringLiteral("a.pdf")), QByteArray("a"));
    else
        QCOMPARE(TestEnv::readFile(inside + name), bytes);
}

void TestFiling::namesThatAreNotUtf8_data() {
    bothRoads();
}

// Names whose bytes are not valid UTF-8 are made with renameNoReplace on raw bytes, so they can
// only be checked through native byte names.
void TestFiling::namesThatAreNotUtf8() {
    QFETCH(bool, copyRoad);
    const QByteArray folder = FileItem::native(import);
    auto write = [&](const QByteArray& name, const QByteArray& bytes) {
        TestEnv::writeFile(in(QStringLiteral("x")), bytes);
        QVERIFY(FileItem::renameNoReplace(FileItem::native(in(QStringLiteral("x"))),
                                          folder + "/" + name));
    };
    write("Andr\xE9.txt", hprimFile("MARTIN", "ANDRE", "01/02/1990", "15/03/2024"));
    // A folder with the same raw base name, so it is the report's attachment folder.
    QVERIFY(::mkdir((folder + "/Andr\xE9").constData(), 0755) == 0);
    write("Andr\xE9/r\xE9sultat.pdf", "r");
    write("scan\xE9.pdf", "%PDF");
    // Two rows: the report with its folder, and the lone file.
    const QList<InboxItem> items = InboxScan::items(import, 2026);
    QCOMPARE(items.size(), 2);
    answers = {durand, durand};
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    for (const InboxItem& item : items)
        QCOMPARE(int(filer.fileRow(item).outcome), int(InboxFiling::Filed));
    // The dialog's path shows the byte that cannot be decoded as U+FFFD.
    QVERIFY(asked.contains(in(QStringLiteral("Andr\uFFFD.txt"))));
    // Nothing is left in the folder, checked on raw byte names.
    QVERIFY(FileItem::rawNames(folder).isEmpty());
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(durand), 0);
    QCOMPARE(acteCount(durand), qint64(2));
    // Each in a document of its own, whichever was filed first.
    QList<QByteArray> filed;
    // Documents 1 and 2 in either order: each folder's raw names and bytes are joined, then the
    // results are sorted before comparing.
    for (qint64 n : {1, 2}) {
        const QByteArray pj = FileItem::native(d.attachmentFolder(n));
        QByteArray inside;
        for (const QByteArray& name : FileItem::rawNames(pj)) {
            QByteArray bytes;
            QVERIFY(FileItem::readRegular(pj + '/' + name, bytes));
            inside += name + '=' + bytes;
        }
        filed.append(inside);
    }
    std::sort(filed.begin(), filed.end());
    QCOMPARE(filed, (QList<QByteArray>{"r\xE9sultat.pdf=r", "scan\xE9.pdf=%PDF"}));
    FileItem::removeTree(FileItem::native(dossier(durand))); // Qt's clean-up cannot name it
}

// Each step is a comma-separated list of actions run by a process of another user. watchAfter says
// before which step the folder watch starts, lease whether the test keeps the lease capability,
// and outcome what filing gives before the last step.
void TestFiling::anotherUsersWriter_data() {
    QTest::addColumn<QStringList>("steps"); // the writer's; the last one ends its writing
    QTest::addColumn<int>("watchAfter");    // the watch begins after so many steps
    QTest::addColumn<bool>("lease");        // root keeps the lease an ordinary user lacks
    QTest::addColumn<int>("outcome");       // of filing before the last step
    const int receiving = InboxFiling::BeingReceived;
    // Open with data written: still being received.
    QTest::newRow("paused with the file open")
        << QStringList({"create B.txt, write", "write, close"}) << 0 << false << receiving;
    // Written under a temporary name, renamed in, and still open.
    QTest::newRow("renamed in, still open")
        << QStringList({"create B.part, write, rename B.part B.txt", "write, close"}) << 0 << false
        << receiving;
    // Closed, then reopened and written again: the earlier close does not vouch for it.
    QTest::newRow("written again after a close")
        << QStringList({"create B.txt, write, close, open B.txt, write", "write, close"}) << 0
        << false << receiving;
    // The watch missed the first write but sees the second.
    QTest::newRow("written before the watch began, then again")
        << QStringList({"create B.txt, write", "write", "write, close"}) << 1 << false << receiving;
    // What the watch cannot see, a lease tells where one can be had.
    QTest::newRow("written before the watch began only, with a lease")
        << QStringList({"create B.txt, write", "write, close"}) << 1 << true << receiving;
    // Neither sees it: nothing vouches for it until its writer is seen closing.
    QTest::newRow("written before the watch began only, without a lease")
        << QStringList({"create B.txt, write", "write, close"}) << 1 << false << receiving;
    // Closed before filing and seen closing by the watch: filed at once.
    QTest::newRow("closed") << QStringList({"create B.txt, write, close", ""}) << 0 << false
                            << int(InboxFiling::Filed);
}

// Another user's process writes B.txt step by step. Filing ten seconds after its last change is
// refused while the writer is active, then files the whole report once it has closed.
void TestFiling::anotherUsersWriter() {
    QFETCH(QStringList, steps);
    QFETCH(int, watchAfter);
    QFETCH(bool, lease);
    QFETCH(int, outcome);
    // World-writable, so the other user can create files in it.
    QVERIFY(::chmod(FileItem::native(import).constData(), 0777) == 0);
    // The report, then the rest of it, a part at each write.
    const QList<QByteArray> parts = {kDupont, "suite 1\n", "suite 2\n", "suite 3\n"};
    QByteArray whole;
    // whole is the first n parts, n being the number of writes across all steps; e.g. three writes
    // give the report plus "suite 1" and "suite 2".
    for (int k = 0; k < steps.join(QLatin1Char(',')).count(QLatin1String("write")); ++k)
        whole += parts[k];
    int fd = -1, written = 0; // the child's
    // Runs one action in the other user's process on the import folder's descriptor: create
    // refuses an existing name, write sends the next part, and any failure ends the step.
    const auto act = [&](int folder, const QStringList& w) {
        const QByteArray name = w.value(1).toLatin1();
        if (w[0] == QLatin1String("create"))
            fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        else if (w[0] == QLatin1String("open"))
            fd = ::openat(folder, name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        else if (w[0] == QLatin1String("write")) {
            const QByteArray& part = parts[written++];
            return ::write(fd, part.constData(), size_t(part.size())) == ssize_t(part.size());
        } else if (w[0] == QLatin1String("close"))
            return ::close(fd) == 0;
        else if (w[0] == QLatin1String("rename"))
            return ::renameat(folder, name.constData(), folder,
                              w.value(2).toLatin1().constData()) == 0;
        // create and open succeed when a descriptor was obtained.
        return fd >= 0;
    };
    QList<OtherUser::Step> childSteps;
    for (const QString& step : steps)
        childSteps.append([&act, step](int folder) {
            for (const QString& a : step.split(QStringLiteral(", "), Qt::SkipEmptyParts))
                if (!act(folder, a.split(QLatin1Char(' '))))
                    return false;
            return true;
        });
    std::unique_ptr<WithoutCapabilities> noLease;
    // Without the lease capability the filer cannot learn of the writer through a lease.
    if (!lease) {
        noLease = std::make_unique<WithoutCapabilities>(std::initializer_list<int>{CAP_LEASE});
        if (!noLease->holds())
            QSKIP("the lease cannot be taken away here");
    }
    OtherUser writer(import, childSteps);
    if (!writer.started())
        QSKIP("no other user here");
    FolderWatch watch;
    // Every step but the last before filing; the watch begins before step watchAfter.
    for (int k = 0; k < steps.size(); ++k) {
        if (k == watchAfter)
            QVERIFY(watch.watch(FileItem::native(import)));
        if (k < steps.size() - 1)
            QVERIFY(writer.next());
    }
    // Filed ten seconds after the last write: no minute of quiet vouches for it.
    const auto tenSecondsLater = [&] {
        const FileItem::Identity written =
            FileItem::identityOf(FileItem::native(in(QStringLiteral("B.txt"))));
        // Ten seconds past the file's change time, short of the minute of quiet that would vouch
        // for it.
        f->clock.fNow = QDateTime::fromMSecsSinceEpoch(written.changeMs() + 10000);
    };
    tenSecondsLater();
    InboxFiling filer = filing();
    filer.fWatch = &watch;
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(r.outcome), outcome);
    if (outcome == InboxFiling::BeingReceived) {
        QCOMPARE(acteCount(dupont), qint64(0));
        QCOMPARE(filer.left().beingReceived, QStringList({QStringLiteral("B.txt")}));
        // Once the writer is done, the whole report is filed.
        QVERIFY(writer.next());
        // After the last step, ten seconds past the change again: the writer has now closed, which
        // the watch or the lease can tell.
        tenSecondsLater();
        QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("B.txt"))).outcome),
                 int(InboxFiling::Filed));
    }
    QVERIFY(!FileItem::exists(in(QStringLiteral("B.txt"))));
    QCOMPARE(acteCount(dupont), qint64(1));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    Acte a;
    QVERIFY(d.GetActe(1, a));
    QCOMPARE(a.ftexte, Charset::decode(whole, Charset::Windows1252));
}

// How B.txt's writing was seen, whether a lease can be had, how long it has been quiet, and how
// far its writer set its times back decide whether it is filed now.
void TestFiling::unvouchedFileWaitsForAMinute_data() {
    QTest::addColumn<QString>("watch"); // what the watch saw of the writing of B.txt
    QTest::addColumn<bool>("lease");    // a read lease can be had on it
    QTest::addColumn<int>("after");     // seconds from its last change to the clock's time
    QTest::addColumn<int>("back");      // seconds its writer set its modification time back
    QTest::addColumn<bool>("filed");
    QTest::newRow("no watch, changed a moment ago") << "none" << false << 10 << 0 << false;
    QTest::newRow("no watch, quiet not quite a minute") << "none" << false << 59 << 0 << false;
    // Exactly 60 seconds of quiet is enough; 59 is not.
    QTest::newRow("no watch, quiet a minute") << "none" << false << 60 << 0 << true;
    QTest::newRow("watch that could not start, changed a moment ago")
        << "not started" << false << 10 << 0 << false;
    QTest::newRow("watch that could not start, quiet a minute")
        << "not started" << false << 61 << 0 << true;
    QTest::newRow("watch started after the write, changed a moment ago")
        << "started after" << false << 10 << 0 << false;
    QTest::newRow("watch started after the write, quiet a minute")
        << "started after" << false << 61 << 0 << true;
    // A watch that saw the writer close vouches even ten seconds after the write.
    QTest::newRow("watch that saw its writer close") << "closed" << false << 10 << 0 << true;
    // Events lost after the close make the watch's word worthless until a minute has passed.
    QTest::newRow("watch that saw its writer close, then lost events")
        << "closed, lost" << false << 10 << 0 << false;
    QTest::newRow("watch that saw its writer close, then lost events, quiet a minute")
        << "closed, lost" << false << 61 << 0 << true;
    // A close seen after the loss still counts.
    QTest::newRow("watch that lost events, then saw its writer close")
        << "lost, closed" << false << 10 << 0 << true;
    // A lease that can be taken shows that no writer holds the file.
    QTest::newRow("no watch, the lease taken") << "none" << true << 10 << 0 << true;
    // As tools that keep the sender's time do: its change time still tells.
    QTest::newRow("no watch, times set back an hour, changed a moment ago")
        << "none" << false << 10 << 3600 << false;
    // Times set back an hour still leave the change time at the real write, so the minute counts
    // from there.
    QTest::newRow("no watch, times set back an hour, quiet a minute")
        << "none" << false << 61 << 3600 << true;
}

// Sets the watch up as the row says, writes B.txt, sets its times back if asked, puts the clock
// "after" seconds past its change time, and files it.
void TestFiling::unvouchedFileWaitsForAMinute() {
    QFETCH(QString, watch);
    QFETCH(bool, lease);
    QFETCH(int, after);
    QFETCH(int, back);
    QFETCH(bool, filed);
    const QString file = in(QStringLiteral("B.txt"));
    FolderWatch w;
    if (watch == QLatin1String("not started")) {
        // Lowers the descriptor limit so the watch cannot start.
        NoDescriptorLeft none;
        if (!none.holds())
            QSKIP("the descriptor limit cannot be lowered here");
        QVERIFY(!w.watch(FileItem::native(import)));
    } else if (watch != QLatin1String("none") && watch != QLatin1String("started after")) {
        QVERIFY(w.watch(FileItem::native(import)));
    }
    // IN_Q_OVERFLOW fed before the write: events were lost, then the close was seen.
    if (watch == QLatin1String("lost, closed"))
        w.feed(IN_Q_OVERFLOW);
    TestEnv::writeFile(file, kDupont);
    if (watch == QLatin1String("started after"))
        QVERIFY(w.watch(FileItem::native(import)));
    // Fed after the write: the close was seen, then events were lost.
    if (watch == QLatin1String("closed, lost"))
        w.feed(IN_Q_OVERFLOW);
    if (back > 0) {
        // utimensat moves access and modification times back, while the kernel sets the change
        // time to now.
        const timespec times[2] = {{::time(nullptr) - back, 0}, {::time(nullptr) - back, 0}};
        QVERIFY(::utimensat(AT_FDCWD, FileItem::native(file).constData(), times, 0) == 0);
    }
    const FileItem::Identity identity = FileItem::identityOf(FileItem::native(file));
    // The clock counts from the change time, which setting the times back does not move.
    f->clock.fNow = QDateTime::fromMSecsSinceEpoch(identity.changeMs() + after * 1000);

    InboxFiling filer = filing();
    // Lease use as the row says.
    filer.fLease = lease;
    if (watch != QLatin1String("none"))
        filer.fWatch = &w;
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QVERIFY(asked.isEmpty());
    if (!filed) {
        QCOMPARE(int(r.outcome), int(InboxFiling::BeingReceived));
        QCOMPARE(filer.left().beingReceived, QStringList({QStringLiteral("B.txt")}));
        QCOMPARE(acteCount(dupont), qint64(0));
        QCOMPARE(TestEnv::readFile(file), kDupont);
        return;
    }
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QVERIFY(filer.left().beingReceived.isEmpty());
    QVERIFY(!FileItem::exists(file));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    Acte a;
    QVERIFY(d.GetActe(r.numero, a));
    QCOMPARE(a.ftexte, Charset::decode(kDupont, Charset::Windows1252));
}

// Each kind of lapse in the watch, and the sentence the first filing after it adds to its message.
void TestFiling::watchLapseIsToldOnce_data() {
    QTest::addColumn<QString>("lapse");
    QTest::addColumn<QString>("message"); // of the first filing after it
    const QString lost = QStringLiteral(
        "La surveillance du dossier d'importation a perdu le fil des écritures. Un fichier reçu "
        "dont rien ne garantit que l'écriture est terminée n'est rangé qu'après une minute sans "
        "modification.");
    QTest::newRow("could not start")
        << "not started"
        << QStringLiteral("Le dossier d'importation n'est pas surveillé : la surveillance n'a pas "
                          "pu démarrer. Un fichier reçu dont rien ne garantit que l'écriture est "
                          "terminée n'est rangé qu'après une minute sans modification.");
    QTest::newRow("lost events") << "overflow" << lost;
    QTest::newRow("the folder left its path") << "moved" << lost;
    QTest::newRow("a folder inside it cannot watch")
        << "folder not watched"
        << QStringLiteral("Des dossiers du dossier d'importation ne sont pas surveillés : le "
                          "système n'a plus de surveillance disponible, ou leur accès est "
                          "refusé. Un fichier reçu dont rien ne garantit que l'écriture est "
                          "terminée n'est rangé qu'après une minute sans modification.");
}

// After the lapse, the first run's message tells it and the second run's says nothing; a new
// overflow is told again.
void TestFiling::watchLapseIsToldOnce() {
    QFETCH(QString, lapse);
    QFETCH(QString, message);
    FolderWatch w;
    if (lapse == QLatin1String("not started")) {
        NoDescriptorLeft none;
        if (!none.holds())
            QSKIP("the descriptor limit cannot be lowered here");
        QVERIFY(!w.watch(FileItem::native(import)));
    } else if (lapse == QLatin1String("folder not watched")) {
        // A folder this user cannot read.
        QVERIFY(::mkdir(FileItem::native(in(QStringLiteral("L"))).constData(), 0) == 0);
        // Dropping the capabilities that bypass permissions makes the mode-0 folder L unreadable,
        // so the watch cannot add it.
        WithoutCapabilities without({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
        if (!without.holds())
            QSKIP("the capabilities cannot be dropped here");
        QVERIFY(w.watch(FileItem::native(import)));
    } else {
        QVERIFY(w.watch(FileItem::native(import)));
    }
    if (lapse == QLatin1String("overflow"))
        w.feed(IN_Q_OVERFLOW);
    if (lapse == QLatin1String("moved")) {
        // The watched folder is renamed away and a new one made at its path, so the watch is no
        // longer on what the path names.
        QVERIFY(FileItem::renameNoReplace(FileItem::native(import),
                                          FileItem::native(f->env.path(QStringLiteral("moved")))));
        TestEnv::makeFolder(import);
    }
    // Each run files a file the lease vouches for; the lapse is told by the first.
    const auto run = [&](const QString& name) {
        // Each run writes a new report and files it with the watch; the lease vouches for it, so
        // filing does not wait.
        TestEnv::writeFile(in(name), kDupont);
        InboxFiling filer = filing();
        filer.fWatch = &w;
        const InboxFiling::Outcome outcome = filer.fileRow(rowOf(name)).outcome;
        return outcome == InboxFiling::Filed ? InboxFiling::endOfRunMessage(filer.left())
                                             : QStringLiteral("not filed");
    };
    QCOMPARE(run(QStringLiteral("A.txt")), message);
    QCOMPARE(run(QStringLiteral("B.txt")), QString());
    // Each lapse once: a second overflow is told again.
    if (lapse == QLatin1String("overflow")) {
        w.feed(IN_Q_OVERFLOW);
        QCOMPARE(run(QStringLiteral("C.txt")), message);
        QCOMPARE(run(QStringLiteral("D.txt")), QString());
    }
}

// Whether a name can be removed from a folder under the kernel's rules: the sticky bit, owners,
// CAP_FOWNER, and immutable or append-only flags on the file or, when flag is negative, on the
// folder.
void TestFiling::removalFollowsTheKernelsRules_data() {
    QTest::addColumn<int>("mode"); // of the folder
    QTest::addColumn<uint>("folderOwner");
    QTest::addColumn<uint>("fileOwner");
    QTest::addColumn<int>("flag");    // set on the file, or on the folder when negative
    QTest::addColumn<bool>("fowner"); // the process keeps CAP_FOWNER
    QTest::addColumn<bool>("removable");
    // Two uids other than this process's, and the effective uid itself.
    const uint other = OtherUser::kUid, another = OtherUser::kUid - 1, me = ::geteuid();
    QTest::newRow("sticky, another user's file and folder")
        << 01777 << another << other << 0 << false << false;
    QTest::newRow("sticky, with CAP_FOWNER") << 01777 << another << other << 0 << true << true;
    QTest::newRow("sticky, own file") << 01777 << another << me << 0 << false << true;
    QTest::newRow("sticky, own folder") << 01777 << me << other << 0 << false << true;
    QTest::newRow("not sticky, another user's file")
        << 0777 << another << other << 0 << false << true;
    // Flags block removal even with CAP_FOWNER.
    QTest::newRow("immutable file") << 0777 << me << me << int(FS_IMMUTABLE_FL) << true << false;
    QTest::newRow("append-only file") << 0777 << me << me << int(FS_APPEND_FL) << true << false;
    QTest::newRow("immutable folder") << 0777 << me << me << -int(FS_IMMUTABLE_FL) << true << false;
    QTest::newRow("append-only folder") << 0777 << me << me << -int(FS_APPEND_FL) << true << false;
}

// Compares FileItem's predictions for a name and a tree with what the kernel does on an actual
// rename.
void TestFiling::removalFollowsTheKernelsRules() {
    QFETCH(int, mode);
    QFETCH(uint, folderOwner);
    QFETCH(uint, fileOwner);
    QFETCH(int, flag);
    QFETCH(bool, fowner);
    QFETCH(bool, removable);
    // Giving files to other users with chown needs root.
    if (::geteuid() != 0)
        QSKIP("only root gives items to other users");
    const QString folder = f->env.path(QStringLiteral("d"));
    const QString file = folder + QStringLiteral("/f");
    TestEnv::writeFile(file, "x");
    const QByteArray nFolder = FileItem::native(folder), nFile = FileItem::native(file);
    QVERIFY(::chown(nFile.constData(), fileOwner, fileOwner) == 0);
    QVERIFY(::chown(nFolder.constData(), folderOwner, folderOwner) == 0);
    QVERIFY(::chmod(nFolder.constData(), mode_t(mode)) == 0);
    // The sign of flag picks the folder or the file; qAbs gives the flag itself.
    const InodeFlag flagged(flag < 0 ? folder : file, qAbs(flag));
    if (flag != 0 && !flagged.holds())
        QSKIP("no such flag on this file system");
    bool name = false, tree = false, kernel = false;
    {
        std::unique_ptr<WithoutCapabilities> noFowner;
        if (!fowner) {
            noFowner =
                std::make_unique<WithoutCapabilities>(std::initializer_list<int>{CAP_FOWNER});
            if (!noFowner->holds())
                QSKIP("CAP_FOWNER cannot be taken away here");
        }
        // The predictions are taken while CAP_FOWNER is dropped, when the row says so.
        name = FileItem::canRemoveName(nFile);
        tree = FileItem::canRemoveTree(nFolder);
        // What the kernel itself says.
        const QByteArray moved = FileItem::native(folder + QStringLiteral("/g"));
        // A rename within the folder needs the same right as a removal; when it worked it is
        // undone.
        kernel = FileItem::renameNoReplace(nFile, moved);
        if (kernel)
            QVERIFY(FileItem::renameNoReplace(moved, nFile));
    }
    QCOMPARE(kernel, removable);
    QCOMPARE(name, removable);
    QCOMPARE(tree, removable);
}

// In a sticky folder owned by one user, the report and attachments belong to another. Without
// CAP_FOWNER filing refuses before storing; as root the same row files.
void TestFiling::stickyFolderWithAnotherUsersFile() {
    if (::geteuid() != 0)
        QSKIP("only root gives items to other users");
    TestEnv::writeFile(in(QStringLiteral("B.txt")), kDupont);
    TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
    for (const char* item : {"B.txt", "B", "B/a.pdf"})
        QVERIFY(::chown(FileItem::native(in(QLatin1String(item))).constData(), OtherUser::kUid,
                        OtherUser::kUid) == 0);
    const QByteArray folder = FileItem::native(import);
    // Folder owned by a third uid, sticky and open to all.
    QVERIFY(::chown(folder.constData(), OtherUser::kUid - 1, OtherUser::kUid - 1) == 0);
    QVERIFY(::chmod(folder.constData(), 01777) == 0);
    const InboxItem row = rowOf(QStringLiteral("B.txt"));
    InboxFiling filer = filing();
    {
        // As an ordinary user: neither the file's owner nor the folder's.
        WithoutCapabilities noFowner({CAP_FOWNER});
        if (!noFowner.holds())
            QSKIP("CAP_FOWNER cannot be taken away here");
        QCOMPARE(int(filer.fileRow(row).outcome), int(InboxFiling::NotRemovable));
    }
    QCOMPARE(acteCount(dupont), qint64(0));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B/a.pdf"))), QByteArray("a"));
    QCOMPARE(filer.left().notRemovable, QStringList({QStringLiteral("B.txt")}));
    QVERIFY(filer.left().storedNotRemoved.isEmpty());
    // Root may: filed once, whole.
    QCOMPARE(int(filer.fileRow(row).outcome), int(InboxFiling::Filed));
    QCOMPARE(acteCount(dupont), qint64(1));
    // The attachments were moved to document 1's folder.
    QCOMPARE(TestEnv::readFile(dossier(dupont) + QStringLiteral("/1/a.pdf")), QByteArray("a"));
}

// The received file, and optionally its folder, replaced by a sender once stored or once copied.
void TestFiling::replacementKeepsItsName_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<bool>("folderToo"); // the attachment folder is replaced as well
    QTest::addColumn<int>("at");
    const int stored = InboxFiling::Stored;
    QTest::newRow("file replaced once stored") << false << false << stored;
    QTest::newRow("file and attachments replaced once stored") << false << true << stored;
    QTest::newRow("across disks, file replaced once stored") << true << false << stored;
    QTest::newRow("across disks, file and attachments replaced once stored")
        << true << true << stored;
    QTest::newRow("across disks, file and attachments replaced once copied")
        << true << true << int(InboxFiling::Copied);
}

// After the replacement, every later step tries a sender write to a free name, which must never
// succeed.
void TestFiling::replacementKeepsItsName() {
    QFETCH(bool, copyRoad);
    QFETCH(bool, folderToo);
    QFETCH(int, at);
    const QString file = in(QStringLiteral("B.txt"));
    const QByteArray v2 = kDupont + "version 2\n";
    TestEnv::writeFile(file, kDupont);
    TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a1");
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    bool replaced = false, senderWrote = false;
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        // Once replaced, each later step is a sender's chance to write to a free name.
        if (replaced) {
            // A sender that writes a new report to a name it finds free.
            senderWrote = writeIfFree(file, kDupont + "version 3\n") || senderWrote;
            return;
        }
        if (s != at)
            return;
        replaced = true;
        // A rename puts v2 under B.txt: a different file with the same name.
        replaceFile(file, v2);
        if (folderToo) {
            // The old folder goes, the new one takes its name.
            TestEnv::writeFile(in(QStringLiteral("B.new/a.pdf")), "a2");
            // The old folder goes outside the import folder and the new one takes the name B.
            QVERIFY(FileItem::renameNoReplace(in(QStringLiteral("B")),
                                              f->env.path(QStringLiteral("gone"))));
            QVERIFY(
                FileItem::renameNoReplace(in(QStringLiteral("B.new")), in(QStringLiteral("B"))));
        }
    };
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    // Stored, but the file under the name is now another one: StoredReplaced.
    QCOMPARE(int(r.outcome), int(InboxFiling::StoredReplaced));
    QCOMPARE(filer.left().replaced, QStringList({QStringLiteral("B.txt")}));
    // The new version kept its name all along, its attachments with it.
    QVERIFY(!senderWrote);
    QCOMPARE(TestEnv::readFile(file), v2);
    QStringList names = FileItem::names(import);
    names.sort();
    QCOMPARE(names, folderToo ? QStringList({QStringLiteral("B"), QStringLiteral("B.txt")})
                              : QStringList({QStringLiteral("B.txt")}));
    // The version read is stored with the attachments that were there with it.
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    Acte a;
    QVERIFY(d.GetActe(1, a));
    QCOMPARE(a.ftexte, Charset::decode(kDupont, Charset::Windows1252));
    // When the folder was replaced at the stored step, reading the missing a.pdf gives empty bytes
    // and only the database is in the dossier; otherwise a1 was moved and the dossier has two
    // entries.
    const bool before = folderToo && at == InboxFiling::Stored; // replaced before it could move
    QCOMPARE(TestEnv::readFile(d.attachmentFolder(1) + QStringLiteral("/a.pdf")),
             before ? QByteArray() : QByteArray("a1"));
    QCOMPARE(FileItem::names(dossier(dupont)).size(), before ? 1 : 2); // no copy left beside
    // The new version goes next, with its own attachments.
    const InboxFiling::Result again = filing().fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(again.outcome), int(InboxFiling::Filed));
    QVERIFY(d.GetActe(again.numero, a));
    QCOMPARE(a.ftexte, Charset::decode(v2, Charset::Windows1252));
    // The new version takes a2 when the folder was replaced too, and otherwise has no attachments.
    QCOMPARE(TestEnv::readFile(d.attachmentFolder(again.numero) + QStringLiteral("/a.pdf")),
             folderToo ? QByteArray("a2") : QByteArray());
    QVERIFY(FileItem::names(import).isEmpty());
}

// Kills at the two steps where the item sits under a private name, for a name near the file
// system's limit.
void TestFiling::longNameThroughAKill_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("copyRoad");
    QTest::newRow("killed while the file is taken away") << int(InboxFiling::Taken) << false;
    QTest::newRow("killed while the copied source is removed")
        << int(InboxFiling::SourceAside) << true;
}

void TestFiling::longNameThroughAKill() {
    QFETCH(int, step);
    QFETCH(bool, copyRoad);
    // 250 bytes, and its attachment folder 246.
    const QString base(246, QLatin1Char('R'));
    const QString name = base + QStringLiteral(".txt");
    TestEnv::writeFile(in(name), kDupont);
    TestEnv::writeFile(in(base + QStringLiteral("/a.pdf")), "a");
    TestEnv::writeFile(in(base + QStringLiteral("/sub/x.pdf")), "x");
    const QString expected = f->env.path(QStringLiteral("expected"));
    QVERIFY(FileItem::copyTree(in(base), expected));
    const InboxItem row = rowOf(name);

    // The child dies by SIGKILL at the step with the long names in flight.
    QVERIFY(killedWhileFiling(row, step, copyRoad));
    // Left whole in its private folder...
    QVERIFY(FileItem::exists(in(step == InboxFiling::Taken
                                    ? QStringLiteral(".ormelin-retrait/") + name
                                    : QStringLiteral(".ormelin-comparaison/element/") + base)));
    // ...and filed whole by the next listing, which tells it under its name.
    ReceivedRemoval::GivenBack told;
    // The listing settles the record: the item is filed and told under its own long name, with
    // nothing left in view.
    const QList<InboxItem> items = InboxScan::items(import, 2026, &told, Vouching::plain(), &reg());
    QVERIFY(items.isEmpty());
    QCOMPARE(FileItem::names(import), QStringList());
    QCOMPARE(told.filed, QList<QByteArray>({FileItem::native(name)}));
    QCOMPARE(acteCount(dupont), qint64(1));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(1)));
}

// Where a kill falls decides what the next listing does: before the attachments leave the import
// folder the row is undone, and after they have left it is completed.
void TestFiling::killedRowIsFiledWholeOrNotAtAll_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<QString>("after"); // "none": nothing stored; "undone"; "filed"
    for (const bool copyRoad : {false, true}) {
        const char* road = copyRoad ? "copy road" : "same disk";
        // On record but not yet stored: nothing to undo or finish.
        QTest::addRow("on record, not committed, %s", road)
            << int(InboxFiling::OnRecord) << copyRoad << "none";
        QTest::addRow("stored, %s", road) << int(InboxFiling::Stored) << copyRoad << "undone";
        QTest::addRow("moved, %s", road) << int(InboxFiling::Moved) << copyRoad << "filed";
        QTest::addRow("received file taken away, %s", road)
            << int(InboxFiling::Taken) << copyRoad << "filed";
    }
    // Only the road across disks has these steps.
    QTest::newRow("copied, the original in place, copy road")
        << int(InboxFiling::Copied) << true << "undone";
    QTest::newRow("the original aside, copy road")
        << int(InboxFiling::SourceAside) << true << "filed";
}

// Kills a filing at the step, then checks the listing's settle: filed whole, or undone with the
// report and its folder whole in view, never half.
void TestFiling::killedRowIsFiledWholeOrNotAtAll() {
    QFETCH(int, step);
    QFETCH(bool, copyRoad);
    QFETCH(QString, after);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    const InboxItem row = rowOf(QStringLiteral("B.txt"));
    QVERIFY(killedWhileFiling(row, step, copyRoad));

    // The next listing settles it, and tells what it did.
    ReceivedRemoval::GivenBack told;
    const QList<InboxItem> items = InboxScan::items(import, 2026, &told, Vouching::plain(), &reg());
    // Only filed or undone may be told; nothing is changed, whole, received or stored-left.
    QVERIFY(told.changed.isEmpty() && told.whole.isEmpty() && told.received.isEmpty() &&
            told.storedLeft.isEmpty());
    const QList<QByteArray> named = {"B.txt"};
    QCOMPARE(told.filed, after == "filed" ? named : QList<QByteArray>());
    QCOMPARE(told.undone, after == "undone" ? named : QList<QByteArray>());
    const QString message = InboxFiling::givenBackMessage(told);
    // The message's wording follows what was done: completed or cancelled.
    QCOMPARE(message.contains(QStringLiteral("il a été achevé")), after == "filed");
    QCOMPARE(message.contains(QStringLiteral("il a été annulé")), after == "undone");
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    if (after == "filed") {
        // Whole: the document, its attachments, the report gone from view.
        QVERIFY(items.isEmpty());
        QCOMPARE(FileItem::names(import), QStringList());
        QCOMPARE(acteCount(dupont), qint64(1));
        QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(1)));
        return;
    }
    // Not at all: no document, nothing of a copy, the report whole in view...
    QCOMPARE(items.size(), 1);
    QCOMPARE(FileItem::names(import), QStringList({"B", "B.txt"}));
    QVERIFY(FileItem::sameTree(expected, in(QStringLiteral("B"))));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
    QCOMPARE(acteCount(dupont), qint64(0));
    // (The database's journal and a lock a kill left are no document's.)
    QStringList beside;
    // Apart from the database, its journal and lock files, nothing of the undone document remains
    // in the dossier.
    for (const QString& name : FileItem::names(dossier(dupont)))
        if (!name.startsWith(QLatin1String("Patient.rsdb")) &&
            !FolderLock::isLockName(FileItem::native(name)))
            beside.append(name);
    QCOMPARE(beside, QStringList());
    // ...which is filed once when filed again.
    QCOMPARE(int(filing().fileRow(items[0]).outcome), int(InboxFiling::Filed));
    QCOMPARE(acteCount(dupont), qint64(1));
    QVERIFY(FileItem::names(import).isEmpty());
}

// A source that cannot be removed: part of it after it was set aside, or all of it before it left
// its name.
void TestFiling::sourceThatCannotBeRemoved_data() {
    QTest::addColumn<int>("step");
    QTest::newRow("part of it cannot be removed") << int(InboxFiling::SourceAside);
    QTest::newRow("it cannot leave its name") << int(InboxFiling::Copied);
}

// Copy road; the hook makes the chosen part read-only at the step.
void TestFiling::sourceThatCannotBeRemoved() {
    QFETCH(int, step);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    std::unique_ptr<ReadOnlyItem> readOnly;
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        // At the copied step the import folder is made read-only; at the set-aside step only the
        // set-aside sub folder is.
        if (s == step)
            readOnly = std::make_unique<ReadOnlyItem>(
                s == InboxFiling::Copied
                    ? import
                    : in(QStringLiteral(".ormelin-comparaison/element/B/sub")));
    };
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QVERIFY(readOnly);
    if (!readOnly->holds())
        QSKIP("no read-only folder here");
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    if (step == InboxFiling::Copied) {
        // Left in place, it would be copied again: the copy goes, nothing is stored.
        QCOMPARE(int(r.outcome), int(InboxFiling::MoveFailed));
        readOnly.reset();
        QCOMPARE(acteCount(dupont), qint64(0));
        QCOMPARE(FileItem::names(dossier(dupont)), QStringList({QStringLiteral("Patient.rsdb")}));
        QVERIFY(FileItem::sameTree(expected, in(QStringLiteral("B"))));
        QCOMPARE(int(filing().fileRow(rowOf(QStringLiteral("B.txt"))).outcome),
                 int(InboxFiling::Filed));
        QCOMPARE(acteCount(dupont), qint64(1));
        // The first row's record, which the folder kept, goes at the next listing.
        QVERIFY(InboxScan::items(import, 2026, nullptr, Vouching::plain(), &reg()).isEmpty());
        QVERIFY(FileItem::names(import).isEmpty());
        QCOMPARE(acteCount(dupont), qint64(1));
        return;
    }
    // Filed whole; what stays of the original is hidden beside the note naming
    // its copy, never listed, and named.
    QCOMPARE(int(r.outcome), int(InboxFiling::SourceLeft));
    QCOMPARE(acteCount(dupont), qint64(1));
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(1)));
    QVERIFY(!FileItem::exists(in(QStringLiteral("B.txt"))));
    QVERIFY(InboxScan::items(import, 2026).isEmpty());
    // noteHidden collects the hidden leftovers into left(), under their private path.
    filer.noteHidden();
    QCOMPARE(filer.left().sourcesLeft,
             QStringList({QStringLiteral(".ormelin-comparaison/element/B")}));
    QVERIFY(filer.left().storedNotRemoved.isEmpty());
    QVERIFY(InboxFiling::endOfRunMessage(filer.left())
                .contains(QStringLiteral("\n.ormelin-comparaison/element/B\n")));
    // The first listing that can removes it.
    readOnly.reset();
    // With sub writable again, a plain listing removes what is left.
    QVERIFY(InboxScan::items(import, 2026).isEmpty());
    QVERIFY(FileItem::names(import).isEmpty());
    QCOMPARE(acteCount(dupont), qint64(1));
}

// Hidden leftovers of killed filings, in the private folder and under a prefixed name, are never
// listed as rows and are named in the message until they can be given back.
void TestFiling::hiddenItemsAreNamedNeverListed() {
    // What kills left: in a private folder, and in an earlier version's form.
    TestEnv::writeFile(in(QStringLiteral(".ormelin-retrait/R.txt")), kDupont);
    TestEnv::writeFile(in(QStringLiteral(".ormelin-retrait.S.txt")), kDurand);
    TestEnv::writeFile(in(QStringLiteral("keep.pdf")), "k");
    const auto listed = [&] {
        QStringList names;
        for (const InboxItem& item : InboxScan::items(import, 2026))
            names.append(item.fichier());
        names.sort();
        return names;
    };
    {
        ReadOnlyItem readOnly(import);
        if (!readOnly.holds())
            QSKIP("no read-only folder here");
        // Nothing can be given back: neither is a row of its own.
        QCOMPARE(listed(), QStringList({QStringLiteral("keep.pdf")}));
        // Filing the prefixed name as a row is refused as Missing: hidden names are not rows.
        InboxFiling filer = filing();
        QCOMPARE(int(filer.fileRow(dupontRow(".ormelin-retrait.S.txt")).outcome),
                 int(InboxFiling::Missing));
        filer.noteHidden();
        QStringList named = filer.left().notGivenBack;
        named.sort();
        QCOMPARE(named, QStringList({QStringLiteral(".ormelin-retrait.S.txt"),
                                     QStringLiteral(".ormelin-retrait/R.txt")}));
        QVERIFY(filer.left().sourcesLeft.isEmpty());
    }
    // Given back once the folder lets them, and listed then.
    QCOMPARE(listed(), QStringList({QStringLiteral("R.txt"), QStringLiteral("S.txt"),
                                    QStringLiteral("keep.pdf")}));
    InboxFiling filer = filing();
    filer.noteHidden();
    // Once given back, nothing is left to name.
    QVERIFY(filer.left().notGivenBack.isEmpty());
    // Neither leftover was stored.
    QCOMPARE(acteCount(dupont), qint64(0));
}

// Changes a sender makes to the original after its copy, or during its removal, go back to the
// import folder instead of being lost or filed half-made.
void TestFiling::changesDuringTheCopyGoBack_data() {
    QTest::addColumn<QString>("item"); // B.txt with its folder B (a.pdf, sub/x.pdf), or D.pdf alone
    QTest::addColumn<QString>("copied");       // what a sender does once the copy is in the dossier
    QTest::addColumn<QString>("aside");        // and once the original has left its name
    QTest::addColumn<QStringList>("returned"); // named at the end of the run
    QTest::addColumn<QStringList>("after");    // the import folder then
    // What comes back never takes the name of B.txt's folder: B.txt, filed,
    // is still there as it goes back.
    const QStringList added = {QStringLiteral("B (2)/nouveau.pdf")};
    const QStringList addedAfter = {QStringLiteral("B (2)/"),
                                    QStringLiteral("B (2)/nouveau.pdf=n")};
    const QStringList changed = {QStringLiteral("B (2)/a.pdf")};
    const QStringList changedAfter = {QStringLiteral("B (2)/"), QStringLiteral("B (2)/a.pdf=a+")};
    // Added after the copy: only the new file goes back, in B (2).
    QTest::newRow("file added once copied") << "B.txt"
                                            << "add"
                                            << "" << added << addedAfter;
    QTest::newRow("file added during the removal") << "B.txt"
                                                   << ""
                                                   << "add" << added << addedAfter;
    QTest::newRow("file added to a subfolder during the removal")
        << "B.txt"
        << ""
        << "add in sub" << QStringList{QStringLiteral("B (2)/sub/nouveau.pdf")}
        << QStringList{QStringLiteral("B (2)/"), QStringLiteral("B (2)/sub/"),
                       QStringLiteral("B (2)/sub/nouveau.pdf=n")};
    QTest::newRow("folder added during the removal")
        << "B.txt"
        << ""
        << "add folder" << QStringList{QStringLiteral("B (2)/neuf")}
        << QStringList{QStringLiteral("B (2)/"), QStringLiteral("B (2)/neuf/"),
                       QStringLiteral("B (2)/neuf/y.pdf=y")};
    QTest::newRow("file changed once copied") << "B.txt"
                                              << "change"
                                              << "" << changed << changedAfter;
    QTest::newRow("file changed during the removal") << "B.txt"
                                                     << ""
                                                     << "change" << changed << changedAfter;
    QTest::newRow("a sender adding all along")
        << "B.txt"
        << "add"
        << "add in sub"
        << QStringList{QStringLiteral("B (2)/nouveau.pdf"), QStringLiteral("B (2)/sub/nouveau.pdf")}
        << QStringList{QStringLiteral("B (2)/"), QStringLiteral("B (2)/nouveau.pdf=n"),
                       QStringLiteral("B (2)/sub/"), QStringLiteral("B (2)/sub/nouveau.pdf=n")};
    // Its name taken meanwhile: a free name the inbox lists, never another
    // file's attachment folder.
    QTest::newRow("name taken during the removal")
        << "B.txt"
        << ""
        << "add, take the name" << QStringList{QStringLiteral("B (3)/nouveau.pdf")}
        << QStringList{QStringLiteral("B (2).txt=x"), QStringLiteral("B (3)/"),
                       QStringLiteral("B (3)/nouveau.pdf=n"), QStringLiteral("B/"),
                       QStringLiteral("B/autre.pdf=autre")};
    // A lone file that changed goes back under its own name.
    QTest::newRow("file alone changed once copied")
        << "D.pdf"
        << "change"
        << "" << QStringList{QStringLiteral("D.pdf")} << QStringList{QStringLiteral("D.pdf=d+")};
    QTest::newRow("file alone changed during the removal")
        << "D.pdf"
        << ""
        << "change" << QStringList{QStringLiteral("D.pdf")}
        << QStringList{QStringLiteral("D.pdf=d+")};
    // Only its change time tells, past the one its own rename gave it.
    QTest::newRow("file alone rewritten as it was during the removal, its time set back")
        << "D.pdf"
        << ""
        << "rewrite" << QStringList{QStringLiteral("D.pdf")}
        << QStringList{QStringLiteral("D.pdf=d")};
}

// The hook acts at the copied step on the original in place, and at the set-aside step on the
// original inside the comparison folder.
void TestFiling::changesDuringTheCopyGoBack() {
    QFETCH(QString, item);
    QFETCH(QString, copied);
    QFETCH(QString, aside);
    QFETCH(QStringList, returned);
    QFETCH(QStringList, after);
    // The original: the attachment folder B, or the file filed alone.
    const bool alone = item == QLatin1String("D.pdf");
    const QString original = alone ? item : QStringLiteral("B");
    QString expected;
    if (alone) {
        TestEnv::writeFile(in(item), "d");
        expected = f->env.path(QStringLiteral("expected"));
        TestEnv::writeFile(expected + QStringLiteral("/D.pdf"), "d");
        answers = {durand};
    } else {
        expected = receivedWithAttachments("a");
        QVERIFY(!expected.isEmpty());
    }
    // A sender writing into the original, wherever it is at that moment.
    const auto act = [&](const QString& what, const QString& at) {
        if (what.startsWith(QLatin1String("add in sub")))
            TestEnv::writeFile(at + QStringLiteral("/sub/nouveau.pdf"), "n");
        else if (what.startsWith(QLatin1String("add folder")))
            TestEnv::writeFile(at + QStringLiteral("/neuf/y.pdf"), "y");
        else if (what.startsWith(QLatin1String("add")))
            TestEnv::writeFile(at + QStringLiteral("/nouveau.pdf"), "n");
        if (what == QLatin1String("change")) {
            QFile grown(alone ? at : at + QStringLiteral("/a.pdf"));
            QVERIFY(grown.open(QIODevice::Append) && grown.write("+") == 1);
        }
        if (what == QLatin1String("rewrite")) {
            const QByteArray path = FileItem::native(at);
            const FileItem::Identity was = FileItem::identityOf(path);
            QFile same(at);
            QVERIFY(same.open(QIODevice::ReadWrite) && same.write("d") == 1);
            same.close();
            const timespec times[2] = {{was.mtimeSec, was.mtimeNsec},
                                       {was.mtimeSec, was.mtimeNsec}};
            QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
            QVERIFY(FileItem::identityOf(path) == was);
        }
        // Taking the name writes a new B folder and a B (2).txt, so what comes back uses B (3).
        if (what.endsWith(QLatin1String("take the name"))) {
            TestEnv::writeFile(in(QStringLiteral("B/autre.pdf")), "autre");
            TestEnv::writeFile(in(QStringLiteral("B (2).txt")), "x");
        }
    };
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s == InboxFiling::Copied)
            act(copied, in(original));
        else if (s == InboxFiling::SourceAside)
            act(aside, in(QStringLiteral(".ormelin-comparaison/element/") + original));
    };
    const InboxFiling::Result r = filer.fileRow(rowOf(item));
    // Filed, with some changes returned: ChangesReturned.
    QCOMPARE(int(r.outcome), int(InboxFiling::ChangesReturned));
    // The document has its other attachments as they were copied, none of
    // what went back (its copy may be half); nothing added or changed since
    // is lost: it is in the import folder, and named.
    for (const QString& path : std::as_const(returned))
        QFile::remove(expected + QLatin1Char('/') +
                      (alone ? original : path.section(QLatin1Char('/'), 1)));
    const qint64 patient = alone ? durand : dupont;
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(patient), 0);
    // A lone file whose copy was dropped leaves the document with no attachment folder at all.
    if (FileItem::names(expected).isEmpty())
        QVERIFY(!FileItem::exists(d.attachmentFolder(r.numero)));
    else
        QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(r.numero)));
    QCOMPARE(treeOf(import), after);
    QStringList named = filer.left().returned;
    named.sort();
    QCOMPARE(named, returned);
    const QString message = InboxFiling::endOfRunMessage(filer.left());
    QVERIFY2(
        message.contains(QLatin1Char('\n') + returned.join(QLatin1Char('\n')) + QLatin1Char('\n')),
        qPrintable(message));

    // Listed, it is filed in its turn.
    const QString back = returned[0].section(QLatin1Char('/'), 0, 0);
    // The expected tree of what came back, read before filing it again.
    const QStringList backTree =
        alone
            ? QStringList{back + QLatin1Char('=') + QString::fromUtf8(TestEnv::readFile(in(back)))}
            : treeOf(in(back));
    const QList<InboxItem> items = InboxScan::items(import, 2026);
    const auto listed = std::find_if(items.begin(), items.end(),
                                     [&](const InboxItem& i) { return i.fichier() == back; });
    QVERIFY(listed != items.end());
    // The returned item files to the second patient after a dialog, with exactly what came back.
    answers = {durand};
    const InboxFiling::Result again = filing().fileRow(*listed);
    QCOMPARE(int(again.outcome), int(InboxFiling::Filed));
    GestionDossier other{reg()};
    QCOMPARE(other.InitCreate(durand), 0);
    QCOMPARE(treeOf(other.attachmentFolder(again.numero)), backTree);
    QVERIFY(!FileItem::exists(in(back)));
}

// Copy road for a lone file filed without a lease: once its name has left, its removal waits a
// minute of its own, or a kill leaves it to the listing.
void TestFiling::fileAloneLeftHiddenIsJudgedAgain_data() {
    // Filing across disks was killed once the original left its name (else
    // no lease could be had, and it waits for its minute).
    QTest::addColumn<bool>("killed");
    QTest::addColumn<bool>("written"); // a sender wrote to it before the listing that judges it
    QTest::newRow("killed once it left its name") << true << false;
    QTest::newRow("killed once it left its name, written to since") << true << true;
    QTest::newRow("waiting for its minute") << false << false;
    QTest::newRow("waiting for its minute, written to meanwhile") << false << true;
}

// Files D.pdf alone; the clock is set so the check passes, and the removal's minute starts anew at
// the copy.
void TestFiling::fileAloneLeftHiddenIsJudgedAgain() {
    QFETCH(bool, killed);
    QFETCH(bool, written);
    struct Killed {};
    const QString original = in(QStringLiteral("D.pdf"));
    TestEnv::writeFile(original, "d");
    // Quiet a minute when checked: it is filed without a lease; its removal
    // counts its own minute from its name leaving.
    f->clock.fNow = QDateTime::fromMSecsSinceEpoch(
        FileItem::identityOf(FileItem::native(original)).changeMs() + 61000);
    answers = {durand};
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    filer.fLease = false;
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        // The clock jumps back to now, so the removal cannot count the earlier quiet.
        if (s == InboxFiling::Copied)
            f->clock.fNow = QDateTime::currentDateTime();
        if (s == InboxFiling::SourceAside && killed)
            throw Killed();
    };
    InboxFiling::Result r;
    bool wasKilled = false;
    try {
        r = filer.fileRow(rowOf(QStringLiteral("D.pdf")));
    } catch (const Killed&) {
        wasKilled = true;
    }
    QCOMPARE(wasKilled, killed);
    // After a kill, a lease vouches for it at once; without one, only a
    // minute since its name left.
    const Vouching listing(f->clock, nullptr, QByteArray(), killed);
    if (!killed) {
        QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
        QCOMPARE(InboxFiling::endOfRunMessage(filer.left()), QString());
        // One hidden item waits for its minute, and a listing before the minute is up leaves it
        // waiting.
        QCOMPARE(ReceivedRemoval::hidden(FileItem::native(import)).waiting.size(), 1);
        ReceivedRemoval::GivenBack back;
        QVERIFY(InboxScan::items(import, 2026, &back, listing, &reg()).isEmpty());
        QVERIFY(back.isEmpty());
        QCOMPARE(ReceivedRemoval::hidden(FileItem::native(import)).waiting.size(), 1);
        // 61 seconds on, the waiting item may go.
        f->clock.fNow = QDateTime::currentDateTime().addSecs(61);
    }
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(durand), 0);
    QCOMPARE(acteCount(durand), qint64(1));
    const QString copy = d.attachmentFolder(1) + QStringLiteral("/D.pdf");
    QCOMPARE(TestEnv::readFile(copy), QByteArray("d"));
    // The sender writes to the hidden original.
    if (written) {
        QFile grown(in(QStringLiteral(".ormelin-comparaison/element/D.pdf")));
        QVERIFY(grown.open(QIODevice::Append) && grown.write("+") == 1);
    }
    ReceivedRemoval::GivenBack back;
    // (A kill's record of the row, settled by the listing, tells nothing of
    // an item filed alone: what its original left, the listing judges.)
    const QList<InboxItem> items = InboxScan::items(import, 2026, &back, listing, &reg());
    if (!written) {
        // Still the file vouched for, its copy's bytes: it goes, untold, and
        // the document keeps it.
        QVERIFY(items.isEmpty());
        QVERIFY(back.isEmpty());
        QCOMPARE(FileItem::names(import), QStringList());
        QCOMPARE(TestEnv::readFile(copy), QByteArray("d"));
        return;
    }
    // Written since: back in view and told; its copy, which it no longer is,
    // leaves the document.
    QCOMPARE(treeOf(import), QStringList{QStringLiteral("D.pdf=d+")});
    QCOMPARE(items.size(), 1);
    QCOMPARE(back.changed, QList<QByteArray>{"D.pdf"});
    QVERIFY(back.whole.isEmpty() && back.received.isEmpty());
    // The copy no longer matches the original and leaves the document.
    QVERIFY(!FileItem::exists(copy));
}

// Part of the copy cannot leave the dossier after the original could not leave its name.
void TestFiling::copyThatCannotBeTakenBack_data() {
    QTest::addColumn<QString>("stuck"); // what keeps part of the copy in the dossier
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("left"); // where it stays in the dossier folder
    QTest::newRow("a file of the copy")
        << "file" << int(InboxFiling::MoveFailed) << QStringLiteral("1-copie");
    // Neither the copy nor the database's journal can leave or enter it.
    QTest::newRow("the dossier folder")
        << "dossier" << int(InboxFiling::NotUndone) << QStringLiteral("1");
}

// At the copied step the import folder is made read-only, and the copy's file, or the dossier
// folder, immutable.
void TestFiling::copyThatCannotBeTakenBack() {
    QFETCH(QString, stuck);
    QFETCH(int, outcome);
    QFETCH(QString, left);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    const QString folder = dossier(dupont);
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    std::unique_ptr<ReadOnlyItem> readOnly;
    std::unique_ptr<InodeFlag> flag;
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s != InboxFiling::Copied)
            return;
        // The original cannot leave its name: the copy must go again.
        readOnly = std::make_unique<ReadOnlyItem>(import);
        flag = std::make_unique<InodeFlag>(
            stuck == QLatin1String("file") ? folder + QStringLiteral("/1/a.pdf") : folder,
            FS_IMMUTABLE_FL);
    };
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QVERIFY(readOnly && flag);
    const bool held = readOnly->holds() && flag->holds();
    readOnly.reset();
    flag.reset();
    // Set on the copy's file before it went back to its "-copie" name.
    InodeFlag::clear(folder + QLatin1Char('/') + left + QStringLiteral("/a.pdf"), FS_IMMUTABLE_FL);
    if (!held)
        QSKIP("no immutable items here");
    // A file that cannot go: the copy becomes 1-copie and the document is undone (MoveFailed). An
    // immutable dossier folder: nothing can be renamed or journaled there, so the document stays
    // (NotUndone).
    QCOMPARE(int(r.outcome), outcome);
    // The original is whole where it was; what stays of the copy is named.
    QVERIFY(FileItem::sameTree(expected, in(QStringLiteral("B"))));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
    QCOMPARE(TestEnv::readFile(folder + QLatin1Char('/') + left + QStringLiteral("/a.pdf")),
             QByteArray("a"));
    const QString named = QStringLiteral("B.txt (dossier %1 : %2)").arg(dupont).arg(left);
    QCOMPARE(filer.left().copiesLeft, QStringList{named});
    // copyNamedLeft is true only when the copy's name ends in -copie.
    QCOMPARE(filer.left().copyNamedLeft, left.endsWith(QLatin1String("-copie")));
    QVERIFY(InboxFiling::endOfRunMessage(filer.left())
                .contains(QLatin1Char('\n') + named + QLatin1Char('\n')));
    const bool undone = outcome == InboxFiling::MoveFailed;
    QCOMPARE(filer.left().notUndone.size(), undone ? 0 : 1);
    QCOMPARE(acteCount(dupont), qint64(undone ? 0 : 1));
}

// An attachment still being written, by this process or by another user, watched or not, with or
// without a received file.
void TestFiling::attachmentStillBeingWritten_data() {
    QTest::addColumn<bool>("other"); // the writer runs as another user (no lease tells)
    QTest::addColumn<bool>("watched");
    QTest::addColumn<bool>("alone");    // the attachment folder is filed without a received file
    QTest::addColumn<int>("paused");    // seconds from the writer's last write to the first filing
    QTest::addColumn<int>("doneAfter"); // and from its close to the second
    QTest::newRow("own writer, the lease refused") << false << false << false << 10 << 10;
    QTest::newRow("own writer, folder alone") << false << false << true << 10 << 10;
    // Paused longer than a minute: only the watch tells.
    QTest::newRow("another user's writer, seen by the watch") << true << true << false << 61 << 10;
    QTest::newRow("another user's writer, folder alone, seen by the watch")
        << true << true << true << 61 << 10;
    // Nothing sees it: only a minute without a change vouches for it.
    QTest::newRow("another user's writer, folder alone, unwatched")
        << true << false << true << 10 << 61;
}

// big.pdf is created and held open with half its bytes; filing must move nothing until the writer
// closes and that close is vouched for.
void TestFiling::attachmentStillBeingWritten() {
    QFETCH(bool, other);
    QFETCH(bool, watched);
    QFETCH(bool, alone);
    QFETCH(int, paused);
    QFETCH(int, doneAfter);
    // A.txt whole, A/small.pdf whole, A/big.pdf held open by its writer with half written.
    const QByteArray half(40000, 'h'), rest(40000, 'r');
    if (!alone)
        TestEnv::writeFile(in(QStringLiteral("A.txt")), kDupont);
    TestEnv::writeFile(in(QStringLiteral("A/small.pdf")), "s");
    // Both folders world-writable for the other user.
    QVERIFY(::chmod(FileItem::native(import).constData(), 0777) == 0);
    QVERIFY(::chmod(FileItem::native(in(QStringLiteral("A"))).constData(), 0777) == 0);
    FolderWatch watch;
    if (watched)
        QVERIFY(watch.watch(FileItem::native(import)));
    std::unique_ptr<WithoutCapabilities> noLease;
    std::unique_ptr<OtherUser> otherWriter;
    int fd = -1;
    if (other) {
        noLease = std::make_unique<WithoutCapabilities>(std::initializer_list<int>{CAP_LEASE});
        if (!noLease->holds())
            QSKIP("the lease cannot be taken away here");
        otherWriter = std::make_unique<OtherUser>(
            import,
            QList<OtherUser::Step>{[&](int folder) {
                                       // The other user's first step creates big.pdf and writes
                                       // half of it; its second writes the rest and closes.
                                       fd = ::openat(folder, "A/big.pdf",
                                                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                                       return fd >= 0 && writeAll(fd, half);
                                   },
                                   [&](int) { return writeAll(fd, rest) && ::close(fd) == 0; }});
        if (!otherWriter->started())
            QSKIP("no other user here");
        QVERIFY(otherWriter->next());
    } else {
        if (!LeaseProbe::tellsWriters(import))
            QSKIP("no lease tells a writer here");
        fd = ::open(FileItem::native(in(QStringLiteral("A/big.pdf"))).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0 && writeAll(fd, half));
    }
    // Sets the clock the given number of seconds past the latest change among the three files.
    const auto later = [&](int seconds) {
        qint64 last = 0;
        for (const char* name : {"A.txt", "A/small.pdf", "A/big.pdf"})
            last = qMax(last, FileItem::identityOf(FileItem::native(in(name))).changeMs());
        f->clock.fNow = QDateTime::fromMSecsSinceEpoch(last + seconds * 1000);
    };
    const InboxItem row = rowOf(alone ? QStringLiteral("A") : QStringLiteral("A.txt"));
    const qint64 patient = alone ? durand : dupont;
    answers = {durand};

    // Across disks, where the original would go once copied: nothing moves, it is named.
    later(paused);
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    if (watched)
        filer.fWatch = &watch;
    // Refused before the dialog: nothing asked, nothing stored, the half-written file untouched.
    QCOMPARE(int(filer.fileRow(row).outcome), int(InboxFiling::BeingReceived));
    QCOMPARE(filer.left().beingReceived, QStringList{row.fichier()});
    QVERIFY(asked.isEmpty());
    QCOMPARE(acteCount(patient), qint64(0));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("A/big.pdf"))), half);

    // Once its writer is done, and that is vouched for, it is filed whole.
    if (other)
        QVERIFY(otherWriter->next());
    else
        QVERIFY(writeAll(fd, rest) && ::close(fd) == 0);
    // After the close, later(doneAfter): a watched or leased close vouches at once, an unwatched
    // one only after a minute.
    later(doneAfter);
    const InboxFiling::Result r = filer.fileRow(row);
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(patient), 0);
    const QString attachments = d.attachmentFolder(r.numero);
    QCOMPARE(TestEnv::readFile(attachments + QStringLiteral("/big.pdf")), half + rest);
    QCOMPARE(TestEnv::readFile(attachments + QStringLiteral("/small.pdf")), QByteArray("s"));
    // A minute gone by since: nothing waits.
    if (!other || doneAfter >= 60) {
        QVERIFY(FileItem::names(import).isEmpty());
        return;
    }
    // No lease tells of another user's writer that opened the file again and
    // has not written yet: its original waits, hidden and untold, for a
    // minute without a change since its name left, then a listing removes it.
    const ReceivedRemoval::Hidden hidden = ReceivedRemoval::hidden(FileItem::native(import));
    // Nothing is in the taken or removing states; one item waits.
    QVERIFY(hidden.taken.isEmpty() && hidden.removing.isEmpty());
    QCOMPARE(hidden.waiting.size(), 1);
    // A listing that vouches by time only, without a lease.
    const Vouching vouching(f->clock, nullptr, QByteArray(), false);
    QVERIFY(InboxScan::items(import, 2026, nullptr, vouching).isEmpty());
    QCOMPARE(ReceivedRemoval::hidden(FileItem::native(import)).waiting.size(), 1);
    // A minute later, the listing removes it without telling anything.
    f->clock.fNow = QDateTime::currentDateTime().addSecs(61);
    ReceivedRemoval::GivenBack back;
    QVERIFY(InboxScan::items(import, 2026, &back, vouching).isEmpty());
    QVERIFY(back.isEmpty());
    QVERIFY(FileItem::names(import).isEmpty());
}

// The dialog's callback opens a new attachment, so once the patient is chosen filing finds a
// writer and files nothing.
void TestFiling::attachmentWrittenWhileThePatientIsChosen() {
    if (!LeaseProbe::tellsWriters(import))
        QSKIP("no lease tells a writer here");
    // No patient matches: the dialog is up while a sender starts another attachment.
    TestEnv::writeFile(in(QStringLiteral("A.txt")),
                       hprimFile("MARTIN", "ANNE", "03/04/1970", "15/03/2024"));
    TestEnv::writeFile(in(QStringLiteral("A/a.pdf")), "a");
    int fd = -1;
    // The callback runs while the row waits for the user, exactly when a sender could start
    // writing.
    InboxFiling filer(import, &f->reg, f->clock, [&](const QString&, const hprim&, bool) {
        fd = ::open(FileItem::native(in(QStringLiteral("A/late.pdf"))).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        return durand;
    });
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("A.txt")));
    QVERIFY(fd >= 0);
    QCOMPARE(int(r.outcome), int(InboxFiling::BeingReceived));
    QCOMPARE(filer.left().beingReceived, QStringList{QStringLiteral("A.txt")});
    QCOMPARE(acteCount(durand), qint64(0));
    QVERIFY(FileItem::exists(in(QStringLiteral("A/late.pdf"))));
    // Closes the late file the callback opened.
    QVERIFY(::close(fd) == 0);
}

void TestFiling::hiddenLeftoverGivesBackWhatChanged_data() {
    // What of the original cannot be removed: its folder takes no removal
    // (append-only: a sender may still add to it), or its subfolder none at
    // all. (A flag on a file itself would be a change to it.)
    QTest::addColumn<QString>("stuck");
    QTest::addColumn<QString>("meanwhile"); // what a sender does in it once it is compared
    QTest::addColumn<bool>("released");     // it can be removed by the next listing
    QTest::addColumn<QStringList>("told");  // what the listing gives back, as added or changed
    QTest::addColumn<QStringList>("after"); // the import folder then, private names aside
    QTest::addColumn<bool>("staysHidden");  // what the copy holds waits, hidden
    // B/late.pdf: the name a late addition has when it comes back.
    const QStringList late = {QStringLiteral("B/late.pdf")};
    QTest::newRow("a file added beside a file that could not go, released")
        << "root"
        << "add" << true << late
        << QStringList{QStringLiteral("B/"), QStringLiteral("B/late.pdf=late")} << false;
    QTest::newRow("a file changed in a folder that refused, released")
        << "sub"
        << "change" << true << QStringList{QStringLiteral("B/sub/x.pdf")}
        << QStringList{QStringLiteral("B/"), QStringLiteral("B/sub/"),
                       QStringLiteral("B/sub/x.pdf=x+")}
        << false;
    QTest::newRow("a file added, its name taken meanwhile")
        << "root"
        << "add, take the name" << true << QStringList{QStringLiteral("B (2)/late.pdf")}
        << QStringList{QStringLiteral("B (2)/"), QStringLiteral("B (2)/late.pdf=late"),
                       QStringLiteral("B/"), QStringLiteral("B/autre.pdf=autre")}
        << false;
    // Only what was added goes back; what still cannot go stays hidden.
    QTest::newRow("a file added beside a folder that still refuses")
        << "sub"
        << "add" << false << late
        << QStringList{QStringLiteral("B/"), QStringLiteral("B/late.pdf=late")} << true;
    QTest::newRow("nothing added, released")
        << "root"
        << "" << true << QStringList() << QStringList() << false;
    QTest::newRow("nothing added, still refused")
        << "root"
        << "" << false << QStringList() << QStringList() << true;
}

// After a copy-road filing leaves part of the original hidden, a sender acts inside it. The next
// listing gives back only what changed, and removes or keeps the rest.
void TestFiling::hiddenLeftoverGivesBackWhatChanged() {
    QFETCH(QString, stuck);
    QFETCH(QString, meanwhile);
    QFETCH(bool, released);
    QFETCH(QStringList, told);
    QFETCH(QStringList, after);
    QFETCH(bool, staysHidden);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    const QString aside = in(QStringLiteral(".ormelin-comparaison/element/B"));
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    std::unique_ptr<InodeFlag> flag;
    std::unique_ptr<ReadOnlyItem> readOnly;
    // At the set-aside step: an append-only flag on the set-aside folder, or its sub made
    // read-only.
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s != InboxFiling::SourceAside)
            return;
        if (stuck == QLatin1String("sub"))
            readOnly = std::make_unique<ReadOnlyItem>(aside + QStringLiteral("/sub"));
        else
            flag = std::make_unique<InodeFlag>(aside, FS_APPEND_FL);
    };
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    // Skipped when neither restriction took hold here.
    if (!(flag ? flag->holds() : readOnly && readOnly->holds()))
        QSKIP("no immutable items here");
    QCOMPARE(int(r.outcome), int(InboxFiling::SourceLeft));
    // A sender working inside the original after its comparison, while it
    // waits hidden to be removed.
    if (meanwhile.startsWith(QLatin1String("add")))
        TestEnv::writeFile(aside + QStringLiteral("/late.pdf"), "late");
    if (meanwhile == QLatin1String("change")) {
        QFile grown(aside + QStringLiteral("/sub/x.pdf"));
        QVERIFY(grown.open(QIODevice::Append) && grown.write("+") == 1);
    }
    if (meanwhile.endsWith(QLatin1String("take the name")))
        TestEnv::writeFile(in(QStringLiteral("B/autre.pdf")), "autre");
    // Released rows lift the restriction before the listing.
    if (released) {
        flag.reset();
        readOnly.reset();
    }
    ReceivedRemoval::GivenBack back;
    // The listing judges the hidden original.
    const QList<InboxItem> items = InboxScan::items(import, 2026, &back);
    flag.reset();
    readOnly.reset();

    // What was added or changed is back in view, listed, and told; what is
    // still the same as the copy is removed, or waits while it cannot be.
    QStringList changed;
    for (const QByteArray& path : std::as_const(back.changed))
        changed.append(FileItem::display(path));
    changed.sort();
    QCOMPARE(changed, told);
    QVERIFY(back.whole.isEmpty());
    if (!told.isEmpty())
        QVERIFY(std::any_of(items.begin(), items.end(), [&](const InboxItem& i) {
            return i.fichier() == told[0].section(QLatin1Char('/'), 0, 0);
        }));
    QStringList tree;
    for (const QString& item : treeOf(import))
        if (!item.startsWith(QLatin1String(".ormelin-")))
            tree.append(item);
    QCOMPARE(tree, after);
    const ReceivedRemoval::Hidden hidden = ReceivedRemoval::hidden(FileItem::native(import));
    QVERIFY(hidden.taken.isEmpty());
    QCOMPARE(hidden.removing, staysHidden ? QList<QByteArray>{".ormelin-comparaison/element/B"}
                                          : QList<QByteArray>());
    QCOMPARE(FileItem::names(import).filter(QStringLiteral(".ormelin-")).isEmpty(), !staysHidden);
    // noteGivenBack adds what the listing gave back to the run's left.
    filer.noteGivenBack(back);
    const QString message = InboxFiling::endOfRunMessage(filer.left());
    QCOMPARE(InboxFiling::givenBackMessage(back).isEmpty(), told.isEmpty());
    if (!told.isEmpty())
        QVERIFY2(
            message.contains(QLatin1Char('\n') + told.join(QLatin1Char('\n')) + QLatin1Char('\n')),
            qPrintable(message));
    // The document keeps its other attachments as they were copied; the copy
    // of one that changed while it waited is not kept (it may be half).
    for (const QString& path : std::as_const(told)) {
        const QString within = path.section(QLatin1Char('/'), 1);
        // Removes each returned file from the expected tree, then rmpath removes the path's
        // folders from the deepest up, each only if it is empty.
        QFile::remove(expected + QLatin1Char('/') + within);
        // With a folder that held nothing else.
        if (within.contains(QLatin1Char('/')))
            QDir(expected).rmpath(within.section(QLatin1Char('/'), 0, -2));
    }
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(r.numero)));
    QCOMPARE(acteCount(dupont), qint64(1));
}

// The three kinds a listing gives back, and the message for each.
void TestFiling::givenBackIsTold_data() {
    QTest::addColumn<QByteArrayList>("changed");
    QTest::addColumn<QByteArrayList>("whole");
    QTest::addColumn<QByteArrayList>("received");
    QTest::addColumn<QString>("message");
    const QByteArrayList changed = {"B/late.pdf", "C (2)/sous/a.pdf"};
    const QByteArrayList whole = {"D", "E.pdf (2)"};
    const QByteArrayList received = {"F.txt"};
    const QString changedText = QStringLiteral(
        "Ces pièces jointes ont été ajoutées, modifiées ou rouvertes pour y écrire après que leur "
        "dossier a été copié dans un document rangé ; elles n'ont pas été rangées et sont "
        "revenues dans le dossier d'importation :\n\nB/late.pdf\nC (2)/sous/a.pdf\n\nElles ne "
        "sont pas jointes au document rangé, qui a ses autres pièces jointes ; rangez-les à leur "
        "tour une fois leur réception terminée.");
    const QString wholeText = QStringLiteral(
        "Ces éléments attendaient d'être supprimés, mais rien ne permet de vérifier qu'ils sont "
        "identiques à leur copie rangée ; ils sont revenus dans le dossier d'importation :\n\nD\n"
        "E.pdf (2)\n\nIls ont peut-être déjà été rangés : vérifiez-les avant de les ranger.");
    const QString receivedText = QStringLiteral(
        "Ces documents ont été rangés tels qu'ils ont été lus, mais leur fichier a été modifié ou "
        "rouvert pour y écrire avant d'être supprimé ; il est revenu dans le dossier "
        "d'importation :\n\nF.txt\n\nCe qui y a été écrit ensuite n'est pas rangé ; une fois "
        "l'écriture terminée, les ranger de nouveau enregistrerait leur fichier en entier, à "
        "côté du document déjà rangé.");
    const QByteArrayList none;
    QTest::newRow("nothing came back") << none << none << none << QString();
    QTest::newRow("added or changed since compared") << changed << none << none << changedText;
    QTest::newRow("nothing shows they were copied") << none << whole << none << wholeText;
    QTest::newRow("received file changed while it waited")
        << none << none << received << receivedText;
    QTest::newRow("all") << changed << whole << received
                         << QStringList{changedText, receivedText, wholeText}.join(
                                QStringLiteral("\n\n"));
}

// A listing outside filing tells its items alone; at the end of a run they are inserted between
// the run's returned part and its notGivenBack part.
void TestFiling::givenBackIsTold() {
    QFETCH(QByteArrayList, changed);
    QFETCH(QByteArrayList, whole);
    QFETCH(QByteArrayList, received);
    QFETCH(QString, message);
    // Fields in order: changed, whole, received.
    const ReceivedRemoval::GivenBack back{changed, whole, received};
    // A listing outside filing tells it alone...
    QCOMPARE(InboxFiling::givenBackMessage(back), message);
    // ...one that ends a run, in the run's one message: after what the run
    // sent back, before what stays hidden.
    InboxFiling::Left left;
    left.returned = QStringList{QStringLiteral("R/nouveau.pdf")};
    left.notGivenBack = QStringList{QStringLiteral(".ormelin-retrait/J.txt")};
    const QString around = InboxFiling::endOfRunMessage(left);
    // noteGivenBack adds the items to left; the message with them, minus the inserted part, must
    // equal the message without them.
    InboxFiling::noteGivenBack(back, left);
    const QString run = InboxFiling::endOfRunMessage(left);
    if (message.isEmpty()) {
        QCOMPARE(run, around);
        return;
    }
    const qsizetype at = run.indexOf(QStringLiteral("\n\n") + message + QStringLiteral("\n\n"));
    QVERIFY(at > 0);
    // Cutting out the inserted part and one of its surrounding blank lines gives back the message
    // without it.
    QCOMPARE(run.left(at) + run.mid(at + message.size() + 2), around);
}

// The listing that gives back is stopped after 1, 2, 3 or 4 items are back in view.
void TestFiling::listingKilledWhileGivingBackIsToldByTheNext_data() {
    QTest::addColumn<int>("after"); // items back in view when the listing is killed
    for (const int after : {1, 2, 3, 4})
        QTest::addRow("killed once %d came back", after) << after;
}

// Sets up four kinds of hidden item, stops a giving-back listing partway, and checks that the next
// listing tells each item exactly once.
void TestFiling::listingKilledWhileGivingBackIsToldByTheNext() {
    QFETCH(int, after);
    struct Killed {};
    // Hidden, each to come back told its own way: B's attachments, copied
    // across disks, filing killed once they left their name, and a file
    // added to them since...
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    {
        InboxFiling filer = filing();
        filer.fCopyRoad = true;
        filer.fBetweenSteps = [&](InboxFiling::Step s) {
            if (s != InboxFiling::SourceAside)
                return;
            TestEnv::writeFile(in(QStringLiteral(".ormelin-comparaison/element/B/nouveau.pdf")),
                               "n");
            // Stops filing with the set-aside folder holding a new file.
            throw Killed();
        };
        QVERIFY_THROWS_EXCEPTION(Killed, filer.fileRow(rowOf(QStringLiteral("B.txt"))));
        // Its row's record is for a listing with the register to settle:
        // these list without one.
        QVERIFY(QFile::remove(in(QStringLiteral(".ormelin-rangement"))));
    }
    // ...R.txt, filed, waiting for its minute (no lease), written to meanwhile...
    TestEnv::writeFile(in(QStringLiteral("R.txt")), kDurand);
    // 61 seconds of quiet, so the report files without a lease; its removal then waits a minute of
    // its own.
    f->clock.fNow = QDateTime::fromMSecsSinceEpoch(
        FileItem::identityOf(FileItem::native(in(QStringLiteral("R.txt")))).changeMs() + 61000);
    {
        InboxFiling filer = filing();
        filer.fLease = false;
        filer.fBetweenSteps = [&](InboxFiling::Step s) {
            // Clock back to now at the moved step, as in fileAloneLeftHiddenIsJudgedAgain.
            if (s == InboxFiling::Moved)
                f->clock.fNow = QDateTime::currentDateTime();
        };
        QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("R.txt"))).outcome),
                 int(InboxFiling::Filed));
    }
    const QList<QByteArray> waiting = ReceivedRemoval::hidden(FileItem::native(import)).waiting;
    QCOMPARE(waiting.size(), 1);
    // Appends to the waiting item in its hidden place.
    QFile grown(in(FileItem::display(waiting[0])));
    QVERIFY(grown.open(QIODevice::Append) && grown.write("+") == 1);
    grown.close();
    // ...pieces a kill left on their way back, and what an earlier version
    // set aside without a note.
    TestEnv::writeFile(in(QStringLiteral(".ormelin-comparaison-9/retour/C/x.pdf")), "x");
    TestEnv::writeFile(in(QStringLiteral(".ormelin-suppression/S/half.pdf")), "h");

    // A listing that tells, killed once so many items are back in view.
    const QByteArray folder = FileItem::native(import);
    int back = 0;
    ReceivedRemoval::GivenBack lost;
    // giveBack over the raw names, with a hook after each item returns; throwing at the chosen
    // count stops it midway.
    QVERIFY_THROWS_EXCEPTION(Killed,
                             ReceivedRemoval::giveBack(folder, FileItem::rawNames(folder),
                                                       Vouching::plain(), &lost, false, [&] {
                                                           if (++back == after)
                                                               throw Killed();
                                                       }));
    // The next tells all that came back, each once, whichever listing gave it
    // back, under the name it has, as the listing it came back from would have.
    ReceivedRemoval::GivenBack told;
    // The next listing tells what the stopped one returned and what was still hidden, each once.
    InboxScan::items(import, 2026, &told);
    const auto shown = [](const QList<QByteArray>& paths) {
        QStringList out;
        for (const QByteArray& path : paths)
            out.append(FileItem::display(path));
        out.sort();
        return out;
    };
    // B's addition comes back as B (2) because B.txt holds B's pair name, C comes back as a
    // changed piece, S whole since nothing tells what it was, and R.txt as a received file.
    QCOMPARE(shown(told.changed),
             QStringList({QStringLiteral("B (2)/nouveau.pdf"), QStringLiteral("C")}));
    QCOMPARE(shown(told.whole), QStringList{QStringLiteral("S")});
    QCOMPARE(shown(told.received), QStringList{QStringLiteral("R.txt")});
    QVERIFY(InboxFiling::givenBackMessage(told).contains(QStringLiteral("\nB (2)/nouveau.pdf\n")));
    QCOMPARE(treeOf(import),
             QStringList({QStringLiteral("B (2)/"), QStringLiteral("B (2)/nouveau.pdf=n"),
                          QStringLiteral("B.txt=") + QString::fromUtf8(kDupont),
                          QStringLiteral("C/"), QStringLiteral("C/x.pdf=x"),
                          QStringLiteral("R.txt=") + QString::fromUtf8(kDurand) + QLatin1Char('+'),
                          QStringLiteral("S/"), QStringLiteral("S/half.pdf=h")}));
    // A further listing has nothing to tell.
    ReceivedRemoval::GivenBack again;
    InboxScan::items(import, 2026, &again);
    QVERIFY(again.isEmpty());
    // B's document keeps what was the same as its copy.
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(1)));
}

// A sender reopens the report after the check and writes only after filing tried to remove it; an
// offset of the files' clock and a modification time set forward show where the minute is counted.
void TestFiling::receivedFileReopenedBeforeItsRemoval_data() {
    QTest::addColumn<bool>("copyRoad");  // the attachments go across disks
    QTest::addColumn<bool>("other");     // the sender runs as another user: no lease tells
    QTest::addColumn<bool>("writes");    // and writes once the file was filed
    QTest::addColumn<int>("filesAhead"); // seconds the files' clock runs ahead of the machine's
    QTest::addColumn<bool>("timeAhead"); // the sender sets its modification time a day ahead
    QTest::newRow("own sender, same disk") << false << false << true << 0 << false;
    QTest::newRow("own sender, across disks") << true << false << true << 0 << false;
    QTest::newRow("another user's sender, same disk") << false << true << true << 0 << false;
    QTest::newRow("another user's sender, across disks") << true << true << true << 0 << false;
    QTest::newRow("another user's sender that writes nothing")
        << false << true << false << 0 << false;
    // Its minute counts on the clock that stamps the files, never from a
    // time the sender sets.
    QTest::newRow("another user's sender, the files' clock two minutes behind")
        << false << true << true << -120 << false;
    QTest::newRow("another user's sender that writes nothing, the files' clock behind")
        << false << true << false << -120 << false;
    QTest::newRow("another user's sender that writes nothing, its time a day ahead")
        << false << true << false << 0 << true;
}

// Whether the writer is seen decides the outcome: a lease catches this process's writer and leaves
// the file under its name, while another user's writer goes unseen, so the file waits hidden for
// its minute.
void TestFiling::receivedFileReopenedBeforeItsRemoval() {
    QFETCH(bool, copyRoad);
    QFETCH(bool, other);
    QFETCH(bool, writes);
    QFETCH(int, filesAhead);
    QFETCH(bool, timeAhead);
    // A sender opens the report again once it was checked, waits, and writes
    // the rest only after filing tried to remove it.
    const QByteArray rest = "suite du compte rendu\n";
    TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
    QVERIFY(::chmod(FileItem::native(import).constData(), 0777) == 0);
    FolderWatch watch;
    std::unique_ptr<WithoutCapabilities> noLease;
    std::unique_ptr<OtherUser> sender;
    int fd = -1;
    const auto writeRest = [&](int to) { return writeAll(to, rest) && ::close(to) == 0; };
    if (other) {
        noLease = std::make_unique<WithoutCapabilities>(std::initializer_list<int>{CAP_LEASE});
        if (!noLease->holds())
            QSKIP("the lease cannot be taken away here");
        // Its report is its own: no lease can be had on it.
        QVERIFY(watch.watch(FileItem::native(import)));
        sender = std::make_unique<OtherUser>(
            import, QList<OtherUser::Step>{
                        [&](int folder) {
                            // The other user creates the report, optionally sets its times a day
                            // ahead, and closes it.
                            const int w = ::openat(folder, "B.txt",
                                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                            const timespec ahead[2] = {{::time(nullptr) + 86400, 0},
                                                       {::time(nullptr) + 86400, 0}};
                            return w >= 0 && writeAll(w, kDupont) &&
                                   (!timeAhead || ::futimens(w, ahead) == 0) && ::close(w) == 0;
                        },
                        [&](int folder) {
                            fd = ::openat(folder, "B.txt", O_WRONLY | O_APPEND | O_CLOEXEC);
                            return fd >= 0;
                        },
                        [&](int) { return writeRest(fd); }});
        if (!sender->started())
            QSKIP("no other user here");
        QVERIFY(sender->next());
    } else {
        if (!LeaseProbe::tellsWriters(import))
            QSKIP("no lease tells a writer here");
        TestEnv::writeFile(in(QStringLiteral("B.txt")), kDupont);
    }
    // The watch saw its writer close, ten seconds ago on the files' clock:
    // filed without waiting.
    f->clock.fFilesAheadMs = filesAhead * 1000;
    // Ten seconds past the change time on the files' clock: the test clock's now minus the files'
    // offset.
    f->clock.fNow = QDateTime::fromMSecsSinceEpoch(
        FileItem::identityOf(FileItem::native(in(QStringLiteral("B.txt")))).changeMs() + 10000 -
        f->clock.fFilesAheadMs);
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    filer.fWatch = &watch;
    // At the moved step the sender reopens B.txt for writing, before its removal.
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s != InboxFiling::Moved)
            return;
        if (other)
            QVERIFY(sender->next());
        else
            fd = ::open(FileItem::native(in(QStringLiteral("B.txt"))).constData(),
                        O_WRONLY | O_APPEND | O_CLOEXEC);
    };
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QVERIFY(fd >= 0 || other);
    QCOMPARE(acteCount(dupont), qint64(1));
    if (!other) {
        // The lease is refused: it stays under its name, and the user is told.
        QCOMPARE(int(r.outcome), int(InboxFiling::StoredReopened));
        QCOMPARE(filer.left().reopened, QStringList{QStringLiteral("B.txt")});
        QVERIFY(InboxFiling::endOfRunMessage(filer.left()).contains(QStringLiteral("\nB.txt\n")));
        // The sender's write still lands in B.txt, which kept its name.
        QVERIFY(writeRest(fd));
        QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont + rest);
        return;
    }
    // Nothing tells of its writer: it waits, hidden and untold, for a minute
    // without a change since its name left.
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QVERIFY(filer.left().reopened.isEmpty());
    QCOMPARE(ReceivedRemoval::hidden(FileItem::native(import)).waiting.size(), 1);
    const Vouching vouching(f->clock, nullptr, QByteArray(), false);
    // A listing that vouches by time only.
    if (writes) {
        // Written meanwhile: the next listing gives it back, whole, and tells.
        QVERIFY(sender->next());
        ReceivedRemoval::GivenBack back;
        const QList<InboxItem> items = InboxScan::items(import, 2026, &back, vouching);
        QCOMPARE(back.received, QList<QByteArray>{"B.txt"});
        QVERIFY(InboxFiling::givenBackMessage(back).contains(QStringLiteral("\nB.txt\n")));
        QCOMPARE(items.size(), 1);
        QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont + rest);
        return;
    }
    // Unchanged for a minute since: a listing then removes it, untold.
    ReceivedRemoval::GivenBack back;
    QVERIFY(InboxScan::items(import, 2026, &back, vouching).isEmpty());
    QCOMPARE(ReceivedRemoval::hidden(FileItem::native(import)).waiting.size(), 1);
    // A minute after now on the files' clock: the unchanged item goes.
    f->clock.fNow = QDateTime::currentDateTime().addMSecs(61000 - f->clock.fFilesAheadMs);
    QVERIFY(InboxScan::items(import, 2026, &back, vouching).isEmpty());
    QVERIFY(back.isEmpty());
    QVERIFY(FileItem::names(import).isEmpty());
}

// After the check vouched for B, a sender makes a new file or reopens a.pdf.
void TestFiling::attachmentsMadeOrReopenedAfterTheCheck_data() {
    QTest::addColumn<QString>("sender"); // what a sender does once the check vouched for B
    QTest::addColumn<bool>("other");     // running as another user: no lease tells
    QTest::newRow("a file made, half written") << "make late.pdf" << false;
    QTest::newRow("a file reopened, nothing written yet") << "reopen a.pdf" << false;
    QTest::newRow("a file in a new subfolder") << "make neuf/late.pdf" << false;
    QTest::newRow("another user's file reopened") << "reopen a.pdf" << true;
}

// Copy road with the watch; the hook acts at the stored step, and what the sender touches is not
// filed as it stands.
void TestFiling::attachmentsMadeOrReopenedAfterTheCheck() {
    QFETCH(QString, sender);
    QFETCH(bool, other);
    const QString name = sender.section(QLatin1Char(' '), 1);
    const QByteArray first(30000, 'f'), rest(30000, 'r');
    TestEnv::writeFile(in(QStringLiteral("B.txt")), kDupont);
    TestEnv::writeFile(in(QStringLiteral("B/sub/x.pdf")), "x");
    QVERIFY(::chmod(FileItem::native(import).constData(), 0777) == 0);
    QVERIFY(::chmod(FileItem::native(in(QStringLiteral("B"))).constData(), 0777) == 0);
    FolderWatch watch;
    QVERIFY(watch.watch(FileItem::native(import)));
    std::unique_ptr<WithoutCapabilities> noLease;
    std::unique_ptr<OtherUser> writer;
    int fd = -1;
    if (other) {
        noLease = std::make_unique<WithoutCapabilities>(std::initializer_list<int>{CAP_LEASE});
        if (!noLease->holds())
            QSKIP("the lease cannot be taken away here");
        writer = std::make_unique<OtherUser>(
            in(QStringLiteral("B")),
            QList<OtherUser::Step>{[&](int folder) {
                                       const int w = ::openat(folder, "a.pdf",
                                                              O_WRONLY | O_CREAT | O_EXCL, 0644);
                                       return w >= 0 && writeAll(w, first) && ::close(w) == 0;
                                   },
                                   [&](int folder) {
                                       fd = ::openat(folder, "a.pdf", O_WRONLY | O_APPEND);
                                       return fd >= 0;
                                   },
                                   [&](int) { return writeAll(fd, rest) && ::close(fd) == 0; }});
        if (!writer->started())
            QSKIP("no other user here");
        QVERIFY(writer->next());
    } else {
        if (!LeaseProbe::tellsWriters(import))
            QSKIP("no lease tells a writer here");
        // This process as writer: a.pdf is written in full at once.
        TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), first);
    }
    qint64 last = 0;
    for (const char* file : {"B.txt", "B/a.pdf", "B/sub/x.pdf"})
        last = qMax(last, FileItem::identityOf(FileItem::native(in(file))).changeMs());
    // Ten seconds after the latest change, with the watch's word for the writing.
    f->clock.fNow = QDateTime::fromMSecsSinceEpoch(last + 10000);

    // Across disks, where the original goes once copied.
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    filer.fWatch = &watch;
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s != InboxFiling::Stored)
            return;
        const QByteArray path = FileItem::native(in(QStringLiteral("B/") + name));
        if (sender.startsWith(QLatin1String("make"))) {
            // Makes the subfolder if needed (neuf/late.pdf) and opens a new file holding half its
            // bytes.
            QVERIFY(::mkdir(FileItem::parentOf(path).constData(), 0777) == 0 || errno == EEXIST);
            fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0 && writeAll(fd, first));
        } else if (other) {
            QVERIFY(writer->next());
        } else {
            fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            QVERIFY(fd >= 0);
        }
    };
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    const QString document = d.attachmentFolder(r.numero);
    // The rest of the folder is filed; the file not vouched for is not (its
    // copy may be half).
    QCOMPARE(TestEnv::readFile(document + QStringLiteral("/sub/x.pdf")), QByteArray("x"));
    // The touched file's copy is in the document only in the other user's case, whose writer
    // nothing reveals at filing time.
    QCOMPARE(FileItem::exists(document + QLatin1Char('/') + name), other);
    if (sender.startsWith(QLatin1String("make")))
        QVERIFY(TestEnv::readFile(document + QStringLiteral("/a.pdf")) == first);
    QString back;
    if (!other) {
        // It goes back at once, alone, named, beside nothing it would pair with.
        QCOMPARE(int(r.outcome), int(InboxFiling::ChangesReturned));
        QCOMPARE(filer.left().returned, QStringList{QStringLiteral("B (2)/") + name});
        back = in(QStringLiteral("B (2)/") + name);
        // B (2) holds only the file and its folders, one item per level; e.g. neuf/late.pdf gives
        // "neuf/" and "neuf/late.pdf", two items.
        QCOMPARE(treeOf(in(QStringLiteral("B (2)"))).size(), name.count(QLatin1Char('/')) + 1);
        QVERIFY(writeAll(fd, rest) && ::close(fd) == 0);
    } else {
        // Nothing tells of its writer: it waits, hidden; written meanwhile, the
        // next listing gives it back and tells, and takes its copy out of the
        // document.
        QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
        QCOMPARE(ReceivedRemoval::hidden(FileItem::native(import)).waiting.size(), 1);
        QVERIFY(writer->next());
        ReceivedRemoval::GivenBack given;
        InboxScan::items(import, 2026, &given, Vouching(f->clock, nullptr, QByteArray(), false));
        // Written meanwhile: given back as changed, and its copy removed from the document.
        QCOMPARE(given.changed, QList<QByteArray>{"B/a.pdf"});
        QVERIFY(!FileItem::exists(document + QStringLiteral("/a.pdf")));
        back = in(QStringLiteral("B/a.pdf"));
    }
    // Not a byte lost.
    QCOMPARE(TestEnv::readFile(back), first + rest);
    QVERIFY(FileItem::names(import).filter(QStringLiteral(".ormelin-")).isEmpty());
    QVERIFY(!FileItem::exists(in(QStringLiteral("B.txt"))));
}

// A hidden item that is given back must not take a name that would pair it with a received file or
// folder.
void TestFiling::givenBackNeverPairs_data() {
    QTest::addColumn<QString>("left");   // what waits under a private name
    QTest::addColumn<QString>("beside"); // what was received since
    QTest::addColumn<QString>("back");   // the name it gets back
    QTest::newRow("a folder beside a received file") << ".ormelin-suppression/B/"
                                                     << "B.txt"
                                                     << "B (2)";
    QTest::newRow("a folder beside a received file in capitals") << ".ormelin-suppression/B/"
                                                                 << "B.TXT"
                                                                 << "B (2)";
    QTest::newRow("a folder beside a received file with a numbered name taken")
        << ".ormelin-suppression/B/"
        << "B.txt, B (2).txt"
        << "B (3)";
    QTest::newRow("a received file beside a folder") << ".ormelin-retrait/B.txt"
                                                     << "B/"
                                                     << "B (2).txt";
    // A plain file is no attachment folder.
    QTest::newRow("a received file beside a plain file") << ".ormelin-retrait/B.txt"
                                                         << "B"
                                                         << "B.txt";
}

// Puts a leftover in a private folder beside items received since, lists the folder, and checks
// the name the leftover came back under; filing the received report takes none of it.
void TestFiling::givenBackNeverPairs() {
    QFETCH(QString, left);
    QFETCH(QString, beside);
    QFETCH(QString, back);
    const bool folder = left.endsWith(QLatin1Char('/'));
    if (folder)
        TestEnv::writeFile(in(left + QStringLiteral("old.pdf")), "old");
    else
        TestEnv::writeFile(in(left), kDurand);
    // Received items: folders get new.pdf, report names get the first patient's report, anything
    // else plain bytes.
    for (const QString& item : beside.split(QStringLiteral(", "))) {
        if (item.endsWith(QLatin1Char('/')))
            TestEnv::writeFile(in(item + QStringLiteral("new.pdf")), "new");
        else
            TestEnv::writeFile(in(item), item.contains(QLatin1String(".txt"), Qt::CaseInsensitive)
                                             ? kDupont
                                             : QByteArray("plain"));
    }
    const QList<InboxItem> items = InboxScan::items(import, 2026);
    QVERIFY(std::any_of(items.begin(), items.end(),
                        [&](const InboxItem& i) { return i.fichier() == back; }));
    QCOMPARE(TestEnv::readFile(in(back + (folder ? QStringLiteral("/old.pdf") : QString()))),
             folder ? QByteArray("old") : kDurand);
    // Filing what was received since takes nothing of it.
    const QString received = beside.section(QStringLiteral(", "), 0, 0);
    // Only report names are filed.
    if (!received.contains(QLatin1String(".txt"), Qt::CaseInsensitive))
        return;
    const InboxFiling::Result r = filing().fileRow(rowOf(received));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(!FileItem::exists(d.attachmentFolder(r.numero)));
    // The given-back folder still holds old.pdf.
    QCOMPARE(TestEnv::readFile(in(back + QStringLiteral("/old.pdf"))), QByteArray("old"));
}

// Another copy holds the lock of the import folder, or of the patient's dossier folder.
void TestFiling::anotherProgramAtWork_data() {
    QTest::addColumn<bool>("import"); // else the patient's dossier folder is held
    QTest::newRow("in the import folder") << true;
    QTest::newRow("in the dossier folder") << false;
}

// HeldElsewhere keeps the lock; filing waits fLockWait, gives Busy, and the run's later rows do
// not wait again.
void TestFiling::anotherProgramAtWork() {
    using namespace std::chrono_literals;
    QFETCH(bool, import);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    TestEnv::writeFile(in(QStringLiteral("C.txt")), kDupont);
    // What a killed filing left hidden: a listing gives it back when it can.
    TestEnv::writeFile(in(QStringLiteral(".ormelin-retrait/R.txt")), kDurand);
    QCOMPARE(acteCount(dupont), qint64(0)); // the dossier folder is there
    std::optional<HeldElsewhere> other;
    other.emplace(import ? this->import : dossier(dupont));
    QVERIFY(other->held());
    // The listing's row names, sorted.
    const auto listed = [&] {
        QStringList names;
        for (const InboxItem& item : InboxScan::items(this->import, 2026))
            names.append(item.fichier());
        names.sort();
        return names;
    };
    // The other program may be halfway through what is hidden: left for later.
    QCOMPARE(listed(), import ? QStringList({QStringLiteral("B.txt"), QStringLiteral("C.txt")})
                              : QStringList({QStringLiteral("B.txt"), QStringLiteral("C.txt"),
                                             QStringLiteral("R.txt")}));
    // R.txt stays hidden only while the import folder is held.
    QCOMPARE(FileItem::exists(in(QStringLiteral(".ormelin-retrait/R.txt"))), import);

    // Filing waits for it, then leaves the row whole, told; the run's next
    // row does not wait again.
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    // An 800 ms wait; the first row must take at least that long.
    filer.fLockWait = 800ms;
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("B.txt"))).outcome), int(InboxFiling::Busy));
    QVERIFY(waited.elapsed() >= 790);
    waited.start();
    // A document without attachments makes and removes nothing in the
    // dossier folder: it does not wait for it.
    QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("C.txt"))).outcome),
             int(import ? InboxFiling::Busy : InboxFiling::Filed));
    // The second row returns well within the wait: the run does not wait twice.
    QVERIFY(waited.elapsed() < 600);
    QCOMPARE(acteCount(dupont), qint64(import ? 0 : 1));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
    QVERIFY(FileItem::sameTree(expected, in(QStringLiteral("B"))));
    QCOMPARE(filer.left().busy,
             import ? QStringList({QStringLiteral("B.txt"), QStringLiteral("C.txt")})
                    : QStringList({QStringLiteral("B.txt")}));
    // What held the folder is named.
    QCOMPARE(InboxFiling::endOfRunMessage(filer.left()),
             QStringLiteral("Ces fichiers n'ont pas été rangés, car le dossier %1 est occupé par "
                            "Ormelin, ouvert dans une autre fenêtre de ce poste :\n\n%2\n\n"
                            "Rangez-les de nouveau dans un moment.")
                 .arg(import ? QStringLiteral("d'importation")
                             : QStringLiteral("patient %1").arg(dupont),
                      filer.left().busy.join(QLatin1Char('\n'))));

    // Once it is done, both go on; no lock file stays.
    other.reset();
    QCOMPARE(listed(), import ? QStringList({QStringLiteral("B.txt"), QStringLiteral("C.txt"),
                                             QStringLiteral("R.txt")})
                              : QStringList({QStringLiteral("B.txt"), QStringLiteral("R.txt")}));
    const InboxFiling::Result again = filing().fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(again.outcome), int(InboxFiling::Filed));
    // With only the dossier held, C.txt was filed earlier, so it is Missing now.
    QCOMPARE(int(filing().fileRow(rowOf(QStringLiteral("C.txt"))).outcome),
             int(import ? InboxFiling::Filed : InboxFiling::Missing));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(again.numero)));
    QCOMPARE(treeOf(this->import),
             QStringList{QStringLiteral("R.txt=") + QString::fromUtf8(kDurand)});
    QCOMPARE(FileItem::names(dossier(dupont)).size(), 2); // the database and B's attachments
}

// A second process lists the import folder over and over while three reports with a hundred
// attachments each are copied. Every eighth file is rewritten once copied, and each file must end
// up in exactly one place.
void TestFiling::secondProgramListsWhileFiling() {
    // Received files with many attachment files each, copied across disks.
    constexpr int kItems = 3, kFiles = 100;
    const auto fileName = [](int item, int i) {
        return QStringLiteral("P%1/f%2.pdf").arg(item).arg(i, 3, 10, QLatin1Char('0'));
    };
    // Every eighth is written again by its sender once copied, with the same
    // bytes: not what was vouched for, it goes back and its copy leaves the
    // document; judged without that record, it looks the same as its copy.
    const auto rewritten = [](int i) { return i % 8 == 3; };
    for (int k = 1; k <= kItems; ++k) {
        TestEnv::writeFile(in(QStringLiteral("P%1.txt").arg(k)), kDupont);
        for (int i = 0; i < kFiles; ++i)
            TestEnv::writeFile(in(fileName(k, i)), fileName(k, i).toUtf8().repeated(20));
    }
    int current = 0;
    InboxFiling filer = filing();
    filer.fCopyRoad = true;
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s != InboxFiling::Copied)
            return;
        for (int i = 0; i < kFiles; ++i) {
            if (!rewritten(i))
                continue;
            const QByteArray path = FileItem::native(in(fileName(current, i)));
            const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            QVERIFY(fd >= 0);
            // The same bytes as before, written again in place.
            const bool wrote = writeAll(fd, fileName(current, i).toUtf8().repeated(20));
            // A later time than the copy's, whatever the clock's grain.
            const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
            // A modification time five seconds ahead, so it differs from the copy's whatever the
            // time resolution.
            QVERIFY(::futimens(fd, times) == 0);
            ::close(fd);
            QVERIFY(wrote);
        }
    };

    // The second program: lists the import folder again and again until told to stop.
    int stop[2];
    // The pipe tells the lister to stop: closing the write end makes poll report the read end.
    QVERIFY(::pipe2(stop, O_CLOEXEC) == 0);
    const pid_t lister = ::fork();
    if (lister == 0) {
        ::close(stop[1]);
        QElapsedTimer running;
        running.start();
        pollfd p{stop[0], POLLIN, 0};
        // Loops until poll reports the pipe or 20 seconds have passed.
        while (::poll(&p, 1, 0) == 0 && running.elapsed() < 20000)
            InboxScan::items(import, 2026);
        ::_exit(0);
    }
    ::close(stop[0]);
    // If the test leaves early, the guard still closes the pipe and reaps the lister.
    auto stopLister = qScopeGuard([&] {
        ::close(stop[1]);
        ::waitpid(lister, nullptr, 0);
    });
    QList<qint64> numbers;
    for (current = 1; current <= kItems; ++current) {
        const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("P%1.txt").arg(current)));
        numbers.append(r.numero);
        // Each row files, with its rewritten files returned.
        QCOMPARE(int(r.outcome), int(InboxFiling::ChangesReturned));
    }
    stopLister.dismiss();
    ::close(stop[1]);
    QCOMPARE(::waitpid(lister, nullptr, 0), lister);

    // Each attachment file is in its document, or back in the import folder
    // when it was written again, never in both, never lost.
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    QHash<QString, QStringList> where; // "P1/f003.pdf" -> where its bytes are
    for (int k = 1; k <= kItems; ++k) {
        const QString folder = d.attachmentFolder(numbers[k - 1]);
        for (const QString& name : FileItem::names(folder))
            where[QStringLiteral("P%1/").arg(k) + name]
                << QStringLiteral("document=") + TestEnv::readFile(folder + '/' + name);
    }
    for (const QString& item : FileItem::names(import)) {
        QVERIFY2(!item.startsWith(QLatin1String(".ormelin")), qPrintable(item));
        if (item.endsWith(QLatin1String(".txt")))
            continue;
        // Returned folders are named like "P1 (2)"; the part before the space maps each one to its
        // item.
        for (const QString& name : FileItem::names(in(item)))
            where[item.section(QLatin1Char(' '), 0, 0) + '/' + name]
                << QStringLiteral("import=") + TestEnv::readFile(in(item + '/' + name));
    }
    // All 300 files are found somewhere.
    QCOMPARE(where.size(), kItems * kFiles);
    for (int k = 1; k <= kItems; ++k)
        for (int i = 0; i < kFiles; ++i) {
            const QString name = fileName(k, i);
            const QString kept =
                (rewritten(i) ? QStringLiteral("import=") : QStringLiteral("document=")) +
                name.toUtf8().repeated(20);
            QCOMPARE(where.value(name), QStringList{kept});
        }
}

void TestFiling::runHoldsTheImportFolder() {
    // A run keeps the import folder from row to row, lets it go while the
    // user chooses a patient, and at its end.
    TestEnv::writeFile(in(QStringLiteral("B.txt")), kDupont);
    TestEnv::writeFile(in(QStringLiteral("X.txt")),
                       hprimFile("INCONNU", "PIERRE", "05/06/1980", "15/03/2024"));
    const QString lockFile = in(QStringLiteral(".ormelin-verrou"));
    bool heldWhileChoosing = true;
    {
        InboxFiling filer(import, &f->reg, f->clock, [&](const QString&, const hprim&, bool) {
            heldWhileChoosing = FileItem::exists(lockFile);
            return durand;
        });
        // fKeepLock keeps the folder locked from row to row instead of per row.
        filer.fKeepLock = true;
        QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("B.txt"))).outcome),
                 int(InboxFiling::Filed));
        QVERIFY(FileItem::exists(lockFile));
        QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("X.txt"))).outcome),
                 int(InboxFiling::Filed));
        // The lock was released while the user chose a patient, and taken again afterwards.
        QVERIFY(!heldWhileChoosing);
        QVERIFY(FileItem::exists(lockFile));
    }
    // Once the filer goes, its lock file goes with it.
    QVERIFY(FileItem::names(import).isEmpty());
    QCOMPARE(acteCount(dupont), qint64(1));
    QCOMPARE(acteCount(durand), qint64(1));
}

// Another copy takes over the lock at a step; the outcome depends on whether the attachments had
// already reached the dossier.
void TestFiling::lockTakenOverWhileFiling_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<int>("at");      // the step at which another program takes it over
    QTest::addColumn<bool>("import"); // else the patient's dossier folder's lock
    QTest::addColumn<int>("outcome");
    for (const bool copy : {false, true}) {
        const QString road = copy ? QStringLiteral("copy road") : QStringLiteral("same disk");
        // Before the attachments leave: nothing is filed.
        QTest::newRow(qPrintable(road + QStringLiteral(", once stored")))
            << copy << int(InboxFiling::Stored) << true << int(InboxFiling::LockLost);
        // Once they are in the dossier: the received file stays.
        QTest::newRow(qPrintable(road + QStringLiteral(", once moved")))
            << copy << int(InboxFiling::Moved) << true << int(InboxFiling::StoredLockLost);
    }
    // Across disks both folders are held until the source goes: the copy is
    // taken back.
    QTest::newRow("copy road, once copied")
        << true << int(InboxFiling::Copied) << true << int(InboxFiling::LockLost);
    QTest::newRow("copy road, the dossier folder, once copied")
        << true << int(InboxFiling::Copied) << false << int(InboxFiling::LockLost);
}

// At the step, the hook renames another lock's content over the lock file, as a takeover would.
void TestFiling::lockTakenOverWhileFiling() {
    QFETCH(bool, copyRoad);
    QFETCH(int, at);
    QFETCH(bool, import);
    QFETCH(int, outcome);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    QCOMPARE(acteCount(dupont), qint64(0)); // the dossier folder is there
    const QString held = import ? this->import : dossier(dupont);
    // The other copy's lock content, written as is and checked unchanged afterwards.
    const QByteArray theirs =
        "4242\normelin\nACCUEIL\nm\nb\normelin-verrou\njeton autre\nutilisateur marie\n";
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    filer.fBetweenSteps = [&](InboxFiling::Step s) {
        if (s != at)
            return;
        // Another program judged this one's lock stale, and took it over.
        TestEnv::writeFile(held + QStringLiteral("/leur-verrou"), theirs);
        QVERIFY(::rename(
                    QFile::encodeName(held + QStringLiteral("/leur-verrou")).constData(),
                    QFile::encodeName(held + QStringLiteral("/.ormelin-verrou")).constData()) == 0);
    };
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(r.outcome), outcome);
    const bool stored = outcome == InboxFiling::StoredLockLost;
    QCOMPARE(acteCount(dupont), qint64(stored ? 1 : 0));
    // What did not go stays in view, whole; nothing is hidden, nothing of a
    // copy stays; the other program's lock is left as it is.
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
    QStringList inImport{QStringLiteral("B.txt")};
    QStringList inDossier{QStringLiteral("Patient.rsdb")};
    (import ? inImport : inDossier).append(QStringLiteral(".ormelin-verrou"));
    if (stored) {
        GestionDossier d{reg()};
        QCOMPARE(d.InitCreate(dupont), 0);
        QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(r.numero)));
        // The new document's folder is in the dossier.
        inDossier.append(QString::number(r.numero));
        // The row stays on record, for whoever holds the folder to finish.
        inImport.append(QStringLiteral(".ormelin-rangement"));
    } else {
        QVERIFY(FileItem::sameTree(expected, in(QStringLiteral("B"))));
        inImport.append(QStringLiteral("B"));
    }
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    // Both folders hold exactly the expected names, in any order.
    QCOMPARE(sorted(FileItem::names(this->import)), sorted(inImport));
    QCOMPARE(sorted(FileItem::names(dossier(dupont))), sorted(inDossier));
    QCOMPARE(TestEnv::readFile(held + QStringLiteral("/.ormelin-verrou")), theirs);
    const QString why = QStringLiteral(
        "un autre exemplaire d'Ormelin a repris la main sur le dossier d'importation ou sur le "
        "dossier patient, Ormelin n'ayant pas montré à temps sur ce poste qu'il y travaillait "
        "encore :\n\nB.txt\n\n");
    QCOMPARE(InboxFiling::endOfRunMessage(filer.left()),
             stored ? QStringLiteral("Ces documents ont été rangés avec leurs pièces jointes, "
                                     "mais leur fichier est resté dans le dossier d'importation : "
                                     "avant qu'il en soit retiré, ") +
                          why +
                          QStringLiteral("Les ranger de nouveau les enregistrerait une seconde "
                                         "fois.")
                    : QStringLiteral("Ces fichiers n'ont pas été rangés : pendant leur "
                                     "rangement, ") +
                          why +
                          QStringLiteral("Ils sont restés dans le dossier d'importation, avec "
                                         "leurs pièces jointes ; rangez-les de nouveau dans un "
                                         "moment."));
    if (!stored)
        return;
    // Once the other program has let go, the next listing files it whole.
    QVERIFY(QFile::remove(held + QStringLiteral("/.ormelin-verrou")));
    ReceivedRemoval::GivenBack told;
    // Once their lock is gone, the listing completes the row from its record.
    QVERIFY(InboxScan::items(this->import, 2026, &told, Vouching::plain(), &reg()).isEmpty());
    QCOMPARE(told.filed, QList<QByteArray>{"B.txt"});
    QCOMPARE(FileItem::names(this->import), QStringList());
    QCOMPARE(acteCount(dupont), qint64(1));
}

// Whether the user's stop during the wait cancels the run depends on whether the row needs the
// held folder's lock.
void TestFiling::waitStoppedByTheUser_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<bool>("import"); // else the patient's dossier folder is held
    QTest::addColumn<bool>("waits");  // else the row needs no lock there
    QTest::newRow("same disk, the import folder") << false << true << true;
    QTest::newRow("copy road, the import folder") << true << true << true;
    // A rename makes and removes nothing in the dossier folder.
    QTest::newRow("same disk, the dossier folder") << false << false << false;
    QTest::newRow("copy road, the dossier folder") << true << false << true;
}

// The user stops at the second wait text; the row is cancelled quickly and the run stops.
void TestFiling::waitStoppedByTheUser() {
    using namespace std::chrono_literals;
    QFETCH(bool, copyRoad);
    QFETCH(bool, import);
    QFETCH(bool, waits);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    TestEnv::writeFile(in(QStringLiteral("C.txt")), kDupont);
    QCOMPARE(acteCount(dupont), qint64(0)); // the dossier folder is there
    HeldElsewhere other(import ? this->import : dossier(dupont));
    QVERIFY(other.held());
    // The user stops at the wait's second step (the run tells of its row too).
    ScriptedProgress::Script script;
    // Stops the second time the wait text appears.
    script.stopAtNth(QStringLiteral("En attente"), 2);
    ScriptedProgress progress(script, QString());
    InboxFiling filer = filing();
    filer.fCopyRoad = copyRoad;
    filer.fLockWait = 10s;
    filer.fProgress = &progress;
    QElapsedTimer waited;
    waited.start();
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    // Far below the 10 s wait: stopping ends it at once.
    QVERIFY(waited.elapsed() < 5000);
    if (!waits) {
        QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
        QVERIFY(!filer.cancelled());
        return;
    }
    QCOMPARE(int(r.outcome), int(InboxFiling::Cancelled));
    QVERIFY(filer.cancelled());
    QCOMPARE(script.textsWith(QStringLiteral("En attente")),
             QStringList(2, QStringLiteral("En attente d'Ormelin, ouvert dans une autre fenêtre "
                                           "de ce poste…")));
    // The run stops there: the next row is not filed, nor waited for.
    QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("C.txt"))).outcome),
             int(InboxFiling::Cancelled));
    // No new wait texts for the second row.
    QCOMPARE(script.textsWith(QStringLiteral("En attente")).size(), 2);
    QCOMPARE(acteCount(dupont), qint64(0));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("C.txt"))), kDupont);
    QVERIFY(FileItem::sameTree(expected, in(QStringLiteral("B"))));
    // A cancelled run has nothing to tell.
    QCOMPARE(InboxFiling::endOfRunMessage(filer.left()), QString());
}

// Something sits under the lock file's name that cannot be taken over, or the import folder is
// read-only.
void TestFiling::lockThatCannotBeTaken_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<QString>("what");  // under the lock file's name
    QTest::addColumn<bool>("import");   // else under the dossier folder's
    QTest::addColumn<bool>("readOnly"); // the import folder
    for (const bool copy : kRoads) {
        onRoad("a folder under the import folder's lock name", copy) << "folder" << true << false;
        onRoad("a link under the import folder's lock name", copy) << "link" << true << false;
    }
    // Only a copy makes and removes items in the dossier folder.
    QTest::newRow("a folder under the dossier folder's lock name, copy road")
        << true << "folder" << false << false;
    QTest::newRow("a read-only import folder, a folder under its lock name")
        << false << "folder" << true << true;
    // No file can be made there at all: no other program holds it either,
    // and filing goes on as the kernel's rules let it.
    QTest::newRow("a read-only import folder, nothing under its lock name")
        << false << "nothing" << true << true;
}

// A folder or a link under the lock name blocks filing without any wait. With nothing there but a
// read-only folder, no lock can exist for anyone, and filing stops at removal.
void TestFiling::lockThatCannotBeTaken() {
    QFETCH(bool, copyRoad);
    QFETCH(QString, what);
    QFETCH(bool, import);
    QFETCH(bool, readOnly);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    TestEnv::writeFile(in(QStringLiteral("C.txt")), kDupont);
    QCOMPARE(acteCount(dupont), qint64(0)); // the dossier folder is there
    const QString folder = import ? this->import : dossier(dupont);
    const QString lock = folder + QStringLiteral("/.ormelin-verrou");
    if (what == QLatin1String("folder"))
        TestEnv::makeFolder(lock);
    else if (what == QLatin1String("link"))
        QCOMPARE(::symlink("ailleurs", FileItem::native(lock).constData()), 0);
    // Blocked when something sits under the lock name.
    const bool blocked = what != QLatin1String("nothing");
    std::optional<ReadOnlyItem> readOnlyImport;
    if (readOnly) {
        readOnlyImport.emplace(this->import);
        if (!readOnlyImport->holds())
            QSKIP("no read-only folder here");
    }
    InboxFiling::Outcome b, c;
    QString message;
    {
        InboxFiling filer = filing();
        filer.fCopyRoad = copyRoad;
        filer.fKeepLock = true;
        QElapsedTimer waited;
        waited.start();
        b = filer.fileRow(rowOf(QStringLiteral("B.txt"))).outcome;
        c = filer.fileRow(rowOf(QStringLiteral("C.txt"))).outcome;
        QVERIFY(waited.elapsed() < 5000); // nothing to wait for
        message = InboxFiling::endOfRunMessage(filer.left());
    }
    readOnlyImport.reset();
    if (!blocked) {
        QCOMPARE(int(b), int(InboxFiling::NotRemovable));
        QCOMPARE(int(c), int(InboxFiling::NotRemovable));
    } else {
        QCOMPARE(int(b), int(InboxFiling::Blocked));
        // A document without attachments needs no lock of the dossier folder.
        QCOMPARE(int(c), int(import ? InboxFiling::Blocked : InboxFiling::Filed));
    }
    // Only C.txt, in the dossier-lock row, is stored.
    QCOMPARE(acteCount(dupont), qint64(!blocked || import ? 0 : 1));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
    QVERIFY(FileItem::sameTree(expected, in(QStringLiteral("B"))));
    // Left there for the user.
    QCOMPARE(FileItem::kind(lock), what == QLatin1String("folder") ? FileItem::Folder
                                   : what == QLatin1String("link") ? FileItem::Link
                                                                   : FileItem::Missing);
    const QString names = import ? QStringLiteral("B.txt\nC.txt") : QStringLiteral("B.txt");
    // The blocked message quotes the lock's full path and asks the user to remove the lock file.
    QCOMPARE(message,
             blocked ? QStringLiteral("Ces fichiers n'ont pas été rangés, car le dossier %1 ne "
                                      "peut pas être verrouillé :\n\n%2\n\n« %3 » n'est pas un "
                                      "verrou qu'Ormelin peut reprendre. Si aucun exemplaire "
                                      "d'Ormelin ne travaille dans ce dossier, supprimez "
                                      "« .ormelin-verrou », puis rangez-les de nouveau.")
                           .arg(import ? QStringLiteral("d'importation")
                                       : QStringLiteral("patient %1").arg(dupont),
                                names, lock)
                     : QStringLiteral("Ces fichiers n'ont pas été rangés, car ils ne peuvent pas "
                                      "être retirés du dossier d'importation :\n\n") +
                           names);

    // Once the user removed it, both are filed, once.
    QVERIFY(FileItem::removeTree(FileItem::native(lock)));
    InboxFiling again = filing();
    again.fCopyRoad = copyRoad;
    QCOMPARE(int(again.fileRow(rowOf(QStringLiteral("B.txt"))).outcome), int(InboxFiling::Filed));
    // C.txt is filed again only where it was not filed before.
    if (!blocked || import)
        QCOMPARE(int(again.fileRow(rowOf(QStringLiteral("C.txt"))).outcome),
                 int(InboxFiling::Filed));
    QCOMPARE(acteCount(dupont), qint64(2));
    QCOMPARE(FileItem::names(this->import), QStringList());
}

// Two copies filing the same 20 reports against a lock that cannot be taken.
void TestFiling::twoCopiesAndALockThatCannotBeTaken_data() {
    QTest::addColumn<QString>("what"); // under the import folder's lock name
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link") << "link";
    // A share's create mask (0644) leaves it unwritable; the sticky bit
    // keeps it from being removed.
    QTest::newRow("another user's dead lock, unwritable, in a sticky folder") << "dead lock";
}

// Neither copy may store anything; both block every row and say so.
void TestFiling::twoCopiesAndALockThatCannotBeTaken() {
    QFETCH(QString, what);
    constexpr int kReports = 20;
    for (int i = 0; i < kReports; ++i)
        TestEnv::writeFile(in(QStringLiteral("R%1.txt").arg(i, 2, 10, QLatin1Char('0'))), kDupont);
    const QString lock = in(QStringLiteral(".ormelin-verrou"));
    const QByteArray folder = FileItem::native(import);
    if (what == QLatin1String("folder")) {
        TestEnv::makeFolder(lock);
    } else if (what == QLatin1String("link")) {
        QCOMPARE(::symlink("ailleurs", FileItem::native(lock).constData()), 0);
    } else {
        QCOMPARE(::chmod(folder.constData(), 01777), 0);
        QCOMPARE(::chown(folder.constData(), OtherUser::kUid - 1, OtherUser::kUid - 1), 0);
        // The other user takes the lock in a process that ends without releasing it, leaving a
        // lock of a dead process owned by that user.
        OtherUser other(import, {[](int dir) {
                            // Never ended: its process ends holding it.
                            auto* held = new FolderLock("/proc/self/fd/" + QByteArray::number(dir));
                            return held->state() == FolderLock::Held;
                        }});
        if (!other.started())
            QSKIP("cannot run as another user here");
        QVERIFY(other.next());
        other.end();
        // Mode 0644 leaves the lock unwritable to others.
        QCOMPARE(::chmod(FileItem::native(lock).constData(), 0644), 0);
    }
    QStringList listed;
    for (const InboxItem& item : InboxScan::items(import, 2026))
        listed.append(item.fichier());
    QCOMPARE(listed.size(), kReports);
    const QString told =
        QStringLiteral("Ces fichiers n'ont pas été rangés, car le dossier d'importation ne peut "
                       "pas être verrouillé :\n\n%1\n\n« %2 » n'est pas un verrou qu'Ormelin peut "
                       "reprendre. Si aucun exemplaire d'Ormelin ne travaille dans ce dossier, "
                       "supprimez « .ormelin-verrou », puis rangez-les de nouveau.")
            .arg(listed.join(QLatin1Char('\n')), lock);
    QList<QByteArray> results;
    {
        // Both copies as an ordinary user, whom that lock's owner and mode bind.
        WithoutCapabilities plain({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER});
        if (what == QLatin1String("dead lock") && !plain.holds())
            QSKIP("cannot drop capabilities here");
        // runCopies runs the callable for two copies and collects each one's bytes: each outcome
        // on its own line, then the run's message.
        const QString data = f->dataFolder();
        // Each files every row listed, as the window's run does, and hands
        // back their outcomes and its end-of-run message.
        results = runCopies(2, [&](int) {
            ScriptedPrompter quiet;
            GestionPatients patients(quiet, f->clock);
            QByteArray out;
            if (patients.InitCreate(data) != 0)
                return out;
            // No patient dialog: an empty callable.
            InboxFiling filer(import, &patients, f->clock, {});
            filer.fKeepLock = true;
            for (const InboxItem& item : InboxScan::items(import, 2026))
                out += QByteArray::number(int(filer.fileRow(item).outcome)) + '\n';
            return out + InboxFiling::endOfRunMessage(filer.left()).toUtf8();
        });
    }
    // Neither went on without the lock: nothing stored, let alone twice...
    QCOMPARE(acteCount(dupont), qint64(0));
    // ...and each told its user.
    for (const QByteArray& result : std::as_const(results))
        QCOMPARE(QString::fromUtf8(result),
                 QString::fromLatin1(QByteArray::number(int(InboxFiling::Blocked)) + '\n')
                         .repeated(kReports) +
                     told);
    // Every report in view, whole; nothing of either copy left behind.
    QStringList left = FileItem::names(import);
    // Exactly one lock entry remains beside the reports.
    QVERIFY(left.removeAll(QStringLiteral(".ormelin-verrou")) == 1);
    left.sort();
    listed.sort();
    QCOMPARE(left, listed);
    for (const QString& name : std::as_const(listed))
        QCOMPARE(TestEnv::readFile(in(name)), kDupont);
}

// A listing settles records and gives back hidden items only while it can take the import folder's
// lock.
void TestFiling::listingLeavesAFolderWhoseLockCannotBeTakenAlone() {
    // A row killed once its attachments were in the dossier, and what a
    // killed filing left hidden: a listing settles and gives back both...
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    TestEnv::writeFile(in(QStringLiteral(".ormelin-retrait/R.txt")), kDurand);
    QVERIFY(killedWhileFiling(rowOf(QStringLiteral("B.txt")), InboxFiling::Moved, false));
    QCOMPARE(acteCount(dupont), qint64(1));
    // ...but not while its lock cannot be taken: another program may be at
    // work there unlocked.
    const QString lock = in(QStringLiteral(".ormelin-verrou"));
    QVERIFY(QFile::remove(lock)); // the killed row's
    // A folder under the lock name means no lock can be taken.
    TestEnv::makeFolder(lock);
    const auto hidden = [&] {
        QStringList names;
        for (const QString& name : FileItem::names(import))
            if (name.startsWith(QLatin1String(".ormelin")))
                names.append(name);
        names.sort();
        return names;
    };
    const QStringList before = hidden();
    QVERIFY(before.contains(QStringLiteral(".ormelin-rangement")));
    QVERIFY(before.contains(QStringLiteral(".ormelin-retrait")));
    ReceivedRemoval::GivenBack told;
    QList<InboxItem> items = InboxScan::items(import, 2026, &told, Vouching::plain(), &reg());
    QVERIFY(told.filed.isEmpty() && told.undone.isEmpty() && told.storedLeft.isEmpty() &&
            told.received.isEmpty());
    // The hidden names are unchanged: nothing settled, nothing given back.
    QCOMPARE(hidden(), before);
    QCOMPARE(acteCount(dupont), qint64(1));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral(".ormelin-retrait/R.txt"))), kDurand);

    // Once it is gone, the next listing does both.
    QVERIFY(FileItem::removeTree(FileItem::native(lock)));
    // The next listing completes B.txt and gives back R.txt as a row.
    items = InboxScan::items(import, 2026, &told, Vouching::plain(), &reg());
    QCOMPARE(told.filed, QList<QByteArray>{"B.txt"});
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].fichier(), QStringLiteral("R.txt"));
    QCOMPARE(acteCount(dupont), qint64(1));
    QCOMPARE(FileItem::names(import), QStringList{QStringLiteral("R.txt")});
}

// A bind mount of the dossier folder onto itself makes the rename from the import folder cross
// mounts, so filing copies and needs the dossier's lock.
void TestFiling::folderMountedAgainIsReachedByACopy() {
    using namespace std::chrono_literals;
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    QCOMPARE(acteCount(dupont), qint64(0)); // the dossier folder is there
    // The same disk, another mount: a rename cannot cross it.
    const QByteArray folder = FileItem::native(dossier(dupont));
    // MS_BIND of the folder onto itself.
    if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0)
        QSKIP("cannot mount a folder again here");
    // MNT_DETACH on leaving, whatever happens.
    const auto unmount = qScopeGuard([&] { ::umount2(folder.constData(), MNT_DETACH); });
    {
        // Its copy makes and removes items there: it waits for the dossier's lock.
        HeldElsewhere other(folder);
        QVERIFY(other.held());
        InboxFiling filer = filing();
        // A short wait, since the lock stays held.
        filer.fLockWait = 300ms;
        QCOMPARE(int(filer.fileRow(rowOf(QStringLiteral("B.txt"))).outcome),
                 int(InboxFiling::Busy));
        QCOMPARE(acteCount(dupont), qint64(0));
        QVERIFY(FileItem::sameTree(expected, in(QStringLiteral("B"))));
    }
    const InboxFiling::Result r = filing().fileRow(rowOf(QStringLiteral("B.txt")));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    GestionDossier d{reg()};
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(r.numero)));
    QVERIFY(FileItem::names(import).isEmpty());
}

// A copy killed before it commits must not, once settled, remove another copy's document that took
// the same number.
void TestFiling::killedBeforeCommitNeverTakesAnothersDocument_data() {
    QTest::addColumn<bool>("alone"); // files received alone, the same day; else one report twice
    QTest::addColumn<bool>("copyRoad");
    for (const bool alone : {false, true})
        for (const bool copyRoad : {false, true})
            QTest::addRow("%s, %s",
                          alone ? "files alone, the same day" : "one report under two names",
                          copyRoad ? "copy road" : "same disk")
                << alone << copyRoad;
}

// A child filing from the import folder is killed once its row is on record; another filer on
// another import folder then stores its own document as number 1.
void TestFiling::killedBeforeCommitNeverTakesAnothersDocument() {
    QFETCH(bool, alone);
    QFETCH(bool, copyRoad);
    // Another copy of the program, with its own import folder, files into
    // the same register.
    const QString other = f->env.path(QStringLiteral("other"));
    const QString mine = alone ? QStringLiteral("D1.pdf") : QStringLiteral("X0.txt");
    const QString theirs = alone ? QStringLiteral("D2.pdf") : QStringLiteral("Y0.txt");
    if (alone) {
        TestEnv::writeFile(in(mine), "1");
        TestEnv::writeFile(other + QLatin1Char('/') + theirs, "2");
    } else {
        TestEnv::writeFile(in(mine), kDupont);
        TestEnv::writeFile(in(QStringLiteral("X0/a.pdf")), "a");
        TestEnv::writeFile(other + QLatin1Char('/') + theirs, kDupont);
        TestEnv::writeFile(other + QStringLiteral("/Y0/b.pdf"), "b");
    }
    // Killed once its row is on record, before it commits.
    QVERIFY(killedWhileFiling(rowOf(mine), InboxFiling::OnRecord, copyRoad, import, dupont));
    QCOMPARE(acteCount(dupont), qint64(0));
    // The other copy stores its own under the number the kill left free.
    InboxFiling filer(other, &f->reg, f->clock,
                      [this](const QString&, const hprim&, bool) { return dupont; });
    filer.fCopyRoad = copyRoad;
    const InboxFiling::Result r = filer.fileRow(rowOf(other, theirs));
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    QCOMPARE(r.numero, qint64(1));

    // The listing of the first import folder settles the kill's record: the
    // other copy's document stays, with its attachments, and nothing is told.
    ReceivedRemoval::GivenBack told;
    // Settling the kill's record leaves the other document alone and tells nothing; the report is
    // listed again.
    const QList<InboxItem> items = InboxScan::items(import, 2026, &told, Vouching::plain(), &reg());
    QVERIFY(told.isEmpty());
    QCOMPARE(items.size(), 1);
    QCOMPARE(acteCount(dupont), qint64(1));
    GestionDossier d(reg());
    QCOMPARE(d.InitCreate(dupont), 0);
    const QString attachment =
        d.attachmentFolder(1) + (alone ? QStringLiteral("/D2.pdf") : QStringLiteral("/b.pdf"));
    QCOMPARE(TestEnv::readFile(attachment), alone ? QByteArray("2") : QByteArray("b"));
    QVERIFY(FileItem::names(other).isEmpty());
    // No record is left in the import folder.
    for (const QString& name : FileItem::names(import))
        QVERIFY2(!FilingRecord::isRecordName(FileItem::native(name)), qPrintable(name));
}

// Killed at each step, then a second copy files the same listed row and settles the record first.
void TestFiling::whoeverFilesSettlesFirst_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<bool>("undone"); // nothing had left the import folder
    QTest::newRow("stored, same disk") << int(InboxFiling::Stored) << false << true;
    QTest::newRow("stored, copy road") << int(InboxFiling::Stored) << true << true;
    QTest::newRow("copied, copy road") << int(InboxFiling::Copied) << true << true;
    QTest::newRow("original aside, copy road") << int(InboxFiling::SourceAside) << true << false;
    QTest::newRow("moved, same disk") << int(InboxFiling::Moved) << false << false;
    QTest::newRow("moved, copy road") << int(InboxFiling::Moved) << true << false;
}

// The second copy's fileRows settles the dead copy's record before storing: undone rows are filed
// by it, and completed ones come out Missing.
void TestFiling::whoeverFilesSettlesFirst() {
    QFETCH(int, step);
    QFETCH(bool, copyRoad);
    QFETCH(bool, undone);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    // A second copy listed the inbox while the first was filing the report;
    // the first is killed midway, its lock and its record left behind.
    const InboxItem row = rowOf(QStringLiteral("B.txt"));
    QVERIFY(killedWhileFiling(row, step, copyRoad));
    QString message;
    {
        // The second files its list: it takes the dead copy's lock over and
        // settles its record before it stores anything.
        InboxFiling filer = filing();
        filer.fCopyRoad = copyRoad;
        filer.fKeepLock = true;
        const QList<InboxFiling::Result> results = filer.fileRows({row});
        QCOMPARE(results.size(), 1);
        // One result: Filed when the row had been undone, Missing when the settle had completed
        // it.
        QCOMPARE(int(results[0].outcome), int(undone ? InboxFiling::Filed : InboxFiling::Missing));
        message = InboxFiling::endOfRunMessage(filer.left());
    }
    // Stored once, with its attachments.
    QCOMPARE(acteCount(dupont), qint64(1));
    GestionDossier d(reg());
    QCOMPARE(d.InitCreate(dupont), 0);
    SqlStatement st = d.factes.prepare("select numero from actes");
    QVERIFY(st.next());
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(st.integer(0))));
    // What is told is true: undone, then filed by this run, there is nothing
    // to tell; made whole by the settle, it is told so, and not as gone.
    QCOMPARE(message.contains(QStringLiteral("il a été achevé")), !undone);
    QVERIFY2(!message.contains(QStringLiteral("annulé")) &&
                 !message.contains(QStringLiteral("ne sont plus")),
             qPrintable(message));
    // Nothing is left for the closing listing to tell.
    ReceivedRemoval::GivenBack told;
    // A closing listing finds nothing more.
    QVERIFY(InboxScan::items(import, 2026, &told, Vouching::plain(), &reg()).isEmpty());
    QVERIFY(told.isEmpty());
    QCOMPARE(FileItem::names(import), QStringList());
}

// Records owned by another user, writable by others, or with a second hard link are not acted on.
void TestFiling::recordNotOwnIsNeverActedOn_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("how");
    // Stored: settled, its document would be removed; moved: settled, the
    // received file would go.
    QTest::newRow("stored, another user's") << int(InboxFiling::Stored) << "owner";
    QTest::newRow("moved, another user's") << int(InboxFiling::Moved) << "owner";
    QTest::newRow("moved, writable by others") << int(InboxFiling::Moved) << "mode";
    QTest::newRow("stored, under a second name") << int(InboxFiling::Stored) << "link";
}

// Kills filing at the step, alters the record, and checks that a listing reports it as foreign and
// changes nothing until it is this user's own again.
void TestFiling::recordNotOwnIsNeverActedOn() {
    QFETCH(int, step);
    QFETCH(QString, how);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    QVERIFY(killedWhileFiling(rowOf(QStringLiteral("B.txt")), step, false));
    QString record;
    for (const QString& name : FileItem::names(import))
        if (FilingRecord::isRecordName(FileItem::native(name)))
            record = name;
    // Exactly one record name is expected; empty means none was left.
    QVERIFY(!record.isEmpty());
    const QByteArray path = FileItem::native(in(record));
    const QByteArray second = FileItem::native(f->env.path(QStringLiteral("second-name")));
    // Another user's, one another user may write to, one under two names:
    // whoever wrote it, it is acted on by nobody.
    if (how == "owner")
        QVERIFY(::chown(path.constData(), OtherUser::kUid, OtherUser::kUid) == 0);
    else if (how == "mode")
        QVERIFY(::chmod(path.constData(), 0666) == 0);
    else
        QVERIFY(::link(path.constData(), second.constData()) == 0);
    GestionDossier d(reg());
    QCOMPARE(d.InitCreate(dupont), 0);
    // (The dead copy's locks are taken over and go.)
    const auto state = [&] {
        QStringList items;
        for (const QString& item : treeOf(import) + treeOf(d.factesfolder))
            if (!item.contains(QStringLiteral(".ormelin-verrou")))
                items.append(item);
        return items;
    };
    // The import folder's and the dossier's contents, lock files aside, before the listing.
    const QStringList before = state();

    ReceivedRemoval::GivenBack told;
    InboxScan::items(import, 2026, &told, Vouching::plain(), &reg());
    // Told as foreign once.
    QCOMPARE(told.foreign, QList<QByteArray>{FileItem::native(record)});
    told.foreign.clear();
    QVERIFY(told.isEmpty());
    QVERIFY2(
        InboxFiling::givenBackMessage(
            {.changed = {}, .whole = {}, .received = {}, .foreign = {FileItem::native(record)}})
            .contains(QStringLiteral("n'appartiennent pas à votre compte")),
        "the message names it");
    QCOMPARE(state(), before);
    QCOMPARE(acteCount(dupont), qint64(1));
    // Told once, not at every listing.
    ReceivedRemoval::GivenBack again;
    InboxScan::items(import, 2026, &again, Vouching::plain(), &reg());
    QVERIFY(again.isEmpty());

    // This user's own again, it is settled.
    if (how == "owner")
        QVERIFY(::chown(path.constData(), ::geteuid(), ::getegid()) == 0);
    else if (how == "mode")
        QVERIFY(::chmod(path.constData(), 0600) == 0);
    else
        QVERIFY(::unlink(second.constData()) == 0);
    ReceivedRemoval::GivenBack settled;
    InboxScan::items(import, 2026, &settled, Vouching::plain(), &reg());
    // Once it is this user's own again, a record left at the stored step is undone and one left at
    // the moved step completed.
    QCOMPARE(step == InboxFiling::Stored ? settled.undone : settled.filed,
             QList<QByteArray>{"B.txt"});
}

// Killed once stored, then the sender rewrites the report in place or replaces it by a rename.
void TestFiling::reportRewrittenAfterTheKill_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<bool>("inPlace"); // rewritten in place; else a new file renamed onto its name
    for (const bool copyRoad : {false, true})
        for (const bool inPlace : {true, false})
            QTest::addRow("%s, %s", inPlace ? "rewritten in place" : "replaced",
                          copyRoad ? "copy road" : "same disk")
                << copyRoad << inPlace;
}

// The settle completes the stored document with its attachments, leaves the new report, and tells
// it as received or replaced.
void TestFiling::reportRewrittenAfterTheKill() {
    QFETCH(bool, copyRoad);
    QFETCH(bool, inPlace);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    // Killed once stored, before anything moved; the sender then writes the
    // report again under its name.
    QVERIFY(killedWhileFiling(rowOf(QStringLiteral("B.txt")), InboxFiling::Stored, copyRoad));
    const QByteArray newer = hprimFile("DUPONT", "JEAN", "01/02/1960", "16/03/2024");
    if (inPlace) {
        QFile file(in(QStringLiteral("B.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write(newer) == newer.size());
    } else {
        TestEnv::writeFile(in(QStringLiteral("new")), newer);
        QVERIFY(::rename(QFile::encodeName(in(QStringLiteral("new"))).constData(),
                         QFile::encodeName(in(QStringLiteral("B.txt"))).constData()) == 0);
    }

    ReceivedRemoval::GivenBack told;
    const QList<InboxItem> items = InboxScan::items(import, 2026, &told, Vouching::plain(), &reg());
    // The stored document keeps its attachments, and the message says so
    // plainly: the new report stays, and nothing is said to be achieved.
    QVERIFY(told.filed.isEmpty() && told.undone.isEmpty() && told.withoutAttachments.isEmpty());
    // Rewritten in place it is the same file, told as received; replaced it is a different file,
    // told as replaced.
    QCOMPARE(inPlace ? told.received : told.replaced, QList<QByteArray>{"B.txt"});
    QVERIFY(!InboxFiling::givenBackMessage(told).contains(QStringLiteral("achevé")));
    QCOMPARE(acteCount(dupont), qint64(1));
    GestionDossier d(reg());
    QCOMPARE(d.InitCreate(dupont), 0);
    QVERIFY(FileItem::sameTree(expected, d.attachmentFolder(1)));
    QCOMPARE(FileItem::names(import), QStringList{QStringLiteral("B.txt")});
    // Filed in its turn, the new report takes no attachments of the old one.
    QCOMPARE(items.size(), 1);
    const InboxFiling::Result r = filing().fileRow(items[0]);
    QCOMPARE(int(r.outcome), int(InboxFiling::Filed));
    // The new report finds no attachment folder left.
    QVERIFY(!FileItem::exists(d.attachmentFolder(r.numero)));
}

// Undo steps at which the undo itself is killed.
void TestFiling::undoKilledMidwayLeavesNothingBehind_data() {
    QTest::addColumn<int>("undoStep");
    QTest::newRow("the copy left its number") << int(FilingRecord::CopyAside);
    QTest::newRow("the copy gone, the row not yet") << int(FilingRecord::CopyGone);
}

// Kills the copy-road filing at the copied step, then kills the settle's undo, and checks that the
// next listing finishes the undo.
void TestFiling::undoKilledMidwayLeavesNothingBehind() {
    QFETCH(int, undoStep);
    const QString expected = receivedWithAttachments("a");
    QVERIFY(!expected.isEmpty());
    // Killed with the copy in the dossier and the original still in place...
    QVERIFY(killedWhileFiling(rowOf(QStringLiteral("B.txt")), InboxFiling::Copied, true));
    // ...then the listing that undoes it is killed too.
    const pid_t child = ::fork();
    if (child == 0) {
        GestionPatients patients(f->prompter, f->clock);
        if (patients.InitCreate(f->dataFolder()) != 0)
            ::_exit(2);
        const QByteArray folder = FileItem::native(import);
        // settle on the raw names, with a hook at each undo step that raises SIGKILL at the chosen
        // one.
        FilingRecord::settle(folder, FileItem::rawNames(folder), patients, Vouching::plain(),
                             nullptr, nullptr, [undoStep](FilingRecord::UndoStep s) {
                                 if (s == undoStep)
                                     ::kill(::getpid(), SIGKILL);
                             });
        ::_exit(3);
    }
    int status = 0;
    // Only death by a signal is required here.
    QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status));

    // The next listing finishes the undo: no document, and nothing of its
    // copy, under a number or not.
    ReceivedRemoval::GivenBack told;
    const QList<InboxItem> items = InboxScan::items(import, 2026, &told, Vouching::plain(), &reg());
    QCOMPARE(told.undone, QList<QByteArray>{"B.txt"});
    QCOMPARE(items.size(), 1);
    QCOMPARE(acteCount(dupont), qint64(0));
    QStringList beside;
    for (const QString& name : FileItem::names(dossier(dupont)))
        if (!name.startsWith(QLatin1String("Patient.rsdb")) &&
            !FolderLock::isLockName(FileItem::native(name)))
            beside.append(name);
    QCOMPARE(beside, QStringList());
    QVERIFY(FileItem::sameTree(expected, in(QStringLiteral("B"))));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
}

// Causes for leaving a row, and the reason phrase the message must give for each.
void TestFiling::rowsLeftSayWhy_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("why"); // %1: the patient
    QTest::newRow("database kept busy")
        << "busy"
        << "la base du dossier patient %1 est occupée par un autre programme";
    QTest::newRow("dossier's disk full") << "full"
                                         << "le disque du dossier patient %1 est plein";
    QTest::newRow("no file left on the import folder's disk")
        << "inodes"
        << "le disque du dossier d'importation est plein : le rangement n'a pas pu y être noté";
    QTest::newRow("attachments refused on the same disk")
        << "refused"
        << "leurs pièces jointes n'ont pas pu être déplacées dans le dossier patient %1 : "
           "accès refusé";
}

// Sets up the cause, files the row, and checks that the message starts with the reason and the
// file name, and that nothing was stored.
void TestFiling::rowsLeftSayWhy() {
    QFETCH(QString, cause);
    QFETCH(QString, why);
    std::optional<SmallDisk> disk;
    SqlDatabase other;
    if (cause == "full") {
        // The databases on a disk of their own, which fills up.
        disk.emplace(f->env.path(QStringLiteral("small")));
        if (!disk->mounted())
            QSKIP("cannot mount a file system here");
        bindRegister(f->env.path(QStringLiteral("small")));
    } else if (cause == "inodes") {
        // Mount options limiting the import folder's file system to 2 MB and 64 inodes.
        disk.emplace(import, "size=2m,nr_inodes=64");
        if (!disk->mounted())
            QSKIP("cannot mount a file system here");
    }
    QCOMPARE(acteCount(dupont), qint64(0)); // the dossier and its database made
    TestEnv::writeFile(in(QStringLiteral("B.txt")), kDupont);
    std::optional<InodeFlag> immutable;
    if (cause == "refused") {
        TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
        // An immutable B cannot be renamed, so its attachments are refused.
        immutable.emplace(in(QStringLiteral("B")), FS_IMMUTABLE_FL);
        if (!immutable->holds())
            QSKIP("no immutable flag on this file system");
    } else if (cause == "busy") {
        // Another copy writing into the dossier the whole wait (5 s).
        QVERIFY(other.openExisting(dossier(dupont) + QStringLiteral("/Patient.rsdb")));
        // begin immediate holds a write lock on the dossier's database for the whole wait.
        QVERIFY(other.exec("begin immediate"));
    } else if (cause == "full") {
        QVERIFY(disk->fill());
    } else {
        // Uses every inode, so no record file can be made.
        QVERIFY(disk->useAllFiles());
    }

    InboxFiling filer = filing();
    const InboxFiling::Result r = filer.fileRow(rowOf(QStringLiteral("B.txt")));
    // isStored is false: no document was kept.
    QVERIFY(!InboxFiling::isStored(r.outcome));
    if (other.isOpen())
        QVERIFY(other.exec("rollback"));
    // The row stays, named in the run's message with why.
    const QString message = InboxFiling::endOfRunMessage(filer.left());
    // The %1 in the reason is replaced by the patient id before comparing the start of the
    // message.
    QVERIFY2(
        message.startsWith(QStringLiteral("Ces fichiers n'ont pas été rangés, car ") +
                           QString(why).replace(QStringLiteral("%1"), QString::number(dupont)) +
                           QStringLiteral(" :\n\nB.txt\n\n")),
        qPrintable(message));
    QCOMPARE(acteCount(dupont), qint64(0));
    QCOMPARE(TestEnv::readFile(in(QStringLiteral("B.txt"))), kDupont);
}

QTEST_GUILESS_MAIN(TestFiling)
#include "tst_filing.moc"
