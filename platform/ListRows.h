#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Rows of text cells, compact enough for a register of a hundred thousand
// patients: one string per row holding every cell.
class ListRows {
public:
    void append(const QStringList& cells);
    void append(std::initializer_list<QString> cells);
    qsizetype size() const { return qsizetype(fRows.size()); }
    QString cell(qsizetype row, int column) const;
    void setCell(qsizetype row, int column, const QString& text);
    void clear() { fRows.clear(); }
    void reserve(qsizetype n) { fRows.reserve(size_t(n)); }
    void removeAt(qsizetype row) { fRows.erase(fRows.begin() + row); }
    void sortByColumn(int column, Qt::SortOrder order);

private:
    struct Row {
        QString text;
        std::vector<quint32> ends; // end of each cell in text
    };
    static Row make(const QString* cells, qsizetype n);
    std::vector<Row> fRows;
};
