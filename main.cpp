#include "app/GuiApp.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Locations.h"
#include "platform/Translations.h"
#include "ui/main/WBrisolt.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

// For the benchmark's start-up step (bench/): with ORMELIN_REPORT_SHOWN set,
// the program writes "shown" once its main window is exposed, and ends.
class ShownReport : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                std::puts("shown");
                std::fflush(stdout);
                GuiApp::get().quit();
            });
        }
        return false;
    }
};

} // namespace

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

    ShownReport report;
    WBrisolt* main = WBrisolt::instance(); // the default window
    if (qEnvironmentVariableIsSet("ORMELIN_REPORT_SHOWN") && main->windowHandle())
        main->windowHandle()->installEventFilter(&report);
    app.Event_Open();
    return QApplication::exec();
}
