#pragma once

#include "platform/Progress.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The progress of long work in tests: records what the work tells, stops it
// where the test says, and may pass each step on to the progress the program
// shows (window tests that look at the dialog).
class ScriptedProgress : public Progress {
public:
    // What every progress made over one script was told, and when the user
    // stops the work.
    struct Script {
        QStringList titles;                  // of each progress made, in order
        QStringList texts;                   // of every step, in order
        QList<QPair<qint64, qint64>> counts; // done and total of every step
        // The user stops at this step (counted from 0 over the script), or at
        // the first step whose text holds stopWhen; -1 and empty: never.
        int stopAt = -1;
        QString stopWhen;
        // Runs at each step, before it is answered (tests act there).
        std::function<void(const QString& what)> atStep;
        int alive = 0; // progresses made and not yet ended

        // The texts told that hold part, in order.
        QStringList textsWith(const QString& part) const { return texts.filter(part); }
        // The user stops at the n-th step (from 1) whose text starts with
        // start (the work tells of other things meanwhile).
        void stopAtNth(const QString& start, int n);
    };

    ScriptedProgress(Script& script, const QString& title, std::unique_ptr<Progress> shown = {});
    ~ScriptedProgress() override;

    bool step(const QString& what, qint64 done = 0, qint64 total = 0) override;
    bool cancelled() const override;

private:
    Script& fScript;
    std::unique_ptr<Progress> fShown;
    bool fStopped = false;
};
