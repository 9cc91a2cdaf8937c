/*
 * Exercises the copying and moving of documents between two patient dossiers by drag and drop.
 * Each test drives ActeTransfer::run with a drag text, an action, a source and a target party, a
 * scripted prompter and optional seams, then checks the returned steps, the database rows, the
 * reload callbacks and the attachment trees on disk. init gives every test patient 12 with
 * documents 3 and 7, and patient 5 with documents 1 to 10, so the first number a transfer creates
 * in the target is 11. Seams let a test act at set stages (stored, copied, removing, between
 * moments), force the copy road used across disks, script the progress box and shorten lock waits.
 * Other tests hold a dossier from elsewhere, flag files immutable or kill a forked child mid-move,
 * then check that MoveRecord settling finishes or undoes that move exactly once.
 */
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "platform/ChildName.h"
#include "platform/FileItem.h"
#include "platform/Helpers.h"
#include "support/Copies.h"
#include "support/CoreFixture.h"
#include "support/FakeDossierWindow.h"
#include "support/HeldElsewhere.h"
#include "support/HprimText.h"
#include "support/InodeFlag.h"
#include "support/LeaseProbe.h"
#include "support/LockedDatabase.h"
#include "support/ReadOnlyItem.h"
#include "support/ScriptedProgress.h"
#include "ui/dossier/ActeDragPayload.h"
#include "ui/dossier/ActeTransfer.h"
#include "ui/dossier/MoveRecord.h"
#include "ui/main/AttachmentMove.h"
#include "ui/main/InboxFiling.h"
#include "ui/main/InboxScan.h"
#include "ui/main/ReceivedRemoval.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

using Piece = ActeDragPayload::Piece;

// A dossier window with its store; records its list reloads.
class FakeDossier : public QObject, public FakeDossierWindow {
public:
    explicit FakeDossier(qint64 patient) : FakeDossierWindow(patient) {
        // The dossier database must exist before add or listing touch store.factes. Every
        // FakeDossier for the same patient, including those the forked child builds, works on the
        // same dossier folder.
        store.InitCreate(patient);
        QVERIFY(store.factes.exec("pragma synchronous=off")); // these tests need no flush to disk
    }
    // Built on the application's patient registry, which is why init creates the dossiers only
    // after initialising the fixture's registry. The store's factesfolder holds the database and
    // the numbered attachment folders.
    GestionDossier store{*App::get().fGestionPatients};
    // Each argument the transfer passed to this dossier's reload callback, in order. In copyOrMove
    // the target records the new numbers {11, 12}, and for a move the source records {-1, -1}, one
    // per removed document; empty means nothing was reloaded.
    QList<qint64> reloads;

    // Bundles what ActeTransfer::run needs from one side: a weak reference to this window, the
    // store, and a reload callback capturing this, so the FakeDossier must outlive any run given
    // this party. Tests alter the returned copy (window reset, store null or replaced) to present
    // a dossier that is gone or not open.
    ActeTransfer::Dossier party() {
        return {WindowRef<DossierWindowLink>(this), &store,
                [this](qint64 n) { reloads.append(n); }};
    }
    // Stores one document with the same date and author each time, so a copy can be checked field
    // by field; the author's apostrophe exercises quoting. Returns the number AddActe assigned: 1
    // to 7 in the source during init, and 8 for the next add.
    qint64 add(const QString& sujet, const QString& texte = QString()) {
        Acte a;
        a.fdateacte = QStringLiteral("2024-03-05");
        a.fde = QStringLiteral("Dr l'Hôte");
        a.fsujet = sujet;
        a.ftexte = texte;
        return store.AddActe(a);
    }
    // Number and subject of every document, in number order.
    QStringList listing() {
        QStringList out;
        // Rows come out as "number=subject" strings, so a whole dossier is compared as one list;
        // tests take mid(10) of the target's list to skip its ten initial documents.
        SqlStatement st = store.factes.prepare("select numero, sujet from actes order by numero");
        while (st.next())
            out << QString::number(st.integer(0)) + '=' + sqltotext(st.text(1));
        return out;
    }
};

// Records the buttons each question was asked with.
class RecordingPrompter : public ScriptedPrompter {
public:
    // One entry per message shown, in order; tests use it to check that a drop offers its single
    // question with Yes and No only.
    QList<Buttons> buttons;
    // Records the buttons first, then hands the call to ScriptedPrompter, so the scripted answer
    // and the expected text are still applied.
    Answer message(const QString& text, Buttons b) override {
        buttons.append(b);
        return ScriptedPrompter::message(text, b);
    }
};

// A nested attachment tree at folder, with names that are not UTF-8, empty
// and hidden items.
void writeTree(const QByteArray& folder) {
    // Gives a document's attachment folder a large file, a file whose name is not UTF-8, and a
    // nested folder holding a hidden file, an empty folder and an empty file, so a transfer must
    // carry every kind of item byte for byte.
    QVERIFY(FileItem::makeFolder(folder));
    // The 300000-byte file is the one later tests grow by a byte or keep open for appending while
    // the move runs.
    QVERIFY(FileItem::writeNew(folder + "/compte-rendu.pdf", QByteArray(300000, 'p')));
    // This name and the next folder's hold raw bytes, so they are built as byte strings and later
    // compared with rawNames and sameTree, never as decoded text.
    QVERIFY(FileItem::writeNew(folder + "/\xe9t\xe9.jpg", "latin-1"));
    QVERIFY(FileItem::makeFolder(folder + "/sous \xff"));
    QVERIFY(FileItem::writeNew(folder + "/sous \xff/.cach\xe9", "h"));
    QVERIFY(FileItem::makeFolder(folder + "/sous \xff/vide"));
    QVERIFY(FileItem::writeNew(folder + "/sous \xff/vide.txt", ""));
}

// What lies in a dossier folder besides its database.
QList<QByteArray> besideDatabase(const GestionDossier& store) {
    // Works on raw names so names that are not UTF-8 survive; only the exact database name is
    // dropped, so any journal file beside it still shows, which besideDatabaseFiles filters out.
    QList<QByteArray> names = FileItem::rawNames(FileItem::native(store.factesfolder));
    names.removeAll("Patient.rsdb");
    // Sorted as bytes, and expected lists are written in that order: a name starting with a dot
    // sorts before one starting with a digit, so the record and lock files come before "7".
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the steps' order, so a single QCOMPARE checks every piece of a drop; for
// "12:7\t12:99\t12:3\t" this gives {Done, Missing, Done}.
QList<ActeTransfer::Outcome> outcomes(const QList<ActeTransfer::Step>& steps) {
    QList<ActeTransfer::Outcome> out;
    for (const auto& s : steps)
        out.append(s.outcome);
    return out;
}

} // namespace

// Registers ActeTransfer::Action with the meta-type system so it can be a column type in the QTest
// data tables.
Q_DECLARE_METATYPE(ActeTransfer::Action)

class TestActeTransfer : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init before and cleanup after each test function and each of its data rows, so
    // every row starts from a fresh fixture and new dossiers 12 and 5.
    void init();
    void cleanup();
    void payloadText();
    void payloadPieces_data();
    void payloadPieces();
    void questions();
    void copyOrMove_data();
    void copyOrMove();
    void moveTakesAttachments_data();
    void moveTakesAttachments();
    void stoppedBetweenDocuments_data();
    void stoppedBetweenDocuments();
    void originalThatCannotAllGo_data();
    void originalThatCannotAllGo();
    void changesDuringTheMoveStay_data();
    void changesDuringTheMoveStay();
    void copyThatCannotBeTakenBack_data();
    void copyThatCannotBeTakenBack();
    void attachmentsThatCannotGo_data();
    void attachmentsThatCannotGo();
    void answerNoTouchesNothing();
    void piecesOfOtherDossiers();
    void hostileText_data();
    void hostileText();
    void missingDocumentSkipped();
    void unreadableSourceTold();
    void targetRefuses_data();
    void targetRefuses();
    void sourceRefusesTheDelete();
    void reportCut_data();
    void reportCut();
    void openWindowsSaveFirst();
    void goneSourceDoesNothing();
    void earlierLeftoversAreComparedAgain_data();
    void earlierLeftoversAreComparedAgain();
    void attachmentWrittenDuringTheMove_data();
    void attachmentWrittenDuringTheMove();
    void anotherProgramAtWork_data();
    void anotherProgramAtWork();
    void moveWhileAnotherCopyFiles();
    void lockTakenOverDuringTheMove_data();
    void lockTakenOverDuringTheMove();
    void waitStoppedByTheUser();
    void killedMoveIsSettledOnce_data();
    void killedMoveIsSettledOnce();
    void settlingWaits_data();
    void settlingWaits();
    void moveAfterAWaitSettlesFirst_data();
    void moveAfterAWaitSettlesFirst();
    void otherDossierDeleted_data();
    void otherDossierDeleted();
    void foreignRecordIsLeftAndToldOnce_data();
    void foreignRecordIsLeftAndToldOnce();
    void lockThatCannotBeTaken_data();
    void lockThatCannotBeTaken();

private:
    // Rebuilt by init for every test; its clock is passed to every run, and the forked child uses
    // the copy it inherited at fork.
    std::unique_ptr<CoreFixture> fx;
    // Shared by all tests, so init clears what it recorded; each test adds the messages it expects
    // before running.
    RecordingPrompter prompter;
    std::unique_ptr<FakeDossier> source; // patient 12: documents 3 and 7
    std::unique_ptr<FakeDossier> target; // patient 5: documents 1 to 10

    // Runs with default seams; the piece order in text sets the order of steps and of the numbers
    // created in the target.
    QList<ActeTransfer::Step> drop(const QString& text, ActeTransfer::Action action) {
        return ActeTransfer::run(text, action, source->party(), target->party(), prompter,
                                 fx->clock);
    }
    // The question every move from dossier 12 to dossier 5 asks; expecting it first also checks
    // that it comes before any report.
    static QString moveQuestion() { return ActeTransfer::question(ActeTransfer::Move, 12, 5); }
    // Native byte path of a document's attachment folder, so names that are not UTF-8 can be
    // appended to it with +.
    QByteArray attachments(FakeDossier& d, qint64 numero) {
        return FileItem::native(d.store.attachmentFolder(numero));
    }
    // Writes the attachments of the first dossier's document 7; a copy of
    // them to compare with, empty when it could not be made.
    QByteArray writeAttachments7() {
        const QByteArray folder7 = attachments(*source, 7);
        writeTree(folder7);
        // Copied before any transfer, so sameTree can later compare the moved or kept tree with
        // the bytes as they were written.
        const QByteArray expected = FileItem::native(fx->env.path("expected"));
        return FileItem::copyTree(folder7, expected) ? expected : QByteArray();
    }
    // Moves document 7 in a process of its own (another copy of the
    // program), killed at moment, or while its attachments are being copied
    // (kCopying): true once it was.
    static constexpr int kCopying = -1;
    bool killedWhileMoving(int moment, bool copyRoad) {
        // The child starts as a copy of this process, fixture included, and works on the same
        // dossier folders through its own FakeDossiers, like a second running copy of the program.
        const pid_t child = ::fork();
        if (child == 0) {
            FakeDossier from(12), to(5);
            // The child answers Yes through its own script; the parent's prompter, copied at fork,
            // holds no expectation for this question.
            ScriptedPrompter yes;
            yes.expectMessage(moveQuestion(), Prompter::AnswerYes);
            ScriptedProgress::Script script;
            script.atStep = [moment](const QString& what) {
                if (moment == kCopying && what.contains(QStringLiteral("Copie des pièces jointes")))
                    ::kill(::getpid(), SIGKILL);
            };
            ScriptedProgress progress(script, QString());
            ActeTransfer::Seams seams;
            seams.copyRoad = copyRoad;
            seams.progress = &progress;
            // Called by the run at each moment it passes; the matching one kills the child with
            // SIGKILL, which cannot be caught, so no destructor, unlock or clean-up runs and the
            // dossiers are left as a crash would leave them.
            seams.between = [moment](ActeTransfer::Moment m) {
                if (m == moment)
                    ::kill(::getpid(), SIGKILL);
            };
            // If the run ends without a kill, _exit(3) leaves the child without running the test
            // framework's teardown, and the parent sees a normal exit, not a signal.
            ActeTransfer::run("12:7\t", ActeTransfer::Move, from.party(), to.party(), yes,
                              fx->clock, seams);
            ::_exit(3);
        }
        int status = 0;
        // True only for a child that was started and died of SIGKILL; a failed fork (-1), a wait
        // error or a normal exit gives false, which the callers' QVERIFY reports.
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
               WTERMSIG(status) == SIGKILL;
    }
    // What a settling tells of the move of document 7 from dossier 12 to 5
    // that a kill interrupted.
    static QString settledText(bool completed) {
        // Both texts a settling gives for document 7: completed names its new number 11 in dossier
        // 5, otherwise it is back in dossier 12. Tests expect one of them, or an empty text when
        // there was nothing to tell.
        return completed ? QStringLiteral(
                               "Le déplacement du document 7 du dossier patient 12 vers le "
                               "dossier patient 5 avait été interrompu ; il a été achevé : le "
                               "document est dans le dossier patient 5 (document 11), avec ses "
                               "pièces jointes.")
                         : QStringLiteral(
                               "Le déplacement du document 7 du dossier patient 12 vers le "
                               "dossier patient 5 avait été interrompu ; il a été annulé : le "
                               "document est resté dans le dossier patient 12, avec ses pièces "
                               "jointes.");
    }
    // Settles as the opening of patient's dossier window does; what it tells.
    QString opening(qint64 patient) {
        // Only this patient's number is passed to settle, as an opening window would; settle fills
        // told, and message turns it into the text compared, empty when nothing was told.
        MoveRecord::Told told;
        MoveRecord::settle({patient}, *fx->app.fGestionPatients, Vouching::plain(), told);
        return MoveRecord::message(told);
    }
    // What lies in a dossier folder besides its database and its journal.
    static QList<QByteArray> besideDatabaseFiles(const GestionDossier& store) {
        // Drops every name that starts with the database file name, such as journal files next to
        // it, not only the database itself.
        QList<QByteArray> names;
        for (const QByteArray& name : besideDatabase(store))
            if (!name.startsWith("Patient.rsdb"))
                names.append(name);
        return names;
    }
};

