/*
 * Rows of text cells shown in a table view, with their data kept in ListBoxModel and read through
 * the usual model roles. ListBox changes that data through the model's methods, which emit the
 * reset, insert, remove or change signals the view needs. The selection is always by whole rows,
 * so the selection helpers read and write row ranges spanning every column. The width helpers size
 * columns from the header's size hints and from digit patterns measured in the list's font.
 */
#include "platform/ListBox.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <algorithm>

// ---------------------------------------------------------------- ListBoxModel

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(fRows.size());
}

int ListBoxModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fHeadings.size());
}

// Display gives the cell text and UserRole gives the row's key. Alignment is answered only for
// columns given one, and is always centred vertically.
QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return fRows.cell(index.row(), index.column());
    if (role == Qt::UserRole)
        return fRows.key(index.row());
    if (role == Qt::TextAlignmentRole && index.column() < fAlignments.size())
        return QVariant::fromValue(fAlignments[index.column()] | Qt::AlignVCenter);
    return {};
}

QVariant ListBoxModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return fHeadings.value(section);
    return {};
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Rows can be dragged only when fDraggable is set; nothing is ever editable.
    if (fDraggable)
        f |= Qt::ItemIsDragEnabled;
    return f;
}

void ListBoxModel::resetWith(ListRows&& rows) {
    // A reset makes the views drop every index into the old rows, and it also clears the selection
    // model.
    beginResetModel();
    fRows = std::move(rows);
    endResetModel();
}

void ListBoxModel::setHeadings(const QStringList& headings) {
    beginResetModel();
    fHeadings = headings;
    endResetModel();
}

void ListBoxModel::removeRowAt(int row) {
    // The row is not checked here; ListBox::removeRow checks its range before calling.
    beginRemoveRows({}, row, row);
    fRows.removeAt(row);
    endRemoveRows();
}

void ListBoxModel::appendRow(const QStringList& cells, const QVariant& key) {
    const int n = int(fRows.size());
    beginInsertRows({}, n, n);
    fRows.append(cells, key);
    endInsertRows();
}

void ListBoxModel::setCell(int row, int column, const QString& text) {
    fRows.setCell(row, column, text);
    // Only the one cell is reported changed, so the view repaints just that cell.
    emit dataChanged(index(row, column), index(row, column));
}

// ---------------------------------------------------------------- ListBox

ListBox::ListBox(QWidget* parent) : QTableView(parent), fModel(new ListBoxModel(this)) {
    // Together, these settings give a read-only list selected by whole rows: no horizontal
    // scrolling, fixed row heights, no row numbers, and a header that cannot be clicked.
    setModel(fModel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows keep a fixed height of the font's line height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setGridLines(false);
    // Relays every selection change, including those the program makes, as selectionChange.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListBox::selectionChange);
    connect(this, &QAbstractItemView::doubleClicked, this, &ListBox::doubleClick);
}

void ListBox::setHeadings(const QStringList& headings) {
    fModel->setHeadings(headings);
}

void ListBox::setColumnWidths(const QList<Width>& widths) {
    for (const Width& w : widths)
        setColumnWidth(w.column, w.width);
}

int ListBox::wholeWidth(const QString& pattern) const {
    const QFontMetrics metrics(font());
    // Each '0' of the pattern is replaced by the widest digit of the font, so any real value fits.
    QChar widest(u'0');
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widest))
            widest = QChar(d);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QString(pattern).replace(QLatin1Char('0'), widest);
    // Measuring through the style takes in the cell's margins and padding; one more pixel is added
    // when the grid is drawn.
    const QSize cell = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    return cell.width() + (showGrid() ? 1 : 0);
}

// Columns that are widened only add to wanted; a column already wide enough is left as it is.
void ListBox::keepWhole(const QList<Whole>& wholes, const QList<int>& from) {
    int wanted = 0;
    for (const Whole& w : wholes) {
        const int need = wholeWidth(w.pattern);
        if (need > columnWidth(w.column)) {
            wanted += need - columnWidth(w.column);
            setColumnWidth(w.column, need);
        }
    }
    // Taken from the givers in proportion to what each can spare.
    QList<int> spare;
    int total = 0;
    for (int c : from) {
        spare.append(qMax(0, columnWidth(c) - horizontalHeader()->sectionSizeHint(c)));
        total += spare.last();
    }
    // Never taken beyond what the givers can spare, so no giver falls below its heading's width.
    wanted = qMin(wanted, total);
    for (qsizetype i = 0; i < from.size() && total > 0; ++i) {
        // For example, with wanted 30 and spares of 40 and 20, the first giver gives 30*40/60 =
        // 20. The second then gives 10*20/20 = 10, so rounding never loses a pixel.
        const int part = int(qint64(wanted) * spare[i] / total);
        setColumnWidth(from[i], columnWidth(from[i]) - part);
        wanted -= part;
        total -= spare[i];
    }
}

