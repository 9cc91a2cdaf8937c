/*
 * Qt Test cases for the patient details, deletion confirmation and patient search dialogs, and for
 * the main-window buttons and calls that open them. Each test makes a Program over its own
 * register and adds patients with prog.add. It queues the handling of each expected modal dialog
 * with expectModal, a lambda that receives that dialog, and each expected message with
 * expectMessage. It then clicks a main-window button or calls a method directly, and
 * VERIFY_SCRIPT_USED checks that every queued step was consumed. Results are read back from the
 * register through prog (get, listed, rowOf, RowExists) and from the lists' cells.
 */
#include "app/GuiApp.h"
#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/Helpers.h"
#include "platform/ListBox.h"
#include "platform/MenuDispatch.h"
#include "support/HeldElsewhere.h"
#include "support/Program.h"
#include "ui/main/PatientListQuery.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/DestructionWarning.h"
#include "ui/patient/FindDossierSearch.h"
#include "ui/patient/WInfosPatient.h"
#include "ui/patient/wConfirmerDestructionDossiers.h"
#include "ui/patient/wFindDossier.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Message expected whenever the register refuses to insert a patient; shared by creation from the
// main window and from the search dialog.
const QString kNotCreated = QStringLiteral("Le patient n'a pas pu être créé !");

// The patient numbers a search dialog's list shows, sorted (Program reads the
// main window's list).
QList<qint64> listNumbers(const ListBox* list) {
    // Reads the leading number of the Dossier cell in each row from 0 to lastIndex; sorting makes
    // comparisons independent of the list's row order.
    QList<qint64> n;
    for (int r = 0; r <= list->lastIndex(); ++r)
        n.append(leadingNumber(list->cell(r, PatientListQuery::Dossier)));
    std::sort(n.begin(), n.end());
    return n;
}

// Returns the first row whose Dossier cell starts with numero, or -1 when none does.
int rowOf(const ListBox* list, qint64 numero) {
    for (int r = 0; r <= list->lastIndex(); ++r)
        if (leadingNumber(list->cell(r, PatientListQuery::Dossier)) == numero)
            return r;
    return -1;
}

// The search dialog as filing runs it on path, over the header read from there.
qint64 searchOrCreate(Program& prog, const QString& path) {
    // readHeader fills header from path for the current year, and its result tells SearchOrCreate
    // whether path is HPRIM; header is passed either way, so a folder or plain text file still
    // gets one.
    hprim header;
    const bool isHprim = FindDossierSearch::readHeader(path, prog.app.currentYear(), header);
    return prog.main().SearchOrCreate(path, header, isHprim);
}

// Sets first name, last name and the three birth-date fields as given; every other field keeps
// what InitCreate put there.
void fillDetails(WInfosPatient& d, const QString& prenom, const QString& nom, const QString& jj,
                 const QString& mm, const QString& aaaa) {
    d.EditFieldprenom->setText(prenom);
    d.EditFieldnom->setText(nom);
    d.EditFieldjj->setText(jj);
    d.EditFieldmm->setText(mm);
    d.EditFieldaaaa->setText(aaaa);
}

