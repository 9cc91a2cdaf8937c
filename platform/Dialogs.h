#pragma once

#include "platform/Progress.h"
#include "platform/Prompter.h"

#include <memory>

class QPrinter;
class QWidget;

// The one seam for every blocking interaction: message boxes, beep, folder
// chooser, desktop launcher, modal windows, page setup and printing, and the
// progress of long work. The application object holds it (GuiApp::dialogs());
// tests give it a scripted one.
class Dialogs : public Prompter {
public:
    // The progress of long work, shown as a dialog titled title over window,
    // the one whose work it is (see ProgressDialog), until it ends; through
    // LongWork.
    virtual std::unique_ptr<Progress> progress(const QString& title, QWidget* window) = 0;
    // Shows window modally (a window whose close step the caller relies on) and
    // returns once its close step has run. Hiding it does not end the wait.
    virtual void runModal(QWidget& window) = 0;
    // Page-setup dialog over printer; true when the user confirmed it.
    virtual bool pageSetup(QPrinter& printer) = 0;
    // Print dialog over printer; true when the user chose to print.
    virtual bool printDialog(QPrinter& printer) = 0;
};

// The real dialogs of the desktop.
class ProductionDialogs : public Dialogs {
public:
    Answer message(const QString& text, Buttons buttons) override;
    Answer message(const CutText& text, Buttons buttons) override;
    void beep() override;
    QString chooseFolder(const QString& title, const QString& prompt, const QString& buttonCaption,
                         const QString& initialFolder) override;
    bool openUrl(const QUrl& url) override;
    std::unique_ptr<Progress> progress(const QString& title, QWidget* window) override;
    void runModal(QWidget& window) override;
    bool pageSetup(QPrinter& printer) override;
    bool printDialog(QPrinter& printer) override;
};
