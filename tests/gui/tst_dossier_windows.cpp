/*
 * Checks the dossier window of one patient and the document windows it opens: the layout, loading,
 * searching and sorting of the list, the six document slots, creating and deleting documents, and
 * how each document is saved when its window closes. Dossiers builds the program with one patient
 * and a fixed clock. add stores documents before open shows the dossier in slot 0, and stored and
 * exists read the database through a store of their own, apart from the window's. voir selects one
 * row, opens it and finds its window by scanning the slots. Failed saves are checked against the
 * file that keeps the typed subject and text, and against the messages the scripted dialogs
 * expect.
 */
#include "app/GuiApp.h"
#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/MenuDispatch.h"
#include "platform/PlainTextArea.h"
#include "support/AddDocument.h"
#include "support/LockedDatabase.h"
#include "support/Program.h"
#include "ui/dossier/DocumentListQuery.h"
#include "ui/dossier/wActe.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/WInfosPatient.h"
#include "ui/patient/wConfirmerDestructionDossiers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <optional>

namespace {

// The attachment label's text when a document lists no attachments, as for a new document.
const QString kNone = QStringLiteral("<< Aucune pièce jointe >>");
// Told once for each document window whose document could not be read.
const QString kUnreadable =
    QStringLiteral("Le document n'a pas pu être lu : la fenêtre ne montre pas son contenu (son "
                   "dossier est peut-être utilisé par un autre programme).\nCe que vous y "
                   "écrirez ne le remplacera pas : cela sera copié dans un fichier à la "
                   "fermeture de la fenêtre.");
// Placeholder on the subject and text of such a window.
const QString kUnreadableMark =
    QStringLiteral("Document illisible : son contenu n'est pas affiché");

// Why a document window's save fails.
enum SaveFailure { Refused, RowDeleted, NumberUnreadable, FileReplaced, Locked, LockedWhileRead };

// The program with one patient whose dossier holds the documents the test adds.
struct Dossiers : Program {
    // The number AddPatient gave the only patient.
    qint64 patient = 0;

    Dossiers() {
        // A fixed clock: new documents are dated from it, and the names of files for unsaved text
        // carry its time.
        clock.fNow = QDateTime(QDate(2026, 12, 14), QTime(10, 0));
        Patient p;
        p.fprenom = QStringLiteral("Jean");
        p.fnom = QStringLiteral("Dupont");
        p.fdatenaissance = QStringLiteral("1950-03-02");
        p.fadresse1 = QStringLiteral("1 rue A");
        p.fcp = QStringLiteral("06000");
        p.fville = QStringLiteral("Nice");
        p.fsecu = QStringLiteral("150");
        patient = reg().AddPatient(p);
        // The main window's list is reloaded so open() finds the patient at row 0.
        w->reloadlistepatient(-1);
    }

    // A document stored before the dossier is opened; its number.
    qint64 add(const QString& de, const QString& sujet, const QString& texte,
               const QString& date = QStringLiteral("2020-01-02")) {
        Acte a;
        a.fdateacte = date;
        a.fde = de;
        a.fsujet = sujet;
        a.ftexte = texte;
        // Returns the number addDocument gave; the tests expect 1, 2, 3 in the order of adding.
        return addDocument(*App::get().fGestionPatients, patient, a);
    }
    // The stored texts of a document, read raw.
    Acte stored(qint64 numero) {
        // A store of its own, apart from the window's, so what is read is what was written.
        GestionDossier d(*App::get().fGestionPatients);
        d.InitCreate(patient);
        Acte a;
        // The result of GetActe is not looked at: callers read a's fields either way, and for a
        // deleted document unsavedKeptNowhere expects an empty subject.
        d.GetActe(numero, a);
        return a;
    }
    bool exists(qint64 numero) {
        GestionDossier d(*App::get().fGestionPatients);
        d.InitCreate(patient);
        SqlStatement st = d.factes.prepare("select count(*) from actes where numero=?1");
        st.bind(1, numero);
        // True only when exactly one row carries the number.
        return st.next() && st.integer(0) == 1;
    }
    wDossierPatient* open() {
        // Row 0 of the patient list; VoirDossier opens it in slot 0 of fwDossier, or brings
        // forward the window already open on it.
        w->ListePatients->setListIndex(0);
        w->VoirDossier();
        return w->fwDossier.at(0);
    }
    static QList<qint64> listed(wDossierPatient* d) {
        QList<qint64> n;
        for (int r = 0; r < d->ListeActes->rowCountList(); ++r)
            n.append(d->rowNumber(r));
        return n;
    }
    static qint64 selectedNumber(wDossierPatient* d) {
        const QList<int> rows = d->ListeActes->selectedRows();
        // -1 unless exactly one row is selected.
        return rows.size() == 1 ? d->rowNumber(rows[0]) : -1;
    }
    static void select(wDossierPatient* d, const QList<qint64>& numbers) {
        d->ListeActes->clearSelection();
        for (int r = 0; r < d->ListeActes->rowCountList(); ++r)
            if (numbers.contains(d->rowNumber(r)))
                d->ListeActes->setSelected(r, true);
    }
    static wActe* voir(wDossierPatient* d, qint64 numero) {
        // Selects the one row and opens it. The slots are then searched, since VoirActe reuses a
        // window already open on the number or takes a free slot. Null when no slot shows the
        // number, as when all six are taken by other documents.
        select(d, {numero});
        d->VoirActe();
        for (int slot = 0; slot < kWindowSlots; ++slot)
            if (wActe* a = d->fwActes.at(slot); a && a->fNumeroActe == numero)
                return a;
        return nullptr;
    }
    static QList<qint64> slotDocuments(wDossierPatient* d) {
        QList<qint64> s;
        for (int slot = 0; slot < kWindowSlots; ++slot)
            s.append(d->fwActes.at(slot) ? d->fwActes.at(slot)->fNumeroActe : -1);
        return s;
    }
};

} // namespace

class TestDossierWindows : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void dossierLayoutAndFirstLoad();
    void selectionEnablesButtons();
    void searchAndClear();
    void sortByHeadingKeptAcrossReloads();
    void documentOpensOnceAndSixAtMost();
    void nouveauCreatesAndOpens();
    void nouveauWithoutStoreOrSlotDoesNothing();
    void deletionSavesOpenWindowsThenDeletes();
    void deletionCancelled();
    void documentLayoutAndReadOnlyRules();
    void typingIntoTheSubjectAsTheWindowOpens();
    void untouchedDocumentSavedByteForByte();
    void editedDocumentSavedAsSeen();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
    void unsavedKeptNowhere_data();
    void unsavedKeptNowhere();
    void subjectEditKeepsTheTextBytes_data();
    void subjectEditKeepsTheTextBytes();
    void unreadableDossierSaysSo();
    void refusedWritesAreTold();
    void attachmentsButton();
    void closingDossierSavesItsDocuments();
    void quittingSavesOpenDocuments();
    void closingDossierListsNothing_data();
    void closingDossierListsNothing();
    void patientEditRefreshesEveryHeader();
    void doctorCaptionShownLiterally();
    void doctorButtonShownWithoutDoctor();
    void shortcutsWithoutMenuBar();
};

void TestDossierWindows::cleanup() {
    // Deletes the windows each test leaves, so the next starts with none.
    GuiFixture::deleteWindows();
}

