/*
 * Tests ListRows, a table of text rows in which each row carries a hidden key, either a number or
 * any QVariant, that follows the row through sorting, cell edits and removal. Reads outside the
 * table give an empty QString or an invalid QVariant, and key writes outside it do nothing. A cell
 * past a row's end reads empty, and setCell can reach past it. byColumn turns column-and-text
 * pairs into a positional list.
 */
#include "platform/ListRows.h"

#include <QTest>

namespace {

// A key richer than a number, as an inbox row may carry.
struct Item {
    QString name;
    qint64 size = 0;
};

} // namespace

Q_DECLARE_METATYPE(Item)

class TestListRows : public QObject {
    Q_OBJECT
private slots:
    void keysStayWithTheirRows();
    void missingKeys();
    void structuredKey();
    void cellsOfAnyLength();
    void cellsByColumn();
};

void TestListRows::keysStayWithTheirRows() {
    ListRows rows;
    rows.append({QStringLiteral("    3"), QStringLiteral("Zoe")}, qint64(3));
    rows.append({QStringLiteral("   12"), QStringLiteral("Anne")}, qint64(12));
    rows.append(QStringList{QStringLiteral("    7"), QStringLiteral("Marc")}, qint64(7));
    QCOMPARE(rows.numberKey(1), qint64(12));

    // Sorting by the name column orders the rows Anne (key 12), Marc (7), Zoe (3), and each key
    // must have moved with its name.
    rows.sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(rows.cell(0, 1), QStringLiteral("Anne"));
    QCOMPARE(rows.numberKey(0), qint64(12));
    QCOMPARE(rows.numberKey(1), qint64(7));
    QCOMPARE(rows.numberKey(2), qint64(3));

    // Changing what a row shows never changes what it is.
    rows.setCell(0, 0, QStringLiteral("99999"));
    rows.setCell(0, 4, QStringLiteral("beyond"));
    QCOMPARE(rows.numberKey(0), qint64(12));
    QCOMPARE(rows.cell(0, 4), QStringLiteral("beyond"));

    // setKey puts 30 on Zoe's row at index 2. Removing Anne's row then shifts Marc to index 0 and
    // Zoe to index 1, each keeping its own key.
    rows.setKey(2, qint64(30));
    rows.removeAt(0);
    QCOMPARE(rows.numberKey(0), qint64(7));
    QCOMPARE(rows.numberKey(1), qint64(30));
}

void TestListRows::missingKeys() {
    ListRows rows;
    rows.append({QStringLiteral("a")});
    QVERIFY(!rows.key(0).isValid());
    QCOMPARE(rows.numberKey(0), qint64(0));
    QVERIFY(!rows.key(-1).isValid());
    QVERIFY(!rows.key(1).isValid());
    rows.setKey(5, qint64(1)); // out of range: nothing happens
    QCOMPARE(rows.size(), qsizetype(1));
}

void TestListRows::structuredKey() {
    ListRows rows;
    rows.append({QStringLiteral("b")}, QVariant::fromValue(Item{QStringLiteral("B.txt"), 40}));
    rows.append({QStringLiteral("a")}, QVariant::fromValue(Item{QStringLiteral("A.txt"), 10}));
    rows.sortByColumn(0, Qt::DescendingOrder);
    const Item first = rows.key(0).value<Item>();
    QCOMPARE(first.name, QStringLiteral("B.txt"));
    QCOMPARE(first.size, qint64(40));
}

void TestListRows::cellsOfAnyLength() {
    ListRows rows;
    const QString longText(70000, QLatin1Char('x'));
    // A NUL, a lone surrogate half and an accented letter must all come back unchanged.
    const QString odd = QString(QChar(0)) + QChar(0xD800) + QStringLiteral("é");
    rows.append({longText, odd, QString(), QStringLiteral("end")});
    rows.append(QStringList());
    QCOMPARE(rows.cell(0, 0), longText);
    QCOMPARE(rows.cell(0, 1), odd);
    QCOMPARE(rows.cell(0, 2), QString());
    QCOMPARE(rows.cell(0, 3), QStringLiteral("end"));
    QCOMPARE(rows.cell(0, 4), QString());
    QCOMPARE(rows.cell(1, 0), QString());
    rows.setCell(1, 1, QStringLiteral("b"));
    QCOMPARE(rows.cell(1, 0), QString());
    QCOMPARE(rows.cell(1, 1), QStringLiteral("b"));
}

// Cells named in any order land in their columns; the others are empty.
void TestListRows::cellsByColumn() {
    const QStringList byPosition{QString(), QStringLiteral("b"), QString(), QStringLiteral("d")};
    QCOMPARE(ListRows::byColumn(4, {{3, QStringLiteral("d")}, {1, QStringLiteral("b")}}),
             byPosition);
    ListRows rows;
    // The column-pair overload of append must store the same cells as the positional list byColumn
    // gives. Column 4, beyond both rows, reads empty in each.
    rows.append(4, {{3, QStringLiteral("d")}, {1, QStringLiteral("b")}}, qint64(5));
    rows.append(byPosition, qint64(6));
    for (int c = 0; c < 5; ++c)
        QCOMPARE(rows.cell(0, c), rows.cell(1, c));
    QCOMPARE(rows.numberKey(0), qint64(5));
}

QTEST_GUILESS_MAIN(TestListRows)
#include "tst_list_rows.moc"
