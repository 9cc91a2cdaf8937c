/*
 * Tests dragging documents from one patient's dossier window to another's. It covers the payload
 * the list builds, the question asked, the copy or move done on drop, and the record of the
 * dossier a drag started in. TwoDossiers builds a program with two patients and both dossier
 * windows open. Its drag selects rows and calls the list's drag handler; the tests then feed the
 * returned QMimeData to the target's ListeActes_AcceptsDrop and ListeActes_DropObject, as the view
 * would. Scripted dialogs answer each question and check every expected message was shown, while
 * recorded() reads the app's record, which a drop or the end of a drag clears. Two tests drive
 * real mouse drags through dragAndDrop, and one forks a child killed mid-move to check that
 * opening the dossier later undoes it.
 */
#include "app/GuiApp.h"
#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/FileItem.h"
#include "platform/PlainTextArea.h"
#include "support/AddDocument.h"
#include "support/FakeDossierWindow.h"
#include "support/Program.h"
#include "support/ReadOnlyItem.h"
#include "ui/dossier/ActeDragPayload.h"
#include "ui/dossier/ActeTransfer.h"
#include "ui/dossier/DocumentListQuery.h"
#include "ui/dossier/wActe.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/WBrisolt.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program with two patients: 1 holds documents 3 and 7 (1, 2, 4, 5 and 6
// deleted), 2 holds documents 1 to 10. Both dossiers open.
struct TwoDossiers : Program {
    wDossierPatient* source = nullptr; // patient 1
    wDossierPatient* target = nullptr; // patient 2

    // Patients get numbers in the order they are added, 1 then 2, which fill and CreateNewWDossier
    // rely on. The patient list is reloaded before the windows open; CreateNewWDossier's first
    // argument is the slot later read from fwDossier and its second the patient, so slot 0 holds
    // patient 1's dossier and slot 1 patient 2's.
    TwoDossiers() {
        add(QStringLiteral("Un"), QStringLiteral("Patient"));
        add(QStringLiteral("Deux"), QStringLiteral("Patient"));
        fill(1, 7, "s", {1, 2, 4, 5, 6});
        // Ten documents numbered 1 to 10, so documents dropped here take 11 and up, as the tests
        // expect.
        fill(2, 10, "t", {});
        w->reloadlistepatient(-1);
        w->CreateNewWDossier(0, 1);
        w->CreateNewWDossier(1, 2);
        source = w->fwDossier.at(0);
        target = w->fwDossier.at(1);
    }
    // Adds n documents whose subject is prefix plus index, for example "s7", whose text is "texte
    // " plus the subject and whose day of month is padded to two digits. The deletions come after
    // all adds, so each number in deleted exists when DelActe runs. A failed QVERIFY returns from
    // fill, and the test records the failure.
    static void fill(qint64 patient, int n, const char* prefix, const QList<int>& deleted) {
        GestionPatients& reg = *App::get().fGestionPatients;
        for (int i = 1; i <= n; ++i) {
            Acte a;
            a.fdateacte = QStringLiteral("2024-01-%1").arg(i, 2, 10, QLatin1Char('0'));
            a.fde = QStringLiteral("Dr l'Hôte");
            a.fsujet = QString::fromLatin1(prefix) + QString::number(i);
            a.ftexte = QStringLiteral("texte ") + a.fsujet;
            QVERIFY(addDocument(reg, patient, a) > 0);
        }
        GestionDossier d{reg};
        d.InitCreate(patient);
        for (int i : deleted)
            QVERIFY(d.DelActe(i));
    }
    // Each row as number, "=", subject, in view order, for example "3=s3"; rowNumber turns a view
    // row into the document's number, so the result follows the current sort.
    static QStringList listed(wDossierPatient* d) {
        QStringList out;
        for (int r = 0; r < d->ListeActes->rowCountList(); ++r)
            out << QString::number(d->rowNumber(r)) + '=' +
                       d->ListeActes->cell(r, DocumentListQuery::Sujet);
        return out;
    }
    // Document numbers of the selected rows, in the order selectedRows gives them.
    static QList<qint64> selected(wDossierPatient* d) {
        QList<qint64> out;
        for (int r : d->ListeActes->selectedRows())
            out << d->rowNumber(r);
        return out;
    }
    // Clears first, so only the given numbers end up selected; numbers not listed are skipped, and
    // an empty list leaves nothing selected, so the list's drag then starts nothing.
    static void select(wDossierPatient* d, const QList<qint64>& numbers) {
        d->ListeActes->clearSelection();
        for (int r = 0; r < d->ListeActes->rowCountList(); ++r)
            if (numbers.contains(d->rowNumber(r)))
                d->ListeActes->setSelected(r, true);
    }
    // The drag of the given rows of from, as the list starts it.
    static std::unique_ptr<QMimeData> drag(wDossierPatient* from, const QList<qint64>& numbers) {
        select(from, numbers);
        // ListeActes_DragRow hands back a new QMimeData, or null when nothing is selected, and
        // records the source dossier; the unique_ptr takes ownership of it.
        return std::unique_ptr<QMimeData>(from->ListeActes_DragRow());
    }
    // The dossier window recorded when a drag started; null once a drop, the end of the drag or
    // that window's closing has cleared it.
    QObject* recorded() const { return app.fdragdossierpatient.object(); }
};

