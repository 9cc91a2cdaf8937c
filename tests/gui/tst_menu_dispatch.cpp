/*
 * Qt Test cases for the menu command dispatcher. Each test builds windows and registers control,
 * window or application handlers on the MenuDispatch singleton under an item name. It then focuses
 * a widget and either calls dispatch directly, presses a Ctrl shortcut or triggers the menu
 * action, and checks which handlers ran and what ended up selected. A fresh GuiFixture is made
 * before every test, and the windows are deleted after it. The helpers wait for activation and
 * focus because dispatch follows the focused widget and its window; without those waits a test
 * could exercise the wrong chain.
 */
#include "app/GuiApp.h"
#include "app/MenuBar1.h"
#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "platform/MenuDispatch.h"
#include "platform/OWindow.h"
#include "platform/TabPanel.h"
#include "support/GuiFixture.h"
#include "ui/main/WBrisolt.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <memory>

namespace {

// Shows and activates w, then returns whether it became the active window within QTest's default
// wait; callers wrap it in QVERIFY so a window that never activates fails the test instead of
// sending keys nowhere.
[[nodiscard]] bool showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Polls until w reports focus, so a false result means focus never arrived within the wait rather
// than going unchecked.
[[nodiscard]] bool focusOn(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([w] { return w->hasFocus(); });
}

// One Ctrl+key press and release sent to target, the path a keyboard shortcut takes.
void pressCtrl(QWidget* target, Qt::Key key) {
    QTest::keyClick(target, key, Qt::ControlModifier);
}

// Appends rows rows, each with every column set to the row index as text, e.g. rows 3 on a
// two-column list gives {"0","0"}, {"1","1"}, {"2","2"}; the column count is read from the list's
// own model so any heading set works.
void fill(ListBox* list, int rows) {
    for (int i = 0; i < rows; ++i)
        list->addRow(QStringList(list->listModel()->columnCount(), QString::number(i)));
}

// A window without a menu bar holding a select-all field and a plain field.
class PlainWindow : public OWindow<QWidget> {
public:
    // field is named so findChild can reach it; other sits at y 40 so the two fields don't overlap
    // inside the 200x100 window.
    PlainWindow() {
        field = new SuperEditField(this);
        field->setObjectName(QStringLiteral("field"));
        other = new QLineEdit(this);
        other->move(0, 40);
        resize(200, 100);
    }
    SuperEditField* field;
    QLineEdit* other;
};

// Dialog holding only a select-all field; shortcutsInAModalDialog makes it application-modal and
// registers a window handler on it.
class ModalDialog : public ODialog {
public:
    ModalDialog() {
        field = new SuperEditField(this);
        resize(200, 100);
    }
    SuperEditField* field;
};

} // namespace

// Each private slot is a Qt Test case; every _data slot supplies the rows its namesake runs once
// each.
class TestMenuDispatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void menuBarDefinition();
    void dispatchOrder_data();
    void dispatchOrder();
    void registrationDiesWithItsOwner();
    void mainWindowSelectAll_data();
    void mainWindowSelectAll();
    void ctrlAFromTheMenuBar();
    void shortcutsInAWindowWithoutMenuBar();
    void shortcutsInAModalDialog();
    void ctrlAInAPlainFieldStaysWithTheField();
    void selectAllControls();
    void editItemsActOnTheFocusedField();

private:
    // Rebuilt in init and reset in cleanup, so no test sees another test's dialog script.
    std::unique_ptr<GuiFixture> fProgram;
};

void TestMenuDispatch::init() {
    fProgram = std::make_unique<GuiFixture>();
}

void TestMenuDispatch::cleanup() {
    // Windows are deleted first, then the fixture's dialog script must have been fully used before
    // the fixture is destroyed.
    GuiFixture::deleteWindows();
    VERIFY_SCRIPT_USED(fProgram->dialogs.script);
    fProgram.reset();
}

