/*
 * Exercises the main window's patients tab. It covers the patient list, search filtering and the
 * buttons that depend on the selection, plus the six slots for dossier windows, the single
 * doctors-list window, the rebuild from dossier folders with its journal window, and the export of
 * selected dossiers. Program provides the window and scripted dialogs. Tests add patients with add
 * or addIn and acts with addActe, drive the window's actions directly or through simulated clicks
 * and keys, and compare slotPatients, listed and journalLines with expected values. Rebuild and
 * export tests also script the answers to the confirmation, folder choice and progress dialogs.
 */
#include "app/GuiApp.h"
#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "app/WJournal.h"
#include "app/WRapportExportation.h"
#include "data/Acte.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "support/AddDocument.h"
#include "support/HprimText.h"
#include "support/Program.h"
#include "ui/doctors/wlistemedecins.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/PatientListQuery.h"
#include "ui/main/Reconstruction.h"
#include "ui/main/WBrisolt.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Fills every header field of the report. Rebuild reads the name and birth date from this header
// to recreate the patient, which is what its journal line shows.
QString hprimText(const QByteArray& nom, const QByteArray& prenom, const QByteArray& naissance) {
    return HprimText{.code = "C1",
                     .nom = nom,
                     .prenom = prenom,
                     .adresse1 = "",
                     .ville = "06000 NICE",
                     .naissance = naissance,
                     .secu = "1",
                     .date = "17/05/2019",
                     .emetteur = "Labo",
                     .destinataire = "Dr",
                     .corps = {"texte"}}
        .text();
}

// Stores one dated act for the given patient id through addDocument, which must return a positive
// id. The id need not be on the list, which is how rebuild tests create a dossier with no patient
// entry.
void addActe(qint64 patient, const QString& texte) {
    Acte a;
    a.fdateacte = QStringLiteral("2020-01-02");
    a.ftexte = texte;
    QVERIFY(addDocument(*App::get().fGestionPatients, patient, a) > 0);
}

// Start of the export report. The number of exported dossiers follows it.
const QString kDone =
    QStringLiteral("Exportation terminée. Nombre de dossiers-patient exportés : ");

// Counts the dossier windows shown while it is installed on the application.
class DossierShows : public QObject {
public:
    // Counts Show events of wDossierPatient windows. Returning false lets every event go on to its
    // target.
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<wDossierPatient*>(watched))
            ++count;
        return false;
    }
};

} // namespace

class TestMainWindowPatients : public QObject {
    Q_OBJECT
private slots:
    void listSearchCountAndButtons();
    void clearButtonListsEveryone();
    void voirDossierKeepsOneWindowPerPatient();
    void sixDossiersAtMost();
    void fermerTousLesDossiers();
    void doctorsListIsSingle();
    void rebuildCancelDoesNothing();
    void rebuildWritesToTheJournal();
    void rebuildKeepsItsJournalThroughAQuit();
    void rebuildStoppedSaysSo();
    void exportThroughOpenAndTemporaryWindows();
    void exportCancelShowsNothing();
    void exportWithEverySlotTaken();
    void exportStoppedPutsWhatWasWrittenInPlace();
};