void TestActeTransfer::init() {
    fx = std::make_unique<CoreFixture>();
    // The data folder must exist before InitCreate; the dossiers are created only afterwards,
    // since their stores are built on the registry.
    TestEnv::makeFolder(fx->dataFolder());
    QCOMPARE(fx->app.fGestionPatients->InitCreate(fx->dataFolder()), qint64(0));
    source = std::make_unique<FakeDossier>(12);
    target = std::make_unique<FakeDossier>(5);
    for (int i = 1; i <= 7; ++i)
        source->add(QStringLiteral("s%1").arg(i), QStringLiteral("texte %1").arg(i));
    // Deleting 1, 2, 4, 5 and 6 leaves gaps, so the source's numbers 3 and 7 never coincide with
    // the numbers the target assigns (11 and up).
    for (int i : {1, 2, 4, 5, 6})
        QVERIFY(source->store.DelActe(i));
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    // Ten target documents make the first number a transfer creates 11, then 12.
    for (int i = 1; i <= 10; ++i)
        target->add(QStringLiteral("t%1").arg(i));
    // Cleared here because prompter outlives each test.
    prompter.buttons.clear();
    prompter.messages.clear();
}

void TestActeTransfer::cleanup() {
    VERIFY_SCRIPT_USED(prompter);
    source.reset();
    target.reset();
    FileItem::removeTree(FileItem::native(fx->env.root())); // Qt's clean-up cannot name all
    fx.reset();
}

void TestActeTransfer::payloadText() {
    // Each document becomes "patient:number" plus a tab, in the order given, so 7 before 3 stays 7
    // before 3; an empty list gives an empty text.
    QCOMPARE(ActeDragPayload::text(12, {7, 3}), QString("12:7\t12:3\t"));
    QCOMPARE(ActeDragPayload::text(12, {}), QString());
    QCOMPARE(ActeDragPayload::privateData(4), QByteArray("4"));
    QCOMPARE(ActeDragPayload::privateType(), QString("ormelin"));
}

void TestActeTransfer::payloadPieces_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Piece>>("pieces");
    // Empty pieces between tabs are skipped, and the last piece needs no closing tab.
    QTest::newRow("drag") << "12:7\t12:3\t" << QList<Piece>{{12, 7}, {12, 3}};
    QTest::newRow("no final tab") << "12:7" << QList<Piece>{{12, 7}};
    QTest::newRow("empty pieces") << "\t\t12:7\t\t" << QList<Piece>{{12, 7}};
    // The document number stops at a second colon: "12:3:9" gives document 3 of patient 12.
    QTest::newRow("second colon ends the number") << "12:3:9" << QList<Piece>{{12, 3}};
    // A piece without a colon still yields a piece, with document 0.
    QTest::newRow("no colon") << "12" << QList<Piece>{{12, 0}};
    // A part that is not all digits reads as 0 while the other part keeps its value: "12:7 or 1=1"
    // and "12:-3" give {12, 0}, and the leading space in " 12:3" spoils the patient, giving {0,
    // 3}.
    QTest::newRow("not numbers") << "a:b\t:\t12:7 or 1=1\t12:-3\t 12:3"
                                 << QList<Piece>{{0, 0}, {0, 0}, {12, 0}, {12, 0}, {0, 3}};
    // A number too long to fit reads as 0, while leading zeros are accepted: "012:007" gives {12,
    // 7}.
    QTest::newRow("too long") << "12:99999999999999999999\t012:007"
                              << QList<Piece>{{12, 0}, {12, 7}};
    // Only ASCII digits count: a patient part holding another script's digit reads as 0, while
    // document 3 is kept.
    QTest::newRow("other digits") << QStringLiteral("1\u0662:3") << QList<Piece>{{0, 3}};
}

void TestActeTransfer::payloadPieces() {
    QFETCH(QString, text);
    QFETCH(QList<Piece>, pieces);
    QCOMPARE(ActeDragPayload::pieces(text), pieces);
}

void TestActeTransfer::questions() {
    // A copy asks to duplicate into the target, a move to transfer towards it; both name the
    // source patient, then the target patient.
    QCOMPARE(ActeTransfer::question(ActeTransfer::Copy, 12, 5),
             QStringLiteral("Voulez-vous réellement copier (Dupliquer) ces actes en provenance du "
                            "dossier patient 12 dans le dossier patient 5 ?"));
    QCOMPARE(ActeTransfer::question(ActeTransfer::Move, 12, 5),
             QStringLiteral("Voulez-vous réellement transférer (Déplacer) ces actes en provenance "
                            "du dossier patient 12 vers le dossier patient 5 ?"));
}

void TestActeTransfer::copyOrMove_data() {
    QTest::addColumn<ActeTransfer::Action>("action");
    QTest::addColumn<QStringList>("sourceAfter");
    QTest::addColumn<QList<qint64>>("sourceReloads");
    QTest::newRow("copy") << ActeTransfer::Copy << QStringList{"3=s3", "7=s7"} << QList<qint64>{};
    // A move calls the source's reload once per removed document, with -1; a copy never calls it.
    QTest::newRow("move") << ActeTransfer::Move << QStringList{} << QList<qint64>{-1, -1};
}

void TestActeTransfer::copyOrMove() {
    QFETCH(ActeTransfer::Action, action);
    QFETCH(QStringList, sourceAfter);
    QFETCH(QList<qint64>, sourceReloads);
    // Apostrophes travel unchanged; a copy leaves the attachments where they
    // are, a move takes them along.
    Acte withQuote;
    QVERIFY(source->store.GetActe(7, withQuote));
    // Quotes in the subject and text, and the apostrophe already in the author, must reach the
    // target unchanged.
    withQuote.fsujet = "l'écho";
    withQuote.ftexte = "C'est 'cité'";
    QVERIFY(source->store.UpdateActe(7, withQuote));
    // Document 7 gets one attachment and document 3 none, so the two steps differ on
    // attachmentsMoved.
    TestEnv::writeFile(source->store.attachmentFolder(7) + "/image.jpg", "jpg");

    prompter.expectMessage(ActeTransfer::question(action, 12, 5), Prompter::AnswerYes);
    // Dragged as 7 then 3: the steps and new numbers follow that order, 7 becoming 11 and 3
    // becoming 12.
    const auto steps = drop(ActeDragPayload::text(12, {7, 3}), action);

    QCOMPARE(outcomes(steps), QList({ActeTransfer::Done, ActeTransfer::Done}));
    QCOMPARE(steps[0].newNumero, qint64(11)); // the bottom row first
    QCOMPARE(steps[1].newNumero, qint64(12));
    // One question for the whole drop, offered with Yes and No only.
    QCOMPARE(prompter.buttons, QList<Prompter::Buttons>{Prompter::YesNo});
    QCOMPARE(target->listing().mid(10), QStringList({"11=l'écho", "12=s3"}));
    Acte copied;
    QVERIFY(target->store.GetActe(11, copied));
    QCOMPARE(copied.ftexte, QString("C'est 'cité'"));
    QCOMPARE(copied.fde, QString("Dr l'Hôte"));
    QCOMPARE(copied.fdateacte, QString("2024-03-05"));
    QCOMPARE(target->reloads, QList<qint64>({11, 12}));

    // replaceInStrings edits sourceAfter in place: for a copy, document 7 is still there under its
    // edited subject; for a move the list is empty and nothing changes.
    QCOMPARE(source->listing(), sourceAfter.replaceInStrings("7=s7", "7=l'écho"));
    QCOMPARE(source->reloads, sourceReloads);
    const bool moved = action == ActeTransfer::Move;
    QCOMPARE(steps[0].attachmentsMoved, moved);
    QVERIFY(!steps[1].attachmentsMoved); // document 3 has none
    // A copy leaves the image in the source and makes no folder in the target; a move leaves it
    // only under number 11, and document 3's number 12 gets no folder either way.
    QCOMPARE(QFileInfo::exists(source->store.attachmentFolder(7) + "/image.jpg"), !moved);
    QCOMPARE(QFileInfo::exists(target->store.attachmentFolder(11) + "/image.jpg"), moved);
    QVERIFY(!QFileInfo::exists(target->store.attachmentFolder(12)));
}

void TestActeTransfer::moveTakesAttachments_data() {
    QTest::addColumn<bool>("copyRoad");
    // With copyRoad false the attachment folder may be renamed across; true makes the run copy it
    // as it would between disks.
    QTest::newRow("one file system") << false;
    QTest::newRow("across disks") << true;
}

void TestActeTransfer::moveTakesAttachments() {
    QFETCH(bool, copyRoad);
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    // Recorded so the test can tell a rename (the same item afterwards) from a copy (a new item).
    const FileItem::Identity before = FileItem::identityOf(folder7);

    // A window on document 7 that stays open: it is closed as the drop begins
    // and again as the source row is deleted. The folder must be in the target
    // by then, not before.
    const QByteArray folder11 = attachments(*target, 11);
    // A document window on 7 that is never really closed: each time the transfer asks it to close,
    // the test notes whether the attachments already stand at number 11 in the target.
    struct Watcher : ActeWindowLink {
        std::function<void()> closing;
        qint64 acteNumber() const override { return 7; }
        void closeWindow() override { closing(); }
    } window;
    QList<bool> inPlace;
    window.closing = [&] { inPlace.append(FileItem::exists(folder11)); };
    // The window sits in a slot of the source dossier's window list, and the source dossier in the
    // main window's list, so the transfer finds it; the main window's entry is cleared right after
    // the run, before cleanup destroys source.
    source->actes[2] = &window;
    fx->main.fwDossier[0] = source.get();

    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    ActeTransfer::Seams seams;
    seams.copyRoad = copyRoad;
    const auto steps = ActeTransfer::run("12:7\t12:3\t", ActeTransfer::Move, source->party(),
                                         target->party(), prompter, fx->clock, seams);
    fx->main.fwDossier[0] = nullptr;
    QCOMPARE(outcomes(steps), QList({ActeTransfer::Done, ActeTransfer::Done}));
    // Only the question: a move that fully succeeded reports nothing.
    QCOMPARE(prompter.messages.size(), 1); // nothing to report
    // Asked to close twice: as the drop begins, before the folder exists in the target, and as the
    // source row is deleted, after it arrived.
    QCOMPARE(inPlace, QList<bool>({false, true}));

    // Names as bytes, nested folders and bytes: the whole tree, and nothing
    // left behind in either dossier (no copy, no half-removed source).
    QVERIFY(FileItem::sameTree(expected, folder11));
    QVERIFY(!FileItem::exists(folder7));
    QCOMPARE(besideDatabase(source->store), QList<QByteArray>());
    QCOMPARE(besideDatabase(target->store), QList<QByteArray>{"11"});
    // On one file system, the folder itself went across in one rename.
    const FileItem::Identity after = FileItem::identityOf(folder11);
    // On one file system the target folder is the very item the source had; on the copy road it is
    // a new one.
    QCOMPARE(after.sameItem(before), !copyRoad);
    QCOMPARE(source->listing(), QStringList());
    QCOMPARE(target->listing().mid(10), QStringList({"11=s7", "12=s3"}));
}

