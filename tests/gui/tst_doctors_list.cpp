/*
 * Exercises the doctors list window in its two roles: a browse window opened from the main window
 * and held in app.ffenlistemed, and a modal chooser whose pick ends up in fmedchoosen. It also
 * covers the WnouveauMedecin entry dialog and a patient dossier's attending-doctor button. The
 * Doctors fixture binds the doctors directory in the temporary data folder and writes rows
 * straight into the medecins table, so each test picks its own numbers and table order. Modal
 * dialogs are scripted: expectModal queues a callback that plays the user's part once runModal
 * shows the dialog, and VERIFY_SCRIPT_USED checks that every queued step ran.
 */
#include "app/GuiApp.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/ListBox.h"
#include "support/Program.h"
#include "ui/doctors/DoctorsListQuery.h"
#include "ui/doctors/WnouveauMedecin.h"
#include "ui/doctors/wlistemedecins.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/WBrisolt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The program with its doctors directory bound in the temporary tree.
struct Doctors : Program {
    // A nonzero result from InitCreate aborts the whole run, since no test can work without the
    // directory.
    Doctors() {
        if (med().InitCreate(dataFolder()) != 0)
            qFatal("directory not bound");
    }

    // Shorthand for the application's doctors directory, whose fmedecins table the helpers below
    // query directly.
    GestionMedecins& med() { return *app.fgestionmedecins; }

    // Stores a doctor under numero, straight into the table.
    void put(qint64 numero, const QString& prenom, const QString& nom,
             const QString& rpps = QString(), const QString& zeph = QString()) {
        // Goes around the directory's own add path, so the test chooses the number. Address fields
        // are always 'a1', 'a2', '29200', 'Brest', which modifierRewritesTheDoctor reads back in
        // the entry dialog.
        SqlStatement st = med().fmedecins.prepare(
            "insert into medecins (numero, prenom, nom, adresse1, adresse2, cp, ville, rpps, "
            "zephmail) values (?1, ?2, ?3, 'a1', 'a2', '29200', 'Brest', ?4, ?5)");
        // Bind indexes match ?1 to ?5 in the statement, in the same order as the parameters.
        st.bind(1, numero).bind(2, prenom).bind(3, nom).bind(4, rpps).bind(5, zeph);
        // A failed QVERIFY returns from put only; the calling test goes on, with the failure
        // already recorded.
        QVERIFY(st.exec());
    }
    // Gives each row as "numero prenom nom" in the table's own order, since the query has no ORDER
    // BY; tests compare this order after edits.
    QStringList stored() {
        QStringList out;
        SqlStatement st = med().fmedecins.prepare("select numero, prenom, nom from medecins");
        while (st.next())
            out << st.text(0) + QLatin1Char(' ') + st.text(1) + QLatin1Char(' ') + st.text(2);
        return out;
    }
    // The browse window, as the main window's "Liste Médecins" opens it.
    wlistemedecins* browse() {
        // Opens or raises the browse window; browseWindowOpens checks that a second call yields
        // the same window.
        WBrisolt::instance()->ListeMedecins();
        // qobject_cast yields null when nothing is held or the held object is another type, so
        // callers that need a window check it first.
        return qobject_cast<wlistemedecins*>(app.ffenlistemed.object());
    }
    // A chooser run as a dossier window runs it: f plays the user's part.
    qint64 choose(const std::function<void(wlistemedecins&)>& f) {
        // A stack-local chooser: preload puts it in choose mode, as the callbacks check through
        // fchoosemode.
        wlistemedecins chooser;
        chooser.preload();
        // The callback must be queued before runModal, which blocks until the scripted user closes
        // the window.
        dialogs.expectModal<wlistemedecins>(f);
        GuiApp::get().dialogs().runModal(chooser);
        VERIFY_SCRIPT_USED(dialogs.script);
        // Stays -1 unless OK was clicked with a row selected, as the cancel tests show.
        return chooser.fmedchoosen;
    }
};

// The doctors the list shows, top to bottom (-1 for a row whose key is not
// the number it shows).
QList<qint64> listed(const wlistemedecins& w) {
    QList<qint64> n;
    // Walks every shown row, comparing the number drawn in the Numero cell with the row's own key.
    for (int r = 0; r < w.ListeMedecins->rowCountList(); ++r) {
        const qint64 key = w.ListeMedecins->numberKey(r);
        // The cell is right-aligned text, so it is trimmed before parsing: "    7" becomes 7,
        // which matches key 7 and is kept. A mismatch yields -1, and an unparsable cell parses as
        // 0.
        n.append(w.ListeMedecins->cell(r, DoctorsListQuery::Numero).trimmed().toLongLong() == key
                     ? key
                     : -1);
    }
    return n;
}

