#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QMainWindow;
class QMenuBar;

// The program's one menu bar: menus "Fichier", "Édition" and "Aide", each item
// named; the name is the key of the handlers (see MenuDispatch). Qt gives each
// window its own QMenuBar, so the windows that show this menu bar get a copy
// built from the one definition.
class MenuBar1 {
public:
    enum Kind { Item, Separator, QuitItem, PreferencesItem, AboutItem };
    struct MenuItem {
        QString name;
        QString caption;
        QKeySequence shortcut;
        Kind kind;
        qint64 index;
    };
    struct Menu {
        QString name;
        QString caption;
        QList<MenuItem> items;
    };

    // The one menu bar, built (and its items declared) on first use.
    static MenuBar1& instance();
    const QList<Menu>& menus() const { return fMenus; }

    // Sets a copy of the menu bar as window's menu bar.
    void installOn(QMainWindow* window) const;

    void Untitled0();
    void Untitled1();
    void Untitled2();

private:
    MenuBar1();
    QList<Menu> fMenus;
};