void TestMainWindowPatients::listSearchCountAndButtons() {
    Program p;
    // The wording is singular for zero and one patient and plural above that, as the later counts
    // show.
    QCOMPARE(p.w->SelcountStatText->text(), QStringLiteral("0 patient trouvé"));
    QVERIFY(p.selectionButtons(false));
    // addIn returns the new id, counting up from 1.
    QCOMPARE(p.addIn("Jean", "Martin", "Paris"), 1);
    QCOMPARE(p.addIn("Anne", "Durand", "Marseille"), 2);
    QCOMPARE(p.addIn("Luc", "D'Artagnan", "Lyon"), 3);
    QCOMPARE(p.addIn("Zoé", "Roma", "Nice"), 4);
    // Each insertion refilled the list, newest first.
    QCOMPARE(p.listed(), (QList<qint64>{4, 3, 2, 1}));
    // Row 3 holds the oldest patient, id 1, right-aligned in five characters.
    QCOMPARE(p.w->ListePatients->cell(3, PatientListQuery::Dossier), QStringLiteral("    1"));
    QCOMPARE(p.w->ListePatients->cell(1, PatientListQuery::Nom), QStringLiteral("D'Artagnan"));
    QCOMPARE(p.w->SelcountStatText->text(), QStringLiteral("4 patients trouvés"));

    p.w->ListePatients->setSelected(1, true);
    QVERIFY(p.selectionButtons(true));
    p.w->ListePatients->setSelected(1, false);
    QVERIFY(p.selectionButtons(false));

    // Every keystroke filters again.
    QTest::keyClicks(p.w->searchfield, QStringLiteral("MA"));
    // "MA" matches patient 2 through the city and patient 1 through the name. "MAR" keeps both,
    // and "MART" leaves only patient 1.
    QCOMPARE(p.listed(), (QList<qint64>{2, 1}));
    QCOMPARE(p.w->SelcountStatText->text(), QStringLiteral("2 patients trouvés"));
    QTest::keyClick(p.w->searchfield, Qt::Key_R);
    QCOMPARE(p.listed(), (QList<qint64>{2, 1}));
    QTest::keyClick(p.w->searchfield, Qt::Key_T);
    QCOMPARE(p.listed(), (QList<qint64>{1}));
    QCOMPARE(p.w->SelcountStatText->text(), QStringLiteral("1 patient trouvé"));

    // The apostrophe in "d'a" is matched as itself and finds only patient 3.
    p.w->searchfield->setText(QStringLiteral("d'a"));
    QCOMPARE(p.listed(), (QList<qint64>{3}));
    p.w->searchfield->setText(QStringLiteral("%a"));
    QCOMPARE(p.listed(), (QList<qint64>{4, 3, 2, 1}));
    p.w->searchfield->setText(QStringLiteral("zz"));
    QCOMPARE(p.listed(), QList<qint64>{});
    QCOMPARE(p.w->SelcountStatText->text(), QStringLiteral("0 patient trouvé"));

    // A refill leaves nothing selected.
    p.w->searchfield->setText(QString());
    p.w->ListePatients->selectAllRows();
    QVERIFY(p.selectionButtons(true));
    // The refill clears the selection. The add, doctors and clear buttons, which need no
    // selection, stay enabled.
    p.w->reloadlistepatient(3);
    QCOMPARE(p.w->ListePatients->selCount(), 0);
    QVERIFY(p.selectionButtons(false));
    QVERIFY(p.w->BevelButton1->isEnabled());
    QVERIFY(p.w->BevelButton5->isEnabled());
    QVERIFY(p.w->BevelButton4->isEnabled());
}

void TestMainWindowPatients::clearButtonListsEveryone() {
    Program p;
    p.add("Jean", "Martin");
    p.add("Anne", "Durand");
    p.w->searchfield->setText(QStringLiteral("dur"));
    QCOMPARE(p.listed(), QList<qint64>{2});
    // Clearing empties the search field, and the list shows both patients again.
    QTest::mouseClick(p.w->BevelButton4, Qt::LeftButton);
    QCOMPARE(p.w->searchfield->text(), QString());
    QCOMPARE(p.listed(), (QList<qint64>{2, 1}));
}

void TestMainWindowPatients::voirDossierKeepsOneWindowPerPatient() {
    Program p;
    for (int i = 0; i < 4; ++i)
        p.add(QStringLiteral("P%1").arg(i), QStringLiteral("N%1").arg(i));
    // No selection: nothing opens.
    p.w->VoirDossier();
    // Six slots, each -1 while empty. With no selection, VoirDossier fills none of them.
    QCOMPARE(p.slotPatients(), (QList<qint64>{-1, -1, -1, -1, -1, -1}));

    p.selectPatients({3});
    p.w->ListePatients_DoubleClick();
    QCOMPARE(p.slotPatients(), (QList<qint64>{3, -1, -1, -1, -1, -1}));
    QPointer<wDossierPatient> first = p.w->fwDossier.at(0);
    QVERIFY(first->isVisible());
    QCOMPARE(first->fNumber, 0);
    // Opening the same patient again reuses the window in slot 0.
    p.w->BevelButtonVoirDossier_Action();
    QCOMPARE(p.w->fwDossier.at(0), first.data());
    QCOMPARE(p.slotPatients(), (QList<qint64>{3, -1, -1, -1, -1, -1}));

    // Several rows: the topmost (the newest patient) opens.
    p.selectPatients({1, 2, 4});
    p.w->VoirDossier();
    QCOMPARE(p.slotPatients(), (QList<qint64>{3, 4, -1, -1, -1, -1}));
    QCOMPARE(p.w->GetNewWDossierNumber(), 2);
}

