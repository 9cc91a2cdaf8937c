#pragma once

#include "app/GuiApp.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestEnv.h"

class GestionPatients;

// The program's widget side for window tests, in a temporary tree, with
// scripted dialogs and a settable clock. Nothing more is set up until asked.
class GuiFixture {
public:
    FakeClock clock;
    TestEnv env;
    ScriptedDialogs dialogs;
    GuiApp app{clock, env.locations(), dialogs};

    // As the program runs: the main window comes on first use and the patient
    // register is bound in dataFolder(). A register that does not bind ends the run.
    void openProgram();
    QString dataFolder() const { return env.path(QStringLiteral("data")); }
    GestionPatients& reg();

    // Quits as the program does, then deletes the windows that closed.
    void quit();
    // Deletes every top-level window still there, whatever its state.
    static void deleteWindows();
};
