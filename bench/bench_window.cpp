// The baseline of the benchmark's start-up step: a bare Qt window showing one
// line of text (so that, like every window with words in it, it loads the
// fonts). Like the benchmark's build of the program, it writes "shown" once
// its window is exposed, and ends.

#include "bench/ShownReport.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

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