// Flattens the bar into one "objectName=title" string per menu and one "objectName=text=shortcut"
// string per item, with separators showing "-" as text, so any change to names, labels, order or
// shortcuts fails the comparison.
void TestMenuDispatch::menuBarDefinition() {
    WBrisolt* w = WBrisolt::instance();
    QMenuBar* bar = w->menuBar();
    QCOMPARE(bar->objectName(), QStringLiteral("MenuBar1"));
    QStringList menus, items;
    for (QAction* m : bar->actions()) {
        menus << m->menu()->objectName() + QLatin1Char('=') + m->text();
        for (QAction* a : m->menu()->actions())
            items << a->objectName() + QLatin1Char('=') +
                         (a->isSeparator() ? QStringLiteral("-") : a->text()) + QLatin1Char('=') +
                         a->shortcut().toString(QKeySequence::PortableText);
    }
    QCOMPARE(menus, QStringList({QStringLiteral("FileMenu=Fichier"),
                                 QStringLiteral("EditMenu=Édition"), QStringLiteral("Aide=Aide")}));
    // Items follow the menus in order; UntitledMenu10 has empty text and no shortcut, so its
    // string ends in two equals signs rather than "-=".
    QCOMPARE(items, QStringList({
                        QStringLiteral("Nouveau=Nouveau=Ctrl+N"),
                        QStringLiteral("Close=Fermer=Ctrl+W"),
                        QStringLiteral("UntitledMenu3=-="),
                        QStringLiteral("FichierReconstruire=Reconstruire...="),
                        QStringLiteral("UntitledSeparator=-="),
                        QStringLiteral("pagesetup=Format d'impression…="),
                        QStringLiteral("FichierImprimer=Imprimer…=Ctrl+P"),
                        QStringLiteral("UntitledMenu2=-="),
                        QStringLiteral("FileQuit=Quitter=Ctrl+Q"),
                        QStringLiteral("UntitledMenu10=="),
                        QStringLiteral("EditUndo=Annuler=Ctrl+Z"),
                        QStringLiteral("UntitledMenu1=-="),
                        QStringLiteral("EditCut=Couper=Ctrl+X"),
                        QStringLiteral("EditCopy=Copier=Ctrl+C"),
                        QStringLiteral("EditPaste=Coller=Ctrl+V"),
                        QStringLiteral("EditClear=Effacer="),
                        QStringLiteral("ToutSelectionner=Tout Sélectionner=Ctrl+A"),
                        QStringLiteral("UntitledMenu0=-="),
                        QStringLiteral("EditPrfrences=Préférences…="),
                        QStringLiteral("Newversions=Mises à jour…="),
                        QStringLiteral("UntitledSeparator0=-="),
                        QStringLiteral("AppleAProposdeBrisolt=A Propos de Ormelin…="),
                    }));
}

// controlAnswer and windowAnswer are what those handlers return; withWindowHandler says whether a
// window handler is registered at all. calls is the expected order of handler runs, and handled is
// dispatch's return value. A true answer stops the chain, and the application handler always
// answers false here, so reaching it gives false.
void TestMenuDispatch::dispatchOrder_data() {
    QTest::addColumn<bool>("controlAnswer");
    QTest::addColumn<bool>("windowAnswer");
    QTest::addColumn<bool>("withWindowHandler");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<bool>("handled");
    QTest::newRow("control ends it") << true << true << true << "control" << true;
    QTest::newRow("window ends it") << false << true << true << "control window" << true;
    QTest::newRow("down to the application")
        << false << false << true << "control window app" << false;
    QTest::newRow("window level skipped") << false << false << false << "control app" << false;
}

void TestMenuDispatch::dispatchOrder() {
    QFETCH(bool, controlAnswer);
    QFETCH(bool, windowAnswer);
    QFETCH(bool, withWindowHandler);
    QFETCH(QString, calls);
    QFETCH(bool, handled);
    MenuDispatch& m = MenuDispatch::instance();
    auto* w = new PlainWindow;
    QStringList seen;
    const QString item = QStringLiteral("Essai");
    // Every handler ignores its qint64 argument; the lambdas capture seen and the fetched answers
    // by reference, and those stay alive through both dispatches below.
    m.addAppHandler(item, [&](qint64) {
        seen << QStringLiteral("app");
        return false;
    });
    m.addControlHandler(w->other, item, [&](qint64) {
        seen << QStringLiteral("control");
        return controlAnswer;
    });
    // Without this registration the chain goes from the control straight to the application, as
    // the last data row expects.
    if (withWindowHandler)
        m.addWindowHandler(w, item, [&](qint64) {
            seen << QStringLiteral("window");
            return windowAnswer;
        });
    QVERIFY(showActive(w));
    QVERIFY(focusOn(w->other));
    QCOMPARE(m.dispatch(item), handled);
    QCOMPARE(seen.join(QLatin1Char(' ')), calls);

    // Another control focused: its window's handler comes first.
    seen.clear();
    // field has no control handler for the item, so the first handler to run shows which level
    // comes after the control.
    QVERIFY(focusOn(w->field));
    m.dispatch(item);
    QCOMPARE(seen.constFirst(),
             withWindowHandler ? QStringLiteral("window") : QStringLiteral("app"));
}

