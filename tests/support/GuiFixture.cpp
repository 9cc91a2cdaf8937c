/*
 * Binds the widget program to its real main window and patient register for tests, and takes it
 * down again: quit lets the app quit and then frees what it left for deferred deletion, and
 * deleteWindows frees every parentless top-level window.
 */
#include "support/GuiFixture.h"

#include "data/GestionPatients.h"
#include "ui/main/WBrisolt.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

void GuiFixture::openProgram() {
    app.setMainWindowProvider([] { return WBrisolt::instance(); });
    QDir().mkpath(dataFolder());
    if (reg().InitCreate(dataFolder()) != 0)
        qFatal("register not bound");
}

GestionPatients& GuiFixture::reg() {
    return *app.fGestionPatients;
}

void GuiFixture::quit() {
    app.quit();
    // Runs the pending deferred deletions now, without waiting for another turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void GuiFixture::deleteWindows() {
    // Deleting one window may delete others: each is looked at through a guard.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            windows.append(w);
    for (const QPointer<QWidget>& w : std::as_const(windows))
        delete w.data();
}