// Centre of the Date cell of the given view row; visualRect is in viewport coordinates, so the
// point suits mouse events sent to the list's viewport.
QPoint rowCenter(wDossierPatient* d, int row) {
    return d->ListeActes->visualRect(d->ListeActes->model()->index(row, DocumentListQuery::Date))
        .center();
}

// Notes when a drag first reaches a widget.
class DragArrival : public QObject {
public:
    // The filter returns false, so the target still gets every event; seen stays true once a
    // DragEnter or DragMove has passed.
    explicit DragArrival(QWidget* target) { target->installEventFilter(this); }
    bool seen = false;
    bool eventFilter(QObject*, QEvent* event) override {
        seen = seen || event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
        return false;
    }
};

// Presses the mouse on from at start, drags to end on to and releases it
// there. A real drag runs its own loop: the pointer goes on from inside it,
// towards end again and again, and lets go only once to has seen the drag,
// however slow the machine. Offscreen a drag reaches no window: there it lets
// go once the pointer has moved.
bool dragAndDrop(QWidget* from, QPoint start, QWidget* to, QPoint end) {
    // Only under xcb does a drag reach another window; elsewhere the release comes after two moves
    // of the timer.
    const bool reachesWindows = QGuiApplication::platformName() == QLatin1String("xcb");
    DragArrival arrival(to);
    bool released = false;
    int moves = 0;
    // A real drag runs inside QDrag's own event loop, entered from the mouse moves below, so the
    // moves and the release come from a 100 ms timer that keeps firing within that loop; connected
    // with to as context, the handler goes if to is destroyed.
    QTimer step;
    step.setInterval(100);
    QObject::connect(&step, &QTimer::timeout, to, [&] {
        if (arrival.seen || (!reachesWindows && moves >= 2)) {
            step.stop();
            QTest::mouseRelease(to, Qt::LeftButton, {}, end);
            released = true;
            return;
        }
        // The pointer alternates between end minus (10, 10) and end, so each move really changes
        // position: move 0 goes to end minus (10, 10), move 1 to end, move 2 back again.
        QTest::mouseMove(to, moves++ % 2 ? end : end - QPoint(10, 10));
    });
    step.start();
    // The press and two moves, the last 40 pixels right of the press, carry the pointer past the
    // drag distance so the list starts its drag; the move that starts it returns only when the
    // drag ends.
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    QTest::mouseMove(from, start + QPoint(5, 5));
    QTest::mouseMove(from, start + QPoint(40, 5));
    // Waits up to 30 seconds for the release; false means the drag never ended and the caller's
    // QVERIFY fails.
    return QTest::qWaitFor([&] { return released; }, 30000);
}

QString moveQuestion() {
    // Arguments 1 and 2 are the source and target patients, whatever the number of documents: the
    // same question is expected for one document and for two.
    return ActeTransfer::question(ActeTransfer::Move, 1, 2);
}

} // namespace