// Gives -1 when the doctor is not listed; indexOf returns qsizetype, hence the cast.
int rowOf(const wlistemedecins& w, qint64 numero) {
    return int(listed(w).indexOf(numero));
}

void select(wlistemedecins& w, qint64 numero) {
    // When the doctor is not listed, the -1 from rowOf is passed on unchanged.
    w.ListeMedecins->setListIndex(rowOf(w, numero));
}

// Gives the key under the current row, or -1 when no row is selected.
qint64 selected(const wlistemedecins& w) {
    const int r = w.ListeMedecins->listIndex();
    return r < 0 ? -1 : w.ListeMedecins->numberKey(r);
}

// The next widget the Tab key reaches from w.
QWidget* nextTabStop(QWidget* w) {
    // Follows the focus chain, skipping widgets that do not take Tab focus. Ending back at w stops
    // the loop when no other widget qualifies.
    QWidget* next = w->nextInFocusChain();
    while (next != w && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// True only when Modifier and Supprimer both match enabled; a mixed state counts as false.
bool editButtons(const wlistemedecins& w, bool enabled) {
    return w.bmodifier->isEnabled() == enabled && w.bdelete->isEnabled() == enabled;
}

// Sets only the three fields it names. A default zeph empties EZephyl, and the remaining fields
// keep whatever was preloaded.
void fill(WnouveauMedecin& d, const QString& prenom, const QString& nom,
          const QString& zeph = QString()) {
    d.EPrenom->setText(prenom);
    d.ENom->setText(nom);
    d.EZephyl->setText(zeph);
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows of the slot with the
// same stem.
class TestDoctorsList : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void browseWindowOpens();
    void browseOkOnlyCloses_data();
    void browseOkOnlyCloses();
    void chooserReturnsTheSelectedDoctor_data();
    void chooserReturnsTheSelectedDoctor();
    void chooserClosedOtherwiseChoosesNothing_data();
    void chooserClosedOtherwiseChoosesNothing();
    void chooserReloadsDisableOk();
    void doubleClickEditsInChooser();
    void searchAndClear();
    void nouveauAdds();
    void duplicateDroppedSilently();
    void addFromChooserSelectsInBrowse_data();
    void addFromChooserSelectsInBrowse();
    void modifierRewritesTheDoctor();
    void modifierCancelledChangesNothing();
    void modifierOnAGoneDoctorBeeps();
    void modifierKeepsLongFieldsWhole();
    void refusedWritesAreTold();
    void supprimerClearsAttendingDoctors();
    void entryDialog();
    void entryDialogClosedWithoutOk_data();
    void entryDialogClosedWithoutOk();
    void quittingClosesTheBrowseWindow();
    void attendingDoctorChosen();
    void attendingDoctorNotChosen_data();
    void attendingDoctorNotChosen();
};

// Runs after each test function, so a held browse window or a dossier never carries over into the
// next test.
void TestDoctorsList::cleanup() {
    GuiFixture::deleteWindows();
}

void TestDoctorsList::browseWindowOpens() {
    Doctors p;
    p.put(3, "Jean", "Martin");
    p.put(1, "Anne", "Durand");
    wlistemedecins* w = p.browse();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Liste des médecins"));
    // The fixed central size, and min equal to max just below, keep the window from being resized.
    QCOMPARE(w->centralWidget()->size(), QSize(1041, 402));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    // Rows in the table's order, none selected.
    QCOMPARE(listed(*w), (QList<qint64>{3, 1}));
    // Numbers are padded on the left to a width of five.
    QCOMPARE(w->ListeMedecins->cell(0, DoctorsListQuery::Numero), QStringLiteral("    3"));
    // The count label puts a plural s only on trouvé; compare the one-row text below.
    QCOMPARE(w->SelcountStatText->text(), QStringLiteral("2 médecin trouvés"));
    QCOMPARE(w->ListeMedecins->listIndex(), -1);
    QVERIFY(editButtons(*w, false));
    // New and the clear button (BevelButton5, which empties the search in searchAndClear) are
    // usable without a selection.
    QVERIFY(w->bnew->isEnabled() && w->BevelButton5->isEnabled());
    QVERIFY(w->pushok->isVisible() && w->pushok->isEnabled());
    QVERIFY(w->Pushannuler->isHidden());
    QVERIFY(w->bannuaire->isHidden());
    // Keyboard focus starts in the search field, so typing filters at once.
    QCOMPARE(w->focusWidget(), static_cast<QWidget*>(w->searchfield));
    QVERIFY(!w->fchoosemode);
    QCOMPARE(w->fmedchoosen, qint64(-1));

    select(*w, 1);
    QVERIFY(editButtons(*w, true));
    // A search reload leaves no row selected.
    QTest::keyClicks(w->searchfield, QStringLiteral("mar"));
    QCOMPARE(listed(*w), QList<qint64>{3});
    QCOMPARE(w->SelcountStatText->text(), QStringLiteral("1 médecin trouvé"));
    QVERIFY(editButtons(*w, false));

    // A second request brings the same window.
    QCOMPARE(p.browse(), w);
}

void TestDoctorsList::browseOkOnlyCloses_data() {
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("OK") << false << false;
    QTest::newRow("OK with a row") << true << false;
    QTest::newRow("Return with a row") << true << true;
}

void TestDoctorsList::browseOkOnlyCloses() {
    QFETCH(bool, withRow);
    QFETCH(bool, byReturn);
    Doctors p;
    p.put(1, "Anne", "Durand");
    // QPointer because closing may delete the window; the check below accepts either outcome.
    QPointer<wlistemedecins> w = p.browse();
    if (withRow)
        select(*w, 1);
    if (byReturn)
        QTest::keyClick(w->searchfield, Qt::Key_Return);
    else
        w->pushok->click();
    QVERIFY(!w || w->isClosed());
    // Closing the browse window also empties the application's holder for it.
    QVERIFY(!p.app.ffenlistemed);
    // OK only closes the window; the table is left untouched.
    QCOMPARE(p.stored(), QStringList{"1 Anne Durand"});
}

void TestDoctorsList::chooserReturnsTheSelectedDoctor_data() {
    QTest::addColumn<qint64>("numero");
    QTest::addColumn<QString>("cell");
    // Five digits or more fill the width with no padding, so the number is never cut.
    QTest::newRow("7") << qint64(7) << QStringLiteral("    7");
    QTest::newRow("five digits") << qint64(12345) << QStringLiteral("12345");
    QTest::newRow("seven digits") << qint64(1234567) << QStringLiteral("1234567");
}

void TestDoctorsList::chooserReturnsTheSelectedDoctor() {
    QFETCH(qint64, numero);
    QFETCH(QString, cell);
    Doctors p;
    p.put(2, "Anne", "Durand");
    p.put(numero, "Jean", "Martin");
    const qint64 chosen = p.choose([&](wlistemedecins& c) {
        QVERIFY(c.fchoosemode);
        // In choose mode, OK is shown but disabled until a row is picked, and Annuler is shown
        // too.
        QVERIFY(!c.pushok->isHidden() && !c.pushok->isEnabled());
        QVERIFY(!c.Pushannuler->isHidden());
        select(c, numero);
        QCOMPARE(c.ListeMedecins->cell(c.ListeMedecins->listIndex(), DoctorsListQuery::Numero),
                 cell);
        QVERIFY(c.pushok->isEnabled() && editButtons(c, true));
        c.pushok->click();
        // OK with a selection closes the chooser, and choose() then returns the key that was
        // picked.
        QVERIFY(c.isClosed());
    });
    QCOMPARE(chosen, numero);
    QCOMPARE(p.stored().size(), 2);
}

void TestDoctorsList::chooserClosedOtherwiseChoosesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Annuler") << "annuler";
    QTest::newRow("close box") << "close";
    QTest::newRow("Fermer") << "fermer";
    QTest::newRow("Escape") << "escape";
}

void TestDoctorsList::chooserClosedOtherwiseChoosesNothing() {
    QFETCH(QString, how);
    Doctors p;
    p.put(7, "Jean", "Martin");
    // A browse window is held while the chooser runs, to prove the chooser leaves it alone.
    wlistemedecins* held = p.browse();
    const qint64 chosen = p.choose([&](wlistemedecins& c) {
        select(c, 7);
        if (how == "annuler") {
            c.Pushannuler->click();
        } else if (how == "close") {
            c.close();
        } else if (how == "fermer") {
            // Ctrl+W only reaches an active window, so the modal is shown and activated before the
            // keystroke.
            c.show();
            c.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&c));
            QTest::keyClick(c.searchfield, Qt::Key_W, Qt::ControlModifier);
        } else {
            QTest::keyClick(c.searchfield, Qt::Key_Escape);
        }
        QVERIFY(c.isClosed());
    });
    QCOMPARE(chosen, qint64(-1));
    // The browse window stays open and held: no second one can appear.
    QCOMPARE(p.app.ffenlistemed.object(), held);
    QVERIFY(held->isVisible());
    QCOMPARE(p.browse(), held);
}

