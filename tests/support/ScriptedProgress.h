#pragma once

#include "platform/Progress.h"

#include <QStringList>

// A progress the test reads: it keeps what each step told, and the user asks
// to stop at step stopAt (counted from 1; 0: never).
class ScriptedProgress : public Progress {
public:
    explicit ScriptedProgress(int stopAt = 0) : fStopAt(stopAt) {}
    bool step(const QString& what, qint64 = 0, qint64 = 0) override {
        fSteps.append(what);
        if (fStopAt > 0 && fSteps.size() >= fStopAt)
            fCancelled = true;
        return !fCancelled;
    }
    bool cancelled() const override { return fCancelled; }
    const QStringList& steps() const { return fSteps; }

private:
    int fStopAt;
    bool fCancelled = false;
    QStringList fSteps;
};
