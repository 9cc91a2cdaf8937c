/*
 * Every progress logs into one shared Script: its title when made, then each step's text and
 * counts, while alive counts those not yet destroyed. A step is stopped by its index, by its text,
 * or by an atStep hook that sets stopAt.
 */
#include "support/ScriptedProgress.h"

ScriptedProgress::ScriptedProgress(Script& script, const QString& title,
                                   std::unique_ptr<Progress> shown)
    : fScript(script), fShown(std::move(shown)) {
    fScript.titles.append(title);
    ++fScript.alive;
}

ScriptedProgress::~ScriptedProgress() {
    --fScript.alive;
}

bool ScriptedProgress::step(const QString& what, qint64 done, qint64 total) {
    // The index counts over the whole script, across every progress made on it, and is taken
    // before the append, so the first step is 0.
    const int index = int(fScript.texts.size());
    fScript.texts.append(what);
    fScript.counts.append({done, total});
    // atStep runs before the stop check, so a hook that sets stopAt to this step's index stops
    // this very step.
    if (fScript.atStep)
        fScript.atStep(what);
    if (index == fScript.stopAt || (!fScript.stopWhen.isEmpty() && what.contains(fScript.stopWhen)))
        fStopped = true;
    // The shown dialog still gets a stopped step, so it displays it; going is false once its own
    // user cancelled.
    const bool going = fShown ? fShown->step(what, done, total) : true;
    return going && !fStopped;
}

bool ScriptedProgress::cancelled() const {
    return fStopped || (fShown && fShown->cancelled());
}

void ScriptedProgress::Script::stopAtNth(const QString& start, int n) {
    auto seen = std::make_shared<int>(0);
    // seen is shared so every copy of the hook keeps one counter; this is captured, so the Script
    // must outlive the hook. Example: stopAtNth("Copie", 2) with steps "Copie a", "Lecture",
    // "Copie b" sets stopAt to 2 at the third step.
    atStep = [this, start, n, seen](const QString& what) {
        if (what.startsWith(start) && ++*seen == n)
            stopAt = int(texts.size()) - 1;
    };
}