void TestActeTransfer::stoppedBetweenDocuments_data() {
    QTest::addColumn<ActeTransfer::Action>("action");
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<QString>("stopWhen"); // the text at which the user stops
    QTest::addColumn<QList<ActeTransfer::Outcome>>("outcomes");
    using enum ActeTransfer::Outcome;
    // Each stop point is tried on both roads; stopping at "(n sur 2)" stops before document n
    // starts.
    for (const bool copyRoad : {false, true}) {
        const char* road = copyRoad ? "copy road" : "one file system";
        QTest::addRow("move, %s, before the first", road)
            << ActeTransfer::Move << copyRoad << "(1 sur 2)" << QList{Stopped, Stopped};
        QTest::addRow("move, %s, before the second", road)
            << ActeTransfer::Move << copyRoad << "(2 sur 2)" << QList{Done, Stopped};
    }
    // A document begun goes to its end.
    QTest::newRow("move, copy road, while the attachments are copied")
        << ActeTransfer::Move << true << "Copie des pièces jointes" << QList{Done, Stopped};
    // A copy stopped before the second document keeps the first copy in the target and leaves the
    // source unchanged.
    QTest::newRow("copy, before the second")
        << ActeTransfer::Copy << false << "(2 sur 2)" << QList{Done, Stopped};
}

void TestActeTransfer::stoppedBetweenDocuments() {
    QFETCH(ActeTransfer::Action, action);
    QFETCH(bool, copyRoad);
    QFETCH(QString, stopWhen);
    QFETCH(QList<ActeTransfer::Outcome>, outcomes);
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());

    ScriptedProgress::Script script;
    script.stopWhen = stopWhen;
    ScriptedProgress progress(script, QStringLiteral("Déplacement"));
    prompter.expectMessage(ActeTransfer::question(action, 12, 5), Prompter::AnswerYes);
    ActeTransfer::Seams seams;
    seams.copyRoad = copyRoad;
    seams.progress = &progress;
    const auto steps = ActeTransfer::run("12:7\t12:3\t", action, source->party(), target->party(),
                                         prompter, fx->clock, seams);
    // Qualified with :: because the fetched variable named outcomes hides the helper function.
    QCOMPARE(::outcomes(steps), outcomes);
    // Stopped pieces are not reported: the only message is the question.
    QCOMPARE(prompter.messages.size(), 1); // what was not begun is not reported

    // What was done stays done; the rest is where it was.
    const bool first = outcomes.first() == ActeTransfer::Done;
    // The source loses document 7 only when the first piece was done and the action was a move; a
    // copy keeps both rows.
    const bool moved = first && action == ActeTransfer::Move;
    QCOMPARE(source->listing(), moved ? QStringList{"3=s3"} : QStringList({"3=s3", "7=s7"}));
    QCOMPARE(target->listing().mid(10), first ? QStringList{"11=s7"} : QStringList{});
    QVERIFY(FileItem::sameTree(expected, moved ? attachments(*target, 11) : folder7));
    // Progress texts count the pieces: document 7 is "1 sur 2", and document 3's "2 sur 2" shows
    // only when the first piece finished.
    QCOMPARE(script.texts.first(), QStringLiteral("Document n° 7 (1 sur 2)"));
    QCOMPARE(script.texts.contains(QStringLiteral("Document n° 3 (2 sur 2)")), first);
    // The attachment-copy text appears only for a move on the copy road that reached document 7's
    // attachments.
    QCOMPARE(script.textsWith(QStringLiteral("Copie des pièces jointes")).isEmpty(),
             !(moved && copyRoad));
}

void TestActeTransfer::originalThatCannotAllGo_data() {
    QTest::addColumn<bool>("nextHasAttachments"); // the document moved next
    QTest::newRow("next move with attachments") << true;
    QTest::newRow("next move without attachments") << false;
}

void TestActeTransfer::originalThatCannotAllGo() {
    QFETCH(bool, nextHasAttachments);
    // Across disks, part of the copied original cannot be removed once it has
    // left its name: the move stands, the rest stays hidden and is named.
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    // Native path of dossier 12, where the copy road keeps the original hidden while it is being
    // removed.
    const QByteArray dossier12 = FileItem::native(source->store.factesfolder);
    std::unique_ptr<ReadOnlyItem> readOnly;
    ActeTransfer::Seams seams;
    seams.copyRoad = true;
    // Runs just before the original is removed: exactly one hidden item exists then, and making it
    // read-only keeps its contents from being deleted, so part of the original stays.
    seams.removing = [&] {
        const QList<QByteArray> hidden = ReceivedRemoval::hidden(dossier12).removing;
        QCOMPARE(hidden.size(), 1);
        readOnly = std::make_unique<ReadOnlyItem>(
            QFile::decodeName(FileItem::child(dossier12, hidden[0])));
    };
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(
        "Le document 7 a été déplacé avec ses pièces jointes, mais une partie de leur original "
        "n'a pas pu être supprimée du dossier patient 12 : elle y reste, cachée, jusqu'au "
        "prochain déplacement depuis ce dossier.");
    auto steps = ActeTransfer::run("12:7\t", ActeTransfer::Move, source->party(), target->party(),
                                   prompter, fx->clock, seams);
    // The seam must have run; where the file system does not honour a read-only folder the test is
    // skipped, since nothing would have stayed.
    QVERIFY(readOnly);
    if (!readOnly->holds())
        QSKIP("no read-only folder here");
    QCOMPARE(outcomes(steps), QList({ActeTransfer::Done}));
    // originalLeft names what stayed, yet the move counts as Done and the attachments are whole in
    // the target.
    QVERIFY(!steps[0].originalLeft.isEmpty());
    QVERIFY(FileItem::sameTree(expected, attachments(*target, 11)));
    QCOMPARE(source->listing(), QStringList({"3=s3"}));
    // Still exactly one hidden item in dossier 12.
    QCOMPARE(ReceivedRemoval::hidden(dossier12).removing.size(), 1);

    // The next move out of that dossier removes what was left.
    readOnly.reset();
    // With the read-only state and the seam lifted, the next move out of dossier 12 can clean up.
    seams.removing = {};
    // With this folder the next move also takes the attachment path; without it the leftover must
    // still be cleared.
    if (nextHasAttachments)
        QVERIFY(FileItem::makeFolder(attachments(*source, 3)));
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    steps = ActeTransfer::run("12:3\t", ActeTransfer::Move, source->party(), target->party(),
                              prompter, fx->clock, seams);
    QCOMPARE(outcomes(steps), QList({ActeTransfer::Done}));
    // Nothing left this time, and dossier 12 holds only its database.
    QVERIFY(steps[0].originalLeft.isEmpty());
    QCOMPARE(besideDatabase(source->store), QList<QByteArray>());
}

void TestActeTransfer::changesDuringTheMoveStay_data() {
    QTest::addColumn<QString>("step"); // when a program writes into the original
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("kept"); // what stays in the first dossier, named
    // Each row writes into the original after it was copied or while it waits hidden for removal,
    // either adding a file or growing an existing one.
    QTest::newRow("file added once copied")
        << "copied"
        << "add" << QStringList{QStringLiteral("7/nouveau.pdf")};
    QTest::newRow("file added during the removal")
        << "removing"
        << "add" << QStringList{QStringLiteral("7/nouveau.pdf")};
    QTest::newRow("file changed once copied")
        << "copied"
        << "change" << QStringList{QStringLiteral("7/compte-rendu.pdf")};
    QTest::newRow("file changed during the removal")
        << "removing"
        << "change" << QStringList{QStringLiteral("7/compte-rendu.pdf")};
}

void TestActeTransfer::changesDuringTheMoveStay() {
    QFETCH(QString, step);
    QFETCH(QString, action);
    QFETCH(QStringList, kept);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    const QByteArray dossier12 = FileItem::native(source->store.factesfolder);
    // Acts on the original wherever it lies at that stage: its own folder 7 after the copy, or the
    // single hidden item under dossier 12 during the removal.
    const auto act = [&] {
        QByteArray original = attachments(*source, 7);
        if (step == "removing") {
            const QList<QByteArray> hidden = ReceivedRemoval::hidden(dossier12).removing;
            QCOMPARE(hidden.size(), 1);
            original = FileItem::child(dossier12, hidden[0]);
        }
        if (action == "add") {
            QVERIFY(FileItem::writeNew(original + "/nouveau.pdf", "n"));
        } else {
            QFile grown(QFile::decodeName(original + "/compte-rendu.pdf"));
            // Appends one byte to the 300000-byte file, so its copy in the target no longer
            // matches it.
            QVERIFY(grown.open(QIODevice::Append) && grown.write("+") == 1);
        }
    };
    ActeTransfer::Seams seams;
    // Both stages exist only on the copy road; the conditional below yields the seam member
    // itself, so act is installed either after the copy or at the removal.
    seams.copyRoad = true;
    (step == "copied" ? seams.copied : seams.removing) = act;
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(QStringLiteral("Pour le document 7, des pièces jointes ajoutées, "
                                          "modifiées ou rouvertes pour y écrire pendant le "
                                          "déplacement n'ont pas suivi : elles restent dans le "
                                          "dossier patient 12 (") +
                           kept.join(QStringLiteral(", ")) + QStringLiteral(")."));
    const auto steps = ActeTransfer::run("12:7\t", ActeTransfer::Move, source->party(),
                                         target->party(), prompter, fx->clock, seams);
    QCOMPARE(outcomes(steps), QList({ActeTransfer::Done}));
    // The new document has the other attachments as they were copied; what
    // came after stays in the first dossier's folder, under the folder's
    // name, and its copy, which may be half, is not kept.
    if (action == "change")
        QVERIFY(QFile::remove(QFile::decodeName(expected + "/compte-rendu.pdf")));
    // Files the move carried must equal the target's folder 11; a changed file is not kept there
    // at all, so it was first taken out of the expected tree.
    QVERIFY(FileItem::sameTree(expected, attachments(*target, 11)));
    QCOMPARE(source->listing(), QStringList({"3=s3"}));
    QCOMPARE(besideDatabase(source->store), QList<QByteArray>{"7"});
    // Folder 7 is back in dossier 12 holding only the kept file; mid(2) drops the "7/" prefix,
    // giving "nouveau.pdf" or "compte-rendu.pdf".
    QCOMPARE(FileItem::rawNames(attachments(*source, 7)),
             QList<QByteArray>{kept[0].mid(2).toUtf8()});
    if (action == "add")
        QCOMPARE(TestEnv::readFile(source->store.attachmentFolder(7) + "/nouveau.pdf"),
                 QByteArray("n"));
    else
        QCOMPARE(TestEnv::readFile(source->store.attachmentFolder(7) + "/compte-rendu.pdf"),
                 QByteArray(300000, 'p') + '+');
    // The step records exactly one kept change.
    QCOMPARE(steps[0].changesKept.size(), 1);
}

void TestActeTransfer::copyThatCannotBeTakenBack_data() {
    QTest::addColumn<QString>("stuck"); // what keeps part of the copy in the target dossier
    QTest::addColumn<QString>("told");  // its name there, and what the message says of it
    // The next move across disks into that dossier removes it: the original is whole.
    QTest::newRow("a file of the copy")
        << "file"
        << "11-copie jusqu'au prochain déplacement de pièces jointes vers ce dossier depuis un "
           "autre disque, qui la supprimera";
    // Neither the copy nor the database's journal can leave or enter it.
    QTest::newRow("the target dossier folder") << "dossier"
                                               << "11";
}