void TestDossierWindows::dossierLayoutAndFirstLoad() {
    Dossiers p;
    p.add("Labo", "NFS", "t1");
    p.add("Dr X", "Lettre", "t2");
    wDossierPatient* d = p.open();
    QVERIFY(d);
    QVERIFY(d->isVisible());
    QCOMPARE(d->fID, p.patient);
    // Fixed default and minimum sizes; the geometry checks below depend on them.
    QCOMPARE(d->size(), QSize(719, 584));
    QCOMPARE(d->minimumSize(), QSize(615, 400));
    for (const char* name :
         {"ListeActes", "searchfield", "BevelButton4", "BevelNouveau", "SelcountStatText",
          "GroupBox1", "PushButtonmodifier", "BevelButtonSupprimer", "BevelButtonVoir",
          "StaticText1", "mt", "Header1", "Header2"})
        QVERIFY2(d->findChild<QWidget*>(QLatin1String(name)), name);
    QCOMPARE(d->PushButtonmodifier->parentWidget(), d->GroupBox1);
    QCOMPARE(d->BevelNouveau->geometry(), QRect(11, 119, 87, 22));
    QCOMPARE(d->ListeActes->geometry(), QRect(11, 182, 697, 375));
    // The edit button sits inside GroupBox1, so its position is mapped to the window's
    // coordinates.
    QCOMPARE(d->PushButtonmodifier->mapTo(d, QPoint(0, 0)), QPoint(623, 85));
    QCOMPARE(d->searchfield->toolTip(), QStringLiteral("Critère de recherche (expéditeur, sujet)"));
    QCOMPARE(d->StaticText1->text(), QStringLiteral("M.Traitant : "));

    QCOMPARE(d->windowTitle(), QStringLiteral("Jean Dupont / 1950-03-02"));
    // Name, address line, and postcode with town, each followed by a newline; Header2 holds the
    // birth date and fsecu.
    QCOMPARE(d->Header1->text(), QStringLiteral("Jean Dupont\n1 rue A\n06000 Nice\n"));
    QCOMPARE(d->Header2->text(), QStringLiteral("1950-03-02\n150\n"));
    QCOMPARE(d->mt->text(), QString());

    QCOMPARE(Dossiers::listed(d), (QList<qint64>{1, 2}));
    // Numbers are right-aligned in five characters.
    QCOMPARE(d->ListeActes->cell(0, DocumentListQuery::Numero), QStringLiteral("    1"));
    QCOMPARE(d->ListeActes->cell(1, DocumentListQuery::De), QStringLiteral("Dr X"));
    // Plural for two; searchAndClear shows the singular for one and for zero.
    QCOMPARE(d->SelcountStatText->text(), QStringLiteral("2 courriers trouvés"));
    QCOMPARE(d->ListeActes->selCount(), 0);
    // Nothing is selected after the first load, so delete and view start disabled.
    QVERIFY(!d->BevelButtonSupprimer->isEnabled());
    QVERIFY(!d->BevelButtonVoir->isEnabled());
    QVERIFY(d->BevelNouveau->isEnabled() && d->PushButtonmodifier->isEnabled() &&
            d->mt->isEnabled());

    // Enlarged: only the list grows; the count label follows the bottom.
    d->resize(819, 684);
    QCOMPARE(d->ListeActes->geometry(), QRect(11, 182, 797, 475));
    QCOMPARE(d->SelcountStatText->geometry().topLeft(), QPoint(11, 659));
    // The buttons keep their place when the window is enlarged.
    QCOMPARE(d->BevelButtonVoir->geometry(), QRect(110, 119, 108, 22));

    // Opening the same patient again brings this window forward.
    p.w->VoirDossier();
    QCOMPARE(p.w->fwDossier.at(0), d);
    QVERIFY(!p.w->fwDossier.at(1));
}

void TestDossierWindows::selectionEnablesButtons() {
    Dossiers p;
    for (int i = 0; i < 3; ++i)
        p.add("Labo", "S", "t");
    wDossierPatient* d = p.open();
    Dossiers::select(d, {2});
    QVERIFY(d->BevelButtonSupprimer->isEnabled() && d->BevelButtonVoir->isEnabled());
    Dossiers::select(d, {1, 2, 3});
    QVERIFY(d->BevelButtonSupprimer->isEnabled() && d->BevelButtonVoir->isEnabled());
    d->ListeActes->clearSelection();
    QVERIFY(!d->BevelButtonSupprimer->isEnabled() && !d->BevelButtonVoir->isEnabled());
    // Without a selection the buttons' handlers do nothing.
    d->BevelButtonSupprimer_Action();
    d->BevelButtonVoir_Action();
    // No document window opened.
    QCOMPARE(Dossiers::slotDocuments(d), QList<qint64>(6, -1));
}

void TestDossierWindows::searchAndClear() {
    Dossiers p;
    p.add("Labo", "HOPITAL", "t");
    p.add(QStringLiteral("l'hôpital"), "Lettre", "t");
    p.add("Dr X", "Radio", "hopital in the text only");
    wDossierPatient* d = p.open();
    // Matching ignores case, since "hop" finds "HOPITAL", but not accents, since "l'hôpital" is
    // left out; the document's text is not searched.
    QTest::keyClicks(d->searchfield, "hop");
    QCOMPARE(Dossiers::listed(d), QList<qint64>{1});
    QCOMPARE(d->SelcountStatText->text(), QStringLiteral("1 courrier trouvé"));
    // A quote in the search is matched as an ordinary character.
    d->searchfield->setText(QStringLiteral("l'h"));
    QCOMPARE(Dossiers::listed(d), QList<qint64>{2});
    QCOMPARE(d->ListeActes->cell(0, DocumentListQuery::De), QStringLiteral("l'hôpital"));
    d->searchfield->setText(QStringLiteral("nothing"));
    QCOMPARE(Dossiers::listed(d), QList<qint64>{});
    QCOMPARE(d->SelcountStatText->text(), QStringLiteral("0 courrier trouvé"));

    // A document closed while a search hides it is not listed nor selected.
    d->searchfield->setText(QStringLiteral("Radio"));
    Dossiers::select(d, {3});
    wActe* a = Dossiers::voir(d, 3);
    QVERIFY(a);
    // The subject becomes one the search no longer matches; closing saves it and refills the list
    // with the search still applied.
    a->sujetacte->setText(QStringLiteral("Scanner"));
    a->close();
    QCOMPARE(Dossiers::listed(d), QList<qint64>{});

    // The clear button empties the search and lists every document, none selected, with the saved
    // subject.
    QTest::mouseClick(d->BevelButton4, Qt::LeftButton);
    QCOMPARE(d->searchfield->text(), QString());
    QCOMPARE(Dossiers::listed(d), (QList<qint64>{1, 2, 3}));
    QCOMPARE(d->ListeActes->selCount(), 0);
    QCOMPARE(d->ListeActes->cell(2, DocumentListQuery::Sujet), QStringLiteral("Scanner"));
}

