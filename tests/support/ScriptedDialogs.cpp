/*
 * Routes the dialog seam to the scripted prompter and to the progress script. Each message is also
 * recorded when a visible progress dialog is on screen. Each modal window runs its script and is
 * then closed. Each progress may wrap the program's real dialog.
 */
#include "support/ScriptedDialogs.h"

#include "platform/CloseStep.h"
#include "platform/ProgressDialog.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>

Prompter::Answer ScriptedDialogs::message(const QString& text, Buttons buttons) {
    // Any visible top-level QProgressDialog counts, whichever window it was shown over; the script
    // still answers the text below.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(window) && window->isVisible())
            toldOverProgress.append(text);
    return script.message(text, buttons);
}

void ScriptedDialogs::runModal(QWidget& window) {
    QPointer<QWidget> guard(&window);
    // Modal as the program makes it (long work lets its closes through).
    window.setWindowModality(Qt::ApplicationModal);
    script.runModalScript(&window);
    // The script may have destroyed the window; the QPointer is then null and nothing more touches
    // it.
    if (!guard)
        return;
    // A CloseStep window that has already closed itself is left alone; any other window still open
    // is closed as by its close box.
    auto* step = dynamic_cast<CloseStep*>(&window);
    if (!step || !step->isClosed())
        window.close(); // the close box
}

// The window is recorded even when no real dialog is made; the ProgressDialog exists only with
// shownProgress set, and the ScriptedProgress owns it.
std::unique_ptr<Progress> ScriptedDialogs::progress(const QString& title, QWidget* window) {
    progressWindows.append(window);
    return std::make_unique<ScriptedProgress>(
        progressScript, title,
        shownProgress ? std::make_unique<ProgressDialog>(title, window) : nullptr);
}
