/*
 * Routes named menu commands to handlers: one instance, made on first use and never deleted, also
 * filters every application event. declareItem records each item's shortcut and index, and
 * handlers accumulate in fEntries in registration order. dispatch picks the command window (the
 * active modal widget, else the focus widget's window, else the active window) and offers the item
 * to the focused control, that window, then the application. eventFilter lets a declared shortcut
 * beat a text field's claim when some link in that chain handles it, and window or control
 * handlers are dropped when their owner is destroyed.
 */
#include "platform/MenuDispatch.h"

#include "platform/LongWork.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

MenuDispatch& MenuDispatch::instance() {
    // Never deleted, so the application-wide filter stays installed for the program's life.
    static MenuDispatch* dispatch = new MenuDispatch;
    return *dispatch;
}

MenuDispatch::MenuDispatch() {
    // qApp must exist here, so the first instance() call has to come after the QApplication is
    // created.
    qApp->installEventFilter(this);
}

void MenuDispatch::declareItem(const QString& name, const QKeySequence& shortcut, qint64 index) {
    // Declaring a name again replaces its shortcut and index.
    fItems.insert(name, Item{shortcut, index});
}

void MenuDispatch::addAppHandler(const QString& item, Handler handler) {
    // Several handlers may share one item; find returns the first one registered.
    fEntries.append({item, Entry{nullptr, true, std::move(handler)}});
}

void MenuDispatch::addWindowHandler(QWidget* window, const QString& item, Handler handler) {
    // UniqueConnection keeps a window that registers many items down to a single forget
    // connection.
    connect(window, &QObject::destroyed, this, &MenuDispatch::forget, Qt::UniqueConnection);
    fEntries.append({item, Entry{window, false, std::move(handler)}});
}

void MenuDispatch::addControlHandler(QWidget* control, const QString& item, Handler handler) {
    // Stored exactly like a window handler; find tells the two apart only by which object owns
    // them.
    addWindowHandler(control, item, std::move(handler));
}

void MenuDispatch::forget(QObject* owner) {
    fEntries.removeIf([owner](const auto& e) {
        // Also drops non-application entries whose QPointer is already null, that is, whose owner
        // has gone.
        return !e.second.app && (!e.second.owner || e.second.owner == owner);
    });
}

void MenuDispatch::clearForTests() {
    fEntries.clear();
}

const MenuDispatch::Handler* MenuDispatch::find(QObject* owner, const QString& item) const {
    for (const auto& [name, entry] : fEntries) {
        if (name != item)
            continue;
        // A given owner matches only its own non-application entries; a null owner matches only
        // application entries.
        if (owner ? (!entry.app && entry.owner == owner) : entry.app)
            return &entry.handler;
    }
    return nullptr;
}

QWidget* MenuDispatch::commandWindow() const {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* focus = QApplication::focusWidget())
        return focus->window();
    return QApplication::activeWindow();
}

bool MenuDispatch::chainHasHandler(const QString& item) const {
    QWidget* focus = QApplication::focusWidget();
    // True when the focused control, the command window or the application has a handler for item.
    return (focus && find(focus, item)) || (commandWindow() && find(commandWindow(), item)) ||
           find(nullptr, item);
}

bool MenuDispatch::dispatch(const QString& item) {
    // An undeclared item yields a default Item, so its handlers get index 0.
    const qint64 index = fItems.value(item).index;
    QWidget* window = commandWindow();
    // During long work only the questions it asks take commands (editing a
    // field of the patient's search, say).
    if (!LongWork::takesCommands(window))
        return false;
    QWidget* focus = QApplication::focusWidget();
    // Focus in another window is ignored, and focus on the window itself is cleared so the window
    // is not offered the item twice.
    if (focus && (focus->window() != window || focus == window))
        focus = nullptr;
    // Copies: a handler may register or remove handlers while it runs.
    for (QObject* owner : {static_cast<QObject*>(focus), static_cast<QObject*>(window)}) {
        if (!owner)
            continue;
        if (const Handler* h = find(owner, item)) {
            const Handler handler = *h;
            // A handler returning false passes the command on to the next link.
            if (handler(index))
                return true;
        }
    }
    if (const Handler* h = find(nullptr, item)) {
        const Handler handler = *h;
        return handler(index);
    }
    return false;
}

QAction* MenuDispatch::makeAction(const QString& item, const QString& caption, QObject* parent) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(item);
    const Item known = fItems.value(item);
    if (!known.shortcut.isEmpty()) {
        action->setShortcut(known.shortcut);
        // WindowShortcut makes the shortcut fire only while the action's own window is active.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, [this, item] { dispatch(item); });
    return action;
}

void MenuDispatch::installShortcuts(QWidget* window) {
    static const char kInstalled[] = "ormelinMenuShortcuts";
    // The property marks a window already served, so showing it again adds no duplicate actions.
    if (window->property(kInstalled).toBool())
        return;
    window->setProperty(kInstalled, true);
    for (auto it = fItems.cbegin(); it != fItems.cend(); ++it) {
        if (it.value().shortcut.isEmpty())
            continue;
        // The action needs no caption, since it is never shown; parented to window, it is deleted
        // with it.
        QAction* action = makeAction(it.key(), QString(), window);
        window->addAction(action);
    }
}

bool MenuDispatch::eventFilter(QObject* watched, QEvent* event) {
    // A text field claims shortcuts such as Ctrl+A for itself. When a handler
    // waits for that item along the dispatch chain, let the menu command win.
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Built from one key combination, so only single-chord shortcuts can match here.
    const QKeySequence pressed(key->keyCombination());
    for (auto it = fItems.cbegin(); it != fItems.cend(); ++it) {
        if (!it.value().shortcut.isEmpty() && it.value().shortcut == pressed &&
            chainHasHandler(it.key())) {
            // Ignoring the override and swallowing the event keeps the widget from claiming the
            // key, so the shortcut system fires the menu action instead.
            event->ignore();
            return true;
        }
    }
    return false;
}