void TestDossierWindows::sortByHeadingKeptAcrossReloads() {
    Dossiers p;
    p.add("C", "s", "t", "2021-01-01");
    p.add("A", "s", "t", "2023-01-01");
    // An empty date.
    p.add("B", "s", "t", "");
    wDossierPatient* d = p.open();
    QCOMPARE(Dossiers::listed(d), (QList<qint64>{1, 2, 3}));
    QHeaderView* h = d->ListeActes->horizontalHeader();
    // A first click on the sender's heading sorts ascending: A (2), B (3), C (1); a second click
    // reverses the order.
    QTest::mouseClick(
        h->viewport(), Qt::LeftButton, {},
        QPoint(h->sectionViewportPosition(DocumentListQuery::De) + 5, h->height() / 2));
    QCOMPARE(Dossiers::listed(d), (QList<qint64>{2, 3, 1}));
    QTest::mouseClick(
        h->viewport(), Qt::LeftButton, {},
        QPoint(h->sectionViewportPosition(DocumentListQuery::De) + 5, h->height() / 2));
    QCOMPARE(Dossiers::listed(d), (QList<qint64>{1, 3, 2}));
    // A reload keeps the order and selects the document asked for, wherever it lands.
    d->reloadlisteActes(3);
    QCOMPARE(Dossiers::listed(d), (QList<qint64>{1, 3, 2}));
    QCOMPARE(Dossiers::selectedNumber(d), qint64(3));
    QCOMPARE(d->ListeActes->selectedRows(), QList<int>{1});
    QVERIFY(d->BevelButtonVoir->isEnabled());
    QTest::mouseClick(
        h->viewport(), Qt::LeftButton, {},
        QPoint(h->sectionViewportPosition(DocumentListQuery::Date) + 5, h->height() / 2));
    QCOMPARE(Dossiers::listed(d), (QList<qint64>{3, 1, 2}));
    QCOMPARE(Dossiers::selectedNumber(d), qint64(3)); // the sort keeps the selection
    // Rows selected before a reload are not selected after it.
    d->reloadlisteActes(-1);
    QCOMPARE(d->ListeActes->selCount(), 0);
    QVERIFY(!d->BevelButtonVoir->isEnabled());
}

void TestDossierWindows::documentOpensOnceAndSixAtMost() {
    Dossiers p;
    for (int i = 1; i <= 8; ++i)
        p.add("Labo", QStringLiteral("S%1").arg(i), "t");
    wDossierPatient* d = p.open();
    wActe* one = Dossiers::voir(d, 1);
    QVERIFY(one && one->isVisible());
    // fnumwindow is the slot index.
    QCOMPARE(one->fnumwindow, qint64(0));
    // Asking again for an open document returns its window, not a second one.
    QCOMPARE(Dossiers::voir(d, 1), one);
    QCOMPARE(Dossiers::slotDocuments(d), (QList<qint64>{1, -1, -1, -1, -1, -1}));
    // Several rows selected: the lowest row opens.
    Dossiers::select(d, {4, 3});
    emit d->ListeActes->doubleClick();
    QCOMPARE(Dossiers::slotDocuments(d), (QList<qint64>{1, 3, -1, -1, -1, -1}));
    for (qint64 n : {2, 4, 5, 6})
        QVERIFY(Dossiers::voir(d, n));
    // -1: all six slots are taken.
    QCOMPARE(d->GetNewWActeNumber(), qint64(-1));
    QVERIFY(!Dossiers::voir(d, 7)); // a seventh: nothing
    QCOMPARE(Dossiers::voir(d, 5), d->fwActes.at(4));
    // The freed slot is the next one taken.
    d->fwActes.at(2)->close();
    QCOMPARE(d->GetNewWActeNumber(), qint64(2));
    // Nouveau takes slot 2 and creates number 9, the next after 8.
    d->Nouveau();
    QCOMPARE(d->fwActes.at(2)->fNumeroActe, qint64(9));
}

void TestDossierWindows::nouveauCreatesAndOpens() {
    Dossiers p;
    p.add("Labo", "a", "t");
    p.add("Labo", "b", "t");
    p.add("Labo", "c", "t");
    {
        // Deleting 3 leaves 2 as the highest number, so the new document takes 3 again.
        GestionDossier s(*App::get().fGestionPatients);
        s.InitCreate(p.patient);
        QVERIFY(s.DelActe(3));
    }
    wDossierPatient* d = p.open();
    QTest::mouseClick(d->BevelNouveau, Qt::LeftButton);
    wActe* a = d->fwActes.at(0);
    QVERIFY(a && a->isVisible());
    QCOMPARE(a->fNumeroActe, qint64(3));
    // Dated from the fixed clock, with "moi-même" as sender.
    QCOMPARE(p.stored(3).fdateacte, QStringLiteral("2026-12-14"));
    QCOMPARE(p.stored(3).fde, QStringLiteral("moi-même"));
    QCOMPARE(Dossiers::selectedNumber(d), qint64(3));
    QCOMPARE(d->ListeActes->cell(2, DocumentListQuery::Date), QStringLiteral("2026-12-14"));
    // A new document opens editable, with the attachment button and the empty-list label.
    QVERIFY(!a->CheckBoxReadOnly->isChecked());
    QVERIFY(!a->CorpsActe->isReadOnly());
    QVERIFY(!a->pjbutton->isHidden());
    QCOMPARE(a->PJnames->text(), kNone);
    // Closed without typing: an empty document stays.
    a->close();
    QVERIFY(p.exists(3));
    QCOMPARE(p.stored(3).ftexte, QString());
    d->Nouveau();
    QCOMPARE(d->fwActes.at(0)->fNumeroActe, qint64(4));
    QCOMPARE(d->fwActes.at(0)->PJnames->text(), kNone);
    // Document 3 stays as an empty document, and the next one gets 4.
    QCOMPARE(Dossiers::listed(d), (QList<qint64>{1, 2, 3, 4}));
}

void TestDossierWindows::nouveauWithoutStoreOrSlotDoesNothing() {
    Dossiers p;
    for (int i = 0; i < 6; ++i)
        p.add("Labo", "s", "t");
    wDossierPatient* d = p.open();
    // All six slots are taken, so the Nouveau below has nowhere to open and stores nothing.
    for (qint64 n = 1; n <= 6; ++n)
        Dossiers::voir(d, n);
    d->Nouveau();
    QVERIFY(!p.exists(7));
    d->close();

    // A dossier whose database cannot be made: the message, an empty window,
    // and "Nouveau" stores nothing anywhere.
    Patient q;
    q.fnom = QStringLiteral("Sans");
    const qint64 other = p.reg().AddPatient(q);
    // A folder where the database file should be, so the file cannot be created.
    TestEnv::makeFolder(p.dataFolder() + "/DossiersPatients/" + QString::number(other) +
                        "/Patient.rsdb");
    p.w->reloadlistepatient(-1);
    p.w->ListePatients->setListIndex(0);
    // The new patient sorts first, so opening by row reaches it.
    QCOMPARE(p.w->ListePatients->numberKey(0), other);
    p.dialogs.script.expectMessage(QStringLiteral("Base de données non créée !"));
    p.w->VoirDossier();
    wDossierPatient* e = p.w->fwDossier.at(0);
    QVERIFY(e);
    QCOMPARE(e->ListeActes->rowCountList(), 0);
    // Nouveau on that window opens nothing.
    e->Nouveau();
    QCOMPARE(Dossiers::slotDocuments(e), QList<qint64>(6, -1));
    VERIFY_SCRIPT_USED(p.dialogs.script);
}

void TestDossierWindows::deletionSavesOpenWindowsThenDeletes() {
    Dossiers p;
    for (int i = 1; i <= 4; ++i)
        p.add("Labo", QStringLiteral("S%1").arg(i), "t");
    wDossierPatient* d = p.open();
    // Records every save, so the save before the deletion shows.
    QVERIFY(d->fGestionDossier->factes.exec("create table log (numero integer, sujet varchar)"));
    // Every update of a document adds a row to log, so the log shows which saves ran and in what
    // order.
    QVERIFY(d->fGestionDossier->factes.exec(
        "create trigger t after update on actes begin insert into log values "
        "(new.numero, new.sujet); end"));
    QPointer<wActe> a = Dossiers::voir(d, 2);
    a->sujetacte->setText(QStringLiteral("edited"));
    Dossiers::select(d, {1, 2, 4});
    QString message;
    // expectModal answers the confirmation dialog: it reads the question and clicks the destroy
    // button.
    p.dialogs.expectModal<wConfirmerDestructionDossiers>([&](wConfirmerDestructionDossiers& c) {
        message = c.commentaire->text();
        c.PushButtonDetruire->click();
    });
    QTest::mouseClick(d->BevelButtonSupprimer, Qt::LeftButton);
    // The question counts the selection: three documents.
    QVERIFY(message.endsWith(QStringLiteral("les 3 documents sélectionnés ?")));
    // Document 2's window is closed; the QPointer is null if it was deleted.
    QVERIFY(!a || a->isClosed());
    QCOMPARE(Dossiers::slotDocuments(d), QList<qint64>(6, -1));
    for (qint64 n : {1, 2, 4})
        QVERIFY(!p.exists(n));
    QVERIFY(p.exists(3));
    // The first logged update is document 2's save with the edited subject: the open window was
    // saved before the deletion.
    SqlStatement st = d->fGestionDossier->factes.prepare("select numero, sujet from log");
    QVERIFY(st.next());
    QCOMPARE(st.integer(0), qint64(2));
    QCOMPARE(st.text(1), QStringLiteral("edited"));
    QCOMPARE(Dossiers::listed(d), QList<qint64>{3});
    // The list is refilled with nothing selected.
    QCOMPARE(d->ListeActes->selCount(), 0);
    VERIFY_SCRIPT_USED(p.dialogs.script);
}

