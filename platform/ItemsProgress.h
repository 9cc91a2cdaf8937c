#pragma once

#include "platform/Progress.h"

#include <QString>

// Long work done item after item (the rows of a filing run, the documents of
// a drop), each in stages that tell how far they got: the bar goes from item
// to item, and within one never back, whichever stage tells. With no count,
// one item alone: its stages show as they tell.
class ItemsProgress {
public:
    explicit ItemsProgress(Progress* progress = nullptr, qint64 count = 0)
        : fProgress(progress), fCount(count) {}

    qint64 count() const { return fCount; }
    // Starts item index (from 0), named label. With a count, the user may
    // have asked to stop before it: false then.
    bool begin(qint64 index, const QString& label);
    // What is done to the item begun, under its label: done of total (total 0
    // when it cannot be told). Its text is made again only when what changes.
    void tell(const QString& what = {}, qint64 done = 0, qint64 total = 0);

private:
    Progress* fProgress;
    qint64 fCount;
    qint64 fIndex = 0;
    qint64 fReached = 0; // how far the bar has gone within the item
    QString fLabel;
    QString fToldWhat, fToldText; // the last text told, made once
};
