/*
 * Builds the program's one menu definition once and hands each named item to MenuDispatch, which
 * then holds the shortcuts and handlers. Untitled0, Untitled1 and Untitled2 each append one menu,
 * so the order they are called in is the order of the menus in the bar. installOn then turns that
 * stored definition into a new QMenuBar for a given window, one action per item.
 */
#include "app/MenuBar1.h"

#include "platform/MenuDispatch.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// A function-local static, built on the first call. GuiApp's constructor makes that call before it
// registers its handlers, so every item is already declared by then.
MenuBar1& MenuBar1::instance() {
    static MenuBar1 bar;
    return bar;
}

MenuBar1::MenuBar1() {
    Untitled0();
    Untitled1();
    Untitled2();
    // Separators are not declared: they never run a command. Every other item is declared with its
    // name, shortcut and index, including the last Fichier item, which has an empty caption.
    for (const Menu& m : std::as_const(fMenus))
        for (const MenuItem& i : m.items)
            if (i.kind != Separator)
                MenuDispatch::instance().declareItem(i.name, i.shortcut, i.index);
}

void MenuBar1::Untitled0() {
    // Each row holds the name, caption, shortcut, kind and the index passed to declareItem.
    // FileQuit and pagesetup match the handler names GuiApp registers.
    fMenus.append({QStringLiteral("FileMenu"),
                   QStringLiteral("Fichier"),
                   {
                       {"Nouveau", "Nouveau", QKeySequence(Qt::CTRL | Qt::Key_N), Item, 0},
                       {"Close", "Fermer", QKeySequence(Qt::CTRL | Qt::Key_W), Item, 0},
                       {"UntitledMenu3", "-", {}, Separator, 0},
                       {"FichierReconstruire", "Reconstruire...", {}, Item, 0},
                       {"UntitledSeparator", "-", {}, Separator, 0},
                       {"pagesetup", QStringLiteral("Format d'impression…"), {}, Item, 0},
                       {"FichierImprimer", QStringLiteral("Imprimer…"),
                        QKeySequence(Qt::CTRL | Qt::Key_P), Item, 0},
                       {"UntitledMenu2", "-", {}, Separator, 0},
                       {"FileQuit", "Quitter", QKeySequence(Qt::CTRL | Qt::Key_Q), QuitItem, 0},
                       {"UntitledMenu10", "", {}, Item, 0},
                   }});
}

void MenuBar1::Untitled1() {
    // EditUndo through EditClear are the names that GuiApp's editCommand acts on. ToutSelectionner
    // is answered by the control handlers of SuperEditField and SuperListBox, and it alone carries
    // index 2.
    fMenus.append({QStringLiteral("EditMenu"),
                   QStringLiteral("Édition"),
                   {
                       {"EditUndo", "Annuler", QKeySequence(Qt::CTRL | Qt::Key_Z), Item, 0},
                       {"UntitledMenu1", "-", {}, Separator, 0},
                       {"EditCut", "Couper", QKeySequence(Qt::CTRL | Qt::Key_X), Item, 0},
                       {"EditCopy", "Copier", QKeySequence(Qt::CTRL | Qt::Key_C), Item, 0},
                       {"EditPaste", "Coller", QKeySequence(Qt::CTRL | Qt::Key_V), Item, 0},
                       {"EditClear", "Effacer", {}, Item, 0},
                       {"ToutSelectionner", QStringLiteral("Tout Sélectionner"),
                        QKeySequence(Qt::CTRL | Qt::Key_A), Item, 2},
                       {"UntitledMenu0", "-", {}, Separator, 0},
                       {"EditPrfrences", QStringLiteral("Préférences…"), {}, PreferencesItem, 0},
                   }});
}

void MenuBar1::Untitled2() {
    // Newversions and AppleAProposdeBrisolt are the keys of GuiApp's update and About handlers.
    fMenus.append(
        {QStringLiteral("Aide"),
         QStringLiteral("Aide"),
         {
             {"Newversions", QStringLiteral("Mises à jour…"), {}, Item, 0},
             {"UntitledSeparator0", "-", {}, Separator, 0},
             {"AppleAProposdeBrisolt", QStringLiteral("A Propos de Ormelin…"), {}, AboutItem, 0},
         }});
}

// Each call makes a separate QMenuBar, parented to window, so no two windows share menus or
// actions.
void MenuBar1::installOn(QMainWindow* window) const {
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    for (const Menu& m : fMenus) {
        QMenu* menu = bar->addMenu(m.caption);
        menu->setObjectName(m.name);
        for (const MenuItem& i : m.items) {
            if (i.kind == Separator) {
                menu->addSeparator()->setObjectName(i.name);
                continue;
            }
            // The action comes from MenuDispatch by the item's name, so a triggered item reaches
            // whatever handlers are registered under that name.
            QAction* action = MenuDispatch::instance().makeAction(i.name, i.caption, menu);
            // The toolkit must not move or re-role these on any desktop.
            action->setMenuRole(QAction::NoRole);
            menu->addAction(action);
        }
    }
    window->setMenuBar(bar);
}