void TestDoctorsList::chooserReloadsDisableOk() {
    Doctors p;
    p.put(1, "Anne", "Durand");
    p.put(2, "Jean", "Martin");
    p.choose([&](wlistemedecins& c) {
        select(c, 2);
        QVERIFY(c.pushok->isEnabled());
        // "a" occurs in both Durand and Martin, so both rows stay, yet the reload still drops the
        // selection.
        QTest::keyClicks(c.searchfield, QStringLiteral("a"));
        QCOMPARE(c.ListeMedecins->listIndex(), -1);
        QVERIFY(!c.pushok->isEnabled());
        select(c, 1);
        QVERIFY(c.pushok->isEnabled());
        // Adding a doctor reloads without a selection too.
        p.dialogs.expectModal<WnouveauMedecin>([](WnouveauMedecin& d) {
            fill(d, "Luc", "Bernard");
            d.OKButton->click();
        });
        c.bnew->click();
        // The added doctor takes number 3, one above the highest stored number, 2.
        QCOMPARE(listed(c), (QList<qint64>{1, 2, 3}));
        QVERIFY(!c.pushok->isEnabled());
        c.Pushannuler->click();
    });
}

void TestDoctorsList::doubleClickEditsInChooser() {
    Doctors p;
    p.put(4, "Jean", "Martin", "100", "jm@zephyl.fr");
    const qint64 chosen = p.choose([&](wlistemedecins& c) {
        // Shown so the view has real geometry for visualRect and the mouse events below.
        c.show();
        const QRect cell =
            c.ListeMedecins->visualRect(c.ListeMedecins->model()->index(0, DoctorsListQuery::Nom));
        p.dialogs.expectModal<WnouveauMedecin>([](WnouveauMedecin& d) {
            QCOMPARE(d.fid, qint64(4));
            QCOMPARE(d.ENom->text(), QStringLiteral("Martin"));
            QCOMPARE(d.EZephyl->text(), QStringLiteral("jm@zephyl.fr"));
            d.CancelButton->click();
        });
        // A single click selects the row first; the double-click then opens it for editing rather
        // than choosing it.
        QTest::mouseClick(c.ListeMedecins->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(c.ListeMedecins->viewport(), Qt::LeftButton, {}, cell.center());
        VERIFY_SCRIPT_USED(p.dialogs.script);
        QVERIFY(!c.isClosed());
        // After the edit dialog the chooser stays open and reloads with no row selected, so
        // nothing is chosen.
        QCOMPARE(c.ListeMedecins->listIndex(), -1);
        c.close();
    });
    QCOMPARE(chosen, qint64(-1));
}

void TestDoctorsList::searchAndClear() {
    Doctors p;
    p.put(1, "Anne", "Durand", "555");
    p.put(2, "Jean", "Martin", "777");
    wlistemedecins* w = p.browse();
    // Setting the text reloads the list too; "77" matches Martin's RPPS 777 but not 555, so the
    // search covers RPPS.
    w->searchfield->setText(QStringLiteral("77"));
    QCOMPARE(listed(*w), QList<qint64>{2});
    w->BevelButton5->click();
    QCOMPARE(w->searchfield->text(), QString());
    QCOMPARE(listed(*w), (QList<qint64>{1, 2}));
    QCOMPARE(w->ListeMedecins->listIndex(), -1);
    // With the field already empty, "X" reloads nothing.
    p.put(3, "Luc", "Bernard");
    w->BevelButton5->click();
    QCOMPARE(listed(*w), (QList<qint64>{1, 2}));
}

void TestDoctorsList::nouveauAdds() {
    Doctors p;
    p.put(1, "Anne", "Durand");
    wlistemedecins* w = p.browse();
    // A search that hides everything; adding a doctor clears it so the new row shows.
    w->searchfield->setText(QStringLiteral("zzz"));
    QPointer<WnouveauMedecin> dialog;
    p.dialogs.expectModal<WnouveauMedecin>([&](WnouveauMedecin& d) {
        dialog = &d;
        // A new doctor starts with fid -1, while editing carries the doctor's number.
        QCOMPARE(d.fid, qint64(-1));
        fill(d, "Jérôme", "D'Arc", "jd@zephyl.fr");
        d.OKButton->click();
        QVERIFY(d.isClosed());
    });
    w->bnew->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(w->searchfield->text(), QString());
    QCOMPARE(listed(*w), (QList<qint64>{1, 2}));
    // The view shows D'Arc, though stored() below reads the name column as D¬Arc: the apostrophe
    // is mapped on write and mapped back on display.
    QCOMPARE(w->ListeMedecins->cell(1, DoctorsListQuery::Nom), QStringLiteral("D'Arc"));
    // The adding window ends without a selection, also when it is the held one.
    QCOMPARE(w->ListeMedecins->listIndex(), -1);
    QVERIFY(editButtons(*w, false));
    QCOMPARE(p.stored(), (QStringList{"1 Anne Durand", "2 Jérôme D¬Arc"}));
}

void TestDoctorsList::duplicateDroppedSilently() {
    Doctors p;
    p.put(1, "Jean", "Martin", "1", "jm@zephyl.fr");
    wlistemedecins* w = p.browse();
    w->searchfield->setText(QStringLiteral("mar"));
    bool closed = false;
    p.dialogs.expectModal<WnouveauMedecin>([&](WnouveauMedecin& d) {
        // Same names and Zephyl address as doctor 1; only RPPS differs, set just after.
        fill(d, "Jean", "Martin", "jm@zephyl.fr");
        d.ERPPS->setText(QStringLiteral("2"));
        d.OKButton->click();
        closed = d.isClosed();
    });
    w->bnew->click();
    // The dialog closes as on success, yet nothing is stored, no message is scripted, and the
    // search text is kept.
    QVERIFY(closed);
    QCOMPARE(p.stored(), QStringList{"1 Jean Martin"});
    QCOMPARE(w->searchfield->text(), QStringLiteral("mar"));
}

void TestDoctorsList::addFromChooserSelectsInBrowse_data() {
    QTest::addColumn<QString>("browseSearch");
    QTest::addColumn<bool>("selectedThere");
    QTest::newRow("no search") << QString() << true;
    QTest::newRow("search lets him through") << QStringLiteral("bern") << true;
    QTest::newRow("search keeps him out") << QStringLiteral("zzz") << false;
}

void TestDoctorsList::addFromChooserSelectsInBrowse() {
    QFETCH(QString, browseSearch);
    QFETCH(bool, selectedThere);
    Doctors p;
    p.put(5, "Anne", "Durand");
    p.put(2, "Jean", "Martin");
    wlistemedecins* held = p.browse();
    held->searchfield->setText(browseSearch);
    // The browse list shows rows of its own before the add.
    select(*held, 2);
    p.choose([&](wlistemedecins& c) {
        p.dialogs.expectModal<WnouveauMedecin>([](WnouveauMedecin& d) {
            fill(d, "Luc", "Bernard");
            d.OKButton->click();
        });
        c.bnew->click();
        // The new doctor gets 6, one above the highest stored number, 5; the chooser itself
        // reloads with no selection.
        QCOMPARE(listed(c), (QList<qint64>{5, 2, 6}));
        QCOMPARE(c.ListeMedecins->listIndex(), -1);
        c.close();
    });
    QCOMPARE(held->searchfield->text(), browseSearch);
    // The held browse window, with its search kept, selects the new doctor only when that search
    // lets him through.
    QCOMPARE(selected(*held), selectedThere ? qint64(6) : qint64(-1));
    QVERIFY(editButtons(*held, selectedThere));
}

void TestDoctorsList::modifierRewritesTheDoctor() {
    Doctors p;
    p.put(1, "Jean", "Martin", "10", "jm@zephyl.fr");
    p.put(2, "Anne", "Marchand");
    wlistemedecins* w = p.browse();
    w->searchfield->setText(QStringLiteral("mar"));
    select(*w, 1);
    p.dialogs.expectModal<WnouveauMedecin>([](WnouveauMedecin& d) {
        // The edit dialog keeps the new-doctor title.
        QCOMPARE(d.windowTitle(), QStringLiteral("Nouveau Médecin"));
        QCOMPARE(d.fid, qint64(1));
        // All eight fields come preloaded from the stored row, including the fixed address written
        // by put.
        const QStringList shown{d.EPrenom->text(),   d.ENom->text(),   d.EAdresse->text(),
                                d.EAdresse2->text(), d.ECP->text(),    d.EVille->text(),
                                d.ERPPS->text(),     d.EZephyl->text()};
        QCOMPARE(shown, (QStringList{"Jean", "Martin", "a1", "a2", "29200", "Brest", "10",
                                     "jm@zephyl.fr"}));
        // An existing doctor already has a name, so OK starts enabled.
        QVERIFY(d.OKButton->isEnabled());
        d.ENom->setText(QStringLiteral("Dupont"));
        d.OKButton->click();
    });
    w->bmodifier->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // Same number, rewritten in one go, now after the other row; the search stays.
    QCOMPARE(p.stored(), (QStringList{"2 Anne Marchand", "1 Jean Dupont"}));
    QCOMPARE(w->searchfield->text(), QStringLiteral("mar"));
    // With Martin renamed Dupont, "mar" now matches Marchand alone.
    QCOMPARE(listed(*w), QList<qint64>{2});
    QCOMPARE(w->ListeMedecins->listIndex(), -1);
}

void TestDoctorsList::modifierCancelledChangesNothing() {
    Doctors p;
    p.put(1, "Jean", "Martin");
    wlistemedecins* w = p.browse();
    select(*w, 1);
    p.dialogs.expectModal<WnouveauMedecin>([](WnouveauMedecin& d) {
        d.ENom->setText(QStringLiteral("Dupont"));
        d.CancelButton->click();
    });
    w->bmodifier->click();
    QCOMPARE(p.stored(), QStringList{"1 Jean Martin"});
    // Even a cancelled edit leaves the list with no row selected.
    QCOMPARE(w->ListeMedecins->listIndex(), -1);
}

void TestDoctorsList::modifierOnAGoneDoctorBeeps() {
    Doctors p;
    p.put(1, "Jean", "Martin");
    wlistemedecins* w = p.browse();
    select(*w, 1);
    // The doctor is deleted behind the window's back, so its row goes stale.
    QVERIFY(p.med().Delete(1));
    // A beep is scripted instead of an entry dialog, so Modifier on a missing doctor opens
    // nothing.
    p.dialogs.script.expectBeep();
    w->bmodifier->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // The stale row stays until the next load.
    QCOMPARE(listed(*w), QList<qint64>{1});
}

void TestDoctorsList::modifierKeepsLongFieldsWhole() {
    Doctors p;
    // 40000 characters is above QLineEdit's default maxLength of 32767, so a field left at that
    // limit would cut the text.
    const QString nom(40000, QLatin1Char('n'));
    const QString zeph = QString(40000, QLatin1Char('z')) + QStringLiteral("@zephyl.fr");
    p.put(1, "Jean", nom, "10", zeph);
    wlistemedecins* w = p.browse();
    select(*w, 1);
    p.dialogs.expectModal<WnouveauMedecin>([&](WnouveauMedecin& d) {
        QCOMPARE(d.ENom->text().size(), nom.size());
        d.OKButton->click();
    });
    w->bmodifier->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QString prenom, n, a1, a2, cp, ville, rpps, z;
    // getdatafor fills its eight out-arguments from the stored row and returns whether the doctor
    // was found.
    QVERIFY(p.med().getdatafor(1, prenom, n, a1, a2, cp, ville, rpps, z));
    QCOMPARE(n, nom);
    QCOMPARE(z, zeph);

    // Every field of the entry dialog, and the search field.
    WnouveauMedecin d(w);
    for (QLineEdit* f : {d.EPrenom, d.ENom, d.EAdresse, d.EAdresse2, d.ECP, d.EVille, d.ERPPS,
                         d.EZephyl, w->searchfield}) {
        f->setText(nom);
        QCOMPARE(f->text().size(), nom.size());
    }
    // The search, now 40000 n's, still matches doctor 1, whose name is exactly that string.
    QCOMPARE(listed(*w), QList<qint64>{1});
}

void TestDoctorsList::refusedWritesAreTold() {
    Doctors p;
    p.put(1, "Jean", "Martin");
    Patient x;
    x.fnom = QStringLiteral("Patient");
    x.fmtid = 1;
    // A patient of doctor 1, used to check what a failed or partial delete leaves in place.
    const qint64 patient = p.reg().AddPatient(x);
    wlistemedecins* w = p.browse();
    const QString notStored = QStringLiteral("Le médecin n'a pas pu être enregistré !");

    // Every insert into medecins now aborts; the edit below fails as well, and the row stays as it
    // was.
    QVERIFY(p.med().fmedecins.exec(
        "create trigger t before insert on medecins begin select raise(abort,'x'); end"));
    select(*w, 1);
    p.dialogs.expectModal<WnouveauMedecin>([](WnouveauMedecin& d) {
        d.ENom->setText(QStringLiteral("Dupont"));
        d.OKButton->click();
    });
    p.dialogs.script.expectMessage(notStored);
    w->bmodifier->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // The failed rewrite leaves the original row whole rather than deleted.
    QCOMPARE(p.stored(), QStringList{"1 Jean Martin"});

    p.dialogs.expectModal<WnouveauMedecin>([](WnouveauMedecin& d) {
        fill(d, QStringLiteral("Anne"), QStringLiteral("Durand"));
        d.OKButton->click();
    });
    p.dialogs.script.expectMessage(notStored);
    w->bnew->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.stored(), QStringList{"1 Jean Martin"});

    // A doctor that stays is still its patients' doctor.
    QVERIFY(p.med().fmedecins.exec(
        "create trigger u before delete on medecins begin select raise(abort,'x'); end"));
    select(*w, 1);
    p.dialogs.script.expectMessage(QStringLiteral("Le médecin n'a pas pu être supprimé !"));
    w->bdelete->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.stored(), QStringList{"1 Jean Martin"});
    QCOMPARE(p.get(patient).fmtid, qint64(1));

    // Deleted, but its patients could not be told.
    QVERIFY(p.med().fmedecins.exec("drop trigger u"));
    // The doctor can now go, but any update to Patients aborts, so its patients keep the old
    // doctor.
    QVERIFY(p.reg().fpatients.exec(
        "create trigger v before update on Patients begin select raise(abort,'x'); end"));
    select(*w, 1);
    p.dialogs.script.expectMessage(
        QStringLiteral("Le médecin a été supprimé, mais ses patients n'ont pas pu "
                       "être mis à jour !"));
    w->bdelete->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // The doctor is gone anyway; only the message tells that the patients were not updated.
    QVERIFY(p.stored().isEmpty());
}

