#include "app/GuiApp.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Locations.h"
#include "platform/Translations.h"
#include "ui/main/WBrisolt.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    Translations::installFrench(qt);
    QApplication::setApplicationName(QStringLiteral("Ormelin"));
    QApplication::setApplicationVersion(App::LongVersion());
    QApplication::setQuitOnLastWindowClosed(false);

    Clock clock;
    ProductionDialogs dialogs;
    GuiApp app(clock, Locations::system(), dialogs);
    app.setMainWindowProvider([] { return WBrisolt::instance(); });

    WBrisolt::instance(); // the default window
    app.Event_Open();
    return QApplication::exec();
}
