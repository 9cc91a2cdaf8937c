/*
 * Stores each row as a single QString: the first character holds the cell count, then two
 * characters per cell hold that cell's 32-bit end offset, then all cell texts follow back to back,
 * with a QVariant key alongside. Every append path and setCell build rows through the template
 * make, which sizes the string exactly once. cellOf reads a cell back as a view sliced between two
 * end offsets. sortByColumn compares those views and moves each key with its row.
 */
#include "platform/ListRows.h"

#include <QVarLengthArray>

#include <algorithm>

// A row's text starts with its layout: the number of cells, then the end of
// each cell (32 bits in two characters); the cells follow. One allocation a
// row keeps a list of a hundred thousand rows small and quick to fill.

namespace {

// The cell count must fit in the first UTF-16 character, so make drops any cells past this many.
constexpr qsizetype kMaxCells = 0xFFFF;

quint32 endOf(const QString& t, qsizetype i) {
    // Low 16 bits sit in character 1+2i and high 16 bits in 2+2i; an end of 70000 (0x11170) is
    // stored as 0x1170 then 0x0001.
    return quint32(t[1 + 2 * i].unicode()) | (quint32(t[2 + 2 * i].unicode()) << 16);
}

} // namespace

QStringList ListRows::byColumn(int count, std::initializer_list<Cell> cells) {
    // Starts with count empty cells; a column named twice keeps the later text, since cells are
    // applied in order.
    QStringList out(count);
    for (const Cell& c : cells)
        out[c.column] = c.text;
    return out;
}

QStringView ListRows::cellOf(const Row& r, int column) {
    const QString& t = r.text;
    if (t.isEmpty() || column < 0)
        return QStringView();
    // A column past the row's count reads as an empty view, as it does for an empty or negative
    // one.
    const qsizetype n = t[0].unicode();
    if (column >= n)
        return QStringView();
    // Worked example: cells "ab" and "cde" give text [2, 2,0, 5,0, a,b,c,d,e]; column 1 has start
    // 2 and end 5, so mid(1+4+2, 3) is "cde".
    const quint32 start = column == 0 ? 0 : endOf(t, column - 1);
    return QStringView(t).mid(1 + 2 * n + start, endOf(t, column) - start);
}

ListRows::Row ListRows::make(const QString* cells, qsizetype n, const QVariant& key) {
    // Adapts the pointer array to the accessor form, so there is one construction path.
    return make(n, key, [cells](qsizetype i) -> const QString& { return cells[i]; });
}

template <class CellAt>
ListRows::Row ListRows::make(qsizetype n, const QVariant& key, CellAt cells) {
    Row r;
    r.key = key;
    // More than 65,535 cells are cut to that many, with later cells lost.
    n = qMin(n, kMaxCells);
    qsizetype total = 0;
    for (qsizetype i = 0; i < n; ++i)
        total += cells(i).size();
    // Exactly the size needed: a resize would leave room to grow in every row.
    r.text = QString(1 + 2 * n + total, Qt::Uninitialized);
    // layout fills the header from the front while out writes cell text just past it.
    QChar* layout = r.text.data();
    QChar* out = layout + 1 + 2 * n;
    *layout++ = QChar(char16_t(n));
    quint32 end = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& cell = cells(i);
        const qsizetype len = cell.size();
        std::copy_n(cell.constData(), len, out);
        out += len;
        // end is the running total of the lengths, so each stored value is where that cell stops
        // within the text area.
        end += quint32(len);
        *layout++ = QChar(char16_t(end & 0xFFFF));
        *layout++ = QChar(char16_t(end >> 16));
    }
    return r;
}

void ListRows::append(const QStringList& cells, const QVariant& key) {
    fRows.push_back(make(cells.constData(), cells.size(), key));
}

void ListRows::append(std::initializer_list<QString> cells, const QVariant& key) {
    fRows.push_back(make(cells.begin(), qsizetype(cells.size()), key));
}

void ListRows::append(int count, std::initializer_list<Cell> cells, const QVariant& key) {
    // No list made for the row: a long register refills as fast as by position.
    static const QString empty;
    // Columns not named point at one shared empty string. The pointers refer to the initializer
    // list's texts, which live until this call returns, and make copies them before then.
    QVarLengthArray<const QString*, 16> row(count, &empty);
    for (const Cell& c : cells)
        row[c.column] = &c.text;
    fRows.push_back(make(count, key, [&row](qsizetype i) -> const QString& { return *row[i]; }));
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
    if (row < 0 || row >= size())
        return QString();
    return cellOf(fRows[size_t(row)], column).toString();
}

void ListRows::setCell(qsizetype row, int column, const QString& text) {
    if (row < 0 || row >= size() || column < 0)
        return;
    const Row& r = fRows[size_t(row)];
    // An empty text counts as a row of no cells.
    const int count = r.text.isEmpty() ? 0 : r.text[0].unicode();
    QStringList cells;
    // Writing past the last cell widens the row: for a 2-cell row and column 4, n is 5 and cells 2
    // and 3 come back empty.
    const int n = qMax(count, column + 1);
    for (int c = 0; c < n; ++c)
        cells.append(c == column ? text : cellOf(r, c).toString());
    // The whole row is rebuilt because cell offsets after the edited cell all shift; the key is
    // copied into the new row before the old one is replaced.
    fRows[size_t(row)] = make(cells.constData(), cells.size(), r.key);
}

void ListRows::sortByColumn(int column, Qt::SortOrder order) {
    // A stable sort keeps rows with equal cells in their current order; a row lacking the column
    // compares as an empty view, which sorts it first when ascending.
    std::stable_sort(fRows.begin(), fRows.end(), [&](const Row& a, const Row& b) {
        const int c = cellOf(a, column).compare(cellOf(b, column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
}
