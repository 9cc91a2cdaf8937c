#pragma once

#include <QDateTime>

// Local date and time and a tick counter. Tests derive from it to set the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    // Sixtieths of a second since the ticks were first asked for in the run.
    virtual qint64 ticks() const;
};
