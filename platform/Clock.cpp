#include "platform/Clock.h"

#include <QElapsedTimer>

QDateTime Clock::now() const {
    return QDateTime::currentDateTime();
}

qint64 Clock::ticks() const {
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed() * 60 / 1000;
}