void TestActeTransfer::copyThatCannotBeTakenBack() {
    QFETCH(QString, stuck);
    QFETCH(QString, told);
    // The name left in the target is the first word of told: "11-copie" for a stuck file, "11" for
    // a stuck folder.
    const QString left = told.section(QLatin1Char(' '), 0, 0);
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    const QString dossier5 = target->store.factesfolder;
    std::unique_ptr<ReadOnlyItem> readOnly;
    std::unique_ptr<InodeFlag> flag;
    ActeTransfer::Seams seams;
    seams.copyRoad = true;
    // After the copy, dossier 12 is made read-only so the original cannot be moved aside and the
    // copy must be taken back; an immutable flag on one copied file, or on all of dossier 5, keeps
    // part of that copy in place.
    seams.copied = [&] {
        // The original cannot leave its name: the copy must go again.
        readOnly = std::make_unique<ReadOnlyItem>(source->store.factesfolder);
        flag = std::make_unique<InodeFlag>(
            stuck == "file" ? dossier5 + "/11/compte-rendu.pdf" : dossier5, FS_IMMUTABLE_FL);
    };
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    // With only a file stuck, the row in dossier 5 is removed again (AttachmentsStayed); with
    // dossier 5 itself immutable, the row stays, copied without attachments (NotUndone).
    const bool undone = stuck == "file";
    prompter.expectMessage(
        (undone ? QStringLiteral("Le document 7 n'a pas été déplacé vers le dossier patient 5 : "
                                 "ses pièces jointes n'ont pas pu y être transférées. Il reste "
                                 "dans le dossier patient 12, avec ses pièces jointes.\n")
                : QStringLiteral("Le document 7 a été copié sans ses pièces jointes dans le "
                                 "dossier patient 5 (elles n'ont pas pu y être transférées) ; il "
                                 "se trouve encore dans le dossier patient 12, avec ses pièces "
                                 "jointes.\n")) +
        QStringLiteral("Pour le document 7, la copie de ses pièces jointes n'a pas pu être "
                       "retirée du dossier patient 5 : elle y reste sous le nom ") +
        told + QStringLiteral("."));
    const auto steps = ActeTransfer::run("12:7\t", ActeTransfer::Move, source->party(),
                                         target->party(), prompter, fx->clock, seams);
    QVERIFY(readOnly && flag);
    // Read before both items are released together.
    const bool held = readOnly->holds() && flag->holds();
    readOnly.reset();
    flag.reset();
    // Set on the copy's file before it went back to its "-copie" name.
    InodeFlag::clear(dossier5 + "/" + left + "/compte-rendu.pdf", FS_IMMUTABLE_FL);
    // Skipped only after every flag is cleared, so cleanup can still remove the tree.
    if (!held)
        QSKIP("no immutable items here");
    QCOMPARE(outcomes(steps),
             QList{undone ? ActeTransfer::AttachmentsStayed : ActeTransfer::NotUndone});
    // copyLeft carries the name the leftover copy has in dossier 5.
    QCOMPARE(steps[0].copyLeft, left.toUtf8());
    // The first dossier keeps everything.
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QVERIFY(FileItem::sameTree(expected, folder7));
    // The folders made read-only refused the removal of their lock file and
    // of the move's record, empty, as the move ended: this program's next
    // hold of them removes the lock, its next settling the record.
    const QByteArray lock = ".ormelin-verrou", record = ".ormelin-deplacement";
    // Sorted as bytes: the record and lock files, whose names start with a dot, come before "7".
    QCOMPARE(besideDatabase(source->store), (QList<QByteArray>{record, lock, "7"}));
    // When only a file was stuck, dossier 5's record and lock went and just the leftover copy
    // remains; when the folder was frozen they stay beside it.
    QCOMPARE(besideDatabase(target->store), undone
                                                ? QList<QByteArray>{left.toUtf8()}
                                                : (QList<QByteArray>{record, lock, left.toUtf8()}));
}

void TestActeTransfer::attachmentsThatCannotGo_data() {
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("copyRoad");
    // "stuck" makes folder 7 immutable, so it cannot leave the source on either road.
    QTest::newRow("source cannot leave") << "stuck" << false;
    QTest::newRow("source cannot leave, across disks") << "stuck" << true;
    // Something took the new number's name meanwhile: never merged nor replaced.
    QTest::newRow("name taken in the target") << "taken" << false;
    QTest::newRow("name taken, across disks") << "taken" << true;
    // One file system only: the attachments cannot go, and the stored row cannot be deleted from
    // the target either.
    QTest::newRow("new row not removed") << "undo refused" << false;
}

void TestActeTransfer::attachmentsThatCannotGo() {
    QFETCH(QString, cause);
    QFETCH(bool, copyRoad);
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    std::optional<ReadOnlyItem> stuck;
    if (cause != "taken") {
        // Made immutable before the drop; rows that need it are skipped where the file system
        // cannot do so.
        stuck.emplace(FileItem::display(folder7));
        if (!stuck->holds())
            QSKIP("this file system cannot make a folder immutable");
    }
    // Every delete from the target's actes is aborted, so the row stored for document 7 cannot be
    // taken back.
    if (cause == "undo refused")
        QVERIFY(target->store.factes.exec(
            "create trigger t before delete on actes begin select raise(abort,'x'); end;"));
    ActeTransfer::Seams seams;
    seams.copyRoad = copyRoad;
    // Called with the new number once the row is stored; for "taken", a folder already appears
    // under that number, which the transfer must neither merge into nor replace.
    seams.stored = [&](qint64 n) {
        if (cause == "taken")
            TestEnv::writeFile(target->store.attachmentFolder(n) + "/autre.pdf", "autre");
    };

    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    // The row is undone unless the target refuses the delete.
    const bool undone = cause != "undo refused";
    prompter.expectMessage(
        undone ? QStringLiteral("Le document 7 n'a pas été déplacé vers le dossier patient 5 : ses "
                                "pièces jointes n'ont pas pu y être transférées. Il reste dans le "
                                "dossier patient 12, avec ses pièces jointes.")
               : QStringLiteral("Le document 7 a été copié sans ses pièces jointes dans le dossier "
                                "patient 5 (elles n'ont pas pu y être transférées) ; il se trouve "
                                "encore dans le dossier patient 12, avec ses pièces jointes."));
    const auto steps = ActeTransfer::run("12:7\t", ActeTransfer::Move, source->party(),
                                         target->party(), prompter, fx->clock, seams);
    QCOMPARE(outcomes(steps),
             QList{undone ? ActeTransfer::AttachmentsStayed : ActeTransfer::NotUndone});
    QVERIFY(!steps[0].attachmentsMoved);

    // The first dossier keeps everything: row and attachments, whole.
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QVERIFY(source->reloads.isEmpty());
    // Immutability is lifted before the comparison and before cleanup removes the tree.
    stuck.reset();
    QVERIFY(FileItem::sameTree(expected, folder7));
    QCOMPARE(besideDatabase(source->store), QList<QByteArray>{"7"});
    if (undone) {
        // An undone step has no new number, and the target was never reloaded.
        QCOMPARE(steps[0].newNumero, qint64(-1));
        QCOMPARE(target->listing().size(), 10);
        QVERIFY(target->reloads.isEmpty());
    } else {
        // The row that could not be undone stays at 11, and the target was reloaded for it.
        QCOMPARE(target->listing().mid(10), QStringList{"11=s7"});
        QCOMPARE(target->reloads, QList<qint64>{11});
    }
    // What held the new number's name is as it was.
    if (cause == "taken") {
        // The folder that held number 11's name keeps its single file and its content.
        QCOMPARE(FileItem::names(target->store.attachmentFolder(11)), QStringList{"autre.pdf"});
        QCOMPARE(TestEnv::readFile(target->store.attachmentFolder(11) + "/autre.pdf"),
                 QByteArray("autre"));
        QCOMPARE(besideDatabase(target->store), QList<QByteArray>{"11"});
    } else {
        QCOMPARE(besideDatabase(target->store), QList<QByteArray>());
    }
}

void TestActeTransfer::answerNoTouchesNothing() {
    // Adds document 8, so three pieces are declined.
    source->add("s8");
    prompter.expectMessage(moveQuestion(), Prompter::AnswerNo);
    const auto steps = drop("12:8\t12:7\t12:3\t", ActeTransfer::Move);
    // One Declined step per piece, and no message besides the question.
    QCOMPARE(outcomes(steps), QList<ActeTransfer::Outcome>(3, ActeTransfer::Declined));
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7", "8=s8"}));
    QCOMPARE(target->listing().size(), 10);
    QVERIFY(source->reloads.isEmpty());
    QVERIFY(target->reloads.isEmpty());

    // A box closed without an answer is not a Yes either.
    prompter.expectMessage(moveQuestion(), Prompter::AnswerCancel);
    // Cancel, as from a box closed without an answer, gives Declined just as No does.
    QCOMPARE(outcomes(drop("12:7\t", ActeTransfer::Move)), QList{ActeTransfer::Declined});
    QCOMPARE(source->listing().size(), 3);
}

void TestActeTransfer::piecesOfOtherDossiers() {
    // Dropped back on the dossier it came from: no question, no change.
    const auto back = ActeTransfer::run("12:7\t12:3\t", ActeTransfer::Move, source->party(),
                                        source->party(), prompter, fx->clock);
    // Source and target are the same party: no question is expected, and both pieces come back
    // SameDossier with nothing changed.
    QCOMPARE(outcomes(back), QList<ActeTransfer::Outcome>(2, ActeTransfer::SameDossier));
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));

    // Pieces naming the target or a third patient are left alone; the question
    // comes with the first piece of the source.
    FakeDossier third(9);
    third.add("x1");
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    // 5:1 names the target and 9:1 a third patient twice; each piece gets its own outcome, and
    // only 12:7 is moved, so the target has 11 documents and the third dossier is untouched.
    const auto steps = drop("5:1\t9:1\t12:7\t9:1\t", ActeTransfer::Move);
    QCOMPARE(outcomes(steps), QList({ActeTransfer::SameDossier, ActeTransfer::OtherPatient,
                                     ActeTransfer::Done, ActeTransfer::OtherPatient}));
    QCOMPARE(third.listing(), QStringList{"1=x1"});
    QCOMPARE(target->listing().size(), 11);
    QCOMPARE(source->listing(), QStringList{"3=s3"});

    // Only pieces of other patients: nothing asked.
    QCOMPARE(outcomes(drop("9:1\t", ActeTransfer::Copy)), QList{ActeTransfer::OtherPatient});
    // Still the single question from the drop above: a drop without any piece of the source asks
    // nothing.
    QCOMPARE(prompter.messages.size(), 1);
}

void TestActeTransfer::hostileText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asks");
    // asks is true where the patient part still reads as 12: the question is asked, but the
    // document part reads as 0 and nothing moves.
    QTest::newRow("sql after the number") << "12:7 or 1=1\t" << true;
    QTest::newRow("statement") << "12:7; drop table actes\t" << true;
    QTest::newRow("quote") << "12:'7'\t" << true;
    QTest::newRow("negative") << "12:-7\t" << true;
    // The patient part does not read as 12 here, so no piece belongs to the source and nothing is
    // asked.
    QTest::newRow("patient not a number") << "12 or 1=1:7\t" << false;
    QTest::newRow("path") << "../12:7\t" << false;
    QTest::newRow("huge") << "12:99999999999999999999999\t" << true;
    QTest::newRow("nothing but separators") << "\t\t::\t" << false;
}

void TestActeTransfer::hostileText() {
    QFETCH(QString, text);
    QFETCH(bool, asks);
    if (asks)
        prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    // Whatever outcome each piece gets, none may be Done and neither dossier may change or reload.
    const auto steps = drop(text, ActeTransfer::Move);
    for (const auto& s : steps)
        QVERIFY(s.outcome != ActeTransfer::Done);
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(target->listing().size(), 10);
    QVERIFY(source->reloads.isEmpty());
    QVERIFY(target->reloads.isEmpty());
}

void TestActeTransfer::missingDocumentSkipped() {
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    // Document 99 does not exist: it is Missing, does not stop the pieces around it, and no report
    // message is expected for it.
    const auto steps = drop("12:7\t12:99\t12:3\t", ActeTransfer::Move);
    QCOMPARE(outcomes(steps),
             QList({ActeTransfer::Done, ActeTransfer::Missing, ActeTransfer::Done}));
    // No empty document is made for the missing one.
    QCOMPARE(target->listing().mid(10), QStringList({"11=s7", "12=s3"}));
    QCOMPARE(target->reloads, QList<qint64>({11, 12}));
    QCOMPARE(source->listing(), QStringList());
}

void TestActeTransfer::unreadableSourceTold() {
    // The source dossier is locked by another program while the drop runs.
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(
        "Les documents 7, 3 n'ont pas pu être lus dans le dossier patient 12 : ils n'ont pas été "
        "copiés et s'y trouvent encore.");
    QList<ActeTransfer::Step> steps;
    {
        // Held only for the drop: the lock is released at the end of the block, before the
        // listings read the source.
        LockedDatabase lock(source->store.factes);
        QVERIFY(lock.held());
        steps = drop("12:7\t12:3\t", ActeTransfer::Move);
    }
    // Both documents are Unreadable and one message names them as "7, 3", in drop order.
    QCOMPARE(outcomes(steps), QList({ActeTransfer::Unreadable, ActeTransfer::Unreadable}));
    QCOMPARE(target->listing().size(), 10);
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
}

void TestActeTransfer::targetRefuses_data() {
    QTest::addColumn<bool>("opened");
    QTest::newRow("insert refused") << true;
    QTest::newRow("store not open") << false;
}

void TestActeTransfer::targetRefuses() {
    QFETCH(bool, opened);
    // A store never initialised but carrying patient 5, used as a target whose database is not
    // open.
    GestionDossier closed{*App::get().fGestionPatients};
    closed.fPatientID = 5;
    ActeTransfer::Dossier to = target->party();
    // Either the open target aborts every insert, or the closed store replaces it in the party.
    if (opened)
        QVERIFY(target->store.factes.exec(
            "create trigger t before insert on actes begin select raise(abort,'x'); end;"));
    else
        to.store = &closed;
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(
        QStringLiteral("Les documents 7, 3 n'ont pas pu être copiés dans le dossier patient 5."));
    const auto steps = ActeTransfer::run("12:7\t12:3\t", ActeTransfer::Move, source->party(), to,
                                         prompter, fx->clock);
    // Both pieces are NotStored and one message lists them; the source deletes nothing the target
    // did not take.
    QCOMPARE(outcomes(steps), QList<ActeTransfer::Outcome>(2, ActeTransfer::NotStored));
    // The source keeps what the target did not take.
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(target->listing().size(), 10);
    QVERIFY(source->reloads.isEmpty());
    QVERIFY(target->reloads.isEmpty());
}