class TestDossierDragDrop : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void dragCarriesTheSelection();
    void dropCopiesOrMoves_data();
    void dropCopiesOrMoves();
    void answerNo();
    void stoppedBetweenDocuments();
    void nothingElseStartsDuringADrop();
    void dropsTakenOnlyFromTheRecordedDossier();
    void staleOrForeignDropsDoNothing();
    void openDocumentSavedBeforeItGoes();
    void refusedSourceDeleteIsTold();
    void moveTakesTheAttachments();
    void openingSettlesAKilledMove();
    void draggingKeepsTheRows();
    void realDragBetweenTwoWindows_data();
    void realDragBetweenTwoWindows();
};

void TestDossierDragDrop::cleanup() {
    // Runs after each test function; deleting the windows the test left means the next one starts
    // without any.
    GuiFixture::deleteWindows();
}

void TestDossierDragDrop::dragCarriesTheSelection() {
    TwoDossiers p;
    QCOMPARE(TwoDossiers::listed(p.source), QStringList({"3=s3", "7=s7"}));
    auto obj = TwoDossiers::drag(p.source, {3, 7});
    QVERIFY(obj);
    // Each entry is patient, ":", number and a tab, the bottom row first: in ascending order 7 is
    // below 3, so "1:7" leads.
    QCOMPARE(obj->text(), QString("1:7\t1:3\t"));
    // The second kind of data the target requires before it takes a drop.
    QCOMPARE(obj->data("ormelin"), QByteArray("0"));
    // Starting the drag records the source dossier window.
    QCOMPARE(p.recorded(), p.source);

    // Sorted the other way, the bottom row comes first all the same.
    p.source->ListeActes->sortOn(DocumentListQuery::Numero, Qt::DescendingOrder);
    obj = TwoDossiers::drag(p.source, {3, 7});
    QCOMPARE(obj->text(), QString("1:3\t1:7\t"));

    // Without a selection no drag starts and the record stays.
    QVERIFY(!TwoDossiers::drag(p.target, {}));
    QCOMPARE(p.recorded(), p.source);
}

void TestDossierDragDrop::dropCopiesOrMoves_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("sourceAfter");
    QTest::addColumn<int>("sourceSelected");
    // A move rebuilds the source list, a copy leaves it as it was.
    QTest::newRow("move") << int(Qt::MoveAction) << QStringList{} << 0;
    // A copy leaves both source rows selected as they were before the drop.
    QTest::newRow("copy") << int(Qt::CopyAction) << QStringList{"3=s3", "7=s7"} << 2;
}

void TestDossierDragDrop::dropCopiesOrMoves() {
    QFETCH(int, action);
    QFETCH(QStringList, sourceAfter);
    QFETCH(int, sourceSelected);
    TwoDossiers p;
    const auto obj = TwoDossiers::drag(p.source, {3, 7});
    // Accepted: the payload has both kinds of data, comes from the recorded dossier's list and
    // lands on another dossier.
    QVERIFY(p.target->ListeActes_AcceptsDrop(*obj, p.source->ListeActes));
    // The question depends on the action; Yes lets the transfer run.
    p.dialogs.script.expectMessage(
        ActeTransfer::question(action == Qt::CopyAction ? ActeTransfer::Copy : ActeTransfer::Move,
                               1, 2),
        Prompter::AnswerYes);
    p.target->ListeActes_DropObject(*obj, Qt::DropAction(action), p.source->ListeActes);
    VERIFY_SCRIPT_USED(p.dialogs.script);

    // The target's first ten rows are its own; the bottom row was taken first, so s7 became 11 and
    // s3 12, and only the last one added is selected.
    QCOMPARE(TwoDossiers::listed(p.target).mid(10), QStringList({"11=s7", "12=s3"}));
    QCOMPARE(TwoDossiers::selected(p.target), QList<qint64>{12});
    QCOMPARE(TwoDossiers::listed(p.source), sourceAfter);
    QCOMPARE(TwoDossiers::selected(p.source).size(), sourceSelected);
    // A drop ends the record, whatever its outcome.
    QCOMPARE(p.recorded(), nullptr);
    // A copy keeps the sender and the text, not only the subject.
    Acte a;
    QVERIFY(p.target->fGestionDossier->GetActe(11, a));
    QCOMPARE(a.fde, QString("Dr l'Hôte"));
    QCOMPARE(a.ftexte, QString("texte s7"));
}

