#pragma once

#include "app/App.h"
#include "support/FakeClock.h"
#include "support/FakeMainWindow.h"
#include "support/ScriptedPrompter.h"
#include "support/TestEnv.h"

// An application object for logic tests, in a temporary tree, with a scripted
// prompter, a settable clock and a fake main window.
class CoreFixture {
public:
    TestEnv env;
    FakeClock clock;
    ScriptedPrompter prompter;
    FakeMainWindow main;
    App app{clock, env.locations(), prompter};

    CoreFixture() {
        app.setMainWindowProvider([this] { return &main; });
    }
    // A folder for the databases, for tests that bind the stores themselves
    // (InitCreate).
    QString dataFolder() const { return env.path(QStringLiteral("data")); }
};
