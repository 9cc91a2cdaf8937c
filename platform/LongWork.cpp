#include "platform/LongWork.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QProgressDialog>
#include <QWidget>

namespace {

int gRunning = 0;
// The windows the program is closing on purpose, innermost last.
QList<const QWidget*> gClosing;
// A quit, or a close it sent, came during the work.
bool gQuitHeld = false;

bool closingOnPurpose(const QWidget* window) {
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (gClosing.contains(w))
            return true;
    return false;
}

// Keeps the user's input from the windows behind long work: only a modal
// window (the progress dialog, a question the work asks) and its pop-ups take
// it. Holds a quit: Qt's own closes (closeAllWindows, which a quit and the
// desktop's logout send) are not spontaneous, and a window that closes is
// deleted under the work. The program's own closes go through.
class InputGuard : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
            break;
        case QEvent::ShortcutOverride:
            if (!taken(watched))
                return false;
            // Claimed by the widget: no menu shortcut fires either.
            event->accept();
            return true;
        case QEvent::Close:
            if (event->spontaneous())
                break; // the close box: refused as any input
            // A question the work asks closes as its buttons say; the
            // progress dialog only by its close box, which stops the work.
            if (!(taken(watched) || qobject_cast<QProgressDialog*>(watched)) ||
                closingOnPurpose(static_cast<QWidget*>(watched)))
                return false;
            gQuitHeld = true;
            event->ignore();
            return true;
        case QEvent::Quit:
            if (watched != qApp)
                return false;
            gQuitHeld = true;
            event->ignore();
            return true;
        default:
            return false;
        }
        if (!taken(watched))
            return false;
        event->ignore();
        return true;
    }

private:
    static bool taken(QObject* watched) {
        if (!watched->isWidgetType())
            return false;
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        return !window->isModal() && window->windowType() != Qt::Popup;
    }
};

InputGuard& guard() {
    static InputGuard* g = new InputGuard;
    return *g;
}

// The held quit goes ahead once the command that ran the work has returned:
// deleteLater waits until control is back in the event loop that was running
// then, never in one the command runs afterwards (its report), under which
// the windows would go.
void releaseHeldQuit() {
    auto* held = new QObject;
    QObject::connect(held, &QObject::destroyed,
                     [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); });
    held->deleteLater();
}

} // namespace

LongWork::LongWork(Dialogs& dialogs, const QString& title, QWidget& window) {
    if (gRunning++ == 0)
        qApp->installEventFilter(&guard());
    fProgress = dialogs.progress(title, &window);
}

LongWork::~LongWork() {
    fProgress.reset();
    if (--gRunning > 0)
        return;
    qApp->removeEventFilter(&guard());
    if (gQuitHeld) {
        gQuitHeld = false;
        releaseHeldQuit();
    }
}

bool LongWork::running() {
    return gRunning > 0;
}

bool LongWork::takesCommands(const QWidget* window) {
    return !running() ||
           (window && window->isModal() && !qobject_cast<const QProgressDialog*>(window));
}

void LongWork::closeWindow(QWidget& window) {
    gClosing.append(&window);
    window.close();
    gClosing.removeLast();
}