void TestMainWindowPatients::sixDossiersAtMost() {
    Program p;
    for (int i = 1; i <= 8; ++i)
        p.add(QStringLiteral("P%1").arg(i), QStringLiteral("N%1").arg(i));
    for (int i = 1; i <= 6; ++i)
        p.voir(i);
    QCOMPARE(p.slotPatients(), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    // GetNewWDossierNumber returns -1 once all six slots are taken, and voir(7) then opens
    // nothing.
    QCOMPARE(p.w->GetNewWDossierNumber(), -1);
    p.voir(7); // nothing, no message
    QCOMPARE(p.slotPatients(), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    QPointer<wDossierPatient> four = p.w->fwDossier.at(3);
    // A patient that already has a window keeps it rather than taking a new one.
    p.voir(4);
    QCOMPARE(p.w->fwDossier.at(3), four.data());
    // A closed window frees its slot, the lowest free one is used next.
    p.w->fwDossier.at(2)->close();
    QCOMPARE(p.slotPatients(), (QList<qint64>{1, 2, -1, 4, 5, 6}));
    p.voir(8);
    QCOMPARE(p.slotPatients(), (QList<qint64>{1, 2, 8, 4, 5, 6}));
    QCOMPARE(p.w->fwDossier.at(2)->fNumber, 2);
    // No index from 6 to 100 holds a window.
    for (int i = 6; i <= 100; ++i)
        QVERIFY(!p.w->fwDossier.at(i));
}

void TestMainWindowPatients::fermerTousLesDossiers() {
    Program p;
    for (int i = 1; i <= 6; ++i)
        p.add(QStringLiteral("P%1").arg(i), QStringLiteral("N%1").arg(i));
    // Closes only the windows still open, and with none open it does nothing.
    p.w->FermerTousLesDossiers(); // none open: nothing
    for (int i = 1; i <= 6; ++i)
        p.voir(i);
    p.w->fwDossier.at(1)->close();
    p.w->fwDossier.at(2)->close();
    p.w->fwDossier.at(4)->close();
    QList<QPointer<wDossierPatient>> open{p.w->fwDossier.at(0), p.w->fwDossier.at(3),
                                          p.w->fwDossier.at(5)};
    p.w->FermerTousLesDossiers();
    QCOMPARE(p.slotPatients(), (QList<qint64>{-1, -1, -1, -1, -1, -1}));
    // A QPointer is null if its window has been deleted, so either a deleted or a closed window
    // passes.
    for (const auto& w : open)
        QVERIFY(!w || w->isClosed());
}

void TestMainWindowPatients::doctorsListIsSingle() {
    Program p;
    QVERIFY(!p.app.ffenlistemed);
    p.w->BevelButton5_Action();
    // The doctors list is held in app.ffenlistemed. Asking for it again returns the same object.
    QObject* first = p.app.ffenlistemed.object();
    QVERIFY(qobject_cast<wlistemedecins*>(first));
    QVERIFY(qobject_cast<QWidget*>(first)->isVisible());
    p.w->ListeMedecins();
    QCOMPARE(p.app.ffenlistemed.object(), first);
    qobject_cast<QWidget*>(first)->close();
    // Closing the window clears the pointer.
    QVERIFY(!p.app.ffenlistemed);
    // Deferred deletes are run so the closed window is really gone before the list is asked for
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    p.w->ListeMedecins();
    QVERIFY(p.app.ffenlistemed);
    QVERIFY(qobject_cast<QWidget*>(p.app.ffenlistemed.object())->isVisible());
}

void TestMainWindowPatients::rebuildCancelDoesNothing() {
    Program p;
    addActe(12, hprimText("DUPONT", "JEAN", "02/03/1950"));
    // Cancelling the confirmation opens no journal and recreates no patient.
    p.dialogs.script.expectMessage(Reconstruction::confirmationText(), Prompter::AnswerCancel);
    QVERIFY(p.w->_FichierReconstruire_Action());
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(!p.app.fjournal);
    QCOMPARE(p.listed(), QList<qint64>{});
}

void TestMainWindowPatients::rebuildWritesToTheJournal() {
    Program p;
    const QString confirm = QStringLiteral(
        "Cet utilitaire va parcourir l'arborescence du dossier Ormelin pour trouver "
        "d'éventuels patients manquant dans la liste (suite à un accident disque dur par "
        "exemple), et recrééer à partir des entêtes hprim, les "
        "éventuels patients manquants. Cette fonction ne supprime aucun patient.");
    addActe(12, hprimText("DUPONT", "JEAN", "02/03/1950"));
    p.dialogs.script.expectMessage(confirm, Prompter::AnswerOk);
    // Dossier 12 has an act but no list entry, so the run recreates it from the header and refills
    // the list.
    QVERIFY(p.w->_FichierReconstruire_Action());
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QPointer<QObject> journal = p.app.fjournal.object();
    QVERIFY(journal);
    QVERIFY(qobject_cast<QWidget*>(journal.data())->isVisible());
    const QStringList first{QStringLiteral("Parcours des dossiers ormelin..."),
                            QStringLiteral("Dossier 12 manquant"),
                            QStringLiteral("Dossier 12 recréé (Jean Dupont 1950-03-02)"),
                            QStringLiteral("1 patient recréé"), QString()};
    QCOMPARE(p.journalLines(), first);
    QCOMPARE(p.listed(), QList<qint64>{12});

    // Left open: the next run follows in the same journal.
    p.dialogs.script.expectMessage(confirm, Prompter::AnswerOk);
    p.w->_FichierReconstruire_Action();
    QCOMPARE(p.app.fjournal.object(), journal.data());
    // The second run follows the first four lines. The first run's trailing empty entry is gone
    // because the new text continues right after it.
    QStringList both = first.mid(0, 4);
    both << QStringLiteral("Parcours des dossiers ormelin...")
         << QStringLiteral("Aucun patient recréé") << QString();
    QCOMPARE(p.journalLines(), both);

    // Closed: the next run opens a new, empty journal.
    qobject_cast<QWidget*>(journal.data())->close();
    // Closing the journal clears fjournal, so the next run makes a new one.
    QVERIFY(!p.app.fjournal);
    p.dialogs.script.expectMessage(confirm, Prompter::AnswerOk);
    p.w->_FichierReconstruire_Action();
    QVERIFY(p.app.fjournal);
    QVERIFY(p.app.fjournal.object() != journal.data());
    QCOMPARE(p.journalLines(), (QStringList{QStringLiteral("Parcours des dossiers ormelin..."),
                                            QStringLiteral("Aucun patient recréé"), QString()}));
}

void TestMainWindowPatients::rebuildKeepsItsJournalThroughAQuit() {
    Program p;
    addActe(12, hprimText("DUPONT", "JEAN", "02/03/1950"));
    // A quit closes the journal while the run goes on (here when the
    // recreated patients' rows reach the list, before the totals): held.
    QPointer<QWidget> journal;
    // modelReset fires when the recreated rows reach the list during the run. The connection is
    // dropped after the run so later resets close nothing.
    QMetaObject::Connection c =
        connect(p.w->ListePatients->model(), &QAbstractItemModel::modelReset, this, [&] {
            journal = qobject_cast<QWidget*>(p.app.fjournal.object());
            if (journal)
                journal->close();
        });
    p.dialogs.script.expectMessage(Reconstruction::confirmationText(), Prompter::AnswerOk);
    p.w->_FichierReconstruire_Action();
    disconnect(c);
    // The journal survived the close attempt and is still visible.
    QVERIFY(journal && journal->isVisible());
    QCOMPARE(p.journalLines().mid(1),
             (QStringList{QStringLiteral("Dossier 12 manquant"),
                          QStringLiteral("Dossier 12 recréé (Jean Dupont 1950-03-02)"),
                          QStringLiteral("1 patient recréé"), QString()}));
    // Once the run has ended, the quit goes ahead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    // After deferred deletes and posted events run, the application reports that it is quitting.
    // The quit was delayed until the run ended, not dropped.
    QVERIFY(p.app.isQuitting());
}

void TestMainWindowPatients::exportThroughOpenAndTemporaryWindows() {
    Program p;
    for (int i = 1; i <= 4; ++i)
        p.add(QStringLiteral("P%1").arg(i), QStringLiteral("N%1").arg(i));
    addActe(2, QStringLiteral("texte"));
    p.voir(2);
    // Patient 2's window is open before the export and must be used and kept.
    QPointer<wDossierPatient> open = p.w->fwDossier.at(0);
    const QString dest = p.env.path(QStringLiteral("export"));
    QDir().mkpath(dest);
    p.selectPatients({1, 2, 3});
    QString shown;
    p.dialogs.script.expectChooseFolder(dest);
    p.dialogs.expectModal<WRapportExportation>(
        [&shown](WRapportExportation& r) { shown = r.TextArea1->toPlainText(); });
    // The windows opened for the export alone are closed unseen.
    DossierShows shows;
    // Installed on the application, the filter sees Show events for every window.
    qApp->installEventFilter(&shows);
    p.w->BevelButtonExporterDosiers_Action();
    qApp->removeEventFilter(&shows);
    QCOMPARE(shows.count, 0);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // The folder request carries the title, an empty field, the button text, and the documents
    // folder to start in.
    QCOMPARE(p.dialogs.script.folderRequests.value(0),
             (QStringList{QStringLiteral("Choisir un dossier d'exportation"), QString(),
                          QStringLiteral("OK"), p.env.locations().documentsFolder}));
    // All three selected patients are exported. The report is also kept in frapportexportation.
    QCOMPARE(shown, kDone + QStringLiteral("3"));
    QCOMPARE(p.w->frapportexportation, shown);
    QCOMPARE(p.w->fexportfolder, dest);
    // The open window stays; the temporary ones are gone again.
    QCOMPARE(p.slotPatients(), (QList<qint64>{2, -1, -1, -1, -1, -1}));
    QCOMPARE(p.w->fwDossier.at(0), open.data());
    // Each exported patient gets one folder.
    QCOMPARE(QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
}

void TestMainWindowPatients::exportCancelShowsNothing() {
    Program p;
    p.add("Jean", "Martin");
    p.w->frapportexportation = QStringLiteral("old");
    p.w->fexportfolder = QStringLiteral("/former");
    p.selectPatients({1});
    p.dialogs.script.expectChooseFolder(QString());
    // Choosing no folder clears the last report but keeps the previous folder, and opens no
    // dossier window.
    p.w->exporterDossiers();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.w->frapportexportation, QString());
    QCOMPARE(p.w->fexportfolder, QStringLiteral("/former"));
    QCOMPARE(p.slotPatients(), (QList<qint64>{-1, -1, -1, -1, -1, -1}));
}

void TestMainWindowPatients::exportWithEverySlotTaken() {
    Program p;
    for (int i = 1; i <= 7; ++i)
        p.add(QStringLiteral("P%1").arg(i), QStringLiteral("N%1").arg(i));
    for (int i = 1; i <= 6; ++i)
        p.voir(i);
    const QString dest = p.env.path(QStringLiteral("export"));
    QDir().mkpath(dest);
    // Patient 3 already has a window. Patient 7 has none, and no slot is free for a temporary one.
    p.selectPatients({7, 3});
    QString shown;
    p.dialogs.script.expectChooseFolder(dest);
    p.dialogs.expectModal<WRapportExportation>(
        [&shown](WRapportExportation& r) { shown = r.TextArea1->toPlainText(); });
    p.w->exporterDossiers();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // The report names patient 7 and ends by saying the export is incomplete.
    QCOMPARE(shown, QStringLiteral("Problème d'exportation patient 7 fermez les dossiers "
                                   "patients avant d'exporter\n\nL'exportation n'est pas "
                                   "complète !"));
    QCOMPARE(p.slotPatients(), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    // Only patient 3, exported through its open window, produced a folder.
    QCOMPARE(QDir(dest).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

void TestMainWindowPatients::rebuildStoppedSaysSo() {
    Program p;
    addActe(12, hprimText("DUPONT", "JEAN", "02/03/1950"));
    addActe(13, hprimText("MARTIN", "PAUL", "04/05/1960"));
    // The progress script stops once its label reaches the second dossier, so only the first is
    // processed.
    p.dialogs.progressScript.stopWhen = QStringLiteral("Dossier 2 sur 2");
    p.dialogs.script.expectMessage(Reconstruction::confirmationText(), Prompter::AnswerOk);
    p.w->_FichierReconstruire_Action();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.dialogs.progressScript.titles,
             QStringList{QStringLiteral("Reconstruction des dossiers")});
    // The progress dialog's window is the main window itself.
    QCOMPARE(p.dialogs.progressWindows, QList<QPointer<QWidget>>{p.w});
    QCOMPARE(p.journalLines().mid(1),
             (QStringList{QStringLiteral("Dossier 12 manquant"),
                          QStringLiteral("Dossier 12 recréé (Jean Dupont 1950-03-02)"),
                          QStringLiteral("Reconstruction arrêtée à votre demande : 1 dossiers "
                                         "parcourus sur 2."),
                          QStringLiteral("1 patient recréé"), QString()}));
    // Only dossier 12, processed before the stop, was recreated.
    QCOMPARE(p.listed(), QList<qint64>{12});
}

void TestMainWindowPatients::exportStoppedPutsWhatWasWrittenInPlace() {
    Program p;
    for (int i = 1; i <= 3; ++i) {
        p.add(QStringLiteral("P%1").arg(i), QStringLiteral("N%1").arg(i));
        addActe(i, QStringLiteral("texte %1").arg(i));
    }
    const QString dest = p.env.path(QStringLiteral("export"));
    QDir().mkpath(dest);
    p.selectPatients({1, 2, 3});
    // The stop comes at the third dossier, after two were written.
    p.dialogs.progressScript.stopWhen = QStringLiteral("Dossier 3 sur 3");
    QString shown;
    p.dialogs.script.expectChooseFolder(dest);
    p.dialogs.expectModal<WRapportExportation>(
        [&shown](WRapportExportation& r) { shown = r.TextArea1->toPlainText(); });
    p.w->exporterDossiers();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.dialogs.progressScript.titles,
             QStringList{QStringLiteral("Exportation des dossiers")});
    QCOMPARE(p.dialogs.progressWindows, QList<QPointer<QWidget>>{p.w});
    QCOMPARE(shown, QStringLiteral("Exportation arrêtée à votre demande. Nombre de "
                                   "dossiers-patient exportés : 2 sur 3"));
    // The two dossiers exported are whole, under their final names.
    const QStringList folders = QDir(dest).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QCOMPARE(folders.size(), 2);
    QSet<QByteArray> texts;
    for (const QString& name : folders) {
        const QDir folder(dest + QLatin1Char('/') + name);
        const QStringList files =
            folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QCOMPARE(files.size(), 1);
        // No file may keep the temporary export prefix. The files must sit under their final
        // names.
        QVERIFY(!files.first().startsWith(QStringLiteral(".ormelin-export-")));
        texts.insert(TestEnv::readFile(folder.filePath(files.first())));
    }
    // Which two patients were exported is not fixed, so distinct texts are collected and each is
    // checked against the three possible ones.
    QCOMPARE(texts.size(), 2);
    for (const QByteArray& text : std::as_const(texts))
        QVERIFY(text == "texte 1" || text == "texte 2" || text == "texte 3");
}

QTEST_MAIN(TestMainWindowPatients)
#include "tst_mainwindow_patients.moc"