// The next control that Tab reaches after w.
QWidget* nextTabStop(QWidget* w) {
    // Follows the focus chain from w, skipping widgets without Tab focus; if no other widget takes
    // Tab focus, the loop stops back at w.
    QWidget* next = w->nextInFocusChain();
    while (next != w && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// Each widget's next Tab stop must be the following entry; the last entry's successor is not
// checked.
void verifyTabOrder(const QList<QWidget*>& order) {
    for (qsizetype i = 1; i < order.size(); ++i)
        QCOMPARE(nextTabStop(order[i - 1]), order[i]);
}

} // namespace

// Slots are grouped by dialog; each _data slot supplies the rows for its namesake.
class TestPatientDialogs : public QObject {
    Q_OBJECT
private slots:
    // Patient details dialog
    void detailsWindow();
    void detailsFillAndOk();
    void detailsLeaveTheRecord_data();
    void detailsLeaveTheRecord();
    void detailsSelectAll();
    // Creation, editing and deletion from the main window
    void createPatient();
    void createCancelled();
    void createDuplicate();
    void createRefusedByTheRegister();
    void editPatient();
    void editCancelled();
    void deleteSelection_data();
    void deleteSelection();
    void editAndDeleteRefusedAreTold();
    void deleteWhileADossierIsHeld();
    void deleteWhileADossierLockCannotBeTaken();
    void deleteStoppedByTheUser();
    // Deletion confirmation dialog
    void confirmationWindow();
    void confirmationAnswers_data();
    void confirmationAnswers();
    // Patient search dialog
    void searchWindow();
    void searchDefaultCandidates_data();
    void searchDefaultCandidates();
    void searchTypingAndSelection();
    void searchOkGivesTheSelectedPatient();
    void searchNouveauCancelledKeepsTheDialog();
    void searchNouveauCreates();
    void searchNouveauExistingIdentity();
    void searchNouveauRefusedByTheRegister();
};

// ---------------------------------------------------------------- details dialog

void TestPatientDialogs::detailsWindow() {
    // Size, minimum and maximum are all 351x350, so the window cannot be resized; a few geometries
    // and labels are pinned exactly.
    Program prog;
    WInfosPatient d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Infos Patient"));
    QCOMPARE(d.size(), QSize(351, 350));
    QCOMPARE(d.minimumSize(), QSize(351, 350));
    QCOMPARE(d.maximumSize(), QSize(351, 350));
    QVERIFY(!d.fokpressed);
    QVERIFY(d.PushButton1->isDefault());
    QCOMPARE(d.PushButton1->text(), QStringLiteral("OK"));
    QCOMPARE(d.PushButton2->text(), QStringLiteral("Annuler"));
    QCOMPARE(d.StaticText4->text(), QStringLiteral("Né(e) le :"));
    QCOMPARE(d.StaticText6->text(), QStringLiteral("n° SS :"));
    QCOMPARE(d.EditFieldjj->geometry(), QRect(99, 102, 29, 22));
    QCOMPARE(d.EditFieldville->geometry(), QRect(176, 227, 144, 22));
    QCOMPARE(d.PushButton2->geometry(), QRect(177, 310, 69, 20));
    QCOMPARE(d.findChild<SuperEditField*>(QStringLiteral("EditFieldSS")), d.EditFieldSS);
    // Tab order: the eleven fields, then OK, then Annuler.
    const QList<QWidget*> order{d.EditFieldprenom,   d.EditFieldnom,      d.EditFieldjj,
                                d.EditFieldmm,       d.EditFieldaaaa,     d.EditFieldadresse1,
                                d.EditFieldadresse2, d.EditFieldadresse3, d.EditFieldcp,
                                d.EditFieldville,    d.EditFieldSS,       d.PushButton1,
                                d.PushButton2};
    verifyTabOrder(order);
}

// InitCreate keeps a pointer to p, puts the first name in as given, markup included, and splits
// the ISO date 1985-07-23 into year 1985, month 07 and day 23.
void TestPatientDialogs::detailsFillAndOk() {
    Program prog;
    Patient p;
    p.fprenom = QStringLiteral("<b>Jean</b>");
    p.fnom = QStringLiteral("Dupont");
    p.fdatenaissance = QStringLiteral("1985-07-23");
    p.fadresse3 = QStringLiteral("Le Bourg");
    p.fcp = QStringLiteral("75001");
    p.fville = QStringLiteral("Paris");
    p.fsecu = QStringLiteral("185077");
    p.fmtid = 9;
    WInfosPatient d;
    d.InitCreate(p);
    QCOMPARE(d.fpatient, &p);
    QCOMPARE(d.EditFieldprenom->text(), p.fprenom);
    QCOMPARE(d.EditFieldaaaa->text(), QStringLiteral("1985"));
    QCOMPARE(d.EditFieldmm->text(), QStringLiteral("07"));
    QCOMPARE(d.EditFieldjj->text(), QStringLiteral("23"));
    QCOMPARE(d.EditFieldadresse3->text(), p.fadresse3);
    QCOMPARE(d.EditFieldSS->text(), p.fsecu);
    QVERIFY(!d.EditFieldprenom->hasSelectedText());

    // On OK the names get an initial capital (marie becomes Marie). The date is rebuilt as
    // year-month-day with the year padded to four digits and month and day to two, so 67, 11 and 7
    // give 0067-11-07. The city keeps its trailing space, and fields the test leaves alone
    // (adresse3, fmtid) keep their values.
    fillDetails(d, QStringLiteral("marie"), QStringLiteral("curie"), QStringLiteral("7"),
                QStringLiteral("11"), QStringLiteral("67"));
    d.EditFieldville->setText(QStringLiteral("varsovie "));
    d.PushButton1->click();
    QVERIFY(d.fokpressed);
    QVERIFY(d.isClosed());
    QCOMPARE(p.fprenom, QStringLiteral("Marie"));
    QCOMPARE(p.fnom, QStringLiteral("Curie"));
    QCOMPARE(p.fdatenaissance, QStringLiteral("0067-11-07"));
    QCOMPARE(p.fville, QStringLiteral("varsovie "));
    QCOMPARE(p.fadresse3, QStringLiteral("Le Bourg"));
    QCOMPARE(p.fmtid, qint64(9));
}

// Three ways of leaving the dialog without pressing OK.
void TestPatientDialogs::detailsLeaveTheRecord_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Annuler") << "annuler";
    QTest::newRow("close box") << "closebox";
    QTest::newRow("Escape") << "escape";
}

// Whatever the way out, fokpressed stays false and none of the typed edits reach p, fmtid
// included.
void TestPatientDialogs::detailsLeaveTheRecord() {
    QFETCH(QString, how);
    Program prog;
    Patient p;
    p.fprenom = QStringLiteral("Jean");
    p.fnom = QStringLiteral("Dupont");
    p.fdatenaissance = QStringLiteral("1985-07-23");
    p.fville = QStringLiteral("Paris");
    p.fmtid = 4;
    // The fields are changed before leaving, so the checks below show the edits were dropped
    // rather than never made.
    prog.dialogs.expectModal<WInfosPatient>([&](WInfosPatient& d) {
        fillDetails(d, QStringLiteral("x"), QStringLiteral("y"), QString(), QStringLiteral("1"),
                    QStringLiteral("2"));
        d.EditFieldville->setText(QStringLiteral("z"));
        if (how == QLatin1String("annuler"))
            d.PushButton2->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(d.EditFieldnom, Qt::Key_Escape);
        // "closebox": left open, the script closes it as the close box does.
    });
    WInfosPatient d;
    d.InitCreate(p);
    GuiApp::get().dialogs().runModal(d);
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QVERIFY(d.isClosed());
    QVERIFY(!d.fokpressed);
    QCOMPARE(p.fprenom, QStringLiteral("Jean"));
    QCOMPARE(p.fnom, QStringLiteral("Dupont"));
    QCOMPARE(p.fdatenaissance, QStringLiteral("1985-07-23"));
    QCOMPARE(p.fville, QStringLiteral("Paris"));
    QCOMPARE(p.fmtid, qint64(4));
}

void TestPatientDialogs::detailsSelectAll() {
    Program prog;
    Patient p;
    p.fprenom = QStringLiteral("Jean");
    p.fnom = QStringLiteral("Dupont");
    WInfosPatient d;
    d.InitCreate(p);
    d.show();
    d.activateWindow();
    d.EditFieldnom->setFocus();
    // Focus is requested before the wait, so once the window is active, dispatch starts from
    // EditFieldnom.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // The focused field selects its own text and passes the command on; the
    // window selects the whole first name and ends it.
    QVERIFY(MenuDispatch::instance().dispatch(QStringLiteral("ToutSelectionner")));
    QCOMPARE(d.EditFieldprenom->selectedText(), QStringLiteral("Jean"));
    QCOMPARE(d.EditFieldnom->selectedText(), QStringLiteral("Dupont"));
    // The window selected the first name's text without taking focus from the last-name field.
    QCOMPARE(QApplication::focusWidget(), d.EditFieldnom);
    d.close();
}

// ---------------------------------------------------------------- creation, editing, deletion

