#include "app/GuiApp.h"
#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "app/WRapportExportation.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "platform/LongWork.h"
#include "platform/PlainTextArea.h"
#include "support/AddDocument.h"
#include "support/Program.h"
#include "support/ShownProgress.h"
#include "ui/dossier/ActeTransfer.h"
#include "ui/dossier/wActe.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/InboxFiling.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/wConfirmerDestructionDossiers.h"

#include <QApplication>
#include <QDirIterator>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <memory>

namespace {

// What runs when the desktop asks the program to quit (a logout).
enum Kind { Filing, Drop, Export, Deletion };

// The program with received reports of Jean Dupont's selected in the inbox
// (B.txt, and C.txt when asked, each with an attachment), Un (document s1,
// shown in a document window whose subject the user changed), Deux (t1) and
// Trois (d1); the dossiers of Un and Deux open.
struct AtWork : Program {
    qint64 dupont =
        add(QStringLiteral("Jean"), QStringLiteral("Dupont"), QStringLiteral("1960-02-01"));
    qint64 un = add(QStringLiteral("Un"), QStringLiteral("Patient"));
    qint64 deux = add(QStringLiteral("Deux"), QStringLiteral("Patient"));
    qint64 trois = add(QStringLiteral("Trois"), QStringLiteral("Patient"));
    QPointer<WBrisolt> main = w;
    QPointer<wDossierPatient> source, target;
    QPointer<wActe> document;

    explicit AtWork(const QStringList& reports) {
        for (const QString& name : reports) {
            writeHprim(name + QStringLiteral(".txt"), "JEAN", "DUPONT", "01/02/1960");
            TestEnv::writeFile(in(name + QStringLiteral("/a.pdf")), name.toUtf8());
        }
        for (const auto& [patient, subject] :
             {std::pair{un, "s1"}, std::pair{deux, "t1"}, std::pair{trois, "d1"}}) {
            Acte a;
            a.fdateacte = QStringLiteral("2024-01-01");
            a.fsujet = QString::fromLatin1(subject);
            QVERIFY(addDocument(reg(), patient, a) > 0);
        }
        w->reloadlistepatient(-1);
        showInbox();
        QStringList shown;
        for (const QString& name : reports)
            shown.append(name + QStringLiteral(".txt"));
        selectFiles(shown);
        w->CreateNewWDossier(0, un);
        w->CreateNewWDossier(1, deux);
        source = w->fwDossier.at(0);
        target = w->fwDossier.at(1);
        source->OpenWActe(0, 1);
        document = source->fwActes.at(0);
        document->sujetacte->setText(QStringLiteral("s1 relu"));
    }