void TestActeTransfer::sourceRefusesTheDelete() {
    // Every delete on the source's actes aborts, so the copy lands in the target but the original
    // row stays.
    QVERIFY(source->store.factes.exec(
        "create trigger t before delete on actes begin select raise(abort,'x'); end;"));
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(QStringLiteral(
        "Le document 7 a été copié dans le dossier patient 5, mais n'a pas pu être retiré du "
        "dossier patient 12 : il s'y trouve encore."));
    const auto steps = drop("12:7\t", ActeTransfer::Move);
    QCOMPARE(outcomes(steps), QList{ActeTransfer::NotRemoved});
    QCOMPARE(steps[0].newNumero, qint64(11));
    QCOMPARE(target->listing().mid(10), QStringList{"11=s7"});
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(target->reloads, QList<qint64>{11});

    // Its attachments went with the copy: the user is told where they are.
    TestEnv::writeFile(source->store.attachmentFolder(3) + "/image.jpg", "jpg");
    // Document 3 now has an attachment: the second drop shows the attachments go with the copy
    // even though the source row stays.
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(QStringLiteral(
        "Le document 3 a été copié avec ses pièces jointes dans le dossier patient 5, mais n'a "
        "pas pu être retiré du dossier patient 12 : il s'y trouve encore, sans ses pièces "
        "jointes."));
    const auto withAttachments = drop("12:3\t", ActeTransfer::Move);
    QCOMPARE(outcomes(withAttachments), QList{ActeTransfer::NotRemoved});
    QVERIFY(withAttachments[0].attachmentsMoved);
    // The attachment now lies under number 12 in the target and no longer in the source.
    QCOMPARE(TestEnv::readFile(target->store.attachmentFolder(12) + "/image.jpg"),
             QByteArray("jpg"));
    QVERIFY(!FileItem::exists(source->store.attachmentFolder(3)));

    // Several, and mixed with the other failures: one message says it all.
    const QList<ActeTransfer::Step> mixed{{{12, 3}, ActeTransfer::NotStored, -1},
                                          {{12, 7}, ActeTransfer::NotRemoved, 12},
                                          {{12, 8}, ActeTransfer::NotRemoved, 13},
                                          {{12, 9}, ActeTransfer::Done, 14},
                                          {{12, 10}, ActeTransfer::NotRemoved, 15, true},
                                          {{12, 11}, ActeTransfer::NotRemoved, 16, true},
                                          {{12, 12}, ActeTransfer::AttachmentsStayed, -1},
                                          {{12, 13}, ActeTransfer::AttachmentsStayed, -1},
                                          {{12, 14}, ActeTransfer::NotUndone, 17},
                                          {{12, 15}, ActeTransfer::NotUndone, 18},
                                          {{12, 16}, ActeTransfer::Done, 19, true}};
    // Steps are built as piece, outcome, new number, attachmentsMoved. report groups them by
    // outcome and by whether attachments went, lists each group's numbers in order, and leaves
    // Done steps out, so documents 9 and 16 appear nowhere.
    QCOMPARE(ActeTransfer::report(mixed, 12, 5),
             QStringLiteral(
                 "Le document 3 n'a pas pu être copié dans le dossier patient 5.\n"
                 "Les documents 7, 8 ont été copiés dans le dossier patient 5, mais n'ont pas pu "
                 "être retirés du dossier patient 12 : ils s'y trouvent encore.\n"
                 "Les documents 10, 11 ont été copiés avec leurs pièces jointes dans le dossier "
                 "patient 5, mais n'ont pas pu être retirés du dossier patient 12 : ils s'y "
                 "trouvent encore, sans leurs pièces jointes.\n"
                 "Les documents 12, 13 n'ont pas été déplacés vers le dossier patient 5 : leurs "
                 "pièces jointes n'ont pas pu y être transférées. Ils restent dans le dossier "
                 "patient 12, avec leurs pièces jointes.\n"
                 "Les documents 14, 15 ont été copiés sans leurs pièces jointes dans le dossier "
                 "patient 5 (elles n'ont pas pu y être transférées) ; ils se trouvent encore dans "
                 "le dossier patient 12, avec leurs pièces jointes."));
    // Only Done steps (9, and 16 with attachments) leave nothing to report.
    QCOMPARE(ActeTransfer::report(mixed.mid(3, 1) + mixed.mid(10), 12, 5), QString());
}

void TestActeTransfer::reportCut_data() {
    QTest::addColumn<int>("cap");
    QTest::addColumn<QString>("report");
    // Groups of several documents use the plural sentence; notRemoved names a single document, so
    // it stays whole whatever the cap.
    const auto notStored = [](const QString& numbers) {
        return QStringLiteral("Les documents ") + numbers +
               QStringLiteral(" n'ont pas pu être copiés dans le dossier patient 5.\n");
    };
    const QString notRemoved = QStringLiteral(
        "Le document 6 a été copié dans le dossier patient 5, mais n'a pas pu être retiré du "
        "dossier patient 12 : il s'y trouve encore.\n");
    const auto stayed = [](const QString& numbers) {
        return QStringLiteral("Les documents ") + numbers +
               QStringLiteral(" n'ont pas été déplacés vers le dossier patient 5 : leurs pièces "
                              "jointes n'ont pas pu y être transférées. Ils restent dans le "
                              "dossier patient 12, avec leurs pièces jointes.\n");
    };
    // One sentence per leftover copy, whose name is the document number plus 20 followed by
    // "-copie", matching what reportCut puts in copyLeft.
    const auto copyLeft = [](int document) {
        return QStringLiteral("Pour le document %1, la copie de ses pièces jointes n'a pas pu "
                              "être retirée du dossier patient 5 : elle y reste sous le nom "
                              "%2-copie jusqu'au prochain déplacement de pièces jointes vers ce "
                              "dossier depuis un autre disque, qui la supprimera.\n")
            .arg(document)
            .arg(document + 20);
    };
    const auto earlier = [](const QString& names) {
        return QStringLiteral("Des pièces jointes d'un déplacement précédent attendaient d'être "
                              "supprimées du dossier patient 12, mais rien ne permet de vérifier "
                              "qu'elles sont identiques à leur copie : elles y restent, visibles "
                              "(") +
               names + QStringLiteral(").");
    };
    // Uncut, every list is given in full; with cap 2, the next row cuts five numbers to "1, 2, …
    // et 3 autres", three to "7, 8, … et 1 autre", and the third copy sentence to a line "… et 1
    // autre".
    QTest::newRow("uncut") << int(Prompter::kUncut)
                           << notStored("1, 2, 3, 4, 5") + notRemoved + stayed("7, 8, 9") +
                                  copyLeft(7) + copyLeft(8) + copyLeft(9) +
                                  earlier("a.pdf, b.pdf, c.pdf, d.pdf");
    // A single document is named whatever the cap.
    QTest::newRow("cut") << 2
                         << notStored("1, 2, … et 3 autres") + notRemoved +
                                stayed("7, 8, … et 1 autre") + copyLeft(7) + copyLeft(8) +
                                QStringLiteral("… et 1 autre\n") +
                                earlier("a.pdf, b.pdf, … et 2 autres");
    // With cap 3 the three AttachmentsStayed numbers and three copy sentences fit exactly and are
    // not cut, while five NotStored numbers and four earlier names are cut after three.
    QTest::newRow("as many as the cap")
        << 3
        << notStored("1, 2, 3, … et 2 autres") + notRemoved + stayed("7, 8, 9") + copyLeft(7) +
               copyLeft(8) + copyLeft(9) + earlier("a.pdf, b.pdf, c.pdf, … et 1 autre");
}

void TestActeTransfer::reportCut() {
    QFETCH(int, cap);
    QFETCH(QString, report);
    // Documents 1 to 5 are not stored, 6 is not removed, and 7 to 9 kept their attachments with
    // copies left as 27-copie to 29-copie.
    QList<ActeTransfer::Step> steps;
    for (qint64 n = 1; n <= 5; ++n)
        steps.append({{12, n}, ActeTransfer::NotStored, -1});
    steps.append({{12, 6}, ActeTransfer::NotRemoved, 11});
    for (qint64 n = 7; n <= 9; ++n) {
        ActeTransfer::Step s{{12, n}, ActeTransfer::AttachmentsStayed, -1};
        s.copyLeft = QByteArray::number(n + 20) + "-copie";
        steps.append(s);
    }
    // Four names given back whole from an earlier move make the last sentence, cut by the same
    // cap.
    ReceivedRemoval::GivenBack earlier;
    earlier.whole = {"a.pdf", "b.pdf", "c.pdf", "d.pdf"};
    QCOMPARE(ActeTransfer::report(steps, 12, 5, earlier, cap), report);
}

void TestActeTransfer::openWindowsSaveFirst() {
    // Two windows show document 7 with unsaved edits, one shows 3; a window of
    // the target dossier shows its own 7.
    FakeActeWindow first(source->store, 7, "edited once", &source->actes[1]);
    FakeActeWindow second(source->store, 7, "edited twice", &source->actes[4]);
    FakeActeWindow other(source->store, 3, "other", &source->actes[0]);
    FakeActeWindow targetWindow(target->store, 7, "target", &target->actes[2]);
    prompter.expectMessage(ActeTransfer::question(ActeTransfer::Copy, 12, 5), Prompter::AnswerYes);
    const auto steps = drop("12:7\t", ActeTransfer::Copy);
    QCOMPARE(outcomes(steps), QList{ActeTransfer::Done});
    // Both windows on source document 7 are saved and closed once, and their slots emptied, before
    // the copy reads the row.
    QCOMPARE(first.closed, 1);
    QCOMPARE(second.closed, 1);
    QVERIFY(first.savedOk && second.savedOk);
    QCOMPARE(source->actes[1], nullptr);
    QCOMPARE(source->actes[4], nullptr);
    // Windows on another source document, or on the target's own document 7, stay open.
    QCOMPARE(source->actes[0], &other);
    QCOMPARE(other.closed, 0);
    QCOMPARE(target->actes[2], &targetWindow);
    QCOMPARE(targetWindow.closed, 0);
    Acte copied;
    QVERIFY(target->store.GetActe(11, copied));
    // The copy holds the text the second window saved, so unsaved edits reach the target.
    QCOMPARE(copied.ftexte, QString("edited twice"));
}

void TestActeTransfer::goneSourceDoesNothing() {
    ActeTransfer::Dossier from = source->party();
    // A source whose window is gone: the run returns no step and asks nothing.
    from.window.reset();
    QVERIFY(
        ActeTransfer::run("12:7\t", ActeTransfer::Move, from, target->party(), prompter, fx->clock)
            .isEmpty());
    from = source->party();
    // A source without a store is treated the same way.
    from.store = nullptr;
    QVERIFY(
        ActeTransfer::run("12:7\t", ActeTransfer::Move, from, target->party(), prompter, fx->clock)
            .isEmpty());
    QCOMPARE(source->listing().size(), 2);

    // Into a dossier without documents: the first copy is number 1.
    FakeDossier empty(6);
    prompter.expectMessage(ActeTransfer::question(ActeTransfer::Copy, 12, 6), Prompter::AnswerYes);
    const auto steps = ActeTransfer::run("12:3\t", ActeTransfer::Copy, source->party(),
                                         empty.party(), prompter, fx->clock);
    // value(0) yields a default step on an empty list, so a missing step fails the comparison
    // instead of crashing.
    QCOMPARE(steps.value(0).newNumero, qint64(1));
    QCOMPARE(empty.listing(), QStringList{"1=s3"});
}

void TestActeTransfer::earlierLeftoversAreComparedAgain_data() {
    QTest::addColumn<QString>("left"); // what an earlier move left hidden in dossier 12's folder
    QTest::addColumn<QList<QByteArray>>("after"); // that folder after the next move, names sorted
    QTest::addColumn<QString>("told");
    // Part of the original could not be removed; a file was added to it since.
    QTest::newRow("a file added to what stayed hidden")
        << "added" << QList<QByteArray>{"7 (2)", "7 (2)/nouveau.pdf"}
        << "Des pièces jointes ajoutées, modifiées ou rouvertes pour y écrire pendant un "
           "déplacement précédent depuis le dossier patient 12 n'ont pas suivi leur document : "
           "elles y restent (7 (2)/nouveau.pdf).";
    // Set aside by an earlier version, without a note: nothing shows it was copied.
    QTest::newRow("left by an earlier version")
        << "earlier" << QList<QByteArray>{"7 (2)", "7 (2)/a.pdf"}
        << "Des pièces jointes d'un déplacement précédent attendaient d'être supprimées du "
           "dossier patient 12, mais rien ne permet de vérifier qu'elles sont identiques à leur "
           "copie : elles y restent, visibles (7 (2)).";
}

