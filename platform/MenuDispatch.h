#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QWidget;

// Menu commands by item name. Handlers are registered under an item's name by
// the application, by a window or by a control; a command is offered to the
// focused control, then to its window, then to the application, and a handler
// that returns true ends it. A registration dies with its owner.
class MenuDispatch : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(qint64 index)>;

    static MenuDispatch& instance();

    // The items of the menu bar: name, shortcut and the index their handlers get.
    void declareItem(const QString& name, const QKeySequence& shortcut, qint64 index);

    void addAppHandler(const QString& item, Handler handler);
    void addWindowHandler(QWidget* window, const QString& item, Handler handler);
    void addControlHandler(QWidget* control, const QString& item, Handler handler);

    // Offers the command; true when a handler ended it.
    bool dispatch(const QString& item);

    // An action that dispatches item (for menu bars).
    QAction* makeAction(const QString& item, const QString& caption, QObject* parent);
    // Gives window (one without a menu bar, or a modal dialog) the shortcuts of
    // every item; once per window. The program's windows without a menu bar get
    // them when first shown (OWindow).
    void installShortcuts(QWidget* window);

    // Removes every handler; for tests.
    void clearForTests();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuDispatch();
    struct Entry {
        QPointer<QObject> owner; // null for the application
        bool app = false;
        Handler handler;
    };
    struct Item {
        QKeySequence shortcut;
        qint64 index = 0;
    };
    const Handler* find(QObject* owner, const QString& item) const;
    bool chainHasHandler(const QString& item) const;
    QWidget* commandWindow() const;
    void forget(QObject* owner);

    QHash<QString, Item> fItems;
    QList<QPair<QString, Entry>> fEntries;
};