void TestDoctorsList::supprimerClearsAttendingDoctors() {
    Doctors p;
    p.put(1, "Jean", "Martin");
    p.put(2, "Anne", "Durand");
    auto patient = [&](qint64 mt) {
        Patient x;
        x.fprenom = QStringLiteral("Paul");
        x.fnom = QStringLiteral("Patient");
        x.fmtid = mt;
        return p.reg().AddPatient(x);
    };
    // Two patients of doctor 1 and one of doctor 2, to show the delete clears only the deleted
    // doctor's patients.
    const qint64 a = patient(1), b = patient(1), c = patient(2);
    wlistemedecins* w = p.browse();
    select(*w, 1);
    w->bdelete->click(); // no question asked
    QCOMPARE(p.stored(), QStringList{"2 Anne Durand"});
    QCOMPARE(listed(*w), QList<qint64>{2});
    QVERIFY(editButtons(*w, false));
    // Patients a and b fall back to 0, meaning no attending doctor, while c keeps doctor 2.
    for (auto [numero, mt] : {std::pair{a, 0}, {b, 0}, {c, 2}}) {
        Patient x;
        p.reg().GetPatient(numero, x);
        QCOMPARE(x.fmtid, qint64(mt));
    }
}

void TestDoctorsList::entryDialog() {
    Doctors p;
    wlistemedecins* w = p.browse();
    WnouveauMedecin d(w);
    // initcreate with the browse window as owner sets up the dialog for a new doctor.
    d.initcreate(w);
    QCOMPARE(d.windowTitle(), QStringLiteral("Nouveau Médecin"));
    QCOMPARE(d.size(), QSize(741, 262));
    QCOMPARE(d.fid, qint64(-1));
    // OK waits for a name: a first name alone does not enable it.
    QVERIFY(!d.OKButton->isEnabled());
    QVERIFY(d.OKButton->isDefault());
    QTest::keyClicks(d.EPrenom, QStringLiteral("Jean"));
    QVERIFY(!d.OKButton->isEnabled());
    QTest::keyClicks(d.ENom, QStringLiteral(" "));
    QVERIFY(d.OKButton->isEnabled()); // a blank is a name
    QTest::keyClick(d.ENom, Qt::Key_Backspace);
    QVERIFY(!d.OKButton->isEnabled());
    // The backspace left ENom empty, so it now holds " Martin " exactly, blanks kept.
    QTest::keyClicks(d.ENom, QStringLiteral(" Martin "));
    QTest::keyClicks(d.EVille, QStringLiteral("L'Île"));
    // Keyboard order: the eight fields, then OK and Annuler.
    const QList<QWidget*> order{d.EPrenom, d.ENom,  d.EAdresse, d.EAdresse2, d.ECP,
                                d.EVille,  d.ERPPS, d.EZephyl,  d.OKButton,  d.CancelButton};
    // Checks each consecutive pair, so the whole tab order from first field to Annuler is covered.
    for (qsizetype i = 1; i < order.size(); ++i)
        QCOMPARE(nextTabStop(order[i - 1]), order[i]);
    d.OKButton->click();
    QVERIFY(d.isClosed());
    // Stored untrimmed: the separator plus the leading blank gives the double space, and the
    // trailing blank stays.
    QCOMPARE(p.stored(), QStringList{"1 Jean  Martin "});
    QString prenom, nom, a1, a2, cp, ville, rpps, zeph;
    QVERIFY(p.med().getdatafor(1, prenom, nom, a1, a2, cp, ville, rpps, zeph));
    // The apostrophe comes back through getdatafor as typed.
    QCOMPARE(ville, QStringLiteral("L'Île"));
}

