#include "app/GuiApp.h"
#include "app/SuperListBox.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "platform/LongWork.h"
#include "support/AddDocument.h"
#include "support/AnswerGaps.h"
#include "support/HeldElsewhere.h"
#include "support/Program.h"
#include "support/ShownProgress.h"
#include "ui/dossier/ActeDragPayload.h"
#include "ui/dossier/ActeTransfer.h"
#include "ui/dossier/DocumentListQuery.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/wConfirmerDestructionDossiers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// What the user starts while another copy of the program works in the folder
// it needs: the import folder for a filing run, the target dossier's folder
// for a drop, the dossier's folder of the patient deleted.
enum Kind { Filing, Drop, Deletion };

const QString kWaiting =
    QStringLiteral("En attente d'Ormelin, ouvert dans une autre fenêtre de ce poste…");

// The program with a received report of Jean Dupont's selected in the inbox,
// the dossiers of Un (document s1) and Deux (document t1) open, and Trois,
// whose dossier holds a document, selected in the patient list.
struct Waits : Program {
    const Kind kind;
    qint64 dupont =
        add(QStringLiteral("Jean"), QStringLiteral("Dupont"), QStringLiteral("1960-02-01"));
    qint64 un = add(QStringLiteral("Un"), QStringLiteral("Patient"));
    qint64 deux = add(QStringLiteral("Deux"), QStringLiteral("Patient"));
    qint64 trois = add(QStringLiteral("Trois"), QStringLiteral("Patient"));
    QPointer<wDossierPatient> source, target;

    explicit Waits(Kind k) : kind(k) {
        // The files' clock runs as the machine's, whatever day the test runs
        // (the holder's touches are judged on it), a little ahead: what the
        // test wrote has surely settled.
        clock.fFilesAheadMs =
            QDateTime::currentMSecsSinceEpoch() + 10000 - clock.fNow.toMSecsSinceEpoch();
        writeHprim(QStringLiteral("B.txt"), "JEAN", "DUPONT", "01/02/1960");
        TestEnv::writeFile(in(QStringLiteral("B/a.pdf")), "a");
        for (const auto& [patient, subject] :
             {std::pair{un, "s1"}, std::pair{deux, "t1"}, std::pair{trois, "d1"}}) {
            Acte a;
            a.fdateacte = QStringLiteral("2024-01-01");
            a.fsujet = QString::fromLatin1(subject);
            QVERIFY(addDocument(reg(), patient, a) > 0);
        }
        w->reloadlistepatient(-1);
        selectPatients({trois});
        showInbox();
        selectFiles({QStringLiteral("B.txt")});
        w->CreateNewWDossier(0, un);
        w->CreateNewWDossier(1, deux);
        source = w->fwDossier.at(0);
        target = w->fwDossier.at(1);
    }

    QString held() const {
        switch (kind) {
        case Filing:
            return import;
        case Drop:
            return dossierOf(deux);
        case Deletion:
            return dossierOf(trois);
        }
        return {};
    }
    QString title() const {
        switch (kind) {
        case Filing:
            return QStringLiteral("Rangement des documents reçus");
        case Drop:
            return QStringLiteral("Déplacement des documents");
        case Deletion:
            return QStringLiteral("Suppression des patients");
        }
        return {};
    }
    QString dossierOf(qint64 patient) const { return app.fGestionPatients->dossierFolder(patient); }
    // The window whose work it is: the dossier dropped on, else the main window.
    QWidget* workWindow() const {
        if (kind == Drop)
            return target;
        return w;
    }

    // The user's command, as the window's button or drop starts it; returns
    // once the work has ended. told: what it says at its end, if anything.
    void start(const QString& told = {}) {
        const auto expectTold = [&] {
            if (!told.isEmpty())
                dialogs.script.expectMessage(told);
        };
        switch (kind) {
        case Filing:
            expectTold();
            w->RangerSelection();
            break;
        case Drop: {
            const std::unique_ptr<QMimeData> obj(drag());
            QVERIFY(obj);
            dialogs.script.expectMessage(ActeTransfer::question(ActeTransfer::Move, un, deux),
                                         Prompter::AnswerYes);
            expectTold();
            target->ListeActes_DropObject(*obj, Qt::MoveAction, source->ListeActes);
            break;
        }
        case Deletion:
            dialogs.expectModal<wConfirmerDestructionDossiers>(
                [](wConfirmerDestructionDossiers& d) { d.PushButtonDetruire->click(); });
            expectTold();
            w->DestructionSelection();
            break;
        }
    }

