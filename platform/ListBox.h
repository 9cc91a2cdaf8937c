#pragma once

#include "platform/ListRows.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

class ListBoxModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList fHeadings;
    QList<Qt::Alignment> fAlignments;
    ListRows fRows;
    bool fDraggable = false;

    void resetWith(ListRows&& rows);
    void setHeadings(const QStringList& headings);
    void removeRowAt(int row);
    void appendRow(const QStringList& cells, const QVariant& key);
    void setCell(int row, int column, const QString& text);
};

// A multi-column list box: rows of text cells, headings, several rows
// selectable, read-only cells.
class ListBox : public QTableView {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    void setHeadings(const QStringList& headings);
    // A column that shows its values whole (dates, numbers, postcodes):
    // pattern is its widest value, each '0' standing for any digit.
    struct Whole {
        int column;
        QString pattern;
    };
    struct Width {
        int column;
        int width;
    };
    // Widths of the columns named; the last column takes the remaining width.
    void setColumnWidths(const QList<Width>& widths);
    // Widens the columns of wholes that are too narrow for their pattern,
    // taking the pixels from the columns of from, in proportion to what each
    // has beyond its heading's width.
    void keepWhole(const QList<Whole>& wholes, const QList<int>& from);
    // Columns that share the list's present width, each at least as wide as its
    // heading, with room kept for the vertical scroll bar; the user may still
    // resize them where the header allows it. The columns of wholes take what
    // their pattern needs, the others share the rest.
    void shareWidth(const QList<Whole>& wholes = {});
    void setColumnAlignment(int column, Qt::Alignment alignment);
    void setMultipleSelection(bool multiple);
    void setGridLines(bool shown);

    int rowCountList() const;
    int lastIndex() const { return rowCountList() - 1; }
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // The row's key, set where the row was made (see ListRows); also the
    // model's Qt::UserRole.
    QVariant rowKey(int row) const;
    void setRowKey(int row, const QVariant& key);
    qint64 numberKey(int row) const { return rowKey(row).toLongLong(); }
    int lastRowOf(qint64 n) const { return int(fModel->fRows.lastRowOf(n)); }
    void addRow(const QStringList& cells, const QVariant& key = {});
    // Replaces every row at once (fast path for long lists).
    void setRows(ListRows&& rows);
    void removeRow(int row);

    // Selection. listIndex is the first selected row, or -1.
    int listIndex() const;
    void setListIndex(int row);
    // setListIndex, then the row scrolled into view.
    void selectAndShow(int row);
    int selCount() const;
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    QList<int> selectedRows() const;
    void selectAllRows();

    void sortOn(int column, Qt::SortOrder order = Qt::AscendingOrder);

    ListBoxModel* listModel() const { return fModel; }

signals:
    // The selection changed (a click, the keyboard or the program).
    void selectionChange();
    void doubleClick();

private:
    // The width a column needs for pattern whole in the list's own font, cell
    // margins and grid line included.
    int wholeWidth(const QString& pattern) const;

    ListBoxModel* fModel;
};