void TestDoctorsList::entryDialogClosedWithoutOk_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("new, Annuler") << false << false;
    QTest::newRow("new, close box") << false << true;
    QTest::newRow("existing, Annuler") << true << false;
    QTest::newRow("existing, close box") << true << true;
}

void TestDoctorsList::entryDialogClosedWithoutOk() {
    QFETCH(bool, existing);
    QFETCH(bool, closeBox);
    Doctors p;
    p.put(1, "Jean", "Martin");
    wlistemedecins* w = p.browse();
    WnouveauMedecin d(w);
    d.initcreate(w);
    if (existing)
        d.preloadwith(1, "Jean", "Martin", "", "", "", "", "", "");
    QCOMPARE(d.OKButton->isEnabled(), existing);
    fill(d, "Luc", "Bernard");
    if (closeBox)
        d.close();
    else
        d.CancelButton->click();
    QVERIFY(d.isClosed());
    // Closing or cancelling writes nothing, whether the doctor is new or existing.
    QCOMPARE(p.stored(), QStringList{"1 Jean Martin"});
}

void TestDoctorsList::quittingClosesTheBrowseWindow() {
    Doctors p;
    QPointer<wlistemedecins> w = p.browse();
    // Quitting closes the held browse window and empties the application's holder.
    p.quit();
    QVERIFY(!w || w->isClosed());
    QVERIFY(!p.app.ffenlistemed);
}

