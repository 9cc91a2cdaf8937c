/*
 * Tests the SqlDatabase and SqlStatement wrappers on SQLite files in a TestEnv folder. It covers
 * opening without creating or overwriting, openOrCreate's three outcomes, how a finished statement
 * reacts when stepped again, and how text round-trips through it.
 */
#include "data/SqlDatabase.h"
#include "support/TestEnv.h"

#include <QTest>

class TestSqlWrapper : public QObject {
    Q_OBJECT
private slots:
    void openingNeverCreatesOrDamages();
    void finishedWriteNeverRunsTwice();
    void textKeepsNulAndEmptyIsNotNull();

private:
    TestEnv env;
};

void TestSqlWrapper::openingNeverCreatesOrDamages() {
    SqlDatabase db;
    const QString missing = env.path("missing.rsdb");
    // Opening a missing file fails and leaves no file behind.
    QVERIFY(!db.openExisting(missing));
    QVERIFY(!QFileInfo::exists(missing));

    const QString letter = env.path("letter.rsdb");
    TestEnv::writeFile(letter, "Dear doctor,\n");
    // A plain text file is refused both ways. openExisting leaves the database closed, create does
    // not overwrite, and the bytes stay as written.
    QVERIFY(!db.openExisting(letter));
    QVERIFY(!db.isOpen());
    QVERIFY(!db.create(letter));
    QCOMPARE(TestEnv::readFile(letter), QByteArray("Dear doctor,\n"));

    const QString empty = env.path("empty.rsdb");
    TestEnv::writeFile(empty, QByteArray());
    // A zero-byte file opens as an empty database, and schemaIsEmpty stays true until the first
    // table is made.
    QVERIFY(db.openExisting(empty));
    QVERIFY(db.schemaIsEmpty());
    QVERIFY(db.exec("create table t (x integer)"));
    QVERIFY(!db.schemaIsEmpty());

    // A file that does not take its table is not opened: it would store nothing.
    const QString tableless = env.path("tableless.rsdb");
    // An invalid create statement gives NotOpened and leaves the database closed. A valid one then
    // gives Created, and a third call on the same file gives OpenedExisting.
    QCOMPARE(db.openOrCreate(tableless, "create table with no columns",
                             "create index if not exists tx on t (x)"),
             SqlDatabase::NotOpened);
    QVERIFY(!db.isOpen());
    QCOMPARE(db.openOrCreate(tableless, "create table t (x integer)",
                             "create index if not exists tx on t (x)"),
             SqlDatabase::Created);
    QCOMPARE(db.openOrCreate(tableless, "create table u (x integer)",
                             "create index if not exists ux on u (x)"),
             SqlDatabase::OpenedExisting);
}

void TestSqlWrapper::finishedWriteNeverRunsTwice() {
    SqlDatabase db;
    QVERIFY(db.create(env.path("twice.rsdb")));
    QVERIFY(db.exec("create table t (x integer)"));
    SqlStatement ins = db.prepare("insert into t (x) values (?1)");
    QVERIFY(ins.bind(1, qint64(1)).exec());
    // Once a write has run to completion, stepping it again does nothing. Rebinding starts a new
    // run: two rows with a sum of 1 + 2 = 3 show that each value went in once.
    QVERIFY(!ins.next());                   // asked again: nothing runs
    QVERIFY(ins.bind(1, qint64(2)).exec()); // new values: a new run
    SqlStatement count = db.prepare("select count(*), sum(x) from t");
    QVERIFY(count.next());
    QCOMPARE(count.integer(0), qint64(2));
    QCOMPARE(count.integer(1), qint64(3));

    SqlStatement bad = db.prepare("select * from missing");
    // Preparing against a missing table yields a statement that is invalid, never steps and
    // reports not ok.
    QVERIFY(!bad.isValid());
    QVERIFY(!bad.next());
    QVERIFY(!bad.ok());
}

void TestSqlWrapper::textKeepsNulAndEmptyIsNotNull() {
    SqlDatabase db;
    QVERIFY(db.create(env.path("text.rsdb")));
    QVERIFY(db.exec("create table t (a varchar, b varchar)"));
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b€");
    SqlStatement ins = db.prepare("insert into t (a, b) values (?1, ?2)");
    // The first value holds an embedded NUL and a non-ASCII character and comes back whole. The
    // null QString is stored as empty text, not as NULL, as typeof(b) shows.
    QVERIFY(ins.bind(1, withNul).bind(2, QString()).exec());
    SqlStatement st = db.prepare("select a, b, typeof(b) from t");
    QVERIFY(st.next());
    // The lookup by name "A" finds column a.
    QCOMPARE(st.text("A"), withNul);
    QCOMPARE(st.text(1), QString(""));
    QCOMPARE(st.text(2), QString("text"));
}

QTEST_GUILESS_MAIN(TestSqlWrapper)
#include "tst_sqlwrapper.moc"
