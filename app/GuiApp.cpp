#include "app/GuiApp.h"

#include "app/MenuBar1.h"
#include "app/Wabout.h"
#include "app/wPreferences.h"
#include "platform/CloseStep.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/LongWork.h"
#include "platform/MenuDispatch.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextEdit>

namespace {

// Runs a standard editing item on a text control; clear removes the selection.
template <class Edit, class Clear> bool runEdit(Edit* edit, const QByteArray& name, Clear clear) {
    if (name == "EditUndo")
        edit->undo();
    else if (name == "EditCut")
        edit->cut();
    else if (name == "EditCopy")
        edit->copy();
    else if (name == "EditPaste")
        edit->paste();
    else if (name == "EditClear")
        clear();
    return true;
}

// The standard editing items act on the focused text control.
bool editCommand(const char* item) {
    QWidget* focus = QApplication::focusWidget();
    const QByteArray name(item);
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return runEdit(line, name, [line] {
            if (line->hasSelectedText())
                line->del(); // the selection only, as in the text areas
        });
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return runEdit(plain, name, [plain] { plain->textCursor().removeSelectedText(); });
    if (auto* rich = qobject_cast<QTextEdit*>(focus))
        return runEdit(rich, name, [rich] { rich->textCursor().removeSelectedText(); });
    return false;
}

} // namespace

GuiApp::GuiApp(Clock& clock, Locations locations, Dialogs& dialogs)
    : App(clock, std::move(locations), dialogs), fDialogs(dialogs) {
    MenuBar1::instance();
    MenuDispatch& menus = MenuDispatch::instance();
    menus.addAppHandler(QStringLiteral("AppleAProposdeBrisolt"),
                        [this](qint64) { return _AppleAProposdeBrisolt_Action(); });
    menus.addAppHandler(QStringLiteral("EditPrfrences"),
                        [this](qint64) { return _EditPrfrences_Action(); });
    menus.addAppHandler(QStringLiteral("Newversions"),
                        [this](qint64) { return _Newversions_Action(); });
    menus.addAppHandler(QStringLiteral("pagesetup"),
                        [this](qint64) { return _pagesetup_Action(); });
    // The toolkit's part: quitting and the standard editing items.
    menus.addAppHandler(QStringLiteral("FileQuit"), [this](qint64) {
        quit();
        return true;
    });
    for (const char* item : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear"})
        menus.addAppHandler(QString::fromLatin1(item),
                            [item](qint64) { return editCommand(item); });
}

GuiApp::~GuiApp() {
    MenuDispatch::instance().clearForTests();
}

GuiApp& GuiApp::get() {
    return static_cast<GuiApp&>(App::get());
}

QPrinter& GuiApp::printer() {
    if (!fpagesetup)
        fpagesetup = std::make_unique<QPrinter>();
    return *fpagesetup;
}

void GuiApp::Event_Open() {
    fpagesetup.reset(); // a new one when first needed
    fsetupdone = false;
    App::Event_Open();
}

bool GuiApp::_AppleAProposdeBrisolt_Action() {
    CreateAboutWindow();
    return false;
}

bool GuiApp::_EditPrfrences_Action() {
    CreatePrefWindow();
    return false;
}

QUrl GuiApp::versionPageUrl() {
    return QUrl(QStringLiteral("http://") + QStringLiteral(ORMELIN_VERSION_HOST) +
                QStringLiteral("/ormelin/ormelinlinux.php"));
}

bool GuiApp::_Newversions_Action() {
    dialogs().openUrl(versionPageUrl());
    return false;
}

bool GuiApp::_pagesetup_Action() {
    dopagesetup();
    return false;
}

void GuiApp::CreateAboutWindow() {
    if (!fAboutIsOpened || !fAboutWindow) {
        fAboutWindow = new Wabout;
        fAboutIsOpened = true;
    }
    Controls::bringToFront(fAboutWindow);
}

void GuiApp::CreatePrefWindow() {
    wPreferences dialog;
    dialog.InitCreate();
    dialogs().runModal(dialog);
}

void GuiApp::dopagesetup() {
    if (dialogs().pageSetup(printer()))
        fsetupdone = true;
}

void GuiApp::quit() {
    // Long work ends first: its windows are in use.
    if (fQuitting || LongWork::running())
        return;
    fQuitting = true;
    // Other windows first, so that their close steps still find the main window.
    // A hidden window whose close step has not run yet is closed too. A close
    // step may close or delete other windows: hold them by guarded pointers.
    QList<QPointer<QWidget>> windows;
    QPointer<QWidget> main;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("WBrisolt"))
            main = w;
        else
            windows.append(w);
    }
    for (const QPointer<QWidget>& w : std::as_const(windows)) {
        if (!w)
            continue;
        auto* step = dynamic_cast<CloseStep*>(w.data());
        if (step ? !step->isClosed() : w->isVisible())
            w->close();
    }
    if (main)
        main->close();
    QApplication::quit();
}
