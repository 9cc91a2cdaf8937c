#include "platform/Clock.h"

#include "platform/FileItem.h"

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

qint64 Clock::filesNowMs(const QByteArray& folder) const {
    const FileItem::Identity changed = FileItem::changeNow(folder);
    return changed.isValid() ? changed.changeMs() : now().toMSecsSinceEpoch();
}