void TestDossierDragDrop::answerNo() {
    TwoDossiers p;
    const auto obj = TwoDossiers::drag(p.source, {3, 7});
    // No leaves both dossiers as they were, yet the record is gone all the same.
    p.dialogs.script.expectMessage(moveQuestion(), Prompter::AnswerNo);
    p.target->ListeActes_DropObject(*obj, Qt::MoveAction, p.source->ListeActes);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(TwoDossiers::listed(p.source).size(), 2);
    QCOMPARE(TwoDossiers::listed(p.target).size(), 10);
    QCOMPARE(p.recorded(), nullptr);
}

void TestDossierDragDrop::stoppedBetweenDocuments() {
    TwoDossiers p;
    const auto obj = TwoDossiers::drag(p.source, {3, 7});
    p.dialogs.script.expectMessage(moveQuestion(), Prompter::AnswerYes);
    // The progress is stopped once its text contains "(2 sur 2)", that is, as the second document
    // comes up.
    p.dialogs.progressScript.stopWhen = QStringLiteral("(2 sur 2)");
    p.target->ListeActes_DropObject(*obj, Qt::MoveAction, p.source->ListeActes);
    VERIFY_SCRIPT_USED(p.dialogs.script); // what was not begun is not reported
    QCOMPARE(p.dialogs.progressScript.titles,
             QStringList{QStringLiteral("Déplacement des documents")});
    // The first progress text names document 7, the bottom row, taken first.
    QCOMPARE(p.dialogs.progressScript.texts.first(), QStringLiteral("Document n° 7 (1 sur 2)"));
    // The first moved, the second where it was, both lists showing it.
    QCOMPARE(TwoDossiers::listed(p.target).mid(10), QStringList({"11=s7"}));
    QCOMPARE(TwoDossiers::listed(p.source), QStringList({"3=s3"}));
    QCOMPARE(p.recorded(), nullptr);
}

void TestDossierDragDrop::nothingElseStartsDuringADrop() {
    TwoDossiers p;
    const auto obj = TwoDossiers::drag(p.source, {7});
    p.dialogs.script.expectMessage(moveQuestion(), Prompter::AnswerYes);
    bool tried = false;
    // atStep runs at each progress step; tried makes the nested attempts run once, on the first
    // step, while the drop is under way.
    p.dialogs.progressScript.atStep = [&](const QString&) {
        if (tried)
            return;
        tried = true;
        // Another drag, another drop: neither starts, nothing is asked.
        QVERIFY(!TwoDossiers::drag(p.source, {3}));
        // A payload built by hand with both kinds of data, as a second drag would carry.
        const auto other = std::make_unique<QMimeData>();
        other->setText(QStringLiteral("1:3\t"));
        other->setData(ActeDragPayload::privateType(), ActeDragPayload::privateData(0));
        // Refused while a drop is running; the drop call that follows asks nothing either, since
        // the script expects a single question.
        QVERIFY(!p.target->ListeActes_AcceptsDrop(*other, p.source->ListeActes));
        p.target->ListeActes_DropObject(*other, Qt::MoveAction, p.source->ListeActes);
        // The drop under way keeps its record.
        QCOMPARE(p.recorded(), p.source);
    };
    p.target->ListeActes_DropObject(*obj, Qt::MoveAction, p.source->ListeActes);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(tried);
    QCOMPARE(p.dialogs.progressScript.titles,
             QStringList{QStringLiteral("Déplacement des documents")});
    QCOMPARE(TwoDossiers::listed(p.target).mid(10), QStringList({"11=s7"}));
    QCOMPARE(TwoDossiers::listed(p.source), QStringList({"3=s3"}));
}

