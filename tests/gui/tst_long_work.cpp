#include "app/GuiApp.h"
#include "app/SuperListBox.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "platform/Dialogs.h"
#include "platform/ElidedLabel.h"
#include "platform/LongWork.h"
#include "platform/MenuDispatch.h"
#include "platform/ProgressDialog.h"
#include "support/AnswerGaps.h"
#include "support/HprimText.h"
#include "support/Program.h"
#include "support/ShownProgress.h"
#include "ui/main/InboxFiling.h"
#include "ui/main/InboxScan.h"
#include "ui/main/WBrisolt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

namespace {

// The cursor the program shows over every window, or Qt's default (the
// arrow) when it shows none of its own.
Qt::CursorShape cursorShown() {
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

// The progress dialogs on screen.
// Steps progress with what until ms have passed since the first step.
void stepFor(Progress& progress, const QString& what, qint64 ms, qint64 done = 1,
             qint64 total = 4) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        progress.step(what, done, total);
        QThread::msleep(5);
    }
}

// Closes a window as its close box does: an event from the window system
// (which sendEvent would not keep).
void closeBox(QWidget* w) {
    QCloseEvent e;
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(w, &e);
}

// The program with Jean Dupont registered and received reports of his in the
// import folder, each with an attachment folder.
struct Reports : Program {
    qint64 dupont =
        add(QStringLiteral("Jean"), QStringLiteral("Dupont"), QStringLiteral("1960-02-01"));
    explicit Reports(const QStringList& names) {
        for (const QString& name : names) {
            writeHprim(name + QStringLiteral(".txt"), "JEAN", "DUPONT", "01/02/1960");
            TestEnv::writeFile(in(name + QStringLiteral("/a.pdf")), QByteArray(3000, 'a'));
            TestEnv::writeFile(in(name + QStringLiteral("/b.pdf")), "b");
        }
        showInbox();
        QStringList shown;
        for (const QString& name : names)
            shown.append(name + QStringLiteral(".txt"));
        selectFiles(shown);
    }
    // The names the inbox shows, top to bottom: the order in which they are filed.
    QStringList rows() const {
        QStringList out;
        for (int r = 0; r < w->ListeRecus->rowCountList(); ++r)
            out.append(w->ListeRecus->cell(r, InboxScan::Fichier));
        return out;
    }
    qint64 filed() {
        GestionDossier d(reg());
        d.InitCreate(dupont);
        SqlStatement st = d.factes.prepare("select count(*) from actes");
        return st.next() ? st.integer(0) : -1;
    }
};

} // namespace

class TestLongWork : public QObject {
    Q_OBJECT
private slots:
    void dialogShowsAfterASecond();
    void dialogShowsOverItsWindow();
    void userStops_data();
    void userStops();
    void questionsShowTheUsualCursor();
    void filingKeepsTheWindowAnswering();
    void stoppedFilingLeavesTheOtherRowsInView();
    void nothingElseStartsDuringAFiling();
};