void TestPatientDialogs::createPatient() {
    // BevelButton1 opens the details dialog from the main window. Lowercase jean and uppercase
    // DUPONT are stored as Jean Dupont, and day 3, month 7 as 1985-07-03, which is why Search with
    // those values finds the new patient.
    Program prog;
    prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& d) {
        QCOMPARE(d.EditFieldprenom->text(), QString());
        fillDetails(d, QStringLiteral("jean"), QStringLiteral("DUPONT"), QStringLiteral("3"),
                    QStringLiteral("7"), QStringLiteral("1985"));
        d.PushButton1->click();
    });
    prog.main().BevelButton1->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    Patient p;
    p.fprenom = QStringLiteral("Jean");
    p.fnom = QStringLiteral("Dupont");
    p.fdatenaissance = QStringLiteral("1985-07-03");
    const qint64 n = prog.reg().Search(p);
    QVERIFY(n > 0);
    QVERIFY(prog.rowOf(n) >= 0);

    // Same names, another birth date: a new patient.
    prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& d) {
        fillDetails(d, QStringLiteral("Jean"), QStringLiteral("Dupont"), QStringLiteral("4"),
                    QStringLiteral("7"), QStringLiteral("1985"));
        d.PushButton1->click();
    });
    Patient q;
    // CreateInfoPatientWindow with -1 creates a patient and returns its number; a birth date one
    // day later is enough for the same names to count as someone else.
    const qint64 m = prog.main().CreateInfoPatientWindow(-1, q);
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QVERIFY(m > n);
    QCOMPARE(prog.get(m).fdatenaissance, QStringLiteral("1985-07-04"));
}

// Annuler makes CreateInfoPatientWindow return -1, leaves p blank, adds nothing, and keeps the
// main list's current row on a.
void TestPatientDialogs::createCancelled() {
    Program prog;
    const qint64 a = prog.add(QStringLiteral("Anne"), QStringLiteral("Martin"), QString());
    prog.main().reloadlistepatient(-1);
    prog.main().ListePatients->setListIndex(prog.rowOf(a));
    prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& d) {
        fillDetails(d, QStringLiteral("Paul"), QStringLiteral("Neuf"), QString(), QString(),
                    QString());
        d.PushButton2->click();
    });
    Patient p;
    QCOMPARE(prog.main().CreateInfoPatientWindow(-1, p), qint64(-1));
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(p.fprenom, QString());
    QCOMPARE(prog.listed(), QList<qint64>{a});
    QCOMPARE(prog.main().ListePatients->listIndex(), prog.rowOf(a));
}

// Each creation matching an existing identity shows "Patient déjà existant" and returns the
// existing number; GetNewNumero being anne + 1 shows neither attempt used up a number.
void TestPatientDialogs::createDuplicate() {
    Program prog;
    const qint64 jean =
        prog.add(QStringLiteral("Jean"), QStringLiteral("Dupont"), QStringLiteral("1985-07-23"));
    const qint64 anne = prog.add(QStringLiteral("Anne"), QStringLiteral("Martin"), QString());
    prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& d) {
        fillDetails(d, QStringLiteral("jean"), QStringLiteral("dupont"), QStringLiteral("23"),
                    QStringLiteral("07"), QStringLiteral("1985"));
        d.PushButton1->click();
    });
    prog.dialogs.script.expectMessage(QStringLiteral("Patient déjà existant"));
    // Two patients without a birth date and the same names are the same identity.
    prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& d) {
        // A month and year typed without a day still count as no birth date, so this matches the
        // dateless Anne Martin.
        fillDetails(d, QStringLiteral("Anne"), QStringLiteral("Martin"), QString(),
                    QStringLiteral("1"), QStringLiteral("2000"));
        d.PushButton1->click();
    });
    prog.dialogs.script.expectMessage(QStringLiteral("Patient déjà existant"));
    Patient p, q;
    QCOMPARE(prog.main().CreateInfoPatientWindow(-1, p), jean);
    QCOMPARE(prog.main().CreateInfoPatientWindow(-1, q), anne);
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(prog.reg().GetNewNumero(), anne + 1);
}

// refuseInsertions makes the register reject new rows; each attempt then shows kNotCreated once.
void TestPatientDialogs::createRefusedByTheRegister() {
    Program prog;
    prog.refuseInsertions();
    prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& d) {
        fillDetails(d, QStringLiteral("Jean"), QStringLiteral("Dupont"), QString(), QString(),
                    QString());
        d.PushButton1->click();
    });
    prog.dialogs.script.expectMessage(kNotCreated);
    Patient p;
    // Told here, the one step "Nouveau" and the search dialog share; 0 goes back.
    QCOMPARE(prog.main().CreateInfoPatientWindow(-1, p), qint64(0));
    VERIFY_SCRIPT_USED(prog.dialogs.script);

    // From the main window's "Nouveau": told once, nothing listed.
    prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& d) {
        fillDetails(d, QStringLiteral("Anne"), QStringLiteral("Martin"), QString(), QString(),
                    QString());
        d.PushButton1->click();
    });
    prog.dialogs.script.expectMessage(kNotCreated);
    prog.main().BevelButton1->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    // Nothing was inserted, so the reloaded main list stays empty.
    QCOMPARE(prog.main().ListePatients->rowCountList(), 0);
}

