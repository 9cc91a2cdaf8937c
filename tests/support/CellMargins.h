#pragma once

#include <QAbstractItemView>
#include <QStyle>
#include <QTableView>

// What a cell's text has less than its column's width: the margin the style
// draws on each side and, in a table showing its grid, the grid line.
inline int cellMargins(const QAbstractItemView& view) {
    const auto* table = qobject_cast<const QTableView*>(&view);
    return 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) +
           (table && table->showGrid() ? 1 : 0);
}
