#pragma once

#include "platform/Clock.h"

// A clock the test sets.
class FakeClock : public Clock {
public:
    QDateTime fNow = QDateTime(QDate(2026, 12, 3), QTime(9, 5, 7));
    qint64 fTicks = 4821;
    QDateTime now() const override { return fNow; }
    qint64 ticks() const override { return fTicks; }
};
