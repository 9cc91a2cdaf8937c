/*
 * Checks that ListBox keeps each row's number key with its row through adding, sorting, editing
 * and removing, and that the selection follows its row through a sort.
 */
#include "platform/ListBox.h"

#include <QApplication>
#include <QTest>

class TestListBox : public QObject {
    Q_OBJECT
private slots:
    void rowsKeepTheirKeys();
};

void TestListBox::rowsKeepTheirKeys() {
    ListBox list;
    list.setHeadings({QStringLiteral("N"), QStringLiteral("Nom")});
    ListRows rows;
    rows.append({QStringLiteral("    2"), QStringLiteral("Zoe")}, qint64(2));
    rows.append({QStringLiteral("   10"), QStringLiteral("Anne")}, qint64(10));
    list.setRows(std::move(rows));
    // Added after setRows, so Marc is row 2 with key 5.
    list.addRow({QStringLiteral("    5"), QStringLiteral("Marc")}, qint64(5));
    QCOMPARE(list.numberKey(2), qint64(5));
    // The key is also readable from the model, under Qt::UserRole.
    QCOMPARE(list.listModel()->data(list.listModel()->index(1, 1), Qt::UserRole).toLongLong(),
             qint64(10));

    list.setListIndex(0); // Zoe
    // Sorted by name, the rows are Anne, Marc and Zoe with keys 10, 5 and 2, and the selected Zoe
    // moves to row 2.
    list.sortOn(1);
    QCOMPARE(list.cell(0, 1), QStringLiteral("Anne"));
    QCOMPARE(list.numberKey(0), qint64(10));
    QCOMPARE(list.numberKey(1), qint64(5));
    QCOMPARE(list.numberKey(2), qint64(2));
    QCOMPARE(list.selectedRows(), QList<int>{2});

    list.setCell(2, 0, QStringLiteral("x"));
    list.setRowKey(1, qint64(50));
    // Editing a cell leaves the key alone; setRowKey changes only its own row's key.
    QCOMPARE(list.numberKey(2), qint64(2));
    QCOMPARE(list.numberKey(1), qint64(50));
    list.removeRow(0);
    QCOMPARE(list.numberKey(0), qint64(50));
    // A row past the end gives an invalid key.
    QVERIFY(!list.rowKey(7).isValid());
}

QTEST_MAIN(TestListBox)
#include "tst_list_box.moc"