void TestDossierWindows::deletionCancelled() {
    Dossiers p;
    p.add("Labo", "s", "t");
    wDossierPatient* d = p.open();
    Dossiers::select(d, {1});
    QString message;
    p.dialogs.expectModal<wConfirmerDestructionDossiers>([&](wConfirmerDestructionDossiers& c) {
        message = c.commentaire->text();
        c.PushButtonAnnuler->click();
    });
    d->BevelButtonSupprimer_Action();
    // The singular question for one document.
    QVERIFY(message.endsWith(QStringLiteral("le document sélectionné ?")));
    QVERIFY(p.exists(1));
    QCOMPARE(Dossiers::selectedNumber(d), qint64(1)); // not reloaded
    VERIFY_SCRIPT_USED(p.dialogs.script);
}

void TestDossierWindows::documentLayoutAndReadOnlyRules() {
    Dossiers p;
    p.add(QStringLiteral("l'hôpital"), "Sujet", "Le texte", "");
    wDossierPatient* d = p.open();
    wActe* a = Dossiers::voir(d, 1);
    QVERIFY(a);
    for (const char* name :
         {"dateacte", "DeActe", "sujetacte", "CorpsActe", "Header1", "Header2", "GroupBox1",
          "StaticText1", "StaticText2", "StaticText3", "pjbutton", "PJnames", "CheckBoxReadOnly"})
        QVERIFY2(a->findChild<QWidget*>(QLatin1String(name)), name);
    // The window has a menu bar, shown or holding actions.
    QVERIFY(a->menuBar()->isVisible() || !a->menuBar()->actions().isEmpty());
    QCOMPARE(a->centralWidget()->size(), QSize(619, 578));
    QCOMPARE(a->CorpsActe->geometry(), QRect(14, 219, 593, 296));
    // A fixed pixel size for the text, and Tab is typed into the text instead of moving the focus.
    QCOMPARE(a->CorpsActe->font().pixelSize(), 12);
    QVERIFY(!a->CorpsActe->tabChangesFocus());
    // The title and headers are the dossier window's.
    QCOMPARE(a->windowTitle(), d->windowTitle());
    QCOMPARE(a->Header1->text(), d->Header1->text());
    QCOMPARE(a->Header2->text(), d->Header2->text());
    QCOMPARE(a->DeActe->text(), QStringLiteral("l'hôpital"));
    QCOMPARE(a->dateacte->text(), QString());
    QCOMPARE(a->CorpsActe->toPlainText(), QStringLiteral("Le texte"));
    // A document with a text opens read-only; no folder: no button, no names.
    QVERIFY(a->CheckBoxReadOnly->isChecked());
    QVERIFY(a->CorpsActe->isReadOnly());
    QVERIFY(a->pjbutton->isHidden());
    QCOMPARE(a->PJnames->text(), QString());
    // Date and sender stay disabled and read-only; only the subject can be edited while the box is
    // checked.
    QVERIFY(!a->dateacte->isEnabled() && a->dateacte->isReadOnly());
    QVERIFY(!a->DeActe->isEnabled() && a->DeActe->isReadOnly());
    QVERIFY(!a->sujetacte->isReadOnly());
    // Unchecking unlocks the text only; date and sender stay locked.
    QTest::mouseClick(a->CheckBoxReadOnly, Qt::LeftButton);
    QVERIFY(!a->CorpsActe->isReadOnly());
    QVERIFY(a->pjbutton->isHidden()); // not brought back
    QVERIFY(a->dateacte->isReadOnly() && a->DeActe->isReadOnly());
    QTest::mouseClick(a->CheckBoxReadOnly, Qt::LeftButton);
    QVERIFY(a->CorpsActe->isReadOnly());
    // Tab types a tab in the text.
    a->CheckBoxReadOnly->click();
    a->CorpsActe->moveCursor(QTextCursor::End);
    QTest::keyClick(a->CorpsActe, Qt::Key_Tab);
    QCOMPARE(a->CorpsActe->toPlainText(), QStringLiteral("Le texte\t"));
    // "Fermer" saves and frees the slot.
    a->_Close_Action();
    QCOMPARE(p.stored(1).ftexte, QStringLiteral("Le texte\t"));
    QCOMPARE(Dossiers::slotDocuments(d), QList<qint64>(6, -1));
    // On closing, the dossier list selects the document.
    QCOMPARE(Dossiers::selectedNumber(d), qint64(1));
}

// The window opens with the focus in the subject: what is typed goes after it,
// as the user sees it, and is stored so.
void TestDossierWindows::typingIntoTheSubjectAsTheWindowOpens() {
    Dossiers p;
    p.add("Labo", "Bilan", "Le texte");
    wDossierPatient* d = p.open();
    wActe* a = Dossiers::voir(d, 1);
    // Waits for the window to be active before checking where the focus is.
    QVERIFY(QTest::qWaitForWindowActive(a));
    QCOMPARE(QApplication::focusWidget(), a->sujetacte);
    QTest::keyClicks(QApplication::focusWidget(), " sanguin");
    a->close();
    QCOMPARE(p.stored(1).fsujet, QStringLiteral("Bilan sanguin"));
    // Opened again, the subject shows its start until it takes the focus.
    a = Dossiers::voir(d, 1);
    QVERIFY(QTest::qWaitForWindowActive(a));
    // With the focus, the cursor is at the end of the subject, after the stored text.
    QCOMPARE(a->sujetacte->cursorPosition(), QStringLiteral("Bilan sanguin").size());
    a->CorpsActe->setFocus();
    // Moving the focus to the body puts the subject's cursor back at 0.
    QCOMPARE(a->sujetacte->cursorPosition(), 0);
}

