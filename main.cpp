/*
 * Starts the Qt application. It installs French translations, names the application and keeps it
 * running after its last window closes. It then builds GuiApp from the clock, the system locations
 * and the production dialogs, creates the default window, and opens before entering the event
 * loop.
 */
#include "app/GuiApp.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Locations.h"
#include "platform/Translations.h"
#include "ui/main/WBrisolt.h"

#include <QApplication>

#ifdef ORMELIN_STARTUP_PROBE
#include "bench/ShownReport.h"
#endif

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    Translations::installFrench(qt);
    QApplication::setApplicationName(QStringLiteral("Ormelin"));
    QApplication::setApplicationVersion(App::LongVersion());
    QApplication::setQuitOnLastWindowClosed(false);

    Clock clock;
    ProductionDialogs dialogs;
    GuiApp app(clock, Locations::system(), dialogs);
    // GuiApp reaches the main window through this callback rather than holding it.
    app.setMainWindowProvider([] { return WBrisolt::instance(); });

    WBrisolt::instance(); // the default window
#ifdef ORMELIN_STARTUP_PROBE
    // The benchmark's build of the program: it tells when its window is shown.
    ShownReport report;
    if (QWindow* shown = WBrisolt::instance()->windowHandle())
        shown->installEventFilter(&report);
#endif
    app.Event_Open();
    return QApplication::exec();
}
