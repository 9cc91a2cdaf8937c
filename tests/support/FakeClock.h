#pragma once

#include "platform/Clock.h"

// A clock the test sets.
class FakeClock : public Clock {
public:
    QDateTime fNow = QDateTime(QDate(2026, 12, 3), QTime(9, 5, 7));
    qint64 fTicks = 4821;
    // How far the clock that stamps the files runs ahead of fNow (behind
    // when negative).
    qint64 fFilesAheadMs = 0;
    QDateTime now() const override { return fNow; }
    qint64 ticks() const override { return fTicks; }
    qint64 filesNowMs(const QByteArray&) const override {
        return fNow.toMSecsSinceEpoch() + fFilesAheadMs;
    }
};