void TestDossierWindows::untouchedDocumentSavedByteForByte() {
    Dossiers p;
    // CR LF, a lone CR, no-break spaces and quotes: the text area shows something other than what
    // is stored.
    const QString texte = QStringLiteral("ligne 1\r\nligne 2\rligne 3\u00A0fin\n\u00A0'cité'");
    const QString sujet = QStringLiteral("a\u00A0b 'c'");
    p.add("Labo", sujet, texte);
    wDossierPatient* d = p.open();
    wActe* a = Dossiers::voir(d, 1);
    QVERIFY(a->CorpsActe->toPlainText() != texte); // the text area changed what it shows
    a->CheckBoxReadOnly->click();                  // unlocking is no edit
    a->close();
    // Closed without an edit, the stored text stays exactly as it was.
    QCOMPARE(p.stored(1).ftexte, texte);
    QCOMPARE(p.stored(1).fsujet, sujet);
    QCOMPARE(Dossiers::selectedNumber(d), qint64(1));

    // Only the subject edited: the text stays exact.
    a = Dossiers::voir(d, 1);
    a->sujetacte->selectAll();
    // Selecting all and then typing replaces the subject.
    QTest::keyClicks(a->sujetacte, "Nouveau sujet");
    a->close();
    QCOMPARE(p.stored(1).ftexte, texte);
    QCOMPARE(p.stored(1).fsujet, QStringLiteral("Nouveau sujet"));
    // The list shows the new subject after the save.
    QCOMPARE(d->ListeActes->cell(0, DocumentListQuery::Sujet), QStringLiteral("Nouveau sujet"));

    // A subject longer than a line edit's usual limit is kept whole.
    const QString longSujet(40000, QLatin1Char('s'));
    // Added straight through the window's store, then the list is reloaded so the row can be
    // opened.
    const qint64 n = d->fGestionDossier->AddActe([&] {
        Acte x;
        x.fsujet = longSujet;
        x.ftexte = QStringLiteral("t");
        return x;
    }());
    d->reloadlisteActes(-1);
    a = Dossiers::voir(d, n);
    QVERIFY(a);
    // All 40000 characters reach the field.
    QCOMPARE(a->sujetacte->text().size(), longSujet.size());
    // end(false) moves the cursor to the end without selecting, so the x is appended.
    a->sujetacte->end(false);
    QTest::keyClick(a->sujetacte, Qt::Key_X);
    a->close();
    QCOMPARE(p.stored(n).fsujet, longSujet + QLatin1Char('x'));
}

void TestDossierWindows::editedDocumentSavedAsSeen() {
    Dossiers p;
    p.add("Labo", "s", QStringLiteral("a\r\nb"));
    wDossierPatient* d = p.open();
    wActe* a = Dossiers::voir(d, 1);
    a->CheckBoxReadOnly->click();
    a->CorpsActe->moveCursor(QTextCursor::End);
    QTest::keyClicks(a->CorpsActe, "c");
    a->close();
    // Once edited, the text is saved as shown: its CR LF is stored as LF.
    QCOMPARE(p.stored(1).ftexte, QStringLiteral("a\nbc"));

    // Emptied: stored empty, and the next window opens editable.
    a = Dossiers::voir(d, 1);
    a->CheckBoxReadOnly->click();
    a->CorpsActe->selectAll();
    QTest::keyClick(a->CorpsActe, Qt::Key_Delete);
    a->close();
    QCOMPARE(p.stored(1).ftexte, QString());
    a = Dossiers::voir(d, 1);
    // An empty stored text opens editable, as a new document does.
    QVERIFY(!a->CheckBoxReadOnly->isChecked());
    QVERIFY(!a->CorpsActe->isReadOnly());
}

void TestDossierWindows::failedSaveIsReported_data() {
    QTest::addColumn<int>("cause");
    QTest::newRow("write refused") << int(Refused); // read-only file, full disk
    QTest::newRow("row deleted") << int(RowDeleted);
    QTest::newRow("number unreadable") << int(NumberUnreadable);
    QTest::newRow("file replaced") << int(FileReplaced);
    QTest::newRow("locked") << int(Locked);
    // Shown empty: what is typed there must not replace the stored document.
    QTest::newRow("locked while read") << int(LockedWhileRead);
}

void TestDossierWindows::failedSaveIsReported() {
    QFETCH(int, cause);
    Dossiers p;
    p.add("Labo", "s", "t");
    p.add("Labo", "s2", "t2");
    wDossierPatient* d = p.open();
    SqlDatabase& db = d->fGestionDossier->factes;
    if (cause == NumberUnreadable) {
        // Document 1's number becomes text, which the list reads as 0; the window then opens
        // number 0, which has no row.
        QVERIFY(db.exec("update actes set numero='un' where numero=1"));
        d->reloadlisteActes(-1);
    }
    const qint64 shown = cause == NumberUnreadable ? 0 : 1;
    // The lock lasts until it is released or the test ends; for LockedWhileRead it is taken before
    // the windows open, and for Locked only after.
    std::optional<LockedDatabase> lock;
    if (cause == LockedWhileRead) {
        lock.emplace(db);
        QVERIFY(lock->held());
    }
    // Each window on a document that could not be read says so as it opens.
    if (cause == LockedWhileRead)
        for (int i = 0; i < 2; ++i)
            p.dialogs.script.expectMessage(kUnreadable);
    QPointer<wActe> a = Dossiers::voir(d, shown);
    QPointer<wActe> b = Dossiers::voir(d, 2);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(a && b);
    const bool readNothing = cause == NumberUnreadable || cause == LockedWhileRead;
    // Its empty fields are marked, and its text stays protected; a number
    // without a row is no unreadable document.
    const QString mark = cause == LockedWhileRead ? kUnreadableMark : QString();
    QCOMPARE(a->sujetacte->placeholderText(), mark);
    QCOMPARE(a->CorpsActe->placeholderText(), mark);
    // The text stays read-only, except for number 0, whose empty document opens editable.
    QCOMPARE(a->CorpsActe->isReadOnly(), cause != NumberUnreadable);
    if (cause == LockedWhileRead) {
        QCOMPARE(a->sujetacte->text(), QString());
        QVERIFY(a->CheckBoxReadOnly->isChecked());
        // Released here, so the database is writable again by the time the window closes.
        QVERIFY(lock->release());
    }
    a->sujetacte->setText(QStringLiteral("lost"));
    a->CorpsActe->moveCursor(QTextCursor::End);
    // Typed after whatever the body held; the unsaved file shows it after the loaded text.
    a->CorpsActe->insertPlainText(QStringLiteral("\ntapé"));
    switch (cause) {
    case Refused:
        // A trigger aborts each update of actes.
        QVERIFY(
            db.exec("create trigger t before update on actes begin select raise(abort,'x'); end"));
        break;
    case RowDeleted:
        // Behind the window's back: the store's deletion would close it first.
        QVERIFY(db.exec("delete from actes where numero=1"));
        break;
    case FileReplaced: {
        // A new database with one row numbered 1 is renamed over the dossier's file, so the path
        // now names a different file from the one the store opened.
        const QString path = db.path();
        SqlDatabase other;
        QVERIFY(other.create(path + ".new"));
        QVERIFY(other.exec("create table actes (numero integer, dateacte date, de varchar, "
                           "sujet varchar, texte varchar, typeacte integer)"));
        QVERIFY(other.exec("insert into actes (numero, sujet, texte) values (1, 's', 't')"));
        other.close();
        QVERIFY(::rename(QFile::encodeName(path + ".new").constData(),
                         QFile::encodeName(path).constData()) == 0);
        break;
    }
    case Locked:
        // Locked after the windows opened, so reading succeeded and only the save meets the lock.
        lock.emplace(db);
        QVERIFY(lock->held());
        break;
    case LockedWhileRead:
        break;
    }
    // Untouched: nothing to write, so nothing to fail.
    b->close();
    // Closing b selects its document in the list.
    QCOMPARE(Dossiers::selectedNumber(d), qint64(2));

    // The copy goes to the "Non enregistrés" folder in the data folder. Its name is built from the
    // patient, the patient's number, the document number and the fixed clock's time.
    const QString kept = p.dataFolder() +
                         QStringLiteral("/Non enregistrés/Jean Dupont - patient ") +
                         QString::number(p.patient) + QStringLiteral(" - document ") +
                         QString::number(shown) + QStringLiteral(" - 2026-12-14 10-00-00.txt");
    p.dialogs.script.expectMessage(
        QStringLiteral("Le document n'a pas pu être enregistré !\nLe sujet et le texte ont "
                       "été copiés dans le fichier :\n") +
        kept);
    // The save fails; the subject and text go to that file, and the message names it.
    a->_Close_Action();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(!a || a->isClosed()); // closed all the same
    QCOMPARE(Dossiers::slotDocuments(d), QList<qint64>(6, -1));
    // A window on a number without a row showed empty fields.
    const QString loaded = readNothing ? QStringLiteral("Date : \nDe : \nSujet : lost\n\n")
                                       : QStringLiteral("Date : 2020-01-02\nDe : "
                                                        "Labo\nSujet : lost\n\nt");
    // The file starts with the patient and the document, then the loaded fields, then what was
    // typed, all in UTF-8.
    QCOMPARE(TestEnv::readFile(kept),
             (QStringLiteral("Patient : Jean Dupont (") + QString::number(p.patient) +
              QStringLiteral(")\nDocument : ") + QString::number(shown) + QLatin1Char('\n') +
              loaded + QStringLiteral("\ntapé"))
                 .toUtf8());
    if (cause == Locked)
        QVERIFY(lock->release());
    // Except where the row was deleted or its number unreadable, the stored subject is still the
    // original.
    if (cause == RowDeleted)
        QVERIFY(!p.exists(1));
    else if (cause != NumberUnreadable)
        QCOMPARE(p.stored(1).fsujet, QStringLiteral("s"));
    // The text typed into the empty window did not replace the stored one.
    if (cause == LockedWhileRead)
        QCOMPARE(p.stored(1).ftexte, QStringLiteral("t"));
}

