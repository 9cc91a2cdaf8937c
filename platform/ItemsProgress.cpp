/*
 * Maps each item's own progress onto one bar that spans all items, giving each item kItemScale
 * units of it. begin must come before the tell calls for its item: it records the index and label,
 * and resets how far the item has gone and the cached text. tell builds the label text, clamps the
 * item's fraction so it never moves back, and passes both to Progress::step.
 */
#include "platform/ItemsProgress.h"

namespace {

// What the bar shows of each item.
constexpr qint64 kItemScale = 1000;

} // namespace

bool ItemsProgress::begin(qint64 index, const QString& label) {
    fIndex = index;
    fLabel = label;
    fReached = 0;
    fToldText.clear();
    // Without a Progress or a count, every item may start. Otherwise step's answer decides whether
    // the work goes on.
    return !fProgress || fCount <= 0 ||
           fProgress->step(fLabel, fIndex * kItemScale, fCount * kItemScale);
}

void ItemsProgress::tell(const QString& what, qint64 done, qint64 total) {
    if (!fProgress)
        return;
    // isSharedWith compares the string data, not the text, so passing the same QString again costs
    // nothing. After begin, fToldText is empty, so the first tell always rebuilds with the new
    // label.
    if (!what.isSharedWith(fToldWhat) || fToldText.isEmpty()) {
        fToldWhat = what;
        fToldText = what.isEmpty() ? fLabel : fLabel + QLatin1Char('\n') + what;
    }
    if (fCount > 0) {
        // For example, item 2 of 5 that has done 30 of 120 gives within = 250, so the bar gets
        // 2250 of 5000. The qMin keeps an overshoot from spilling into the next item.
        const qint64 within = total > 0 ? qMin(done, total) * kItemScale / total : 0;
        fReached = qMax(fReached, within);
        done = fIndex * kItemScale + fReached;
        total = fCount * kItemScale;
    }
    fProgress->step(fToldText, done, total);
}