// BevelButtonmodifier edits the topmost selected patient into another patient's names and birth
// date. The save goes through, fmtid is kept, the selection is cleared and the list row shows the
// new first name.
void TestPatientDialogs::editPatient() {
    Program prog;
    const qint64 a =
        prog.add(QStringLiteral("Anne"), QStringLiteral("Martin"), QStringLiteral("1990-01-02"), 5);
    const qint64 b =
        prog.add(QStringLiteral("Paul"), QStringLiteral("Durand"), QStringLiteral("1970-03-04"));
    const qint64 c = prog.add(QStringLiteral("Luc"), QStringLiteral("Petit"), QString());
    WBrisolt& w = prog.main();
    w.reloadlistepatient(-1);
    // Several rows selected: the topmost one is edited.
    const int top = std::min({prog.rowOf(a), prog.rowOf(b), prog.rowOf(c)});
    // top is the lowest row index of the three, whatever order the list sorts them in; its patient
    // number is read back from the Dossier cell.
    const qint64 topNumber = leadingNumber(w.ListePatients->cell(top, PatientListQuery::Dossier));
    for (qint64 n : {a, b, c})
        w.ListePatients->setSelected(prog.rowOf(n), true);
    const Patient before = prog.get(topNumber);
    // other is always a patient distinct from the edited one: b when a is on top, a otherwise, and
    // both have full birth dates.
    const qint64 other = topNumber == a ? b : a;
    const Patient target = prog.get(other);
    // The dialog opens on the edited patient's values; target's "yyyy-mm-dd" date is split back
    // into day (right 2), month (mid 5, 2) and year (left 4), e.g. 1970-03-04 gives 04, 03, 1970.
    prog.dialogs.expectModal<WInfosPatient>([&](WInfosPatient& d) {
        QCOMPARE(d.EditFieldprenom->text(), before.fprenom);
        QCOMPARE(d.EditFieldaaaa->text(), before.fdatenaissance.left(4));
        // Into another patient's identity: no duplicate check when editing.
        fillDetails(d, target.fprenom, target.fnom, target.fdatenaissance.right(2),
                    target.fdatenaissance.mid(5, 2), target.fdatenaissance.left(4));
        d.PushButton1->click();
    });
    w.BevelButtonmodifier->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    const Patient after = prog.get(topNumber);
    QCOMPARE(after.fprenom, target.fprenom);
    QCOMPARE(after.fnom, target.fnom);
    QCOMPARE(after.fdatenaissance, target.fdatenaissance);
    QCOMPARE(after.fmtid, before.fmtid);
    QCOMPARE(w.ListePatients->selCount(), 0);
    QCOMPARE(w.ListePatients->cell(prog.rowOf(topNumber), PatientListQuery::Prenom),
             target.fprenom);
}

// Annuler leaves the stored name and the current row as they were.
void TestPatientDialogs::editCancelled() {
    Program prog;
    const qint64 a =
        prog.add(QStringLiteral("Anne"), QStringLiteral("Martin"), QStringLiteral("1990-01-02"));
    WBrisolt& w = prog.main();
    w.reloadlistepatient(-1);
    w.ListePatients->setListIndex(prog.rowOf(a));
    prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& d) {
        d.EditFieldnom->setText(QStringLiteral("Autre"));
        d.PushButton2->click();
    });
    w.BevelButtonmodifier->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(prog.get(a).fnom, QStringLiteral("Martin"));
    QCOMPARE(w.ListePatients->listIndex(), prog.rowOf(a));

    // No selection: nothing is asked.
    w.ListePatients->setListIndex(-1);
    // Both actions are called directly with no current row and nothing queued, and the script must
    // still end fully used.
    w.BevelButtonmodifier_Action();
    w.BevelButtonsupprimer_Action();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
}

// Which button the confirmation dialog is answered with.
void TestPatientDialogs::deleteSelection_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("Détruire") << true;
    QTest::newRow("Annuler") << false;
}

// Three of four patients are selected, and the dialog's comment must be the warning for 3
// dossiers. Détruire removes exactly those three, leaving only all[2] listed with nothing
// selected; Annuler keeps all four and the three selections.
void TestPatientDialogs::deleteSelection() {
    QFETCH(bool, confirm);
    Program prog;
    QList<qint64> all;
    for (const char* nom : {"Un", "Deux", "Trois", "Quatre"})
        all.append(prog.add(QStringLiteral("X"), QString::fromLatin1(nom), QString()));
    WBrisolt& w = prog.main();
    w.reloadlistepatient(-1);
    for (int i : {0, 1, 3})
        w.ListePatients->setSelected(prog.rowOf(all[i]), true);
    prog.dialogs.expectModal<wConfirmerDestructionDossiers>([&](wConfirmerDestructionDossiers& d) {
        QCOMPARE(d.commentaire->text(), DestructionWarning::dossiers(3));
        (confirm ? d.PushButtonDetruire : d.PushButtonAnnuler)->click();
    });
    w.BevelButtonsupprimer->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    if (confirm) {
        for (int i : {0, 1, 3})
            QVERIFY(!prog.reg().RowExists(all[i]));
        QVERIFY(prog.reg().RowExists(all[2]));
        QCOMPARE(prog.listed(), QList<qint64>{all[2]});
        QCOMPARE(w.ListePatients->selCount(), 0);
    } else {
        for (qint64 n : all)
            QVERIFY(prog.reg().RowExists(n));
        QCOMPARE(w.ListePatients->selCount(), 3);
    }
}

void TestPatientDialogs::editAndDeleteRefusedAreTold() {
    Program prog;
    const qint64 a = prog.add(QStringLiteral("Anne"), QStringLiteral("Martin"), QString());
    const qint64 b = prog.add(QStringLiteral("Paul"), QStringLiteral("Durand"), QString());
    WBrisolt& w = prog.main();
    w.reloadlistepatient(-1);
    // These triggers abort every update and delete on the Patients table, so both the edit and the
    // deletion below fail inside the register.
    QVERIFY(prog.reg().fpatients.exec(
        "create trigger t before update on Patients begin select raise(abort,'x'); end"));
    QVERIFY(prog.reg().fpatients.exec(
        "create trigger u before delete on Patients begin select raise(abort,'x'); end"));
    w.ListePatients->setListIndex(prog.rowOf(a));
    prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& d) {
        d.EditFieldnom->setText(QStringLiteral("Autre"));
        d.PushButton1->click();
    });
    prog.dialogs.script.expectMessage(
        QStringLiteral("La fiche du patient n'a pas pu être enregistrée !"));
    // The failed save shows the not-saved message, and the stored last name stays Martin.
    w.BevelButtonmodifier->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(prog.get(a).fnom, QStringLiteral("Martin"));

    for (qint64 n : {a, b})
        w.ListePatients->setSelected(prog.rowOf(n), true);
    prog.dialogs.expectModal<wConfirmerDestructionDossiers>(
        [](wConfirmerDestructionDossiers& d) { d.PushButtonDetruire->click(); });
    prog.dialogs.script.expectMessage(QStringLiteral("2 patients n'ont pas pu être supprimés !"));
    // Both deletions fail, so the message counts 2 patients not deleted and both stay listed.
    w.BevelButtonsupprimer->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(prog.listed(), (QList<qint64>{b, a})); // the newest first
    // The failed deletion leaves a's dossier folder on disk.
    QVERIFY(QFileInfo(prog.reg().dossierFolder(a)).isDir());
}

