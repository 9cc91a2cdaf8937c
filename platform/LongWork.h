#pragma once

#include "platform/Progress.h"

#include <QString>
#include <memory>

class Dialogs;
class QWidget;

// Long work the user started from a window (filing, a move between dossiers,
// the rebuild, the export), for its length. Its progress, made by the dialog
// seam over that window, turns the window's events while it runs; meanwhile
// nothing may start that changes what the work works on: the windows behind
// its dialog take no input (clicks, keys, drops, the close box), only the
// dialogs it opens do, and every command that would start other work asks
// running() first. No window the work uses may go either: a quit asked
// meanwhile (the desktop's logout) and the closes it sends are held, and the
// quit goes ahead once the command that ran the work has returned.
class LongWork {
public:
    // title names the work in its progress dialog, shown over window.
    LongWork(Dialogs& dialogs, const QString& title, QWidget& window);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    Progress& progress() { return *fProgress; }

    // True while any long work runs.
    static bool running();
    // Whether a menu command may run in window now: always, but during long
    // work only in a question the work asks (a modal window other than its
    // progress dialog).
    static bool takesCommands(const QWidget* window);
    // Closes window, and the windows it owns, as the program means to: let
    // through while long work runs, where other closes are held.
    static void closeWindow(QWidget& window);

private:
    std::unique_ptr<Progress> fProgress;
};