// Deleting the control that owns a control handler takes the handler with it: dispatch then finds
// nothing, returns false, and calls stays at 1.
void TestMenuDispatch::registrationDiesWithItsOwner() {
    MenuDispatch& m = MenuDispatch::instance();
    auto* w = new PlainWindow;
    int calls = 0;
    // The comma expression increments calls and yields true, which ends the chain.
    m.addControlHandler(w->other, QStringLiteral("Essai"), [&](qint64) { return ++calls, true; });
    QVERIFY(showActive(w));
    QVERIFY(focusOn(w->other));
    QVERIFY(m.dispatch(QStringLiteral("Essai")));
    QCOMPARE(calls, 1);
    delete w->other;
    QVERIFY(!m.dispatch(QStringLiteral("Essai")));
    QCOMPARE(calls, 1);
}

// Each row picks a tab, the object name of the widget to focus, and which of the two lists and the
// search field should be fully selected after Ctrl+A.
void TestMenuDispatch::mainWindowSelectAll_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("patientsSelected");
    QTest::addColumn<bool>("inboxSelected");
    QTest::addColumn<bool>("fieldSelected");
    QTest::newRow("patients, list") << 0 << "ListePatients" << true << false << false;
    QTest::newRow("patients, search field") << 0 << "searchfield" << true << false << true;
    QTest::newRow("received, inbox list") << 1 << "ListeRecus" << false << true << false;
    QTest::newRow("received, text area") << 1 << "hprimcorps" << false << false << false;
}

// Ctrl+A from the search field selects both its text and the whole patient list; from a list, only
// that list; from hprimcorps, neither list nor the field. Focus must stay on target in every row.
void TestMenuDispatch::mainWindowSelectAll() {
    QFETCH(int, tab);
    QFETCH(QString, focus);
    QFETCH(bool, patientsSelected);
    QFETCH(bool, inboxSelected);
    QFETCH(bool, fieldSelected);
    WBrisolt* w = WBrisolt::instance();
    QVERIFY(showActive(w));
    // Set the search text first: changing it reloads the patient list.
    w->searchfield->setText(QStringLiteral("duré"));
    w->searchfield->deselect();
    w->TabPanel1->setCurrentIndex(tab);
    // The rows are added after the search text is set, because changing that text reloads the
    // patient list and would replace them.
    fill(w->ListePatients, 3);
    fill(w->ListeRecus, 4);
    // One row is preselected in each list, so a count of 1 afterwards means Ctrl+A left that list
    // alone.
    w->ListePatients->setSelected(1, true);
    w->ListeRecus->setSelected(2, true);
    auto* target = w->findChild<QWidget*>(focus);
    QVERIFY(target);
    QVERIFY(focusOn(target));

    pressCtrl(target, Qt::Key_A);

    QCOMPARE(w->ListePatients->selCount(), patientsSelected ? 3 : 1);
    QCOMPARE(w->ListeRecus->selCount(), inboxSelected ? 4 : 1);
    QCOMPARE(w->searchfield->selectedText(), fieldSelected ? QStringLiteral("duré") : QString());
    QCOMPARE(QApplication::focusWidget(), target);
}

// With focus in searchfield, triggering the action must select both patient rows, as Ctrl+A does
// in the matching row of mainWindowSelectAll.
void TestMenuDispatch::ctrlAFromTheMenuBar() {
    // Choosing the item with the mouse goes the same way as its shortcut.
    WBrisolt* w = WBrisolt::instance();
    QVERIFY(showActive(w));
    fill(w->ListePatients, 2);
    QVERIFY(focusOn(w->searchfield));
    auto* action = w->menuBar()->findChild<QAction*>(QStringLiteral("ToutSelectionner"));
    QVERIFY(action);
    action->trigger();
    QCOMPARE(w->ListePatients->selCount(), 2);
}

// The window has no menu bar, yet Ctrl+A selects the field's text and Ctrl+N reaches the window's
// Nouveau handler once, even though that handler returns false.
void TestMenuDispatch::shortcutsInAWindowWithoutMenuBar() {
    auto* w = new PlainWindow;
    int nouveau = 0;
    MenuDispatch::instance().addWindowHandler(w, QStringLiteral("Nouveau"),
                                              [&](qint64) { return ++nouveau, false; });
    w->field->setText(QStringLiteral("abc"));
    w->field->deselect();
    QVERIFY(showActive(w));
    QVERIFY(focusOn(w->field));
    pressCtrl(w->field, Qt::Key_A);
    QCOMPARE(w->field->selectedText(), QStringLiteral("abc"));
    pressCtrl(w->field, Qt::Key_N);
    QCOMPARE(nouveau, 1);
}