void TestLongWork::dialogShowsAfterASecond() {
    GuiFixture f;
    {
        ProgressDialog progress(QStringLiteral("Rangement des documents reçus"));
        // Busy from the start, but no dialog for work that ends within a second.
        QCOMPARE(cursorShown(), Qt::WaitCursor);
        stepFor(progress, QStringLiteral("Document 1 sur 4 : <b>B</b>.txt"), 800);
        QVERIFY(shownProgressDialogs().isEmpty());
        QVERIFY(!progress.dialog());
        stepFor(progress, QStringLiteral("Document 1 sur 4 : <b>B</b>.txt"), 400);
        QCOMPARE(shownProgressDialogs().size(), 1);
        QProgressDialog* d = shownProgressDialogs().first();
        QCOMPARE(d, progress.dialog());
        QVERIFY(d->isModal());
        QCOMPARE(d->windowTitle(), QStringLiteral("Rangement des documents reçus"));
        // A name is shown as it is, never as markup.
        auto* label = d->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("Document 1 sur 4 : <b>B</b>.txt"));
        QCOMPARE(d->findChild<QPushButton*>()->text(), QStringLiteral("Annuler"));
        QCOMPARE(d->findChild<QProgressBar*>()->value() * 4, d->maximum());
        // Its button may be pressed: the cursor says busy, but points.
        QCOMPARE(cursorShown(), Qt::BusyCursor);
        // What it shows follows the work, a few times a second.
        stepFor(progress, QStringLiteral("Document 3 sur 4 : D.txt"), 600, 3);
        QCOMPARE(label->text(), QStringLiteral("Document 3 sur 4 : D.txt"));
        QCOMPARE(d->findChild<QProgressBar*>()->value() * 4, d->maximum() * 3);
        // Work that cannot tell how far it has got shows a moving bar.
        stepFor(progress, QStringLiteral("En attente"), 600, 0, 0);
        QCOMPARE(d->maximum(), 0);
        // A name too long for a line leaves what is done to it in view, and
        // never widens the dialog past the screen.
        const int width = d->width();
        const QString name = QString(300, QLatin1Char('n')) + QStringLiteral(".txt");
        stepFor(progress,
                QStringLiteral("Document 4 sur 4 : ") + name +
                    QStringLiteral("\nCopie des pièces jointes : 2 Mo sur 4 Mo"),
                600, 4);
        QCOMPARE(d->width(), width);
        const QStringList lines = static_cast<ElidedLabel*>(label)->shownLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Document 4 sur 4 : nnn")) &&
                     lines[0].endsWith(QStringLiteral("n.txt")),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("Copie des pièces jointes : 2 Mo sur 4 Mo"));
        QVERIFY(!progress.cancelled());
    }
    QVERIFY(shownProgressDialogs().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

void TestLongWork::dialogShowsOverItsWindow() {
    GuiFixture f;
    // A window away from the screen's centre (another copy's stands beside it).
    QWidget window;
    window.setGeometry(20, 40, 520, 320);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ProgressDialog progress(QStringLiteral("Exportation des dossiers"), &window);
    stepFor(progress, QStringLiteral("Dossier 1 sur 3"), 1100);
    QProgressDialog* d = progress.dialog();
    QVERIFY(d && d->isVisible());
    const QPoint over = window.frameGeometry().center();
    const QPoint centre = d->frameGeometry().center();
    QVERIFY2((centre - over).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 over %3,%4")
                                                                    .arg(centre.x())
                                                                    .arg(centre.y())
                                                                    .arg(over.x())
                                                                    .arg(over.y())));
    QVERIFY((centre - window.screen()->geometry().center()).manhattanLength() > 100);
}

void TestLongWork::userStops_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Annuler") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

void TestLongWork::userStops() {
    QFETCH(QString, how);
    GuiFixture f;
    ProgressDialog progress(QStringLiteral("Exportation des dossiers"));
    stepFor(progress, QStringLiteral("Dossier 1 sur 3"), 1100);
    QProgressDialog* d = progress.dialog();
    QVERIFY(d && d->isVisible());
    if (how == QLatin1String("button"))
        QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(d, Qt::Key_Escape);
    else
        closeBox(d);
    QVERIFY(progress.cancelled());
    QVERIFY(!progress.step(QStringLiteral("Dossier 1 sur 3")));
    // The dialog stays while what was begun ends, and says so.
    QVERIFY(d->isVisible());
    QCOMPARE(d->labelText(), QStringLiteral("Arrêt en cours…"));
    QVERIFY(!d->findChild<QPushButton*>()->isEnabled());
    stepFor(progress, QStringLiteral("Dossier 1 sur 3"), 300);
    QCOMPARE(d->labelText(), QStringLiteral("Arrêt en cours…"));
}