    // The drag of Un's document, as its list starts it; null when refused.
    QMimeData* drag() {
        source->ListeActes->clearSelection();
        source->ListeActes->setSelected(0, true);
        return source->ListeActes_DragRow();
    }

    // A second filing, a listing and a drop, as the user would start them.
    // A filing run closes the dossier windows: no drop can reach them then.
    void tryOthers() {
        TestEnv::writeFile(in(QStringLiteral("Z.pdf")), "z");
        w->RangerSelection();
        w->ListerImport();
        w->TabPanel1_Change();
        if (!source || !target)
            return;
        QVERIFY(!std::unique_ptr<QMimeData>(drag()));
        QMimeData other;
        other.setText(QStringLiteral("%1:1\t").arg(un));
        other.setData(ActeDragPayload::privateType(), ActeDragPayload::privateData(0));
        QVERIFY(!target->ListeActes_AcceptsDrop(other, source->ListeActes));
        target->ListeActes_DropObject(other, Qt::MoveAction, source->ListeActes);
    }

    // What the user sees: the inbox, the patient list, and each dossier's
    // documents (its window's list while it is open).
    QString state() {
        QStringList s{QStringLiteral("reçu ") + names().join(QLatin1Char(',')),
                      QStringLiteral("patients ") + numbers(listed())};
        for (const auto& [patient, window] : {std::pair{dupont, QPointer<wDossierPatient>()},
                                              std::pair{un, source}, std::pair{deux, target}})
            s.append(get(patient).fprenom + QLatin1Char(' ') + documents(patient, window));
        return s.join(QStringLiteral(" ; "));
    }

    static QString numbers(const QList<qint64>& n) {
        QStringList s;
        for (qint64 i : n)
            s.append(QString::number(i));
        return s.join(QLatin1Char(','));
    }

    QString documents(qint64 patient, const QPointer<wDossierPatient>& window) const {
        QStringList s;
        if (window && !window->isClosed()) {
            for (int r = 0; r < window->ListeActes->rowCountList(); ++r)
                s.append(QString::number(window->rowNumber(r)) + QLatin1Char('=') +
                         window->ListeActes->cell(r, DocumentListQuery::Sujet));
            return s.join(QLatin1Char(','));
        }
        // Read as it is: a dossier not made yet holds nothing.
        GestionDossier d(*app.fGestionPatients);
        if (!d.openReadOnly(patient))
            return {};
        SqlStatement st = d.factes.prepare("select numero, sujet from actes order by numero");
        while (st.next())
            s.append(QString::number(st.integer(0)) + QLatin1Char('=') + st.text(1));
        return s.join(QLatin1Char(','));
    }
};

const char* const kBefore = "reçu B.txt ; patients 4,3,2,1 ; Jean  ; Un 1=s1 ; Deux 1=t1";

void addKinds() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("after"); // once the other copy has let go
    QTest::newRow("filing") << int(Filing)
                            << "reçu Z.pdf ; patients 4,3,2,1 ; Jean 1= ; Un 1=s1 ; Deux 1=t1";
    QTest::newRow("drop") << int(Drop)
                          << "reçu B.txt ; patients 4,3,2,1 ; Jean  ; Un  ; Deux 1=t1,2=s1";
    QTest::newRow("deletion") << int(Deletion)
                              << "reçu B.txt ; patients 3,2,1 ; Jean  ; Un 1=s1 ; Deux 1=t1";
}

} // namespace

class TestLockWait : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void waitKeepsTheWindowAnswering_data();
    void waitKeepsTheWindowAnswering();
    void stoppedWaitLeavesEverything_data();
    void stoppedWaitLeavesEverything();
};

void TestLockWait::cleanup() {
    GuiFixture::deleteWindows();
}

void TestLockWait::waitKeepsTheWindowAnswering_data() {
    addKinds();
}