// HeldElsewhere holds a's dossier folder for as long as it lives, and fLockWait is cut to 300 ms
// so the delete stops waiting sooner. b is deleted, while a stays listed with its folder, and the
// message says one patient could not be deleted because its dossier is in use.
void TestPatientDialogs::deleteWhileADossierIsHeld() {
    using namespace std::chrono_literals;
    Program prog;
    const qint64 a = prog.add(QStringLiteral("Anne"), QStringLiteral("Martin"), QString());
    const qint64 b = prog.add(QStringLiteral("Paul"), QStringLiteral("Durand"), QString());
    WBrisolt& w = prog.main();
    w.reloadlistepatient(-1);
    QDir().mkpath(prog.reg().dossierFolder(a));
    // Another program files into a's dossier the whole wait.
    HeldElsewhere other(prog.reg().dossierFolder(a));
    QVERIFY(other.held());
    prog.reg().fLockWait = 300ms;
    for (qint64 n : {a, b})
        w.ListePatients->setSelected(prog.rowOf(n), true);
    prog.dialogs.expectModal<wConfirmerDestructionDossiers>(
        [](wConfirmerDestructionDossiers& d) { d.PushButtonDetruire->click(); });
    prog.dialogs.script.expectMessage(
        QStringLiteral("Un patient n'a pas pu être supprimé ! Son dossier est occupé par Ormelin, "
                       "ouvert dans une autre fenêtre de ce poste. Supprimez-le de nouveau dans "
                       "un moment."));
    w.BevelButtonsupprimer->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(prog.listed(), QList<qint64>{a});
    QVERIFY(QFileInfo(prog.reg().dossierFolder(a)).isDir());
}

// A directory created at the lock's path inside a's dossier cannot be taken as a lock. b is
// deleted, a stays listed, the message names the full lock path, and the directory is left in
// place.
void TestPatientDialogs::deleteWhileADossierLockCannotBeTaken() {
    Program prog;
    const qint64 a = prog.add(QStringLiteral("Anne"), QStringLiteral("Martin"), QString());
    const qint64 b = prog.add(QStringLiteral("Paul"), QStringLiteral("Durand"), QString());
    WBrisolt& w = prog.main();
    w.reloadlistepatient(-1);
    // Something under the lock's name of a's dossier that no program can take over.
    const QString lock = prog.reg().dossierFolder(a) + QStringLiteral("/.ormelin-verrou");
    QVERIFY(QDir().mkpath(lock));
    for (qint64 n : {a, b})
        w.ListePatients->setSelected(prog.rowOf(n), true);
    prog.dialogs.expectModal<wConfirmerDestructionDossiers>(
        [](wConfirmerDestructionDossiers& d) { d.PushButtonDetruire->click(); });
    prog.dialogs.script.expectMessage(
        QStringLiteral("Un patient n'a pas pu être supprimé ! Son dossier ne peut pas être "
                       "verrouillé : « %1 » n'est pas un verrou qu'Ormelin peut reprendre. Si "
                       "aucun exemplaire d'Ormelin ne travaille dans ce dossier, supprimez "
                       "« .ormelin-verrou », puis supprimez ce patient de nouveau.")
            .arg(lock));
    w.BevelButtonsupprimer->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(prog.listed(), QList<qint64>{a});
    QVERIFY(QFileInfo(lock).isDir());
}

// A stop is requested when the progress text reaches "Patient 2 sur 3". By then one patient has
// been deleted, so two remain listed and the message reports 1 of 3.
void TestPatientDialogs::deleteStoppedByTheUser() {
    Program prog;
    QList<qint64> numbers;
    for (const char* nom : {"Martin", "Durand", "Petit"})
        numbers.append(prog.add(QStringLiteral("Anne"), QString::fromUtf8(nom), QString()));
    WBrisolt& w = prog.main();
    w.reloadlistepatient(-1);
    for (qint64 n : std::as_const(numbers))
        w.ListePatients->setSelected(prog.rowOf(n), true);
    prog.dialogs.progressScript.stopWhen = QStringLiteral("Patient 2 sur 3");
    prog.dialogs.expectModal<wConfirmerDestructionDossiers>(
        [](wConfirmerDestructionDossiers& d) { d.PushButtonDetruire->click(); });
    // Told how far it got, not that the patients left could not be deleted.
    prog.dialogs.script.expectMessage(
        QStringLiteral("Suppression arrêtée à votre demande : 1 patient supprimé sur 3."));
    w.BevelButtonsupprimer->click();
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(prog.listed().size(), 2);
}

// ---------------------------------------------------------------- confirmation dialog