    // Patient's documents as stored, "numero=sujet" in order.
    QStringList stored(qint64 patient) const {
        QStringList s;
        GestionDossier d(*app.fGestionPatients);
        if (!d.openReadOnly(patient))
            return s;
        SqlStatement st = d.factes.prepare("select numero, sujet from actes order by numero");
        while (st.next())
            s.append(QString::number(st.integer(0)) + QLatin1Char('=') + st.text(1));
        return s;
    }
    // The contents of every file named name under folder, sorted.
    static QList<QByteArray> filesNamed(const QString& folder, const QString& name) {
        QList<QByteArray> out;
        QDirIterator it(folder, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            out.append(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The windows the work uses still open.
    bool windowsOpen(Kind kind) const {
        const bool dossiers =
            kind == Filing || (source && !source->isClosed() && target && !target->isClosed());
        return main && !main->isClosed() && dossiers;
    }
};

// Gone, or its close step run.
template <class W> bool closed(const QPointer<W>& w) {
    return !w || w->isClosed();
}

// What the session manager does at a logout: the application is told to quit,
// then every window is closed. Then the events are turned, as the work does
// between its steps.
void logout() {
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    QApplication::closeAllWindows();
    QCoreApplication::processEvents();
}

} // namespace

class TestQuitDuringWork : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void quitWaitsForTheWork_data();
    void quitWaitsForTheWork();
};

void TestQuitDuringWork::cleanup() {
    GuiFixture::deleteWindows();
}

void TestQuitDuringWork::quitWaitsForTheWork_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("dialogShown"); // the quit comes once the progress dialog shows
    QTest::newRow("filing") << int(Filing) << false;
    QTest::newRow("filing, dialog shown") << int(Filing) << true;
    QTest::newRow("drop") << int(Drop) << false;
    QTest::newRow("export") << int(Export) << false;
    QTest::newRow("deletion") << int(Deletion) << false;
}

void TestQuitDuringWork::quitWaitsForTheWork() {
    QFETCH(int, kind);
    QFETCH(bool, dialogShown);
    AtWork p(dialogShown ? QStringList{QStringLiteral("B"), QStringLiteral("C")}
                         : QStringList{QStringLiteral("B")});
    const QString dest = p.env.path(QStringLiteral("export"));
    QDir().mkpath(dest);
    if (dialogShown) {
        p.dialogs.shownProgress = true;
        p.w->fFilingSeams = [](InboxFiling& filing) {
            filing.fBetweenSteps = [](InboxFiling::Step) { QThread::msleep(150); };
        };
    }
    bool quitSent = false;
    bool keptOpen = false;
    QString shownAfter;
    p.dialogs.progressScript.atStep = [&](const QString&) {
        if (quitSent || (dialogShown && !shownProgressDialog()))
            return;
        quitSent = true;
        logout();
        keptOpen = p.windowsOpen(Kind(kind));
        if (QProgressDialog* d = shownProgressDialog())
            shownAfter = d->labelText();
    };
    QString report;
    switch (kind) {
    case Filing:
        p.w->RangerSelection();
        break;
    case Drop: {
        p.source->ListeActes->setSelected(0, true);
        const std::unique_ptr<QMimeData> obj(p.source->ListeActes_DragRow());
        QVERIFY(obj);
        p.dialogs.script.expectMessage(ActeTransfer::question(ActeTransfer::Move, p.un, p.deux),
                                       Prompter::AnswerYes);
        p.target->ListeActes_DropObject(*obj, Qt::MoveAction, p.source->ListeActes);
        break;
    }
    case Export:
        // Un through its open window, Trois through one of its own.
        p.selectPatients({p.un, p.trois});
        p.dialogs.script.expectChooseFolder(dest);
        p.dialogs.expectModal<WRapportExportation>(
            [&report](WRapportExportation& r) { report = r.TextArea1->toPlainText(); });
        p.w->exporterDossiers();
        break;
    case Deletion:
        p.selectPatients({p.un});
        p.dialogs.expectModal<wConfirmerDestructionDossiers>(
            [](wConfirmerDestructionDossiers& d) { d.PushButtonDetruire->click(); });
        p.w->DestructionSelection();
        break;
    }
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(quitSent);
    // Nothing closed under the work.
    QVERIFY(keptOpen);
    QVERIFY(shownAfter != QStringLiteral("Arrêt en cours…"));
    QVERIFY(!p.app.isQuitting());

    // The work is whole; the windows it closes on purpose closed (the document
    // window saving first).
    switch (kind) {
    case Filing:
        QCOMPARE(p.stored(p.dupont).size(), dialogShown ? 2 : 1);
        QCOMPARE(p.names(), QStringList());
        QCOMPARE(AtWork::filesNamed(p.reg().dossierFolder(p.dupont), QStringLiteral("a.pdf")),
                 (dialogShown ? QList<QByteArray>{"B", "C"} : QList<QByteArray>{"B"}));
        QVERIFY(closed(p.source) && closed(p.target) && closed(p.document));
        QCOMPARE(p.stored(p.un), QStringList{QStringLiteral("1=s1 relu")});
        break;
    case Drop:
        QCOMPARE(p.stored(p.un), QStringList());
        QCOMPARE(p.stored(p.deux),
                 (QStringList{QStringLiteral("1=t1"), QStringLiteral("2=s1 relu")}));
        QVERIFY(closed(p.document));
        break;
    case Export:
        QCOMPARE(report, QStringLiteral("Exportation terminée. Nombre de dossiers-patient "
                                        "exportés : 2"));
        QCOMPARE(QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
        QCOMPARE(p.slotPatients(), (QList<qint64>{p.un, p.deux, -1, -1, -1, -1}));
        break;
    case Deletion:
        QVERIFY(!p.listed().contains(p.un));
        QVERIFY(closed(p.source) && closed(p.document));
        break;
    }

    // Once the command has returned, the quit goes ahead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(p.app.isQuitting());
    QVERIFY(!p.main && !p.target);
    QVERIFY(!LongWork::running());
}

QTEST_MAIN(TestQuitDuringWork)
#include "tst_quit_during_work.moc"
