// The baseline of the benchmark's start-up step: a bare Qt window showing one
// line of text (so that, like every window with words in it, it loads the
// fonts). Like the program with ORMELIN_REPORT_SHOWN set, it writes "shown"
// once its window is exposed, and ends.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

class ShownReport : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                std::puts("shown");
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    QWidget w;
    w.resize(800, 600);
    w.setWindowTitle(QStringLiteral("Ormelin"));
    QLabel label(QStringLiteral("Ormelin"), &w);
    w.show();
    ShownReport report;
    w.windowHandle()->installEventFilter(&report);
    return QApplication::exec();
}