void TestPatientDialogs::confirmationWindow() {
    // Besides the fixed texts and geometry, Annuler is the default button, the comment is plain
    // text, and InitCreate and initcreate2 fill the comment with the dossiers and documents
    // warnings for the given count.
    Program prog;
    wConfirmerDestructionDossiers d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Supression..."));
    QCOMPARE(d.size(), QSize(503, 161));
    QCOMPARE(d.StaticText1->text(), QStringLiteral("SUPRESSION :"));
    QCOMPARE(d.StaticText1->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    QCOMPARE(d.PushButtonDetruire->geometry(), QRect(414, 121, 69, 20));
    QCOMPARE(d.PushButtonAnnuler->geometry(), QRect(333, 121, 69, 20));
    QVERIFY(d.PushButtonAnnuler->isDefault());
    QVERIFY(!d.PushButtonDetruire->isDefault());
    QCOMPARE(d.commentaire->text(), QString());
    QCOMPARE(d.commentaire->textFormat(), Qt::PlainText);
    QVERIFY(!d.fOKPressed);
    d.InitCreate(2);
    QCOMPARE(d.commentaire->text(), DestructionWarning::dossiers(2));
    d.initcreate2(1);
    QCOMPARE(d.commentaire->text(), DestructionWarning::documents(1));
}

// Only Space with focus on Détruire, or a click on it, destroys; Return and Enter with focus on
// Détruire still do not, and neither does any key on Annuler.
void TestPatientDialogs::confirmationAnswers_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key"); // 0: click on "Détruire"; -1: the close box
    QTest::addColumn<bool>("destroy");
    QTest::newRow("Return on Détruire") << "detruire" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on Détruire") << "detruire" << int(Qt::Key_Enter) << false;
    QTest::newRow("Escape on Détruire") << "detruire" << int(Qt::Key_Escape) << false;
    QTest::newRow("Return on Annuler") << "annuler" << int(Qt::Key_Return) << false;
    QTest::newRow("Escape on Annuler") << "annuler" << int(Qt::Key_Escape) << false;
    QTest::newRow("Space on Annuler") << "annuler" << int(Qt::Key_Space) << false;
    QTest::newRow("Space on Détruire") << "detruire" << int(Qt::Key_Space) << true;
    QTest::newRow("click Détruire") << "detruire" << 0 << true;
    QTest::newRow("close box") << "detruire" << -1 << false;
}

// The lambda shows and activates the dialog and focuses the chosen button before sending keys,
// because key events go to the focused widget of the active window. For key -1 it does nothing,
// and the dialog is closed as the close box does.
void TestPatientDialogs::confirmationAnswers() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, destroy);
    Program prog;
    prog.dialogs.expectModal<wConfirmerDestructionDossiers>([&](wConfirmerDestructionDossiers& d) {
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QPushButton* b =
            focus == QLatin1String("detruire") ? d.PushButtonDetruire : d.PushButtonAnnuler;
        b->setFocus();
        QCOMPARE(QApplication::focusWidget(), b);
        if (key == 0)
            d.PushButtonDetruire->click();
        else if (key > 0)
            QTest::keyClick(b, Qt::Key(key));
    });
    // InitCreate(1) gives the dialog a one-dossier warning; afterwards fOKPressed alone records
    // the answer.
    wConfirmerDestructionDossiers d;
    d.InitCreate(1);
    GuiApp::get().dialogs().runModal(d);
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QVERIFY(d.isClosed());
    QCOMPARE(d.fOKPressed, destroy);
}

// ---------------------------------------------------------------- search dialog