// With an application-modal dialog active, Ctrl+A selects the dialog field's text and runs the
// dialog handler once, while the two rows of the main window's patient list stay unselected.
void TestMenuDispatch::shortcutsInAModalDialog() {
    // The main window behind has its own handler: the dialog's chain is used.
    WBrisolt* main = WBrisolt::instance();
    QVERIFY(showActive(main));
    fill(main->ListePatients, 2);
    auto* d = new ModalDialog;
    int dialogCalls = 0;
    MenuDispatch::instance().addWindowHandler(d, QStringLiteral("ToutSelectionner"),
                                              [&](qint64) { return ++dialogCalls, true; });
    d->field->setText(QStringLiteral("xyz"));
    d->field->deselect();
    d->setWindowModality(Qt::ApplicationModal);
    QVERIFY(showActive(d));
    QCOMPARE(QApplication::activeModalWidget(), d);
    QVERIFY(focusOn(d->field));
    pressCtrl(d->field, Qt::Key_A);
    QCOMPARE(d->field->selectedText(), QStringLiteral("xyz"));
    QCOMPARE(dialogCalls, 1);
    QCOMPARE(main->ListePatients->selCount(), 0);
}

// other is a plain QLineEdit with no handler, so its built-in select-all still selects "abc".
void TestMenuDispatch::ctrlAInAPlainFieldStaysWithTheField() {
    // No handler along the chain: the field keeps its own select-all.
    auto* w = new PlainWindow;
    w->other->setText(QStringLiteral("abc"));
    w->other->deselect();
    QVERIFY(showActive(w));
    QVERIFY(focusOn(w->other));
    pressCtrl(w->other, Qt::Key_A);
    QCOMPARE(w->other->selectedText(), QStringLiteral("abc"));
}

// The list's action returns true even when empty, and otherwise selects every row: 5 rows with row
// 3 preselected give 5. The field's action returns false whether empty or read-only, selects its
// whole text (6 characters for Hélène) and changes neither the text nor the read-only flag.
void TestMenuDispatch::selectAllControls() {
    SuperListBox list;
    list.setHeadings({QStringLiteral("a"), QStringLiteral("b")});
    QVERIFY(list._ToutSelectionner_Action(2)); // empty: handled all the same
    QCOMPARE(list.selCount(), 0);
    fill(&list, 5);
    list.setSelected(3, true);
    QVERIFY(list._ToutSelectionner_Action(2));
    QCOMPARE(list.selCount(), 5);
    QCOMPARE(list.rowCountList(), 5);

    SuperEditField field;
    // Returning false lets the command continue to the window, which detailsSelectAll depends on.
    QVERIFY(!field._ToutSelectionner_Action(2));
    QCOMPARE(field.cursorPosition(), 0);
    QVERIFY(!field.hasSelectedText());
    field.setText(QStringLiteral("Hélène"));
    field.setReadOnly(true);
    QVERIFY(!field._ToutSelectionner_Action(2));
    QCOMPARE(field.selectionStart(), 0);
    QCOMPARE(field.selectionLength(), 6);
    QVERIFY(field.isReadOnly());
    QCOMPARE(field.text(), QStringLiteral("Hélène"));
    // No length limit.
    field.setText(QString(40000, QLatin1Char('a')));
    QCOMPARE(field.text().size(), 40000);
}

// Edit items act on the focused QLineEdit. EditClear with no selection removes nothing; cutting
// "cd" (start 2, length 2) leaves abef; pasting at position 4 gives abefcd; undo removes the
// paste; clearing the first character leaves bef.
void TestMenuDispatch::editItemsActOnTheFocusedField() {
    MenuDispatch& m = MenuDispatch::instance();
    auto* w = new PlainWindow;
    QVERIFY(showActive(w));
    QVERIFY(focusOn(w->other));
    w->other->setText(QStringLiteral("abcdef"));
    w->other->setCursorPosition(1);
    m.dispatch(QStringLiteral("EditClear")); // nothing selected: nothing removed
    QCOMPARE(w->other->text(), QStringLiteral("abcdef"));
    w->other->setSelection(2, 2);
    m.dispatch(QStringLiteral("EditCut"));
    QCOMPARE(w->other->text(), QStringLiteral("abef"));
    w->other->setCursorPosition(4);
    m.dispatch(QStringLiteral("EditPaste"));
    QCOMPARE(w->other->text(), QStringLiteral("abefcd"));
    m.dispatch(QStringLiteral("EditUndo"));
    QCOMPARE(w->other->text(), QStringLiteral("abef"));
    w->other->setSelection(0, 1);
    m.dispatch(QStringLiteral("EditClear"));
    QCOMPARE(w->other->text(), QStringLiteral("bef"));
}

// QTEST_MAIN creates the application object and runs every slot; the moc include is required
// because the Q_OBJECT test class is declared in this .cpp.
QTEST_MAIN(TestMenuDispatch)
#include "tst_menu_dispatch.moc"