void ListBox::shareWidth(const QList<Whole>& wholes) {
    const int n = fModel->columnCount();
    if (n == 0)
        return;
    // The frame is counted on both sides, and the scroll bar's width is always kept free even when
    // no scroll bar is shown.
    const int available = width() - 2 * frameWidth() -
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    QList<int> widths(n);
    QList<bool> whole(n, false);
    int taken = 0;
    for (int i = 0; i < n; ++i)
        widths[i] = horizontalHeader()->sectionSizeHint(i);
    for (const Whole& w : wholes) {
        // Whole entries naming a column outside the model are skipped.
        if (w.column < 0 || w.column >= n)
            continue;
        widths[w.column] = qMax(widths[w.column], wholeWidth(w.pattern));
        whole[w.column] = true;
    }
    int shared = 0;
    for (int i = 0; i < n; ++i) {
        if (whole[i])
            taken += widths[i];
        else
            ++shared;
    }
    // The other columns share what is left, each at least its heading.
    int headings = 0;
    for (int i = 0; i < n; ++i)
        if (!whole[i])
            headings += widths[i];
    const int spare = available - taken - headings;
    for (int i = 0; i < n; ++i) {
        if (whole[i] || shared == 0)
            continue;
        // For example, with 500 available, one whole column of 100, and headings of 80 and 60,
        // spare is 260 and each of the others gains 130. When spare is negative, each of those
        // columns gets an equal share of what is left, at least 1.
        widths[i] = spare >= 0 ? widths[i] + spare / shared : qMax(1, (available - taken) / shared);
    }
    for (int i = 0; i < n; ++i)
        setColumnWidth(i, widths[i]);
}

void ListBox::setColumnAlignment(int column, Qt::Alignment alignment) {
    // Columns below the one given are padded with left alignment so that the list's index matches
    // the column number.
    while (fModel->fAlignments.size() <= column)
        fModel->fAlignments.append(Qt::AlignLeft);
    fModel->fAlignments[column] = alignment;
    // The viewport is repainted because the model emits no signal for an alignment change.
    viewport()->update();
}

void ListBox::setMultipleSelection(bool multiple) {
    setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection
                              : QAbstractItemView::SingleSelection);
}

void ListBox::setGridLines(bool shown) {
    setShowGrid(shown);
    // Dotted grid lines are used whenever the grid is shown.
    setGridStyle(Qt::DotLine);
}

int ListBox::rowCountList() const {
    return fModel->rowCount();
}

QString ListBox::cell(int row, int column) const {
    return fModel->fRows.cell(row, column);
}

void ListBox::setCell(int row, int column, const QString& text) {
    fModel->setCell(row, column, text);
}

QVariant ListBox::rowKey(int row) const {
    return fModel->fRows.key(row);
}

void ListBox::setRowKey(int row, const QVariant& key) {
    // Writes the key straight into the rows without emitting a model signal.
    fModel->fRows.setKey(row, key);
}

void ListBox::addRow(const QStringList& cells, const QVariant& key) {
    fModel->appendRow(cells, key);
}

void ListBox::setRows(ListRows&& rows) {
    fModel->resetWith(std::move(rows));
}

void ListBox::removeRow(int row) {
    if (row < 0 || row >= rowCountList())
        return;
    fModel->removeRowAt(row);
}

int ListBox::listIndex() const {
    // From the ranges: asked on every selection change, also with every row of
    // a long list selected.
    int first = -1;
    // Going through the ranges instead of the selected indexes costs one step per range, not one
    // per selected cell.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

void ListBox::setListIndex(int row) {
    // An out-of-range row, -1 among them, leaves no row selected.
    selectionModel()->clearSelection();
    if (row >= 0 && row < rowCountList()) {
        setSelected(row, true);
        // NoUpdate moves the current row without changing the selection just made.
        selectionModel()->setCurrentIndex(fModel->index(row, 0), QItemSelectionModel::NoUpdate);
    }
}

void ListBox::selectAndShow(int row) {
    setListIndex(row);
    if (row >= 0 && row < rowCountList())
        scrollTo(fModel->index(row, 0));
}

int ListBox::selCount() const {
    // selectedRows counts only rows whose every column is selected, which row selection ensures.
    return int(selectionModel()->selectedRows().size());
}

bool ListBox::isSelected(int row) const {
    // A root parent, since the model is flat.
    return selectionModel()->isRowSelected(row, {});
}

void ListBox::setSelected(int row, bool selected) {
    if (row < 0 || row >= rowCountList())
        return;
    // The range spans the first column to the last; qMax covers a model with no columns.
    const QItemSelection sel(fModel->index(row, 0),
                             fModel->index(row, qMax(0, fModel->columnCount() - 1)));
    selectionModel()->select(sel, selected ? QItemSelectionModel::Select
                                           : QItemSelectionModel::Deselect);
}

QList<int> ListBox::selectedRows() const {
    QList<int> rows;
    const QModelIndexList indexes = selectionModel()->selectedRows();
    rows.reserve(indexes.size());
    for (const QModelIndex& i : indexes)
        rows.append(i.row());
    // The selection model lists rows in the order they were selected, so they are sorted here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ListBox::selectAllRows() {
    if (rowCountList() == 0)
        return;
    const QItemSelection all(fModel->index(0, 0),
                             fModel->index(rowCountList() - 1, qMax(0, fModel->columnCount() - 1)));
    selectionModel()->select(all, QItemSelectionModel::Select);
}

void ListBox::sortOn(int column, Qt::SortOrder order) {
    const QList<int> selected = selectedRows();
    // Keep the selected rows selected across the sort.
    ListRows rows = std::move(fModel->fRows);
    const int marker = fModel->columnCount();
    for (int r : selected)
        rows.setCell(r, marker, QStringLiteral("1"));
    rows.sortByColumn(column, order);
    QList<int> keep;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (!rows.cell(r, marker).isEmpty()) {
            keep.append(int(r));
            rows.setCell(r, marker, QString());
        }
    }
    // The reset clears the selection, so the marked rows are selected again at their new places.
    // For example, a selected row that sorts to the top is selected again as row 0.
    fModel->resetWith(std::move(rows));
    for (int r : keep)
        setSelected(r, true);
}
