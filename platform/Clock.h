#pragma once

#include <QByteArray>
#include <QDateTime>

// Local date and time and a tick counter. Tests derive from it to set the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    // Sixtieths of a second since the ticks were first asked for in the run.
    virtual qint64 ticks() const;
    // The time, in milliseconds since the epoch, of the clock that stamps the
    // files of the folder at the native path folder: a share served by
    // another machine, or a clock stepped since, stamps them with a time
    // other than this machine's, so how long ago a file changed is counted
    // on this one. Read from a change the program makes there itself, at
    // most a second before, and counted on from there; the machine's time
    // where it can make none.
    virtual qint64 filesNowMs(const QByteArray& folder) const;
};
