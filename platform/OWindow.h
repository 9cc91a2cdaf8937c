#pragma once

#include "platform/CloseStep.h"
#include "platform/Controls.h"
#include "platform/MenuDispatch.h"

#include <QCloseEvent>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>

// Base of the program's windows: a Qt window whose close step runs exactly once.
template <class Base> class OWindow : public Base, public CloseStep {
public:
    explicit OWindow(QWidget* parent = nullptr) : Base(parent) {}

    // Shows the window, or brings it to the front (restored) when it is open.
    void bringToFront() { Controls::bringToFront(this); }

protected:
    // A window without a menu bar of its own still answers the menu shortcuts
    // (a modal dialog blocks those of the window behind it).
    void showEvent(QShowEvent* e) override {
        Base::showEvent(e);
        if (!this->template findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
            MenuDispatch::instance().installShortcuts(this);
    }
    void closeEvent(QCloseEvent* e) override {
        Base::closeEvent(e);
        if (e->isAccepted())
            runCloseStep(this);
    }
};

// Base of the program's dialogs. accept(), reject() and done() end a QDialog
// without a close event, so the close step also runs from done().
class ODialog : public OWindow<QDialog> {
public:
    explicit ODialog(QWidget* parent = nullptr) : OWindow<QDialog>(parent) {}
    void done(int r) override {
        OWindow<QDialog>::done(r);
        runCloseStep(this);
    }
};
