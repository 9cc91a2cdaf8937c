#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// Rows of text cells, compact enough for a register of a hundred thousand
// patients: one string per row holding every cell (at most 65,535 cells a row). Each row may carry
// its key as item data (a patient number, a received item...): set where the row is made and read
// from there, never parsed back from the display text.
class ListRows {
public:
    // A row's cells, or a list's headings, by column: count cells, each
    // column named given its text, the others empty. Lists name their columns
    // (an enum Column) so that no cell is written or read by its position.
    struct Cell {
        int column;
        QString text;
    };
    static QStringList byColumn(int count, std::initializer_list<Cell> cells);
    // The row byColumn makes, without a list made for it.
    void append(int count, std::initializer_list<Cell> cells, const QVariant& key = {});

    void append(const QStringList& cells, const QVariant& key = {});
    void append(std::initializer_list<QString> cells, const QVariant& key = {});
    qsizetype size() const { return qsizetype(fRows.size()); }
    QString cell(qsizetype row, int column) const;
    void setCell(qsizetype row, int column, const QString& text);
    // The row's key; an invalid QVariant when it has none or row is out of range.
    QVariant key(qsizetype row) const;
    void setKey(qsizetype row, const QVariant& key);
    // The key of a list of numbered rows (patients, documents, doctors); 0 without one.
    qint64 numberKey(qsizetype row) const { return key(row).toLongLong(); }
    // The last row whose number key is n; -1 when none.
    qsizetype lastRowOf(qint64 n) const {
        for (qsizetype r = size() - 1; r >= 0; --r)
            if (numberKey(r) == n)
                return r;
        return -1;
    }
    void clear() { fRows.clear(); }
    void reserve(qsizetype n) { fRows.reserve(size_t(n)); }
    void removeAt(qsizetype row) { fRows.erase(fRows.begin() + row); }
    // Keys move with their rows.
    void sortByColumn(int column, Qt::SortOrder order);

private:
    struct Row {
        QString text; // the cells' layout, then the cells
        QVariant key;
    };
    static Row make(const QString* cells, qsizetype n, const QVariant& key);
    // cells(i): the text of cell i.
    template <class CellAt> static Row make(qsizetype n, const QVariant& key, CellAt cells);
    static QStringView cellOf(const Row& r, int column);
    std::vector<Row> fRows;
};