void TestDossierDragDrop::dropsTakenOnlyFromTheRecordedDossier() {
    TwoDossiers p;
    auto obj = TwoDossiers::drag(p.source, {3});
    QObject* list = p.source->ListeActes;
    // The baseline: the same payload is accepted from the recorded source list onto the other
    // dossier.
    QVERIFY(p.target->ListeActes_AcceptsDrop(*obj, list));
    // Not on its own list, not from another program (no source widget) or
    // another widget, not without both kinds of data.
    QVERIFY(!p.source->ListeActes_AcceptsDrop(*obj, list));
    QVERIFY(!p.target->ListeActes_AcceptsDrop(*obj, nullptr));
    QVERIFY(!p.target->ListeActes_AcceptsDrop(*obj, p.target->ListeActes));
    // p.source is the dossier window itself, not its list.
    QVERIFY(!p.target->ListeActes_AcceptsDrop(*obj, p.source));
    QMimeData textOnly;
    textOnly.setText(obj->text());
    QVERIFY(!p.target->ListeActes_AcceptsDrop(textOnly, list));
    QMimeData typeOnly;
    typeOnly.setData("ormelin", "0");
    QVERIFY(!p.target->ListeActes_AcceptsDrop(typeOnly, list));

    // Once the drag has ended, its data are stale.
    p.app.fdragdossierpatient.reset();
    QVERIFY(!p.target->ListeActes_AcceptsDrop(*obj, list));

    // The recorded window closing ends the record.
    obj = TwoDossiers::drag(p.source, {3});
    QCOMPARE(p.recorded(), p.source);
    // Closing the source dossier window clears the record at once, before any drop.
    p.source->close();
    QCOMPARE(p.recorded(), nullptr);
    QVERIFY(!p.target->ListeActes_AcceptsDrop(*obj, list));
}

void TestDossierDragDrop::staleOrForeignDropsDoNothing() {
    TwoDossiers p;
    // A drop while nothing is recorded: nothing at all.
    QMimeData foreign;
    // Both kinds of data, naming documents 7 and 3 of patient 1, but dropped with no source
    // widget.
    foreign.setText("1:7\t1:3\t");
    foreign.setData("ormelin", "0");
    // No record: the drop is ignored and nothing changes.
    p.target->ListeActes_DropObject(foreign, Qt::MoveAction, nullptr);
    QCOMPARE(TwoDossiers::listed(p.source).size(), 2);

    // The same payload from outside while a drag is recorded: nothing is
    // copied, and the record goes.
    const auto obj = TwoDossiers::drag(p.source, {3});
    // Here a record exists, yet a drop with no source widget still copies nothing, and it clears
    // the record.
    p.target->ListeActes_DropObject(foreign, Qt::MoveAction, nullptr);
    QCOMPARE(p.recorded(), nullptr);
    QCOMPARE(TwoDossiers::listed(p.source).size(), 2);
    QCOMPARE(TwoDossiers::listed(p.target).size(), 10);

    // A payload naming another patient than the recorded dossier's.
    const auto again = TwoDossiers::drag(p.source, {3});
    QMimeData other;
    // The entries name patients 2 and 3, while the record is patient 1's dossier.
    other.setText("2:1\t3:1\t");
    other.setData("ormelin", "0");
    p.target->ListeActes_DropObject(other, Qt::MoveAction, p.source->ListeActes);
    QCOMPARE(p.recorded(), nullptr);
    QCOMPARE(TwoDossiers::listed(p.target).size(), 10);
}

void TestDossierDragDrop::openDocumentSavedBeforeItGoes() {
    TwoDossiers p;
    // Opens document 7 in a window, then edits its text as a user would: unchecking the read-only
    // box and running its handler makes the body editable.
    TwoDossiers::select(p.source, {7});
    p.source->VoirActe();
    QPointer<wActe> shown = p.source->fwActes.at(0);
    QVERIFY(shown);
    shown->CheckBoxReadOnly->setChecked(false);
    shown->CheckBoxReadOnly_Action();
    shown->CorpsActe->selectAll();
    shown->CorpsActe->insertPlainText("texte modifié"); // as typed
    // The drag starts while the window still holds the unsaved text.
    const auto obj = TwoDossiers::drag(p.source, {7});
    p.dialogs.script.expectMessage(ActeTransfer::question(ActeTransfer::Copy, 1, 2),
                                   Prompter::AnswerYes);
    p.target->ListeActes_DropObject(*obj, Qt::CopyAction, p.source->ListeActes);
    // The window is closed or already deleted, hence the QPointer check, and its slot is freed.
    QVERIFY(!shown || shown->isClosed());
    QCOMPARE(p.source->fwActes.at(0), nullptr);
    Acte a;
    QVERIFY(p.target->fGestionDossier->GetActe(11, a));
    // Both copies hold the typed text, so the window was saved before the copy read document 7.
    QCOMPARE(a.ftexte, QString("texte modifié"));
    QVERIFY(p.source->fGestionDossier->GetActe(7, a));
    QCOMPARE(a.ftexte, QString("texte modifié"));
}

