#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// How long the event loop goes without answering while work runs in it: a
// timer ticks every intervalMs, and each tick runs onTick with the time since
// start (the test looks at the window there). The largest gap between ticks,
// the last one up to stop included.
class AnswerGaps {
public:
    AnswerGaps(int intervalMs, std::function<void(qint64 now)> onTick) {
        fTicks.setInterval(intervalMs);
        QObject::connect(&fTicks, &QTimer::timeout, [this, onTick = std::move(onTick)] {
            const qint64 now = fRun.elapsed();
            note(now);
            if (onTick)
                onTick(now);
        });
    }
    void start() {
        fTicks.start();
        fRun.start();
    }
    void stop() {
        note(fRun.elapsed());
        fTicks.stop();
    }
    qint64 elapsed() const { return fRun.elapsed(); }
    qint64 largest() const { return fLargest; }

private:
    void note(qint64 now) {
        fLargest = qMax(fLargest, now - fLast);
        fLast = now;
    }

    QTimer fTicks;
    QElapsedTimer fRun;
    qint64 fLast = 0;
    qint64 fLargest = 0;
};