void TestDossierWindows::unsavedKeptNowhere_data() {
    QTest::addColumn<int>("closing");
    QTest::newRow("dossier window closes") << 0;
    QTest::newRow("document deleted") << 1;
    QTest::newRow("program quits") << 2;
}

void TestDossierWindows::unsavedKeptNowhere() {
    QFETCH(int, closing);
    auto p = std::make_unique<Dossiers>();
    p->add("Labo", "s", "t");
    wDossierPatient* d = p->open();
    // From here on, every save of document 1 is refused.
    QVERIFY(d->fGestionDossier->factes.exec(
        "create trigger t before update on actes begin select raise(abort,'x'); end"));
    // The copy's file name, relative to the folder that takes it.
    const QString fromHome = QStringLiteral("/Non enregistrés/Jean Dupont - patient ") +
                             QString::number(p->patient) +
                             QStringLiteral(" - document 1 - 2026-12-14 10-00-00.txt");
    const QString failed = QStringLiteral("Le document n'a pas pu être enregistré !\n");

    // The databases' folder cannot take it: the home folder does.
    TestEnv::writeFile(p->dataFolder() + QStringLiteral("/Non enregistrés"), "file");
    QPointer<wActe> a = Dossiers::voir(d, 1);
    a->sujetacte->setText(QStringLiteral("typed"));
    p->dialogs.script.expectMessage(failed +
                                    QStringLiteral("Le sujet et le texte ont été "
                                                   "copiés dans le fichier :\n") +
                                    QDir::homePath() + fromHome);
    a->close();
    VERIFY_SCRIPT_USED(p->dialogs.script);
    QVERIFY(!a || a->isClosed());
    // The copy holds the typed subject.
    QVERIFY(TestEnv::readFile(QDir::homePath() + fromHome).contains("Sujet : typed\n"));

    // Nowhere: the user's close leaves the window open, with what was typed.
    const QString blocked = p->env.path("blocked");
    TestEnv::writeFile(blocked, "file");
    // HOME points beneath a file, so no home folder can be made either.
    qputenv("HOME", QFile::encodeName(blocked + "/home"));
    a = Dossiers::voir(d, 1);
    a->sujetacte->setText(QStringLiteral("typed again"));
    p->dialogs.script.expectMessage(
        failed + QStringLiteral("Le sujet et le texte n'ont pu être copiés dans aucun "
                                "fichier : la fenêtre reste ouverte pour que vous puissiez "
                                "les copier."));
    // _Close_Action is a close the user asks for.
    a->_Close_Action();
    VERIFY_SCRIPT_USED(p->dialogs.script);
    // Nothing could keep the typed subject, so the window stays open, still in slot 0.
    QVERIFY(a && !a->isClosed());
    QCOMPARE(a->sujetacte->text(), QStringLiteral("typed again"));
    QCOMPARE(d->fwActes.at(0), a.data());

    // A close the program makes goes ahead, and says so.
    if (closing == 1)
        p->dialogs.expectModal<wConfirmerDestructionDossiers>(
            [](wConfirmerDestructionDossiers& c) { c.PushButtonDetruire->click(); });
    p->dialogs.script.expectMessage(
        failed + QStringLiteral("Le sujet et le texte n'ont pu être copiés dans aucun "
                                "fichier : la fenêtre se ferme et les modifications sont "
                                "perdues."));
    // Each way of closing is one the program makes: closing the dossier, deleting the selection,
    // or quitting.
    if (closing == 0) {
        d->close();
    } else if (closing == 1) {
        Dossiers::select(d, {1});
        d->DestructionSelection();
        QVERIFY(!p->exists(1));
    } else {
        p->quit();
    }
    VERIFY_SCRIPT_USED(p->dialogs.script);
    QVERIFY(!a || a->isClosed());
    // Deleted: the stored subject reads empty. Otherwise the refused save left "s".
    QCOMPARE(p->stored(1).fsujet, closing == 1 ? QString() : QStringLiteral("s"));
}

void TestDossierWindows::subjectEditKeepsTheTextBytes_data() {
    QTest::addColumn<bool>("blob");
    QTest::newRow("text that is not UTF-8") << false;
    QTest::newRow("blob") << true;
}

void TestDossierWindows::subjectEditKeepsTheTextBytes() {
    QFETCH(bool, blob);
    Dossiers p;
    {
        GestionDossier s(p.reg());
        QCOMPARE(s.InitCreate(p.patient), qint64(0));
        // The subject and text are stored either as BLOBs or cast to text, from bytes that are not
        // valid UTF-8.
        QVERIFY(blob ? s.factes.exec("insert into actes (numero,dateacte,de,sujet,texte) values "
                                     "(1, '2020-01-02', 'Labo', x'53ff', x'41ff420d0a43')")
                     : s.factes.exec("insert into actes (numero,dateacte,de,sujet,texte) values "
                                     "(1, '2020-01-02', 'Labo', cast(x'53ff' as text), "
                                     "cast(x'41ff420d0a43' as text))"));
    }
    wDossierPatient* d = p.open();
    // Reads each column's storage type and bytes in hex, so a change of type or of any byte shows.
    const auto raw = [d] {
        SqlStatement st = d->fGestionDossier->factes.prepare(
            "select typeof(sujet), hex(sujet), typeof(texte), hex(texte) from actes");
        return st.next() ? QStringList{st.text(0), st.text(1), st.text(2), st.text(3)}
                         : QStringList();
    };
    const QStringList before = raw();
    QCOMPARE(before.value(3), QStringLiteral("41FF420D0A43"));

    wActe* a = Dossiers::voir(d, 1);
    a->sujetacte->setText(QStringLiteral("Nouveau"));
    a->close();
    // Only the subject changed, now stored as text; the text keeps its type and bytes.
    QCOMPARE(raw(), (QStringList{"text", "4E6F7576656175", before[2], before[3]}));

    // The text alone edited: the subject stays as it was.
    QVERIFY(blob ? d->fGestionDossier->factes.exec("update actes set sujet=x'53ff'")
                 : d->fGestionDossier->factes.exec("update actes set sujet=cast(x'53ff' as text)"));
    a = Dossiers::voir(d, 1);
    a->CheckBoxReadOnly->click();
    a->CorpsActe->selectAll();
    QTest::keyClicks(a->CorpsActe, "x");
    a->close();
    // Now the subject keeps its type and bytes, and the text becomes the typed x, stored as text.
    QCOMPARE(raw(), (QStringList{before[0], before[1], "text", "78"}));
}

