#include "app/WindowTable.h"

#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// A window with a close step: closing it runs what waits for its close, once.
class FakeWindow : public QObject {
public:
    FakeWindow(QStringList& log, qint64 numero) : fLog(log), fNumero(numero) {}
    qint64 numero() const { return fNumero; }
    void closeWindow() {
        fLog << QStringLiteral("close %1").arg(fNumero);
        const auto closed = std::move(fClosed);
        for (const auto& f : closed)
            f();
    }
    void bringToFront() { fLog << QStringLiteral("front %1").arg(fNumero); }
    void whenClosed(std::function<void()> f) { fClosed.push_back(std::move(f)); }

private:
    QStringList& fLog;
    qint64 fNumero;
    std::vector<std::function<void()>> fClosed;
};

using Table = WindowTable<FakeWindow>;

// Windows made for a test, each in the slot it was put in.
struct Windows {
    QStringList log;
    std::vector<std::unique_ptr<FakeWindow>> made;
    FakeWindow* put(Table& t, int slot, qint64 numero) {
        made.push_back(std::make_unique<FakeWindow>(log, numero));
        t.put(slot, made.back().get());
        return made.back().get();
    }
};

// The numero of each slot's window, -1 for a free slot.
QList<qint64> shown(const Table& t) {
    QList<qint64> s;
    for (int slot = 0; slot < kWindowSlots; ++slot)
        s << (t.at(slot) ? t.at(slot)->numero() : -1);
    return s;
}

} // namespace

class TestWindowTable : public QObject {
    Q_OBJECT
private slots:
    void lowestFreeSlotFirst_data();
    void lowestFreeSlotFirst();
    void slotFreedWhenItsWindowCloses();
    void findAndBringToFront();
    void closeAllInSlotOrder();
    void windowOutlivingItsTable();
};

void TestWindowTable::lowestFreeSlotFirst_data() {
    QTest::addColumn<QList<int>>("taken");
    QTest::addColumn<int>("free");
    QTest::newRow("empty") << QList<int>{} << 0;
    QTest::newRow("a gap") << QList<int>{0, 1, 3} << 2;
    QTest::newRow("the last") << QList<int>{0, 1, 2, 3, 4} << 5;
    QTest::newRow("all six taken") << QList<int>{0, 1, 2, 3, 4, 5} << -1;
}

void TestWindowTable::lowestFreeSlotFirst() {
    QFETCH(QList<int>, taken);
    QFETCH(int, free);
    Table t(&FakeWindow::numero);
    Windows w;
    for (int slot : taken)
        w.put(t, slot, 10 + slot);
    QCOMPARE(t.freeSlot(), free);
    // Out of range: nothing there, nothing taken.
    QCOMPARE(t.at(-1), nullptr);
    QCOMPARE(t.at(kWindowSlots), nullptr);
    FakeWindow outside(w.log, 99);
    t.put(kWindowSlots, &outside);
    QCOMPARE(t.freeSlot(), free);
}

void TestWindowTable::slotFreedWhenItsWindowCloses() {
    Table t(&FakeWindow::numero);
    Windows w;
    FakeWindow* a = w.put(t, 0, 1);
    FakeWindow* b = w.put(t, 1, 2);
    w.put(t, 2, 3);
    b->closeWindow();
    QCOMPARE(shown(t), (QList<qint64>{1, -1, 3, -1, -1, -1}));
    QCOMPARE(t.freeSlot(), 1);

    // A window put in place of another: the first one's close leaves the slot
    // to its new window.
    FakeWindow* c = w.put(t, 0, 4);
    a->closeWindow();
    QCOMPARE(t.at(0), c);

    // A window destroyed without its close step leaves its slot free too.
    w.made.back().reset();
    QCOMPARE(t.at(0), nullptr);
    QCOMPARE(t.freeSlot(), 0);
}

void TestWindowTable::findAndBringToFront() {
    Table t(&FakeWindow::numero);
    Windows w;
    w.put(t, 1, 7);
    FakeWindow* first = w.put(t, 3, 9);
    w.put(t, 5, 9);
    QCOMPARE(t.find(9), first); // the lowest slot
    QCOMPARE(t.find(8), nullptr);
    QVERIFY(t.bringToFront(9));
    QVERIFY(!t.bringToFront(8));
    QCOMPARE(w.log, QStringList{"front 9"});
}

void TestWindowTable::closeAllInSlotOrder() {
    Table t(&FakeWindow::numero);
    Windows w;
    for (int slot : {4, 0, 2})
        w.put(t, slot, slot + 1);
    t.closeAll();
    QCOMPARE(w.log, (QStringList{"close 1", "close 3", "close 5"}));
    QCOMPARE(shown(t), QList<qint64>(kWindowSlots, -1));
    t.closeAll(); // none open: nothing
    QCOMPARE(w.log.size(), 3);
}

void TestWindowTable::windowOutlivingItsTable() {
    Windows w;
    FakeWindow* a = nullptr;
    {
        Table t(&FakeWindow::numero);
        a = w.put(t, 0, 1);
    }
    a->closeWindow(); // the table is gone: nothing to free
    QCOMPARE(w.log, QStringList{"close 1"});
}

QTEST_GUILESS_MAIN(TestWindowTable)
#include "tst_window_table.moc"