void TestDoctorsList::attendingDoctorChosen() {
    Doctors p;
    p.put(3, "Jérôme", "D¬Arc & Fils");
    p.put(8, "Anne", "Durand");
    // Both patients have doctor 8; only the first one's dossier is changed.
    const qint64 patient = p.add("Paul", "Patient", "1970-01-01", 8);
    const qint64 other = p.add("Lise", "Autre", "1970-01-01", 8);
    wlistemedecins* held = p.browse();
    p.voir(patient);
    wDossierPatient* d = p.w->fwDossier.at(0);
    QVERIFY(d);
    // First name and last name are each wrapped in Unicode directional isolates.
    QCOMPARE(d->mt->text(), QStringLiteral("\u2068Anne\u2069 \u2068Durand\u2069"));
    p.dialogs.expectModal<wlistemedecins>([&](wlistemedecins& c) {
        // While the chooser is open, the dossier holds it in ftempfenlistemed.
        QCOMPARE(d->ftempfenlistemed.data(), &c);
        QVERIFY(c.fchoosemode && !c.pushok->isEnabled());
        QCOMPARE(c.windowTitle(), QStringLiteral("Liste des médecins"));
        select(c, 3);
        c.pushok->click();
    });
    // The chooser opens as the mouse button goes down.
    QTest::mousePress(d->mt, Qt::LeftButton);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // The button is not left pressed after the modal ran on mouse-down.
    QVERIFY(!d->mt->isDown());
    QTest::mouseRelease(d->mt, Qt::LeftButton);
    // The dossier drops its hold on the chooser once it closes.
    QVERIFY(!d->ftempfenlistemed);
    QCOMPARE(p.get(patient).fmtid, qint64(3));
    QCOMPARE(p.get(other).fmtid, qint64(8));
    // Choosing a doctor changes only fmtid; the patient's name is untouched.
    QCOMPARE(p.get(patient).fnom, QStringLiteral("Patient"));
    // "&" shows as itself, never as a shortcut mark.
    QCOMPARE(d->mt->text(), QStringLiteral("\u2068Jérôme\u2069 \u2068D'Arc && Fils\u2069"));
    // The browse window is still the held one.
    QCOMPARE(p.app.ffenlistemed.object(), held);
}

void TestDoctorsList::attendingDoctorNotChosen_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Annuler") << "annuler";
    QTest::newRow("close box") << "close";
}

void TestDoctorsList::attendingDoctorNotChosen() {
    QFETCH(QString, how);
    Doctors p;
    p.put(3, "Jean", "Martin");
    // Added without a doctor, so fmtid is 0 and the button shows no text.
    const qint64 patient = p.add("Paul", "Patient");
    p.voir(patient);
    wDossierPatient* d = p.w->fwDossier.at(0);
    p.dialogs.expectModal<wlistemedecins>([&](wlistemedecins& c) {
        select(c, 3);
        if (how == "annuler")
            c.Pushannuler->click();
        else
            c.close();
    });
    // A full click, press then release; the chooser opens on the press.
    QTest::mouseClick(d->mt, Qt::LeftButton);
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(!d->mt->isDown());
    // The patient still has no attending doctor after the chooser closes without a choice.
    QCOMPARE(p.get(patient).fmtid, qint64(0));
    QCOMPARE(d->mt->text(), QString());
    QVERIFY(!d->ftempfenlistemed);
}

// Builds the application object Qt Test needs and runs every private slot in declared order.
QTEST_MAIN(TestDoctorsList)
#include "tst_doctors_list.moc"