void TestDossierDragDrop::refusedSourceDeleteIsTold() {
    TwoDossiers p;
    // A trigger aborts every delete in the source dossier's table, so the copy into the target
    // succeeds and the removal from the source fails.
    QVERIFY(p.source->fGestionDossier->factes.exec(
        "create trigger t before delete on actes begin select raise(abort,'x'); end;"));
    const auto obj = TwoDossiers::drag(p.source, {7});
    p.dialogs.script.expectMessage(moveQuestion(), Prompter::AnswerYes);
    p.dialogs.script.expectMessage(QStringLiteral(
        "Le document 7 a été copié dans le dossier patient 2, mais n'a pas pu être retiré du "
        "dossier patient 1 : il s'y trouve encore."));
    p.target->ListeActes_DropObject(*obj, Qt::MoveAction, p.source->ListeActes);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // Both dossiers then list document 7.
    QCOMPARE(TwoDossiers::listed(p.source), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(TwoDossiers::listed(p.target).mid(10), QStringList{"11=s7"});
    QCOMPARE(p.recorded(), nullptr);
}

void TestDossierDragDrop::moveTakesTheAttachments() {
    TwoDossiers p;
    // The attachment folders of documents 7 and 3 as native byte paths, so names that are not
    // valid UTF-8 can be made.
    const QByteArray folder7 = FileItem::native(p.source->fGestionDossier->attachmentFolder(7));
    const QByteArray folder3 = FileItem::native(p.source->fGestionDossier->attachmentFolder(3));
    QVERIFY(FileItem::makeFolder(folder7));
    QVERIFY(FileItem::writeNew(folder7 + "/bilan.pdf", "pdf"));
    // A subfolder and a file whose names hold bytes outside UTF-8; they must arrive byte for byte.
    QVERIFY(FileItem::makeFolder(folder7 + "/images \xe9"));
    QVERIFY(FileItem::writeNew(folder7 + "/images \xe9/\xff.jpg", "jpg"));
    QVERIFY(FileItem::makeFolder(folder3));
    QVERIFY(FileItem::writeNew(folder3 + "/lettre.pdf", "lettre"));
    // A copy of folder 7 as it was, to compare the moved tree with.
    const QByteArray expected7 = FileItem::native(p.env.path("expected7"));
    QVERIFY(FileItem::copyTree(folder7, expected7));

    // A window on document 7 saves it before anything moves.
    TwoDossiers::select(p.source, {7});
    p.source->VoirActe();
    QPointer<wActe> shown = p.source->fwActes.at(0);
    QVERIFY(shown);
    // Only the subject is edited; the move carries the saved subject, as the target's row 11
    // shows.
    shown->sujetacte->setText(QStringLiteral("bilan modifié"));
    auto obj = TwoDossiers::drag(p.source, {7});
    p.dialogs.script.expectMessage(moveQuestion(), Prompter::AnswerYes);
    p.target->ListeActes_DropObject(*obj, Qt::MoveAction, p.source->ListeActes);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(!shown || shown->isClosed());
    QCOMPARE(TwoDossiers::listed(p.source), QStringList{"3=s3"});
    QCOMPARE(TwoDossiers::listed(p.target).mid(10), QStringList{"11=bilan modifié"});
    // The old folder is gone and folder 11 holds the same tree.
    QVERIFY(!FileItem::exists(folder7));
    QVERIFY(FileItem::sameTree(expected7,
                               FileItem::native(p.target->fGestionDossier->attachmentFolder(11))));
    // The moved document shows them in its new dossier.
    TwoDossiers::select(p.target, {11});
    p.target->VoirActe();
    QVERIFY(p.target->fwActes.at(0));
    QStringList names = p.target->fwActes.at(0)->PJnames->text().split(QStringLiteral(", "));
    names.sort();
    // The byte that is not UTF-8 shows as the replacement character U+FFFD; the label names only
    // the entries at the top of the folder.
    QCOMPARE(names, QStringList({"bilan.pdf", QStringLiteral("images \uFFFD")}));
    // Qt's clean-up cannot name them.
    p.target->fwActes.at(0)->close();
    // Removed through FileItem, which takes the native names.
    QVERIFY(
        FileItem::removeTree(FileItem::native(p.target->fGestionDossier->attachmentFolder(11))));
    QVERIFY(FileItem::removeTree(expected7));

    // Attachments that cannot leave: the document stays, with them, and it is told.
    ReadOnlyItem stuck(FileItem::display(folder3));
    if (!stuck.holds())
        QSKIP("this file system cannot make a folder immutable");
    obj = TwoDossiers::drag(p.source, {3});
    p.dialogs.script.expectMessage(moveQuestion(), Prompter::AnswerYes);
    p.dialogs.script.expectMessage(QStringLiteral(
        "Le document 3 n'a pas été déplacé vers le dossier patient 2 : ses pièces jointes n'ont "
        "pas pu y être transférées. Il reste dans le dossier patient 1, avec ses pièces "
        "jointes."));
    p.target->ListeActes_DropObject(*obj, Qt::MoveAction, p.source->ListeActes);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // Released before the checks, so the folder can be read and later removed.
    stuck.release();
    QCOMPARE(TwoDossiers::listed(p.source), QStringList{"3=s3"});
    QCOMPARE(TwoDossiers::listed(p.target).size(), 11);
    QCOMPARE(TestEnv::readFile(FileItem::display(folder3) + "/lettre.pdf"), QByteArray("lettre"));
    // No attachment folder is left for number 12, the number the document would have taken.
    QVERIFY(!FileItem::exists(p.target->fGestionDossier->attachmentFolder(12)));
    QCOMPARE(p.recorded(), nullptr);
}

void TestDossierDragDrop::openingSettlesAKilledMove() {
    // A bare Program instead of TwoDossiers: patient 1's dossier must stay closed, since its
    // opening is what settles the move.
    Program p;
    p.add(QStringLiteral("Un"), QStringLiteral("Patient"));
    p.add(QStringLiteral("Deux"), QStringLiteral("Patient"));
    TwoDossiers::fill(1, 7, "s", {1, 2, 4, 5, 6});
    TwoDossiers::fill(2, 10, "t", {});
    // Document 7's attachments, written under patient 1's dossier folder.
    const QString folder7 = p.reg().dossierFolder(1) + QStringLiteral("/7");
    TestEnv::writeFile(folder7 + QStringLiteral("/bilan.pdf"), "pdf");
    p.w->CreateNewWDossier(1, 2);
    wDossierPatient* second = p.w->fwDossier.at(1);
    QVERIFY(second);
    // Another copy of the program moves document 7 into the second dossier,
    // and is killed once its new row is stored.
    const pid_t child = ::fork();
    if (child == 0) {
        ScriptedPrompter yes;
        yes.expectMessage(moveQuestion(), Prompter::AnswerYes);
        GestionPatients reg(yes, p.clock);
        if (reg.InitCreate(p.dataFolder()) != 0)
            ::_exit(2);
        GestionDossier from(reg), to(reg);
        from.InitCreate(1);
        to.InitCreate(2);
        struct Window : QObject, FakeDossierWindow {
            using FakeDossierWindow::FakeDossierWindow;
        } fromWindow(1), toWindow(2);
        ActeTransfer::Seams seams;
        // Called between the transfer's steps; at Stored the child sends itself SIGKILL, so
        // nothing after the new row is stored runs, no cleanup included.
        seams.between = [](ActeTransfer::Moment m) {
            if (m == ActeTransfer::Stored)
                ::kill(::getpid(), SIGKILL);
        };
        ActeTransfer::run("1:7\t", ActeTransfer::Move,
                          {WindowRef<DossierWindowLink>(&fromWindow), &from, {}},
                          {WindowRef<DossierWindowLink>(&toWindow), &to, {}}, yes, p.clock, seams);
        ::_exit(3);
    }
    int status = 0;
    // The parent waits for this child and requires it to have died by a signal.
    QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status));
    // The second dossier, open meanwhile, shows the document too.
    second->reloadlisteActes(-1);
    QCOMPARE(TwoDossiers::listed(second).mid(10), QStringList{"11=s7"});

    // Opening the first dossier undoes the move, says so, and the second
    // dossier's list no longer shows it.
    p.dialogs.script.expectMessage(QStringLiteral(
        "Le déplacement du document 7 du dossier patient 1 vers le dossier patient 2 avait été "
        "interrompu ; il a été annulé : le document est resté dans le dossier patient 1, avec "
        "ses pièces jointes."));
    // Opening patient 1 into slot 0 finds the interrupted move and undoes it.
    p.w->CreateNewWDossier(0, 1);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(TwoDossiers::listed(p.w->fwDossier.at(0)), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(TwoDossiers::listed(second).size(), 10);
    QCOMPARE(TestEnv::readFile(folder7 + QStringLiteral("/bilan.pdf")), QByteArray("pdf"));
    // Patient 2's folder holds only its database: no attachment folder remains there.
    QCOMPARE(FileItem::names(p.reg().dossierFolder(2)), QStringList{"Patient.rsdb"});
}