void TestPatientDialogs::searchWindow() {
    // fID starts at -1 for no patient. BevelButton1, which clears the search, takes no focus, and
    // the list allows a single row. After resizing to 900x700, the list, OK and Header2 keep their
    // positions.
    Program prog;
    wFindDossier d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Recherche Patient"));
    QCOMPARE(d.size(), QSize(622, 434));
    QCOMPARE(d.fID, qint64(-1));
    QVERIFY(!d.fokpressed);
    QVERIFY(d.OKButton->isDefault());
    QCOMPARE(d.BevelButton1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(d.Listepatients->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(d.GroupBox1->title(), QStringLiteral("Informations Patient de l'acte à classer :"));
    QCOMPARE(d.Header1->parentWidget(), d.GroupBox1);
    // Header1 lies inside GroupBox1, at 25,35 in dialog coordinates.
    QCOMPARE(d.Header1->mapTo(&d, QPoint(0, 0)), QPoint(25, 35));
    // No control follows the window's edges.
    d.resize(900, 700);
    d.show();
    QCOMPARE(d.Listepatients->geometry(), QRect(18, 179, 564, 108));
    QCOMPARE(d.OKButton->geometry(), QRect(516, 394, 69, 20));
    QCOMPARE(d.Header2->mapTo(&d, QPoint(0, 0)), QPoint(329, 35));
    // Tab order.
    const QList<QWidget*> order{d.searchfield,  d.Listepatients, d.OKButton,
                                d.CancelButton, d.nouveaubutton, d.PushButton2};
    verifyTabOrder(order);
    d.close();
}

// header1 is Header1's expected text: name, address and city lines for the HPRIM file; question
// marks and blank lines for a text file that is not HPRIM; blank lines for a folder.
void TestPatientDialogs::searchDefaultCandidates_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("header1");
    QTest::newRow("HPRIM file") << "hprim"
                                << "Jean Dupont\n1 rue Haute\n75001 Paris\n";
    QTest::newRow("text file that is not HPRIM") << "text"
                                                 << "???? ????\n \n";
    QTest::newRow("folder") << "folder"
                            << " \n \n";
}

// Without an HPRIM header, all three patients are candidates; the header for JEAN DUPONT born
// 23/07/1985 narrows them to Jeanne and Luc. Every case opens with no row selected, OK disabled
// and blank detail panes. The lambda does not close the dialog, and SearchOrCreate returns -1.
void TestPatientDialogs::searchDefaultCandidates() {
    QFETCH(QString, kind);
    QFETCH(QString, header1);
    Program prog;
    const qint64 jeanne =
        prog.add(QStringLiteral("Jeanne"), QStringLiteral("Martin"), QStringLiteral("1990-01-01"));
    const qint64 marie =
        prog.add(QStringLiteral("Marie"), QStringLiteral("Curie"), QStringLiteral("1867-11-07"));
    const qint64 luc =
        prog.add(QStringLiteral("Luc"), QStringLiteral("Durand"), QStringLiteral("1985-07-23"));
    QString path;
    QList<qint64> expected{jeanne, marie, luc};
    if (kind == QLatin1String("hprim")) {
        path = prog.writeHprim(QStringLiteral("courrier.txt"), "JEAN", "DUPONT", "23/07/1985");
        expected = {jeanne, luc};
    } else if (kind == QLatin1String("text")) {
        path = prog.env.path(QStringLiteral("import/lettre.txt"));
        TestEnv::writeFile(path, "Bonjour\r\n");
    } else {
        path = prog.env.path(QStringLiteral("import/courrier"));
        TestEnv::makeFolder(path);
    }
    prog.dialogs.expectModal<wFindDossier>([&](wFindDossier& d) {
        QCOMPARE(d.fcurrentFile, path);
        QCOMPARE(d.Header1->text(), header1);
        QCOMPARE(d.Header1->textFormat(), Qt::PlainText);
        // listNumbers sorts, so expected must list numbers in ascending order, as the order of the
        // prog.add calls gives.
        QCOMPARE(listNumbers(d.Listepatients), expected);
        QCOMPARE(d.Listepatients->selCount(), 0);
        QVERIFY(!d.OKButton->isEnabled());
        QVERIFY(d.CancelButton->isEnabled() && d.nouveaubutton->isEnabled());
        QCOMPARE(d.DetailPatient->text(), QStringLiteral(" \n \n"));
        QCOMPARE(d.DetailPatient2->text(), QString());
        if (kind == QLatin1String("hprim"))
            QCOMPARE(d.Header2->text(), QStringLiteral("1985-07-23\n185077\n"));
    });
    QCOMPARE(searchOrCreate(prog, path), qint64(-1));
    VERIFY_SCRIPT_USED(prog.dialogs.script);
}

// Typing filters by name: "d'a" matches D'Artagnan with its apostrophe, "du" matches Dupont and
// Durand, and "%and" matches only Durand, whose name holds "and" after its start.
void TestPatientDialogs::searchTypingAndSelection() {
    Program prog;
    const qint64 dart = prog.add(QStringLiteral("Charles"), QStringLiteral("D'Artagnan"),
                                 QStringLiteral("1611-01-01"));
    const qint64 dup = prog.add(QStringLiteral("Paul"), QStringLiteral("Dupont"), QString());
    const qint64 luc =
        prog.add(QStringLiteral("Luc"), QStringLiteral("Durand"), QStringLiteral("1985-07-23"));
    const QString path =
        prog.writeHprim(QStringLiteral("courrier.txt"), "LU", "MOREAU", "02/02/2002");
    prog.dialogs.expectModal<wFindDossier>([&](wFindDossier& d) {
        QCOMPARE(listNumbers(d.Listepatients), QList<qint64>{luc});
        QTest::keyClicks(d.searchfield, QStringLiteral("d'a"));
        QCOMPARE(listNumbers(d.Listepatients), QList<qint64>{dart});
        d.searchfield->setText(QStringLiteral("du"));
        QCOMPARE(listNumbers(d.Listepatients), (QList<qint64>{dup, luc}));
        d.searchfield->setText(QStringLiteral("%and"));
        QCOMPARE(listNumbers(d.Listepatients), QList<qint64>{luc});

        // Selecting a row fills the panes and enables OK; losing it undoes both.
        d.Listepatients->setListIndex(0);
        QVERIFY(d.OKButton->isEnabled());
        QCOMPARE(d.DetailPatient->text(), QStringLiteral("Luc Durand\n \n"));
        QCOMPARE(d.DetailPatient2->text(), QStringLiteral("1985-07-23\n"));
        d.Listepatients->setListIndex(-1);
        QVERIFY(!d.OKButton->isEnabled());
        QCOMPARE(d.DetailPatient->text(), QStringLiteral(" \n \n"));
        // A refill drops the selection: the panes follow.
        d.Listepatients->setListIndex(0);
        // BevelButton1 clears the search and lists every patient, dropping the selection;
        // PushButton2 below clears it too but returns to the header's own candidates, only luc.
        d.BevelButton1->click();
        QCOMPARE(d.searchfield->text(), QString());
        QCOMPARE(listNumbers(d.Listepatients), (QList<qint64>{dart, dup, luc}));
        QVERIFY(!d.OKButton->isEnabled());
        QCOMPARE(d.DetailPatient2->text(), QString());

        d.searchfield->setText(QStringLiteral("zzz"));
        QCOMPARE(d.Listepatients->rowCountList(), 0);
        d.PushButton2->click();
        QCOMPARE(d.searchfield->text(), QString());
        QCOMPARE(listNumbers(d.Listepatients), QList<qint64>{luc});
        // A double click only selects.
        const QRect cell = d.Listepatients->visualRect(
            d.Listepatients->model()->index(0, PatientListQuery::Prenom));
        // A double click on a row's first-name cell must not close the dialog as OK would.
        QTest::mouseDClick(d.Listepatients->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!d.isClosed());
    });
    QCOMPARE(searchOrCreate(prog, path), qint64(-1));
    VERIFY_SCRIPT_USED(prog.dialogs.script);
}

// A patient recreated under 123456 with date "0-00-00" shows both as stored, and DetailPatient2
// stays empty for that date. The path is a folder, so no header narrows the list. Return in the
// search field reaches the default OK, and SearchOrCreate returns 123456.
void TestPatientDialogs::searchOkGivesTheSelectedPatient() {
    Program prog;
    Patient big;
    big.fprenom = QStringLiteral("Zoé");
    big.fnom = QStringLiteral("Grand");
    big.fdatenaissance = QStringLiteral("0-00-00");
    QVERIFY(prog.reg().RecreatePatient(big, 123456));
    const QString path = prog.env.path(QStringLiteral("import/pj"));
    TestEnv::makeFolder(path);
    prog.dialogs.expectModal<wFindDossier>([&](wFindDossier& d) {
        const int row = rowOf(d.Listepatients, 123456);
        QCOMPARE(d.Listepatients->cell(row, PatientListQuery::Dossier), QStringLiteral("123456"));
        QCOMPARE(d.Listepatients->cell(row, PatientListQuery::Naissance),
                 QStringLiteral("0-00-00"));
        d.Listepatients->setListIndex(row);
        QCOMPARE(d.DetailPatient->text(), QStringLiteral("Zoé Grand\n \n"));
        QCOMPARE(d.DetailPatient2->text(), QString());
        d.show(); // Return reaches only a visible default button
        QTest::keyClick(d.searchfield, Qt::Key_Return);
    });
    QCOMPARE(searchOrCreate(prog, path), qint64(123456));
    VERIFY_SCRIPT_USED(prog.dialogs.script);
}

// Nouveau hides the search dialog while the details dialog is up, prefilled from the HPRIM header.
// Cancelling brings the search back unchanged: same text, list and current row, with fID -1. The
// next number is dup + 2, right after the two patients added, so nothing was created.
void TestPatientDialogs::searchNouveauCancelledKeepsTheDialog() {
    Program prog;
    const qint64 dup = prog.add(QStringLiteral("Paul"), QStringLiteral("Dupont"), QString());
    prog.add(QStringLiteral("Luc"), QStringLiteral("Durand"), QString());
    const QString path =
        prog.writeHprim(QStringLiteral("courrier.txt"), "JEAN", "DUPONT", "23/07/1985");
    prog.dialogs.expectModal<wFindDossier>([&](wFindDossier& d) {
        d.show();
        d.searchfield->setText(QStringLiteral("dup"));
        d.Listepatients->setListIndex(0);
        prog.dialogs.expectModal<WInfosPatient>([&](WInfosPatient& infos) {
            QVERIFY(!d.isVisible());
            QCOMPARE(infos.EditFieldprenom->text(), QStringLiteral("Jean"));
            QCOMPARE(infos.EditFieldnom->text(), QStringLiteral("Dupont"));
            QCOMPARE(infos.EditFieldjj->text(), QStringLiteral("23"));
            QCOMPARE(infos.EditFieldadresse1->text(), QStringLiteral("1 rue Haute"));
            infos.PushButton2->click();
        });
        d.nouveaubutton->click();
        QVERIFY(d.isVisible());
        QVERIFY(!d.isClosed());
        QCOMPARE(d.fID, qint64(-1));
        QVERIFY(!d.fokpressed);
        QCOMPARE(d.searchfield->text(), QStringLiteral("dup"));
        QCOMPARE(listNumbers(d.Listepatients), QList<qint64>{dup});
        QCOMPARE(d.Listepatients->listIndex(), 0);
        d.CancelButton->click();
    });
    QCOMPARE(searchOrCreate(prog, path), qint64(-1));
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(prog.reg().GetNewNumero(), dup + 2);
}

// The details dialog comes prefilled from the header, and only adresse3 is typed: "bât c" is
// stored as "Bât C", each word capitalised. OK closes the search with fokpressed set, and
// SearchOrCreate returns the new number, whose postal code and SS values came from the header.
void TestPatientDialogs::searchNouveauCreates() {
    Program prog;
    prog.add(QStringLiteral("Luc"), QStringLiteral("Durand"), QString());
    const QString path =
        prog.writeHprim(QStringLiteral("courrier.txt"), "JEAN", "DUPONT", "23/07/1985");
    prog.dialogs.expectModal<wFindDossier>([&](wFindDossier& d) {
        prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& infos) {
            infos.EditFieldadresse3->setText(QStringLiteral("bât c"));
            infos.PushButton1->click();
        });
        d.nouveaubutton->click();
        QVERIFY(d.fokpressed);
        QVERIFY(d.isClosed());
    });
    const qint64 n = searchOrCreate(prog, path);
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QVERIFY(n > 0);
    const Patient p = prog.get(n);
    QCOMPARE(p.fprenom, QStringLiteral("Jean"));
    QCOMPARE(p.fnom, QStringLiteral("Dupont"));
    QCOMPARE(p.fdatenaissance, QStringLiteral("1985-07-23"));
    QCOMPARE(p.fcp, QStringLiteral("75001"));
    QCOMPARE(p.fsecu, QStringLiteral("185077"));
    QCOMPARE(p.fadresse3, QStringLiteral("Bât C"));
    QVERIFY(prog.rowOf(n) >= 0);
}

