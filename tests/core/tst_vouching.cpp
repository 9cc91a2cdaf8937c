#include "platform/FileItem.h"
#include "platform/FolderWatch.h"
#include "support/FakeClock.h"
#include "support/LeaseProbe.h"
#include "support/TestEnv.h"
#include "ui/main/Vouching.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The removal of a file whose name has left: what vouches for it again, and
// what does not.
class TestVouching : public QObject {
    Q_OBJECT
private slots:
    void removal_data();
    void removal();
};

void TestVouching::removal_data() {
    QTest::addColumn<QString>("since"); // what happened since the check
    QTest::addColumn<bool>("lease");    // a lease can be had
    QTest::addColumn<int>("left");      // seconds from its name leaving to the clock's time
    QTest::addColumn<int>("removal");
    const int removed = Vouching::Removed, waits = Vouching::Waits, no = Vouching::NotVouched;
    QTest::newRow("nothing, the lease taken") << "" << true << 0 << removed;
    QTest::newRow("nothing, no lease, its name just left") << "" << false << 5 << waits;
    QTest::newRow("nothing, no lease, a minute since its name left")
        << "" << false << 60 << removed;
    QTest::newRow("reopened for writing") << "reopened" << true << 0 << no;
    QTest::newRow("written") << "written" << true << 0 << no;
    QTest::newRow("written, its time set back") << "written, time kept" << true << 0 << no;
    QTest::newRow("its mode changed") << "mode" << true << 0 << no;
    QTest::newRow("not there at the check") << "unchecked" << true << 0 << no;
    QTest::newRow("seen being written") << "seen" << true << 0 << no;
    // What an earlier run left with no record: judged as it is now.
    QTest::newRow("nothing on record, the lease taken") << "unknown" << true << 0 << removed;
    // Its name left an hour ago, but it changed since.
    QTest::newRow("nothing on record, no lease, changed a moment ago")
        << "unknown" << false << 5 << waits;
    QTest::newRow("a link") << "link" << true << 0 << removed;
}

void TestVouching::removal() {
    QFETCH(QString, since);
    QFETCH(bool, lease);
    QFETCH(int, left);
    QFETCH(int, removal);
    TestEnv env;
    if (since == QLatin1String("reopened") && !LeaseProbe::tellsWriters(env.root()))
        QSKIP("no lease tells a writer here");
    const QByteArray path = FileItem::native(env.path(QStringLiteral("a.pdf")));
    if (since == QLatin1String("link"))
        QVERIFY(::symlink("ailleurs", path.constData()) == 0);
    else
        QVERIFY(FileItem::writeNew(path, "a"));
    const FileItem::Identity checked = FileItem::identityOf(path);
    int writer = -1;
    if (since == QLatin1String("reopened"))
        writer = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (since.startsWith(QLatin1String("written"))) {
        writer = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(::write(writer, "b", 1) == 1);
        ::close(writer);
        writer = -1;
        if (since.endsWith(QLatin1String("time kept"))) {
            const timespec times[2] = {{checked.mtimeSec, checked.mtimeNsec},
                                       {checked.mtimeSec, checked.mtimeNsec}};
            QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
        }
    }
    if (since == QLatin1String("mode"))
        QVERIFY(::chmod(path.constData(), 0600) == 0);

    FakeClock clock;
    Vouching::Expected expected;
    const qint64 changed = FileItem::identityOf(path).lastChangeMs();
    clock.fNow = QDateTime::fromMSecsSinceEpoch(changed + left * 1000);
    expected.identity = since == QLatin1String("unchecked") ? FileItem::Identity() : checked;
    expected.unknown = since == QLatin1String("unknown");
    expected.leftMs = expected.unknown ? changed - 3600000 : changed;
    expected.seen = since == QLatin1String("seen") ? FolderWatch::Writing : FolderWatch::Closed;
    const Vouching vouching(clock, nullptr, QByteArray(), lease);
    QCOMPARE(int(vouching.removeFile(path, expected)), removal);
    QCOMPARE(FileItem::exists(path), removal != Vouching::Removed);
    if (writer >= 0)
        ::close(writer);
}

QTEST_GUILESS_MAIN(TestVouching)
#include "tst_vouching.moc"