void TestDossierDragDrop::draggingKeepsTheRows() {
    // The list's own drag, dropped back where it started: no row leaves the
    // list, and the record ends with the drag.
    TwoDossiers p;
    p.target->hide(); // not under the pointer
    p.source->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.source));
    TwoDossiers::select(p.source, {3, 7});
    QWidget* view = p.source->ListeActes->viewport();
    const QPoint from = rowCenter(p.source, 0);
    // Dragged 60 pixels down within the same viewport, onto its own list.
    QVERIFY(dragAndDrop(view, from, view, from + QPoint(0, 60)));
    QCOMPARE(TwoDossiers::listed(p.source), QStringList({"3=s3", "7=s7"}));
    QCOMPARE(p.recorded(), nullptr);
}

void TestDossierDragDrop::realDragBetweenTwoWindows_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("sourceAfter");
    QTest::addColumn<QStringList>("targetAdded");
    QTest::newRow("moved") << int(Prompter::AnswerYes) << QStringList{}
                           << QStringList{"11=s7", "12=s3"};
    // The drop was taken as a move, yet the rows stay: they were not moved.
    QTest::newRow("declined") << int(Prompter::AnswerNo) << QStringList{"3=s3", "7=s7"}
                              << QStringList{};
}

void TestDossierDragDrop::realDragBetweenTwoWindows() {
    QFETCH(int, answer);
    QFETCH(QStringList, sourceAfter);
    QFETCH(QStringList, targetAdded);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a display (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    TwoDossiers p;
    // Placed apart, so the target's viewport lies outside the source window.
    p.source->move(0, 0);
    p.target->move(760, 0);
    for (wDossierPatient* d : {p.source, p.target}) {
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(d));
    }
    TwoDossiers::select(p.source, {3, 7});
    p.dialogs.script.expectMessage(moveQuestion(), Prompter::Answer(answer));
    QWidget* to = p.target->ListeActes->viewport();
    // The press falls on row 1 of the ascending list, one of the two selected rows, so the drag
    // carries both.
    QVERIFY(dragAndDrop(p.source->ListeActes->viewport(), rowCenter(p.source, 1), to,
                        to->rect().center()));
    // Waits up to 5 seconds for the expected question to have been used.
    QTRY_VERIFY_WITH_TIMEOUT(p.dialogs.script.allUsed(), 5000);
    QCOMPARE(TwoDossiers::listed(p.target).mid(10), targetAdded);
    QCOMPARE(TwoDossiers::listed(p.source), sourceAfter);
    QCOMPARE(p.recorded(), nullptr);
}

QTEST_MAIN(TestDossierDragDrop)
#include "tst_dossier_dragdrop.moc"