void TestActeTransfer::earlierLeftoversAreComparedAgain() {
    QFETCH(QString, left);
    QFETCH(QList<QByteArray>, after);
    QFETCH(QString, told);
    const QByteArray dossier12 = FileItem::native(source->store.factesfolder);
    // Earlier leftovers made by hand: a hidden removal folder holding a document folder, with
    // nothing recorded to show it was ever compared with a copy.
    if (left == "earlier") {
        QVERIFY(FileItem::makeFolder(dossier12 + "/.ormelin-suppression"));
        QVERIFY(FileItem::makeFolder(dossier12 + "/.ormelin-suppression/7"));
        QVERIFY(FileItem::writeNew(dossier12 + "/.ormelin-suppression/7/a.pdf", "a"));
    } else {
        // Moved across disks, one file of the original cannot be removed.
        writeTree(attachments(*source, 7));
        // (A flag on the file itself would be a change to it.)
        std::unique_ptr<InodeFlag> flag;
        ActeTransfer::Seams seams;
        seams.copyRoad = true;
        // When the original waits hidden, an append-only flag on that folder lets files be added
        // but none removed, so the original stays hidden with its files.
        seams.removing = [&] {
            const QList<QByteArray> hidden = ReceivedRemoval::hidden(dossier12).removing;
            QCOMPARE(hidden.size(), 1);
            flag = std::make_unique<InodeFlag>(
                QFile::decodeName(FileItem::child(dossier12, hidden[0])), FS_APPEND_FL);
        };
        prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
        prompter.expectMessage(
            "Le document 7 a été déplacé avec ses pièces jointes, mais une partie de leur "
            "original n'a pas pu être supprimée du dossier patient 12 : elle y reste, cachée, "
            "jusqu'au prochain déplacement depuis ce dossier.");
        ActeTransfer::run("12:7\t", ActeTransfer::Move, source->party(), target->party(), prompter,
                          fx->clock, seams);
        QVERIFY(flag);
        // Skipped where the flag cannot be set, as nothing would then remain hidden.
        if (!flag->holds())
            QSKIP("no immutable files here");
        const QList<QByteArray> hidden = ReceivedRemoval::hidden(dossier12).removing;
        QCOMPARE(hidden.size(), 1);
        // A file written into the leftover after the move, so it now differs from the copy that
        // went.
        QVERIFY(FileItem::writeNew(FileItem::child(dossier12, hidden[0]) + "/nouveau.pdf", "n"));
        // Lifting the flag lets the next move remove what is still the same.
        flag.reset();
    }
    // The next move out of the dossier compares it again: what is still the
    // same goes, the rest stays in the folder, in view, and is named; never
    // under a number, which a document made since may have.
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(told);
    const auto steps = drop("12:3\t", ActeTransfer::Move);
    QCOMPARE(outcomes(steps), QList({ActeTransfer::Done}));
    // Top-level names beside the database, each followed by its contents one level down, such as
    // "7 (2)" then "7 (2)/nouveau.pdf".
    QList<QByteArray> got;
    for (const QByteArray& name : besideDatabase(source->store)) {
        got.append(name);
        for (const QByteArray& inside : FileItem::rawNames(FileItem::child(dossier12, name)))
            got.append(name + '/' + inside);
    }
    QCOMPARE(got, after);
}

void TestActeTransfer::attachmentWrittenDuringTheMove_data() {
    QTest::addColumn<QString>("opened"); // when a program opens compte-rendu.pdf to append to it
    QTest::newRow("before the drop") << "before";
    QTest::newRow("once copied, before the original goes") << "copied";
}

void TestActeTransfer::attachmentWrittenDuringTheMove() {
    QFETCH(QString, opened);
    // Both rows rely on the program being told that the file is open for writing; without that,
    // the test is skipped.
    if (!LeaseProbe::tellsWriters(QFile::decodeName(FileItem::native(source->store.factesfolder))))
        QSKIP("no lease tells a writer here");
    writeTree(attachments(*source, 7));
    const QByteArray file = attachments(*source, 7) + "/compte-rendu.pdf";
    const QByteArray before = TestEnv::readFile(QFile::decodeName(file)), rest = "suite";
    int fd = -1;
    // Opens the original for appending only; O_CLOEXEC keeps the descriptor out of any program
    // executed later.
    const auto open = [&] { fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CLOEXEC); };
    ActeTransfer::Seams seams;
    seams.copyRoad = true;
    // For "before" the file is already open for writing as the drop starts; for "copied" it is
    // opened after the copy, before the original goes.
    if (opened == "before")
        open();
    else
        seams.copied = open;
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    if (opened == "before")
        prompter.expectMessage(
            "Le document 7 n'a pas été déplacé vers le dossier patient 5 : un programme écrit "
            "peut-être encore dans ses pièces jointes. Il reste dans le dossier patient 12, avec "
            "ses pièces jointes ; déplacez-le de nouveau une fois l'écriture terminée.");
    else
        prompter.expectMessage(
            "Pour le document 7, des pièces jointes ajoutées, modifiées ou rouvertes pour y "
            "écrire pendant le déplacement n'ont pas suivi : elles restent dans le dossier "
            "patient 12 (7/compte-rendu.pdf).");
    const auto steps = ActeTransfer::run("12:7\t", ActeTransfer::Move, source->party(),
                                         target->party(), prompter, fx->clock, seams);
    // The descriptor must have been opened in either case.
    QVERIFY(fd >= 0);
    if (opened == "before") {
        // Nothing is copied: the document and its attachments stay as they are.
        QCOMPARE(outcomes(steps), QList({ActeTransfer::AttachmentsInUse}));
        QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
        QCOMPARE(target->listing().size(), 10);
        QCOMPARE(besideDatabase(target->store), QList<QByteArray>());
    } else {
        // Moved with the rest; the file being written stays in the first
        // dossier's folder, and its copy, which may be half, is not kept.
        QCOMPARE(outcomes(steps), QList({ActeTransfer::Done}));
        QCOMPARE(source->listing(), QStringList({"3=s3"}));
        QVERIFY(FileItem::exists(attachments(*target, 11) + "/\xe9t\xe9.jpg"));
        QVERIFY(!FileItem::exists(attachments(*target, 11) + "/compte-rendu.pdf"));
        QCOMPARE(FileItem::rawNames(attachments(*source, 7)),
                 QList<QByteArray>{"compte-rendu.pdf"});
    }
    // Not a byte lost.
    QVERIFY(::write(fd, rest.constData(), size_t(rest.size())) == ssize_t(rest.size()));
    QVERIFY(::close(fd) == 0);
    // The descriptor kept pointing at the original, which stayed in folder 7 in both cases, so the
    // bytes written after the move follow the old content with none lost.
    QCOMPARE(TestEnv::readFile(QFile::decodeName(file)), before + rest);
}

void TestActeTransfer::anotherProgramAtWork_data() {
    QTest::addColumn<bool>("sourceHeld"); // else the target dossier folder is held
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("told");
    // Appended only where the source lock could be taken, which lets the leftover be judged; when
    // dossier 12 is held, the leftover is not judged at all.
    const QString earlier = QStringLiteral(
        "\nDes pièces jointes d'un déplacement précédent attendaient d'être supprimées du "
        "dossier patient 12, mais rien ne permet de vérifier qu'elles sont identiques à leur "
        "copie : elles y restent, visibles (7 (2)).");
    // What an earlier move left hidden in the source is not judged either.
    QTest::newRow("the source dossier folder")
        << true << "12:7\t12:3\t"
        << "Les documents 7, 3 n'ont pas été déplacés vers le dossier patient 5 : le dossier "
           "patient 12 est occupé par Ormelin, ouvert dans une autre fenêtre de ce poste. Ils "
           "restent dans le dossier patient 12, avec leurs pièces jointes ; déplacez-les de "
           "nouveau dans un moment.";
    QTest::newRow("the target dossier folder")
        << false << "12:7\t"
        << "Le document 7 n'a pas été déplacé vers le dossier patient 5 : le dossier patient 5 "
           "est occupé par Ormelin, ouvert dans une autre fenêtre de ce poste. Il reste dans le "
           "dossier patient 12, avec ses pièces jointes ; déplacez-le de nouveau dans un "
           "moment." +
               earlier;
}

void TestActeTransfer::anotherProgramAtWork() {
    using namespace std::chrono_literals;
    QFETCH(bool, sourceHeld);
    QFETCH(QString, drop);
    QFETCH(QString, told);
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    const QByteArray dossier12 = FileItem::native(source->store.factesfolder);
    // A hidden leftover without any note, as an earlier move could have left it.
    QVERIFY(FileItem::makeFolder(dossier12 + "/.ormelin-suppression"));
    QVERIFY(FileItem::makeFolder(dossier12 + "/.ormelin-suppression/7"));
    QVERIFY(FileItem::writeNew(dossier12 + "/.ormelin-suppression/7/a.pdf", "a"));
    std::optional<HeldElsewhere> other;
    // Another window on this computer holds one dossier folder for the whole first drop.
    other.emplace(sourceHeld ? source->store.factesfolder : target->store.factesfolder);
    QVERIFY(other->held());

    ActeTransfer::Seams seams;
    seams.copyRoad = true;
    // A short wait, so the elapsed time below can be measured.
    seams.lockWait = 800ms;
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(told);
    QElapsedTimer waited;
    waited.start();
    const auto steps = ActeTransfer::run(drop, ActeTransfer::Move, source->party(), target->party(),
                                         prompter, fx->clock, seams);
    // Waited for once: the next document of the drop only tries.
    QVERIFY(waited.elapsed() >= 790);
    // At least one 800 ms wait and well under two: the first document waits, the second only tries
    // once.
    QVERIFY(waited.elapsed() < 1400);
    // Every piece ends DossierBusy with no new number.
    for (const ActeTransfer::Step& step : steps) {
        QCOMPARE(step.outcome, ActeTransfer::DossierBusy);
        QCOMPARE(step.newNumero, qint64(-1));
    }
    // Nothing stored, nothing moved.
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(target->listing().size(), 10);
    QVERIFY(source->reloads.isEmpty());
    QVERIFY(target->reloads.isEmpty());
    QVERIFY(FileItem::sameTree(expected, folder7));
    // The leftover stays hidden and unjudged only when the source dossier could not be locked.
    QCOMPARE(FileItem::exists(dossier12 + "/.ormelin-suppression"), sourceHeld);

    // Once it is done, the move goes; no lock file stays.
    other.reset();
    // Released: the same move now goes through and leaves no lock file in either folder.
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    if (sourceHeld)
        prompter.expectMessage(
            QStringLiteral("Des pièces jointes d'un déplacement précédent attendaient d'être "
                           "supprimées du dossier patient 12, mais rien ne permet de vérifier "
                           "qu'elles sont identiques à leur copie : elles y restent, visibles "
                           "(7 (2))."));
    QCOMPARE(outcomes(ActeTransfer::run("12:7\t", ActeTransfer::Move, source->party(),
                                        target->party(), prompter, fx->clock, seams)),
             QList{ActeTransfer::Done});
    QVERIFY(FileItem::sameTree(expected, attachments(*target, 11)));
    // The unverifiable leftover now lies in view as "7 (2)", not under a document number.
    QCOMPARE(besideDatabase(source->store), QList<QByteArray>{"7 (2)"});
    QCOMPARE(besideDatabase(target->store), QList<QByteArray>{"11"});
}