void TestDossierWindows::unreadableDossierSaysSo() {
    Dossiers p;
    p.add("Labo", "s", "t");
    const QString unreadable =
        QStringLiteral("Les documents de ce dossier n'ont pas pu être lus !");
    wDossierPatient* d = p.open();
    SqlDatabase& db = d->fGestionDossier->factes;

    // Locked: told once while it lasts, and again once it happens anew.
    LockedDatabase lock(db);
    QVERIFY(lock.held());
    p.dialogs.script.expectMessage(unreadable);
    // Two searches reload the list twice, but the message is shown once.
    d->searchfield->setText(QStringLiteral("s"));
    d->searchfield->setText(QString());
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(d->ListeActes->rowCountList(), 0);
    QCOMPARE(d->SelcountStatText->text(), QStringLiteral("Documents illisibles"));
    QVERIFY(lock.release());
    // Readable again: the list and the count come back.
    d->reloadlisteActes(-1);
    QCOMPARE(Dossiers::listed(d), QList<qint64>{1});
    QCOMPARE(d->SelcountStatText->text(), QStringLiteral("1 courrier trouvé"));
    // Locked anew: told again.
    QVERIFY(lock.lock());
    p.dialogs.script.expectMessage(unreadable);
    d->reloadlisteActes(-1);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(lock.release());
    d->close();

    // A table without a column the list reads: told as the window opens, as
    // for a file that is no database, and the file is left as it is.
    const QString file = p.reg().dossierFolder(p.patient) + "/Patient.rsdb";
    {
        GestionDossier s(p.reg());
        QCOMPARE(s.InitCreate(p.patient), qint64(0));
        // Drops the sender column, which the list reads.
        QVERIFY(s.factes.exec("alter table actes drop column de"));
    }
    const QByteArray bytes = TestEnv::readFile(file);
    p.dialogs.script.expectMessage(QStringLiteral("Base de données non créée !"));
    d = p.open();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(d->ListeActes->rowCountList(), 0);
    QCOMPARE(d->SelcountStatText->text(), QStringLiteral("Documents illisibles"));
    // Nouveau on that window.
    QTest::mouseClick(d->BevelNouveau, Qt::LeftButton);
    d->close();
    // The file is byte for byte as before: nothing was written to it.
    QCOMPARE(TestEnv::readFile(file), bytes);
}

void TestDossierWindows::refusedWritesAreTold() {
    Dossiers p;
    p.add("Labo", "s1", "t");
    p.add("Labo", "s2", "t");
    wDossierPatient* d = p.open();
    SqlDatabase& db = d->fGestionDossier->factes;

    // Deletion refused: the rows stay, and the user knows.
    QVERIFY(db.exec("create trigger t before delete on actes begin select raise(abort,'x'); end"));
    Dossiers::select(d, {1, 2});
    p.dialogs.expectModal<wConfirmerDestructionDossiers>(
        [](wConfirmerDestructionDossiers& c) { c.PushButtonDetruire->click(); });
    // The message counts the refused deletions.
    p.dialogs.script.expectMessage(QStringLiteral("2 documents n'ont pas pu être supprimés !"));
    d->DestructionSelection();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(Dossiers::listed(d), (QList<qint64>{1, 2}));

    // A new document refused: no window.
    QVERIFY(db.exec("create trigger u before insert on actes begin select raise(abort,'x'); end"));
    p.dialogs.script.expectMessage(QStringLiteral("Le nouveau document n'a pas pu être créé !"));
    d->Nouveau();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(Dossiers::slotDocuments(d), QList<qint64>(6, -1));

    // The patient's record refused.
    QVERIFY(p.reg().fpatients.exec(
        "create trigger v before update on Patients begin select raise(abort,'x'); end"));
    // PushButton1 accepts the patient form, so a save is tried.
    p.dialogs.expectModal<WInfosPatient>([](WInfosPatient& w) { w.PushButton1->click(); });
    p.dialogs.script.expectMessage(
        QStringLiteral("La fiche du patient n'a pas pu être enregistrée !"));
    d->CreateInfoPatientWindow(p.patient);
    VERIFY_SCRIPT_USED(p.dialogs.script);
}

void TestDossierWindows::attachmentsButton() {
    Dossiers p;
    // Document 1 has an empty text, so it opens editable with the attachment button; document 2
    // has a text.
    p.add("Labo", "s", "");
    p.add("Labo", "s", "t");
    wDossierPatient* d = p.open();
    const QString folder1 = d->fGestionDossier->attachmentFolder(1);
    wActe* a = Dossiers::voir(d, 1);
    QCOMPARE(a->PJnames->text(), kNone);
    // The next URL opening succeeds; the press makes the folder and opens it.
    p.dialogs.script.expectOpenUrl(true);
    QTest::mouseClick(a->pjbutton, Qt::LeftButton);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(QFileInfo(folder1).isDir());
    QCOMPARE(p.dialogs.script.openedUrls.value(0), QUrl::fromLocalFile(folder1));
    QCOMPARE(a->PJnames->text(), kNone); // not refreshed by the press

    // No file manager: the user is told where the folder is.
    const QString told = QStringLiteral(
        "Le dossier des pièces jointes n'a pas pu être ouvert.\nVous pouvez l'ouvrir "
        "vous-même, il se trouve ici :\n");
    p.dialogs.script.expectOpenUrl(false);
    p.dialogs.script.expectMessage(told + folder1);
    a->pjbutton_Action();
    VERIFY_SCRIPT_USED(p.dialogs.script);

    // A file in the folder's place is never opened, and it is told all the same.
    const QString folder2 = d->fGestionDossier->attachmentFolder(2);
    TestEnv::writeFile(folder2, "file");
    wActe* b = Dossiers::voir(d, 2);
    // Something exists at document 2's folder path, so its button shows even though its text makes
    // it read-only.
    QVERIFY(!b->pjbutton->isHidden());
    p.dialogs.script.expectMessage(told + folder2);
    b->pjbutton_Action(); // an unexpected openUrl would fail the test
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(TestEnv::readFile(folder2), QByteArray("file"));
}

void TestDossierWindows::closingDossierSavesItsDocuments() {
    Dossiers p;
    p.add("Labo", "s1", "t1");
    p.add("Labo", "s2", "t2");
    wDossierPatient* d = p.open();
    QPointer<wActe> a = Dossiers::voir(d, 1);
    QPointer<wActe> b = Dossiers::voir(d, 2);
    a->sujetacte->setText(QStringLiteral("un"));
    b->sujetacte->setText(QStringLiteral("deux"));
    // Document windows are top-level, not children of the dossier window, so closing the dossier
    // closes and saves them itself.
    QVERIFY(a->parentWidget() == nullptr && b->parentWidget() == nullptr);
    d->close();
    QCOMPARE(p.stored(1).fsujet, QStringLiteral("un"));
    QCOMPARE(p.stored(2).fsujet, QStringLiteral("deux"));
    QVERIFY(!a || a->isClosed());
    QVERIFY(!b || b->isClosed());
    QVERIFY(!p.w->fwDossier.at(0));
    // The slot is free, and the dossier opens again.
    QVERIFY(p.open());
}

