#include "platform/LongWork.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QWidget>

namespace {

int gRunning = 0;

// Keeps the user's input from the windows behind long work: only a modal
// window (the progress dialog, a question the work asks) and its pop-ups take
// it. The program's own closes go through.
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
            if (!event->spontaneous())
                return false;
            break;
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

} // namespace

LongWork::LongWork(Dialogs& dialogs, const QString& title, QWidget& window) {
    if (gRunning++ == 0)
        qApp->installEventFilter(&guard());
    fProgress = dialogs.progress(title, &window);
}

LongWork::~LongWork() {
    fProgress.reset();
    if (--gRunning == 0)
        qApp->removeEventFilter(&guard());
}

bool LongWork::running() {
    return gRunning > 0;
}

bool LongWork::takesCommands(const QWidget* window) {
    return !running() ||
           (window && window->isModal() && !qobject_cast<const QProgressDialog*>(window));
}