void TestActeTransfer::moveWhileAnotherCopyFiles() {
    // Eight documents are moved out of dossier 12 while another registry files thirty reports into
    // dossier 5, so both write new rows and attachment folders into dossier 5.
    constexpr int kMoved = 8, kFiled = 30;
    // Documents 8 to 15 of the source, each with its attachments.
    QString drag;
    for (int i = 0; i < kMoved; ++i) {
        // Source numbers 8 to 15, each with an a.pdf whose content names its document.
        const qint64 n = source->add(QStringLiteral("déplacé %1").arg(i));
        QVERIFY(FileItem::makeFolder(attachments(*source, n)));
        QVERIFY(FileItem::writeNew(attachments(*source, n) + "/a.pdf",
                                   "déplacé " + QByteArray::number(i)));
        drag += QStringLiteral("12:%1\t").arg(n);
    }
    // Reports for the target patient, received a while ago, each with its attachments.
    const QString import = fx->env.path(QStringLiteral("import"));
    for (int k = 0; k < kFiled; ++k) {
        const QString name = import + QStringLiteral("/R%1").arg(k);
        // Each report's text carries its own index, and its attachment a.pdf holds the same words,
        // so rows and attachments can be paired later.
        HprimText{.corps = {"classe " + QByteArray::number(k)}}.write(name +
                                                                      QStringLiteral(".txt"));
        TestEnv::writeFile(name + QStringLiteral("/a.pdf"), "classe " + QByteArray::number(k));
    }
    const QString data = fx->dataFolder();
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    QList<ActeTransfer::Step> steps;
    // The first function files the reports with its own registry, prompter and a clock two minutes
    // ahead, returning one outcome per filed item; the second runs the drop. filed[0] is what the
    // first returned.
    const QList<QByteArray> filed = runCopies(
        1,
        [&](int) {
            ScriptedPrompter quiet;
            FakeClock later;
            later.fNow = QDateTime::currentDateTime().addSecs(120);
            GestionPatients reg(quiet, later);
            QByteArray out;
            if (reg.InitCreate(data) != 0)
                return out;
            InboxFiling filing(import, &reg, later,
                               [](const QString&, const hprim&, bool) { return qint64(5); });
            filing.fLease = false;
            filing.fKeepLock = true;
            for (const InboxItem& item : InboxScan::items(import, 2026))
                if (item.receivedText)
                    out += QByteArray::number(int(filing.fileRow(item).outcome)) + '\n';
            return out;
        },
        [&] { steps = drop(drag, ActeTransfer::Move); });
    // All thirty filings gave outcome 0, and every moved document ended Done.
    QCOMPARE(filed[0], QByteArray("0\n").repeated(kFiled));
    for (const ActeTransfer::Step& step : std::as_const(steps))
        QCOMPARE(int(step.outcome), int(ActeTransfer::Done));

    // Every report and every moved document once, each with its own
    // attachments; no attachment folder without its document.
    QHash<QString, int> seen;
    QSet<qint64> numbers;
    // Every row of dossier 5 is scanned: numbers must be unique, and each moved or filed row is
    // identified by its subject or by its text from "classe " on; the ten initial rows match
    // neither and are skipped.
    SqlStatement st = target->store.factes.prepare("select numero, sujet, texte from actes");
    while (st.next()) {
        const qint64 n = st.integer(0);
        QVERIFY2(!numbers.contains(n), qPrintable(QString::number(n)));
        numbers.insert(n);
        const QString sujet = sqltotext(st.text(1));
        const QString texte = sqltotext(st.text(2));
        const qsizetype at = texte.indexOf(QStringLiteral("classe "));
        const QString what = sujet.startsWith(QStringLiteral("déplacé ")) ? sujet
                             : at < 0                                     ? QString()
                                                                          : texte.mid(at).trimmed();
        if (what.isEmpty())
            continue;
        ++seen[what];
        // Each row's a.pdf holds that row's identifying text, so no attachment landed under
        // another document's number.
        QCOMPARE(TestEnv::readFile(target->store.attachmentFolder(n) + QStringLiteral("/a.pdf")),
                 what.toUtf8());
    }
    // 38 distinct identities (8 moved plus 30 filed), each seen once: nothing lost, nothing
    // doubled.
    QCOMPARE(seen.size(), kMoved + kFiled);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    // Any numeric folder beside the database must belong to a row that exists.
    for (const QByteArray& name : besideDatabase(target->store))
        if (ChildName::isNumber(name))
            QVERIFY2(numbers.contains(name.toLongLong()), name.constData());
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
}

void TestActeTransfer::lockTakenOverDuringTheMove_data() {
    QTest::addColumn<bool>("copyRoad");
    QTest::addColumn<bool>("sourceTaken"); // else the target dossier folder's lock
    QTest::newRow("same disk, the source dossier") << false << true;
    QTest::newRow("same disk, the target dossier") << false << false;
    QTest::newRow("copy road, the source dossier") << true << true;
    QTest::newRow("copy road, the target dossier") << true << false;
}

void TestActeTransfer::lockTakenOverDuringTheMove() {
    QFETCH(bool, copyRoad);
    QFETCH(bool, sourceTaken);
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    // The folder of the dossier whose lock another program takes over.
    const QByteArray held = FileItem::native((sourceTaken ? source : target)->store.factesfolder);
    const QByteArray theirs =
        "4242\normelin\nACCUEIL\nm\nb\normelin-verrou\njeton autre\nutilisateur marie\n";
    ActeTransfer::Seams seams;
    seams.copyRoad = copyRoad;
    // Once the row is stored, another program's lock replaces this one by rename, as a program
    // that judged it stale would do.
    seams.stored = [&](qint64) {
        // Another program judged this one's lock stale, and took it over.
        QVERIFY(FileItem::writeNew(held + "/leur-verrou", theirs));
        QCOMPARE(::rename(held + "/leur-verrou", held + "/.ormelin-verrou"), 0);
    };
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(QStringLiteral(
        "Le document 7 n'a pas été déplacé vers le dossier patient 5 : pendant le déplacement, "
        "un autre exemplaire d'Ormelin a repris la main sur ce dossier ou sur le dossier "
        "patient 12, Ormelin n'ayant pas montré à temps sur ce poste qu'il y travaillait "
        "encore. Il reste dans le dossier patient 12, avec ses pièces jointes ; déplacez-le de "
        "nouveau dans un moment."));
    const auto steps = ActeTransfer::run("12:7\t", ActeTransfer::Move, source->party(),
                                         target->party(), prompter, fx->clock, seams);
    // LockLost with no new number: the stored row was taken back.
    QCOMPARE(outcomes(steps), QList{ActeTransfer::LockLost});
    QCOMPARE(steps[0].newNumero, qint64(-1));
    // Nothing left the source, nothing stays in the target; the other
    // program's lock is left as it is, and the move's record there, emptied.
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(target->listing().size(), 10);
    QVERIFY(FileItem::sameTree(expected, folder7));
    // Left in the taken-over folder: the other program's lock, untouched, and the move's record,
    // emptied.
    const QList<QByteArray> theirsLeft = {".ormelin-deplacement", ".ormelin-verrou"};
    QCOMPARE(besideDatabase(source->store),
             sourceTaken ? theirsLeft + QList<QByteArray>{"7"} : QList<QByteArray>{"7"});
    QCOMPARE(besideDatabase(target->store), sourceTaken ? QList<QByteArray>() : theirsLeft);
    QCOMPARE(TestEnv::readFile(QFile::decodeName(held + "/.ormelin-verrou")), theirs);
    // Once that program is gone, the next settling removes the empty record
    // and tells nothing.
    QCOMPARE(::unlink(held + "/.ormelin-verrou"), 0);
    // With the other lock gone, settling both dossiers removes the empty record and tells nothing.
    MoveRecord::Told told;
    MoveRecord::settle({12, 5}, *fx->app.fGestionPatients, Vouching::plain(), told);
    QVERIFY(told.isEmpty());
    QCOMPARE(besideDatabase(source->store), QList<QByteArray>{"7"});
    QCOMPARE(besideDatabase(target->store), QList<QByteArray>());
}

void TestActeTransfer::waitStoppedByTheUser() {
    using namespace std::chrono_literals;
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    // Dossier 5 is held for the whole run, so the move waits for it.
    HeldElsewhere other(target->store.factesfolder);
    QVERIFY(other.held());
    // The user stops at the wait's second step (the drop tells of its documents too).
    ScriptedProgress::Script script;
    // Stops at the second progress text starting with the wait text; the first is let through.
    script.stopAtNth(QStringLiteral("En attente"), 2);
    ScriptedProgress progress(script, QString());
    ActeTransfer::Seams seams;
    // A ten-second wait that the stop must cut short: the elapsed time stays under five seconds.
    seams.lockWait = 10s;
    seams.progress = &progress;
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    prompter.expectMessage(QStringLiteral(
        "Les documents 7, 3 n'ont pas été déplacés vers le dossier patient 5 : le déplacement "
        "a été arrêté. Ils restent dans le dossier patient 12, avec leurs pièces jointes."));
    QElapsedTimer waited;
    waited.start();
    const auto steps = ActeTransfer::run("12:7\t12:3\t", ActeTransfer::Move, source->party(),
                                         target->party(), prompter, fx->clock, seams);
    QVERIFY(waited.elapsed() < 5000);
    // The drop stops there: its next document is not moved, nor waited for.
    QCOMPARE(outcomes(steps), QList({ActeTransfer::Cancelled, ActeTransfer::Cancelled}));
    // Stopping the wait cancels the whole drop, and exactly two wait texts were shown, the second
    // being where the user stopped.
    QCOMPARE(script.textsWith(QStringLiteral("En attente")),
             QStringList(2, QStringLiteral("En attente d'Ormelin, ouvert dans une autre fenêtre "
                                           "de ce poste…")));
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(target->listing().size(), 10);
    QVERIFY(FileItem::sameTree(expected, folder7));
    QVERIFY(source->reloads.isEmpty());
    QVERIFY(target->reloads.isEmpty());
}

void TestActeTransfer::killedMoveIsSettledOnce_data() {
    QTest::addColumn<int>("moment");
    QTest::addColumn<bool>("copyRoad");
    // "kept", "undone": in the first dossier; "moved", "completed": in the
    // second (undone and completed are told).
    QTest::addColumn<QString>("after");
    // "first", "second": the opening of that dossier; "move": the next move
    // between them.
    QTest::addColumn<QString>("by");
    // One kill point: the moment the child dies at, whether it exists only on the copy road, and
    // where document 7 must end up.
    struct Case {
        const char* name;
        int moment;
        bool copyRoadOnly;
        const char* after;
    };
    // Killed on record, document 7 is kept untold; from the stored row until the copy is made the
    // move is undone; from the original set aside on it is completed; once the source row is
    // deleted it is simply moved, untold.
    const Case cases[] = {
        {"on record, not committed", ActeTransfer::OnRecord, false, "kept"},
        {"stored", ActeTransfer::Stored, false, "undone"},
        {"copy half made", kCopying, true, "undone"},
        {"copied, the original in place", ActeTransfer::Copied, true, "undone"},
        {"the original aside", ActeTransfer::Aside, true, "completed"},
        {"moved", ActeTransfer::Moved, false, "completed"},
        {"source row deleted", ActeTransfer::SourceRemoved, false, "moved"},
    };
    // Each case on each road it exists on, settled three ways: four cases on both roads and three
    // on the copy road only make eleven, times three settlers, 33 rows.
    for (const Case& c : cases)
        for (const bool copyRoad : {false, true})
            if (copyRoad || !c.copyRoadOnly)
                for (const char* by : {"first", "second", "move"})
                    QTest::addRow("%s, %s, by %s", c.name, copyRoad ? "copy road" : "same disk", by)
                        << c.moment << copyRoad << c.after << by;
}

void TestActeTransfer::killedMoveIsSettledOnce() {
    QFETCH(int, moment);
    QFETCH(bool, copyRoad);
    QFETCH(QString, after);
    QFETCH(QString, by);
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    // The child must have died by SIGKILL at the chosen point.
    QVERIFY(killedWhileMoving(moment, copyRoad));
    // A kill during the attachment copy must have left a copy-named item in dossier 5 for settling
    // to deal with.
    if (moment == kCopying) {
        const QList<QByteArray> names = besideDatabase(target->store);
        QVERIFY(std::any_of(names.cbegin(), names.cend(), AttachmentMove::isCopyName));
    }

    const bool inTarget = after == "moved" || after == "completed";
    // Only undone and completed moves are told; kept and moved ones tell nothing.
    const QString told =
        after == "undone" || after == "completed" ? settledText(inTarget) : QString();
    // By a move: the settlement's text is expected right after the new drop's question, and moving
    // document 3 still ends Done.
    if (by == "move") {
        // Told in the drop's report, before what the drop did.
        prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
        if (!told.isEmpty())
            prompter.expectMessage(told);
        QCOMPARE(outcomes(drop("12:3\t", ActeTransfer::Move)), QList{ActeTransfer::Done});
    } else {
        // By the opening of dossier 12 (first) or 5 (second): either one settles the move.
        QCOMPARE(opening(by == "first" ? 12 : 5), told);
    }
    // The document once, in one dossier, with its attachments whole.
    const QStringList first = source->listing(), second = target->listing();
    // Document 7 exists in exactly one dossier: at 7 in dossier 12 or at 11 in dossier 5.
    QCOMPARE(first.filter(QStringLiteral("=s7")).size() + second.filter("=s7").size(), 1);
    QCOMPARE(first.contains(QStringLiteral("7=s7")), !inTarget);
    QCOMPARE(second.contains(QStringLiteral("11=s7")), inTarget);
    QVERIFY(FileItem::sameTree(expected, inTarget ? attachments(*target, 11) : folder7));
    // Nothing else: no copy, nothing hidden, no record, no lock.
    QCOMPARE(besideDatabaseFiles(source->store),
             inTarget ? QList<QByteArray>() : QList<QByteArray>{"7"});
    QCOMPARE(besideDatabaseFiles(target->store),
             inTarget ? QList<QByteArray>{"11"} : QList<QByteArray>());
    // Settled once: nothing more to tell from either dossier.
    QCOMPARE(opening(12), QString());
    // A second settling from either side finds nothing left to tell.
    QCOMPARE(opening(5), QString());
}