void TestDossierWindows::quittingSavesOpenDocuments() {
    auto p = std::make_unique<Dossiers>();
    p->add("Labo", "s1", "t1");
    p->add("Labo", "s2", "t2");
    wDossierPatient* d = p->open();
    Dossiers::voir(d, 1)->sujetacte->setText(QStringLiteral("un"));
    Dossiers::voir(d, 2)->sujetacte->setText(QStringLiteral("deux"));
    // Quitting saves both edited windows.
    p->quit();
    QCOMPARE(p->stored(1).fsujet, QStringLiteral("un"));
    QCOMPARE(p->stored(2).fsujet, QStringLiteral("deux"));
}

void TestDossierWindows::closingDossierListsNothing_data() {
    QTest::addColumn<bool>("quitting");
    QTest::newRow("dossier window closes") << false;
    QTest::newRow("program quits") << true;
}

void TestDossierWindows::closingDossierListsNothing() {
    QFETCH(bool, quitting);
    auto p = std::make_unique<Dossiers>();
    p->add("Labo", "s1", "t1");
    wDossierPatient* d = p->open();
    QPointer<wActe> a = Dossiers::voir(d, 1);
    a->sujetacte->setText(QStringLiteral("un"));
    // The subject can still be written, the list no longer read: a list
    // refilled for a window that is going would say so.
    QVERIFY(d->fGestionDossier->factes.exec("alter table actes drop column de"));
    if (quitting)
        p->quit();
    else
        d->close();
    // The script expects nothing, so no unreadable-list message was shown.
    VERIFY_SCRIPT_USED(p->dialogs.script);
    QVERIFY(!a || a->isClosed());
    // Read as stored: without its column the dossier no longer opens as a store.
    SqlDatabase db;
    QVERIFY(db.openReadOnly(p->reg().dossierFolder(p->patient) + "/Patient.rsdb"));
    SqlStatement st = db.prepare("select sujet from actes where numero=1");
    QVERIFY(st.next());
    QCOMPARE(st.text(0), QStringLiteral("un"));
}

void TestDossierWindows::patientEditRefreshesEveryHeader() {
    Dossiers p;
    p.add("Labo", "s1", "t1");
    p.add("Labo", "s2", "t2");
    wDossierPatient* d = p.open();
    wActe* a = Dossiers::voir(d, 1);
    wActe* b = Dossiers::voir(d, 2);
    b->sujetacte->setText(QStringLiteral("typed"));
    p.dialogs.expectModal<WInfosPatient>([](WInfosPatient& w) {
        // A first name with markup, and the address emptied.
        w.EditFieldprenom->setText(QStringLiteral("<b>paul</b>"));
        w.EditFieldadresse1->clear();
        w.PushButton1->click();
    });
    QTest::mouseClick(d->PushButtonmodifier, Qt::LeftButton);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // The markup is shown as text.
    QVERIFY(d->windowTitle().contains(QStringLiteral("</")));
    QVERIFY(d->windowTitle().endsWith(QStringLiteral(" Dupont / 1950-03-02")));
    for (QWidget* w :
         {static_cast<QWidget*>(d), static_cast<QWidget*>(a), static_cast<QWidget*>(b)})
        QCOMPARE(w->windowTitle(), d->windowTitle());
    QCOMPARE(a->Header1->text(), d->Header1->text());
    QCOMPARE(b->Header1->text(), d->Header1->text());
    // The empty address line is left out.
    QVERIFY(d->Header1->text().endsWith(QStringLiteral("Dupont\n06000 Nice\n")));
    QCOMPARE(d->Header1->textFormat(), Qt::PlainText);
    // Refreshing the headers leaves typed subjects alone.
    QCOMPARE(b->sujetacte->text(), QStringLiteral("typed"));

    // "Annuler" writes nothing.
    const QString before = d->Header1->text();
    p.dialogs.expectModal<WInfosPatient>([](WInfosPatient& w) {
        w.EditFieldnom->setText(QStringLiteral("Autre"));
        w.PushButton2->click();
    });
    d->PushButtonmodifier_Action();
    QCOMPARE(d->Header1->text(), before);
    VERIFY_SCRIPT_USED(p.dialogs.script);

    // A patient gone from the register: the empty header.
    SqlStatement st = p.reg().fpatients.prepare("delete from Patients where numero=?1");
    st.bind(1, p.patient);
    QVERIFY(st.exec());
    d->reloadPatientHeader();
    // Empty fields: a title of spaces and a slash.
    QCOMPARE(d->windowTitle(), QStringLiteral("  / "));
    // The name line and the town line are a space each, and the address line is left out; Header2
    // is empty.
    QCOMPARE(a->Header1->text(), QStringLiteral(" \n \n"));
    QCOMPARE(b->Header2->text(), QString());
}

// With no attending doctor, the button beside "M.Traitant :" has no caption
// but its bevel is drawn: there is something to click. It still leaves the
// focus where it is.
void TestDossierWindows::doctorButtonShownWithoutDoctor() {
    Dossiers p;
    wDossierPatient* d = p.open();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(d->mt->text(), QString());
    QCOMPARE(d->mt->focusPolicy(), Qt::NoFocus);
    // Counts the pixels of the button's area that differ from the window's background colour; an
    // outline alone gives at least width plus height.
    const QImage shown = d->grab(d->mt->geometry()).toImage();
    const QRgb background = d->palette().color(QPalette::Window).rgb();
    int drawn = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            drawn += shown.pixel(x, y) != background;
    // At least its outline.
    QVERIFY2(drawn >= shown.width() + shown.height(), qPrintable(QString::number(drawn)));
}

void TestDossierWindows::doctorCaptionShownLiterally() {
    Dossiers p;
    GestionMedecins& doctors = *p.app.fgestionmedecins;
    // 0 means the doctors' store opened.
    QCOMPARE(doctors.InitCreate(p.dataFolder()), qint64(0));
    QVERIFY(doctors.add(QStringLiteral("Marie & Paul"), QStringLiteral("Cabinet"), "", "", "", "",
                        "", ""));
    Patient pt;
    p.reg().GetPatient(p.patient, pt);
    // Doctor 1, the one just added, becomes the patient's attending doctor.
    pt.fmtid = 1;
    QVERIFY(p.reg().UpdatePatient(p.patient, pt));
    wDossierPatient* d = p.open();
    // The & is doubled so it shows instead of marking a shortcut, and each part is wrapped in
    // Unicode first-strong-isolate and pop-directional-isolate marks.
    QCOMPARE(d->mt->text(), QStringLiteral("\u2068Marie && Paul\u2069 \u2068Cabinet\u2069"));
    QVERIFY(doctors.Delete(1));
    QCOMPARE(
        d->mt->text(),
        QStringLiteral("\u2068Marie && Paul\u2069 \u2068Cabinet\u2069")); // until the next refresh
    // updatemt rereads the doctor; a deleted one leaves the caption empty.
    d->updatemt();
    QCOMPARE(d->mt->text(), QString());
}

void TestDossierWindows::shortcutsWithoutMenuBar() {
    Dossiers p;
    p.add("Labo", "s", "t");
    wDossierPatient* d = p.open();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    // Ctrl+N creates document 2 in slot 0, with no menu bar to carry the shortcut.
    QTest::keyClick(d->ListeActes, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(Dossiers::slotDocuments(d).first(), qint64(2));
    QVERIFY(p.exists(2));
    wActe* a = d->fwActes.at(0);
    a->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(a));
    // Ctrl+W closes the document window.
    QTest::keyClick(a->sujetacte, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(a->isClosed());
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    // A QPointer, because its close may delete the dossier window.
    QPointer<wDossierPatient> guard = d;
    QTest::keyClick(d->searchfield, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!guard || guard->isClosed());
    // Its slot in the main window is freed.
    QVERIFY(!p.w->fwDossier.at(0));
}

QTEST_MAIN(TestDossierWindows)
#include "tst_dossier_windows.moc"
