#pragma once

#include "app/App.h"

#include <QPointer>
#include <memory>

class Dialogs;
class QPrinter;
class Wabout;

// The application object on the widget side: what needs a display (the dialog
// seam, About window, page setup, the application's menu commands, quitting).
class GuiApp : public App {
public:
    GuiApp(Clock& clock, Locations locations, Dialogs& dialogs);
    ~GuiApp() override;

    static GuiApp& get();

    QPointer<Wabout> fAboutWindow;
    bool fsetupdone = false;
    // The printer and its page setup, made when first needed (printing, "Format
    // d'impression..."): making it loads the print system, which start-up
    // does not need.
    QPrinter& printer();

    void Event_Open() override;

    bool _AppleAProposdeBrisolt_Action();
    bool _EditPrfrences_Action();
    bool _Newversions_Action();
    bool _pagesetup_Action();
    void CreateAboutWindow();
    void CreatePrefWindow();
    void dopagesetup();

    // The address of the version-information page.
    static QUrl versionPageUrl();

    // The dialog seam: every blocking interaction of the windows goes through it.
    Dialogs& dialogs() const { return fDialogs; }

    // Ends the program: every other window closes first (document windows save
    // as they close), then the main window. Not while long work runs.
    void quit();
    bool isQuitting() const { return fQuitting; }

private:
    std::unique_ptr<QPrinter> fpagesetup; // null until first needed
    Dialogs& fDialogs;
    bool fQuitting = false;
};