void TestActeTransfer::settlingWaits_data() {
    QTest::addColumn<QString>("what"); // what keeps the move from being settled now
    QTest::newRow("another program at work in the first dossier") << "held";
    QTest::newRow("the second dossier's database cannot be read") << "unreadable";
}

void TestActeTransfer::settlingWaits() {
    QFETCH(QString, what);
    writeTree(attachments(*source, 7));
    // Killed once the row was stored, on one file system, so both dossiers keep a move record.
    QVERIFY(killedWhileMoving(ActeTransfer::Stored, false));
    const QString database = target->store.factesfolder + QStringLiteral("/Patient.rsdb");
    const QString aside = database + QStringLiteral(".ailleurs");
    std::optional<HeldElsewhere> other;
    if (what == "held") {
        other.emplace(source->store.factesfolder);
        QVERIFY(other->held());
    } else {
        // Dossier 5's database is renamed aside and a folder takes its name, so it cannot be
        // opened.
        QVERIFY(QFile::rename(database, aside));
        TestEnv::makeFolder(database);
    }
    // Left on record, untouched, and nothing told, from either dossier.
    QCOMPARE(opening(12), QString());
    // While something stands in the way, neither opening settles or tells anything, and both
    // records stay.
    QCOMPARE(opening(5), QString());
    QVERIFY(
        FileItem::exists(FileItem::native(source->store.factesfolder) + "/.ormelin-deplacement"));
    QVERIFY(
        FileItem::exists(FileItem::native(target->store.factesfolder) + "/.ormelin-deplacement"));
    // Settled at the next opening once it can be.
    other.reset();
    // With the hold released or the database back, opening dossier 5 undoes the move: document 7
    // stays in 12 and nothing is left behind.
    if (what == "unreadable") {
        QVERIFY(QDir(database).removeRecursively());
        QVERIFY(QFile::rename(aside, database));
    }
    QCOMPARE(opening(5), settledText(false));
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(target->listing().size(), 10);
    QCOMPARE(besideDatabaseFiles(source->store), QList<QByteArray>{"7"});
    QCOMPARE(besideDatabaseFiles(target->store), QList<QByteArray>());
}

void TestActeTransfer::moveAfterAWaitSettlesFirst_data() {
    QTest::addColumn<int>("moment");
    QTest::addColumn<bool>("completed"); // the killed move is completed; else undone
    QTest::newRow("killed once stored") << int(ActeTransfer::Stored) << false;
    QTest::newRow("killed once moved") << int(ActeTransfer::Moved) << true;
}

void TestActeTransfer::moveAfterAWaitSettlesFirst() {
    using namespace std::chrono_literals;
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    QFETCH(int, moment);
    QFETCH(bool, completed);
    // Killed on one file system either once stored (undone by settling) or once moved (completed).
    QVERIFY(killedWhileMoving(moment, false));
    // Another program holds the first dossier as the drop begins, then lets
    // go while the move waits for it: the killed move is settled under the
    // move's own locks, before anything is stored.
    std::optional<HeldElsewhere> other(std::in_place, source->store.factesfolder);
    QVERIFY(other->held());
    ScriptedProgress::Script script;
    // The hold on dossier 12 is released as soon as the wait text shows, so the run gets its locks
    // after waiting.
    script.atStep = [&other](const QString& what) {
        if (what.startsWith(QStringLiteral("En attente")))
            other.reset();
    };
    ScriptedProgress progress(script, QString());
    ActeTransfer::Seams seams;
    seams.lockWait = 10s;
    seams.progress = &progress;
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    // The settlement's text is expected right after the question, before anything this drop does.
    prompter.expectMessage(settledText(completed));
    const auto steps = ActeTransfer::run("12:7\t", ActeTransfer::Move, source->party(),
                                         target->party(), prompter, fx->clock, seams);
    // Moved once: by the settle, or by this drop after the settle undid the other.
    QCOMPARE(outcomes(steps), QList{completed ? ActeTransfer::Missing : ActeTransfer::Done});
    // Completed by the settle, document 7 is no longer in the source and the drop found it
    // Missing; undone, the drop moved it itself; either way it is now in dossier 5 once.
    QCOMPARE(source->listing(), QStringList({"3=s3"}));
    QCOMPARE(target->listing().size(), 11);
    QCOMPARE(target->listing().count(QStringLiteral("11=s7")), 1);
    QVERIFY(FileItem::sameTree(expected, attachments(*target, 11)));
    QCOMPARE(besideDatabaseFiles(source->store), QList<QByteArray>());
}

void TestActeTransfer::otherDossierDeleted_data() {
    QTest::addColumn<bool>("firstDeleted"); // else the second
    QTest::newRow("the first dossier") << true;
    QTest::newRow("the second dossier") << false;
}

void TestActeTransfer::otherDossierDeleted() {
    QFETCH(bool, firstDeleted);
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    // Killed with the attachments in the second dossier, or still in the first.
    QVERIFY(killedWhileMoving(firstDeleted ? ActeTransfer::Moved : ActeTransfer::Stored, false));
    FakeDossier& kept = firstDeleted ? *target : *source;
    // The other dossier's folder is removed whole, database and record included.
    QVERIFY(FileItem::removeTree(
        FileItem::native((firstDeleted ? source : target)->store.factesfolder)));
    // What remains stays as it is, untold; the record goes.
    QCOMPARE(opening(kept.patientNumber()), QString());
    // The kept dossier's row and attachments stay where the kill left them.
    QVERIFY(FileItem::sameTree(expected, firstDeleted ? attachments(*target, 11) : folder7));
    QCOMPARE(besideDatabaseFiles(kept.store),
             firstDeleted ? QList<QByteArray>{"11"} : QList<QByteArray>{"7"});
    QVERIFY(
        kept.listing().contains(firstDeleted ? QStringLiteral("11=s7") : QStringLiteral("7=s7")));
}

void TestActeTransfer::foreignRecordIsLeftAndToldOnce_data() {
    QTest::addColumn<bool>("otherUser"); // else writable by others
    QTest::newRow("another user's") << true;
    QTest::newRow("writable by other users") << false;
}

void TestActeTransfer::foreignRecordIsLeftAndToldOnce() {
    QFETCH(bool, otherUser);
    writeTree(attachments(*source, 7));
    QVERIFY(killedWhileMoving(ActeTransfer::Stored, false));
    const QByteArray record =
        FileItem::native(source->store.factesfolder) + "/.ormelin-deplacement";
    // The record gets another owner or becomes writable by all (0666); either way settling does
    // not trust it.
    QCOMPARE(otherUser ? ::chown(record.constData(), 65534, 65534)
                       : ::chmod(record.constData(), 0666),
             0);
    // Acted on by nobody, and told once a run.
    QCOMPARE(opening(12),
             QStringLiteral("Un fichier d'état d'un déplacement, « ") + FileItem::display(record) +
                 QStringLiteral(" », n'a pas été écrit par Ormelin sous cet utilisateur, ou "
                                "d'autres utilisateurs peuvent le modifier : il est laissé tel "
                                "quel, et rien n'est fait d'après lui."));
    // The first opening of dossier 12 names the record and acts on nothing; the second tells
    // nothing, as it is told once per run.
    QCOMPARE(opening(12), QString());
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    // The row stored in dossier 5 is still there, since dossier 12's record was not followed.
    QCOMPARE(target->listing().mid(10), QStringList({"11=s7"}));
    // The second dossier's own record settles the move; the other stays.
    QCOMPARE(opening(5), settledText(false));
    // Dossier 5's own record undoes the move from its side, while the distrusted file stays in
    // dossier 12 and is not told again.
    QCOMPARE(target->listing().size(), 10);
    QVERIFY(FileItem::exists(record));
    QCOMPARE(opening(12), QString());
}

void TestActeTransfer::lockThatCannotBeTaken_data() {
    QTest::addColumn<bool>("sourceBlocked"); // else the target dossier folder's lock
    QTest::addColumn<bool>("link");          // under the lock's name; else a folder
    QTest::newRow("a folder, the source dossier") << true << false;
    QTest::newRow("a link, the target dossier") << false << true;
}

void TestActeTransfer::lockThatCannotBeTaken() {
    QFETCH(bool, sourceBlocked);
    QFETCH(bool, link);
    const QByteArray folder7 = attachments(*source, 7);
    const QByteArray expected = writeAttachments7();
    QVERIFY(!expected.isEmpty());
    // What an earlier move left hidden in the source is judged only under its lock.
    const QByteArray dossier12 = FileItem::native(source->store.factesfolder);
    QVERIFY(FileItem::makeFolder(dossier12 + "/.ormelin-suppression"));
    QVERIFY(FileItem::makeFolder(dossier12 + "/.ormelin-suppression/7"));
    QVERIFY(FileItem::writeNew(dossier12 + "/.ormelin-suppression/7/a.pdf", "a"));
    // The lock's name in the blocked dossier is taken by a folder or by a symbolic link, neither
    // of which the program takes over.
    FakeDossier& blocked = sourceBlocked ? *source : *target;
    const QByteArray lock = FileItem::native(blocked.store.factesfolder) + "/.ormelin-verrou";
    if (link)
        QCOMPARE(::symlink("ailleurs", lock.constData()), 0);
    else
        QVERIFY(FileItem::makeFolder(lock));
    const QString shown = FileItem::display(lock);
    // The message names the blocked dossier and the lock as display shows it.
    const QString dossier = sourceBlocked ? QStringLiteral("12") : QStringLiteral("5");

    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    // When dossier 5 is blocked, dossier 12 was locked first, so its leftover is judged and its
    // sentence follows the block message.
    prompter.expectMessage(
        QStringLiteral("Les documents 7, 3 n'ont pas été déplacés vers le dossier patient 5 : le "
                       "dossier patient %1 ne peut pas être verrouillé (« %2 » n'est pas un "
                       "verrou qu'Ormelin peut reprendre). Ils restent dans le dossier patient "
                       "12, avec leurs pièces jointes ; si aucun exemplaire d'Ormelin ne "
                       "travaille dans le dossier patient %1, supprimez « .ormelin-verrou », "
                       "puis déplacez-les de nouveau.")
            .arg(dossier, shown) +
        (sourceBlocked
             ? QString()
             : QStringLiteral("\nDes pièces jointes d'un déplacement précédent attendaient "
                              "d'être supprimées du dossier patient 12, mais rien ne permet de "
                              "vérifier qu'elles sont identiques à leur copie : elles y "
                              "restent, visibles (7 (2)).")));
    QElapsedTimer waited;
    waited.start();
    const auto steps = drop("12:7\t12:3\t", ActeTransfer::Move);
    // A lock that can never be taken is not waited for.
    QVERIFY(waited.elapsed() < 5000); // nothing to wait for
    for (const ActeTransfer::Step& step : steps) {
        QCOMPARE(step.outcome, ActeTransfer::DossierBlocked);
        QCOMPARE(step.newNumero, qint64(-1));
        // Every step names the blocked dossier's patient and the lock as shown.
        QCOMPARE(step.blockedDossier, blocked.store.fPatientID);
        QCOMPARE(step.blockedLock, shown);
    }
    // Nothing stored, nothing moved; what is there is left for the user.
    QCOMPARE(source->listing(), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(target->listing().size(), 10);
    QVERIFY(FileItem::sameTree(expected, folder7));
    // The leftover stays hidden only when the source could not be locked.
    QCOMPARE(FileItem::exists(dossier12 + "/.ormelin-suppression"), sourceBlocked);
    // The folder or link is left in place for the user to remove.
    QCOMPARE(FileItem::kind(lock), link ? FileItem::Link : FileItem::Folder);

    // Once the user removed it, the move goes.
    QVERIFY(FileItem::removeTree(lock));
    // Once it is removed the same move goes through, and a leftover not judged before is now
    // shown.
    prompter.expectMessage(moveQuestion(), Prompter::AnswerYes);
    if (sourceBlocked)
        prompter.expectMessage(
            QStringLiteral("Des pièces jointes d'un déplacement précédent attendaient d'être "
                           "supprimées du dossier patient 12, mais rien ne permet de vérifier "
                           "qu'elles sont identiques à leur copie : elles y restent, visibles "
                           "(7 (2))."));
    QCOMPARE(outcomes(drop("12:7\t", ActeTransfer::Move)), QList{ActeTransfer::Done});
    QVERIFY(FileItem::sameTree(expected, attachments(*target, 11)));
    QCOMPARE(besideDatabase(source->store), QList<QByteArray>{"7 (2)"});
    QCOMPARE(besideDatabase(target->store), QList<QByteArray>{"11"});
}

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestActeTransfer)
#include "tst_actetransfer.moc"
