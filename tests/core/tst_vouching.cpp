#include "platform/Clock.h"
#include "platform/FileItem.h"
#include "platform/FolderWatch.h"
#include "support/FakeClock.h"
#include "support/LeaseProbe.h"
#include "support/TestEnv.h"
#include "ui/main/Vouching.h"

#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The removal of a file whose name has left: what vouches for it again, and
// what does not.
class TestVouching : public QObject {
    Q_OBJECT
private slots:
    void removal_data();
    void removal();
    void writerOpeningAsTheNameLeft();
    void filesClockIsTheFileSystems();
};

void TestVouching::removal_data() {
    QTest::addColumn<QString>("since");  // what happened since the check
    QTest::addColumn<bool>("lease");     // a lease can be had
    QTest::addColumn<int>("left");       // seconds from its name leaving to the clock's time
    QTest::addColumn<int>("filesAhead"); // seconds the files' clock runs ahead of the machine's
    QTest::addColumn<int>("removal");
    const int removed = Vouching::Removed, waits = Vouching::Waits, no = Vouching::NotVouched;
    QTest::newRow("nothing, the lease taken") << "" << true << 0 << 0 << removed;
    QTest::newRow("nothing, no lease, its name just left") << "" << false << 5 << 0 << waits;
    QTest::newRow("nothing, no lease, a minute since its name left")
        << "" << false << 60 << 0 << removed;
    // The minute counts on the clock that stamps the files, whatever the
    // machine's says.
    QTest::newRow("no lease, the files' clock two minutes behind, its name just left")
        << "" << false << 125 << -120 << waits;
    QTest::newRow("no lease, the files' clock two minutes behind, a minute since")
        << "" << false << 185 << -120 << removed;
    QTest::newRow("no lease, the files' clock two minutes ahead, a minute since")
        << "" << false << -60 << 120 << removed;
    // A sender may set the modification time, ahead too: it never counts.
    QTest::newRow("no lease, its modification time a day ahead, a minute since")
        << "time ahead" << false << 60 << 0 << removed;
    QTest::newRow("reopened for writing") << "reopened" << true << 0 << 0 << no;
    QTest::newRow("written") << "written" << true << 0 << 0 << no;
    QTest::newRow("written, its time set back") << "written, time kept" << true << 0 << 0 << no;
    QTest::newRow("its mode changed") << "mode" << true << 0 << 0 << no;
    QTest::newRow("not there at the check") << "unchecked" << true << 0 << 0 << no;
    QTest::newRow("seen being written") << "seen" << true << 0 << 0 << no;
    // What an earlier run left with no record is expected as it is now, its
    // name gone long ago: counted from its last change.
    QTest::newRow("nothing on record, the lease taken") << "unknown" << true << 0 << 0 << removed;
    QTest::newRow("nothing on record, no lease, changed a moment ago")
        << "unknown" << false << 5 << 0 << waits;
    QTest::newRow("a link") << "link" << true << 0 << 0 << removed;
}

void TestVouching::removal() {
    QFETCH(QString, since);
    QFETCH(bool, lease);
    QFETCH(int, left);
    QFETCH(int, filesAhead);
    QFETCH(int, removal);
    TestEnv env;
    if (since == QLatin1String("reopened") && !LeaseProbe::tellsWriters(env.root()))
        QSKIP("no lease tells a writer here");
    const QByteArray path = FileItem::native(env.path(QStringLiteral("a.pdf")));
    if (since == QLatin1String("link"))
        QVERIFY(::symlink("ailleurs", path.constData()) == 0);
    else
        QVERIFY(FileItem::writeNew(path, "a"));
    if (since == QLatin1String("time ahead")) {
        const timespec times[2] = {{::time(nullptr) + 86400, 0}, {::time(nullptr) + 86400, 0}};
        QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
    }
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
    const qint64 changed = FileItem::identityOf(path).changeMs();
    clock.fNow = QDateTime::fromMSecsSinceEpoch(changed + left * 1000);
    clock.fFilesAheadMs = filesAhead * 1000;
    expected.identity = since == QLatin1String("unchecked") ? FileItem::Identity()
                        : since == QLatin1String("unknown") ? FileItem::identityOf(path)
                                                            : checked;
    expected.leftMs = since == QLatin1String("unknown") ? changed - 3600000 : changed;
    expected.seen = since == QLatin1String("seen") ? FolderWatch::Writing : FolderWatch::Closed;
    const Vouching vouching(clock, nullptr, QByteArray(), lease);
    QCOMPARE(int(vouching.removeFile(path, expected)), removal);
    QCOMPARE(FileItem::exists(path), removal != Vouching::Removed);
    if (writer >= 0)
        ::close(writer);
}

void TestVouching::writerOpeningAsTheNameLeft() {
    // A writer that found the name just before it left reaches its open while
    // the lease is held: it waits for the lease, and must find the file kept
    // once let go, not unlinked under it.
    TestEnv env;
    if (!LeaseProbe::tellsWriters(env.root()))
        QSKIP("no lease tells a writer here");
    const QByteArray path = FileItem::native(env.path(QStringLiteral("a.pdf")));
    QVERIFY(FileItem::writeNew(path, "a"));
    FakeClock clock;
    Vouching::Expected expected;
    expected.identity = FileItem::identityOf(path);
    expected.leftMs = expected.identity.changeMs();
    expected.seen = FolderWatch::Closed;
    // Its name left so recently that the removal gives writers a long moment.
    expected.writersShownBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    bool wrote = false;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        wrote = fd >= 0 && ::write(fd, "b", 1) == 1;
        if (fd >= 0)
            ::close(fd);
    });
    const Vouching::Removal removal = Vouching(clock).removeFile(path, expected);
    writer.join();
    QCOMPARE(int(removal), int(Vouching::NotVouched));
    QVERIFY(wrote);
    QCOMPARE(TestEnv::readFile(FileItem::display(path)), QByteArray("ab"));
}

void TestVouching::filesClockIsTheFileSystems() {
    // Read from the file system itself: a file just made there is no older.
    TestEnv env;
    const QByteArray folder = FileItem::native(env.path(QStringLiteral("d")));
    QVERIFY(FileItem::makeFolder(folder));
    const qint64 before = Clock().filesNowMs(folder);
    QVERIFY(FileItem::writeNew(FileItem::child(folder, "a"), "a"));
    const qint64 made = FileItem::identityOf(FileItem::child(folder, "a")).changeMs();
    const qint64 after = Clock().filesNowMs(folder);
    QVERIFY2(before <= made && made <= after,
             qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(made).arg(after)));
    // Nothing is left behind in the folder.
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>({"a"}));
    QVERIFY(qAbs(after - QDateTime::currentMSecsSinceEpoch()) < 5000);
}

QTEST_GUILESS_MAIN(TestVouching)
#include "tst_vouching.moc"
