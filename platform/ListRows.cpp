#include "platform/ListRows.h"

#include <algorithm>

ListRows::Row ListRows::make(const QString* cells, qsizetype n, const QVariant& key) {
    Row r;
    r.key = key;
    qsizetype total = 0;
    for (qsizetype i = 0; i < n; ++i)
        total += cells[i].size();
    r.text.reserve(total);
    r.ends.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        r.text.append(cells[i]);
        r.ends.push_back(quint32(r.text.size()));
    }
    return r;
}

void ListRows::append(const QStringList& cells, const QVariant& key) {
    fRows.push_back(make(cells.constData(), cells.size(), key));
}

void ListRows::append(std::initializer_list<QString> cells, const QVariant& key) {
    fRows.push_back(make(cells.begin(), qsizetype(cells.size()), key));
}

QVariant ListRows::key(qsizetype row) const {
    if (row < 0 || row >= size())
        return QVariant();
    return fRows[size_t(row)].key;
}

void ListRows::setKey(qsizetype row, const QVariant& key) {
    if (row >= 0 && row < size())
        fRows[size_t(row)].key = key;
}

QString ListRows::cell(qsizetype row, int column) const {
    if (row < 0 || row >= size() || column < 0)
        return QString();
    const Row& r = fRows[size_t(row)];
    if (size_t(column) >= r.ends.size())
        return QString();
    const quint32 start = column == 0 ? 0 : r.ends[size_t(column) - 1];
    return r.text.mid(start, r.ends[size_t(column)] - start);
}

void ListRows::setCell(qsizetype row, int column, const QString& text) {
    if (row < 0 || row >= size() || column < 0)
        return;
    QStringList cells;
    const Row& r = fRows[size_t(row)];
    const int n = qMax(int(r.ends.size()), column + 1);
    for (int c = 0; c < n; ++c)
        cells.append(c == column ? text : cell(row, c));
    fRows[size_t(row)] = make(cells.constData(), cells.size(), r.key);
}

void ListRows::sortByColumn(int column, Qt::SortOrder order) {
    std::stable_sort(fRows.begin(), fRows.end(), [&](const Row& a, const Row& b) {
        auto cellOf = [column](const Row& r) {
            if (size_t(column) >= r.ends.size())
                return QStringView();
            const quint32 start = column == 0 ? 0 : r.ends[size_t(column) - 1];
            return QStringView(r.text).mid(start, r.ends[size_t(column)] - start);
        };
        const int c = cellOf(a).compare(cellOf(b));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
}