void TestLockWait::waitKeepsTheWindowAnswering() {
    QFETCH(int, kind);
    QFETCH(QString, after);
    Waits p{Kind(kind)};
    QCOMPARE(p.state(), QString::fromUtf8(kBefore));
    p.dialogs.shownProgress = true;
    HeldElsewhere other(p.held());
    QVERIFY(other.held());
    // The other copy lets go after three seconds.
    constexpr qint64 kReleasedAt = 3000;
    QStringList labels;
    QString triedWith;
    QStringList namesWhileTried;
    // The dossier dropped on stands away from the main window.
    p.target->move(40, 160);
    QPoint offCentre(-1, -1); // where the dialog's centre is from its window's
    AnswerGaps run(50, [&](qint64 now) {
        if (QProgressDialog* d = shownProgressDialog()) {
            QCOMPARE(d->windowTitle(), p.title());
            if (labels.isEmpty())
                offCentre = d->frameGeometry().center() - p.workWindow()->frameGeometry().center();
            labels.append(d->labelText());
            // Once, while the dialog tells of the wait.
            if (triedWith.isEmpty() && d->labelText() == kWaiting) {
                triedWith = d->labelText();
                p.tryOthers();
                namesWhileTried = p.names();
            }
        }
        if (now >= kReleasedAt)
            other.release();
    });
    run.start();
    p.start();
    run.stop();
    other.release();

    // It waited for the other copy, and went on once it let go.
    QVERIFY2(run.elapsed() >= kReleasedAt && run.elapsed() < kReleasedAt + 10000,
             qPrintable(QString::number(run.elapsed())));
    // The window answered throughout: no gap of half a second between its turns.
    QVERIFY2(run.largest() < 500, qPrintable(QString::number(run.largest())));
    // Its dialog named what it waited for, over the window whose work it was.
    QVERIFY2(labels.contains(kWaiting), qPrintable(labels.join(QLatin1Char('|'))));
    QVERIFY2(offCentre.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    // Nothing else started meanwhile: no other work, no listing.
    QCOMPARE(triedWith, kWaiting);
    QCOMPARE(p.dialogs.progressScript.titles, QStringList{p.title()});
    QCOMPARE(namesWhileTried, QStringList{QStringLiteral("B.txt")});
    QCOMPARE(p.state(), after);
    QVERIFY(!shownProgressDialog());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!LongWork::running());
    VERIFY_SCRIPT_USED(p.dialogs.script);
}

void TestLockWait::stoppedWaitLeavesEverything_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("button"); // the dialog's "Annuler"; else the scripted user
    const auto both = [](const char* name, Kind kind, const QString& told) {
        QTest::newRow((QByteArray(name) + ", Annuler").constData()) << int(kind) << told << true;
        QTest::newRow((QByteArray(name) + ", scripted").constData()) << int(kind) << told << false;
    };
    both("filing", Filing,
         QStringLiteral("Rangement arrêté à votre demande : 0 document rangé sur 1."));
    both("drop", Drop,
         QStringLiteral("Le document 1 n'a pas été déplacé vers le dossier patient 3 : le "
                        "déplacement a été arrêté. Il reste dans le dossier patient 2, avec ses "
                        "pièces jointes."));
    both("deletion", Deletion,
         QStringLiteral("Suppression arrêtée à votre demande : 0 patient supprimé sur 1."));
}

void TestLockWait::stoppedWaitLeavesEverything() {
    QFETCH(int, kind);
    QFETCH(QString, told);
    QFETCH(bool, button);
    Waits p{Kind(kind)};
    HeldElsewhere other(p.held());
    QVERIFY(other.held());
    QString stoppedAt;
    QTimer ticks;
    if (button) {
        p.dialogs.shownProgress = true;
        ticks.setInterval(50);
        connect(&ticks, &QTimer::timeout, this, [&] {
            QProgressDialog* d = shownProgressDialog();
            if (!stoppedAt.isEmpty() || !d || d->labelText() != kWaiting)
                return;
            stoppedAt = d->labelText();
            QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton);
        });
        ticks.start();
    } else {
        p.dialogs.progressScript.stopWhen = QStringLiteral("En attente");
        p.dialogs.progressScript.atStep = [&](const QString& what) {
            if (stoppedAt.isEmpty() && what.startsWith(QStringLiteral("En attente")))
                stoppedAt = what;
        };
    }
    QElapsedTimer run;
    run.start();
    p.start(told);
    ticks.stop();

    QCOMPARE(stoppedAt, kWaiting);
    // Told once the work's dialog is gone, never under it.
    QCOMPARE(p.dialogs.toldOverProgress, QStringList());
    // Stopped, not waited out.
    QVERIFY2(run.elapsed() < 10000, qPrintable(QString::number(run.elapsed())));
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // Nothing stored: the report still in the inbox, the document in its
    // dossier, the patient in the list.
    QCOMPARE(p.state(), QString::fromUtf8(kBefore));
    QVERIFY(!LongWork::running());
}

QTEST_MAIN(TestLockWait)
#include "tst_lock_wait.moc"