void TestLongWork::questionsShowTheUsualCursor() {
    GuiFixture f;
    ProductionDialogs dialogs;
    ProgressDialog progress(QStringLiteral("Déplacement des documents"));
    Qt::CursorShape asked = Qt::WaitCursor;
    QTimer::singleShot(0, [&asked] {
        asked = cursorShown();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    QCOMPARE(dialogs.message(QStringLiteral("Déplacer ?"), Prompter::YesNo), Prompter::AnswerYes);
    QCOMPARE(asked, Qt::ArrowCursor);
    QCOMPARE(cursorShown(), Qt::WaitCursor);
}

void TestLongWork::filingKeepsTheWindowAnswering() {
    Reports p({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")});
    p.dialogs.shownProgress = true;
    // Each row takes over half a second: its attachments copied across disks,
    // a tenth of a second at each of its steps.
    p.w->fFilingSeams = [](InboxFiling& filing) {
        filing.fCopyRoad = true;
        filing.fBetweenSteps = [](InboxFiling::Step) { QThread::msleep(100); };
    };
    const QString second = p.rows().at(1);
    qint64 shownAt = -1;
    QSet<Qt::CursorShape> cursors;
    QStringList labels;
    AnswerGaps run(20, [&](qint64 now) {
        cursors.insert(cursorShown());
        const QList<QProgressDialog*> shown = shownProgressDialogs();
        if (!shown.isEmpty()) {
            if (shownAt < 0)
                shownAt = now;
            QCOMPARE(shown.first()->windowTitle(), QStringLiteral("Rangement des documents reçus"));
            labels.append(shown.first()->labelText());
        }
    });
    run.start();
    p.w->RangerSelection();
    run.stop();

    QVERIFY2(run.elapsed() > 2000, "the run is too short to tell");
    QCOMPARE(p.filed(), 4);
    QCOMPARE(p.names(), QStringList());
    // The window answered throughout: no gap of half a second between its turns.
    QVERIFY2(run.largest() < 500, qPrintable(QString::number(run.largest())));
    // The dialog came after about a second, and said which row it was at.
    QVERIFY2(shownAt >= 900 && shownAt < 1500, qPrintable(QString::number(shownAt)));
    QVERIFY(!labels.filter(QStringLiteral("Document 2 sur 4 : ") + second).isEmpty());
    QVERIFY(cursors.contains(Qt::WaitCursor));
    QVERIFY(cursors.contains(Qt::BusyCursor));
    // Once the run has ended: no dialog, the usual cursor, nothing running.
    QVERIFY(shownProgressDialogs().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!LongWork::running());
    QCOMPARE(p.dialogs.progressScript.alive, 0);
}

void TestLongWork::stoppedFilingLeavesTheOtherRowsInView() {
    Reports p({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    QStringList rows = p.rows();
    p.dialogs.progressScript.stopWhen = QStringLiteral("Document 2 sur 3");
    // Told how far it got, once its dialog is gone.
    p.dialogs.script.expectMessage(
        QStringLiteral("Rangement arrêté à votre demande : 1 document rangé sur 3."));
    p.w->RangerSelection();
    QCOMPARE(p.filed(), 1);
    QCOMPARE(p.dialogs.progressScript.titles,
             QStringList{QStringLiteral("Rangement des documents reçus")});
    QVERIFY(p.dialogs.progressScript.texts.contains(QStringLiteral("Document 1 sur 3 : ") +
                                                    rows.takeFirst()));
    rows.sort();
    QCOMPARE(p.names(), rows);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.dialogs.toldOverProgress, QStringList());
}

void TestLongWork::nothingElseStartsDuringAFiling() {
    Reports p({QStringLiteral("B"), QStringLiteral("C")});
    p.dialogs.shownProgress = true;
    p.w->fFilingSeams = [](InboxFiling& filing) {
        filing.fBetweenSteps = [](InboxFiling::Step) { QThread::msleep(150); };
    };
    p.w->ListePatients->setSelected(0, true);
    p.w->activateWindow();
    // Tried once before the dialog shows, and once while it does.
    int tried = 0;
    QList<QStringList> listed;
    QTimer during;
    during.setInterval(100);
    connect(&during, &QTimer::timeout, this, [&] {
        if (tried == 2 || (tried == 1 && shownProgressDialogs().isEmpty()))
            return;
        ++tried;
        TestEnv::writeFile(p.in(QStringLiteral("Z.pdf")), "z");
        // The window's own commands: none starts, none asks anything.
        p.w->RangerSelection();
        p.w->ListerImport();
        p.w->TabPanel1_Change();
        p.w->exporterDossiers();
        p.w->_FichierReconstruire_Action();
        p.w->VoirDossier();
        p.w->DestructionSelection();
        for (const char* item : {"Nouveau", "FichierReconstruire", "EditPrfrences", "FileQuit"})
            MenuDispatch::instance().dispatch(QString::fromLatin1(item));
        // The user's clicks, keys and close box reach no window behind the dialog.
        QTest::mouseClick(p.w->PushButtonRanger, Qt::LeftButton);
        QTest::keyClick(p.w->ListePatients, Qt::Key_N, Qt::ControlModifier);
        closeBox(p.w);
        GuiApp::get().quit();
        listed.append(p.names());
    });
    during.start();
    p.w->RangerSelection();
    during.stop();

    QCOMPARE(tried, 2);
    const QStringList rows{QStringLiteral("B.txt"), QStringLiteral("C.txt")};
    QCOMPARE(listed, (QList<QStringList>{rows, rows}));
    QCOMPARE(p.dialogs.progressScript.titles,
             QStringList{QStringLiteral("Rangement des documents reçus")});
    QCOMPARE(p.slotPatients(), (QList<qint64>{-1, -1, -1, -1, -1, -1}));
    SqlStatement patients = p.reg().fpatients.prepare("select count(*) from Patients");
    QVERIFY(patients.next());
    QCOMPARE(patients.integer(0), 1); // no patient made, none deleted
    QVERIFY(!p.w->isClosed());
    QVERIFY(!p.app.isQuitting());
    QCOMPARE(p.filed(), 2);
    // Once the run has ended, the window is the user's again.
    QCOMPARE(p.names(), QStringList{QStringLiteral("Z.pdf")});
    VERIFY_SCRIPT_USED(p.dialogs.script);
}

QTEST_MAIN(TestLongWork)
#include "tst_long_work.moc"