// Nouveau with the header identity of an existing patient shows the duplicate message, and
// SearchOrCreate returns jean; GetNewNumero being jean + 1 shows no number was used.
void TestPatientDialogs::searchNouveauExistingIdentity() {
    Program prog;
    prog.add(QStringLiteral("Luc"), QStringLiteral("Durand"), QString());
    const qint64 jean =
        prog.add(QStringLiteral("Jean"), QStringLiteral("Dupont"), QStringLiteral("1985-07-23"));
    const QString path =
        prog.writeHprim(QStringLiteral("courrier.txt"), "JEAN", "DUPONT", "23/07/1985");
    prog.dialogs.expectModal<wFindDossier>([&](wFindDossier& d) {
        prog.dialogs.expectModal<WInfosPatient>(
            [](WInfosPatient& infos) { infos.PushButton1->click(); });
        prog.dialogs.script.expectMessage(QStringLiteral("Patient déjà existant"));
        d.nouveaubutton->click();
    });
    QCOMPARE(searchOrCreate(prog, path), jean);
    VERIFY_SCRIPT_USED(prog.dialogs.script);
    QCOMPARE(prog.reg().GetNewNumero(), jean + 1);
}

void TestPatientDialogs::searchNouveauRefusedByTheRegister() {
    Program prog;
    const qint64 luc = prog.add(QStringLiteral("Luc"), QStringLiteral("Durand"), QString());
    prog.refuseInsertions();
    const QString path = prog.env.path(QStringLiteral("import/lettre.txt"));
    TestEnv::writeFile(path, "Bonjour\r\n");
    prog.dialogs.expectModal<wFindDossier>([&](wFindDossier& d) {
        d.show();
        prog.dialogs.expectModal<WInfosPatient>([](WInfosPatient& infos) {
            QCOMPARE(infos.EditFieldprenom->text(), QStringLiteral("????"));
            infos.PushButton1->click();
        });
        prog.dialogs.script.expectMessage(kNotCreated);
        d.nouveaubutton->click();
        // Patient 0 is no patient: the dialog is back.
        QVERIFY(d.isVisible());
        QCOMPARE(d.fID, qint64(-1));
        QVERIFY(!d.fokpressed);
        QCOMPARE(listNumbers(d.Listepatients), QList<qint64>{luc});
        // OK without a row: no patient either.
        d.OKButton_Action();
        QVERIFY(d.fokpressed);
        QCOMPARE(d.fID, qint64(-1));
    });
    QCOMPARE(searchOrCreate(prog, path), qint64(-1));
    VERIFY_SCRIPT_USED(prog.dialogs.script);
}

// Runs every slot of TestPatientDialogs; the moc include is required because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestPatientDialogs)
#include "tst_patient_dialogs.moc"
