#include "platform/FileItem.h"
#include "platform/FolderWatch.h"
#include "support/Capabilities.h"
#include "support/NoDescriptorLeft.h"
#include "support/OtherUser.h"
#include "support/TestEnv.h"
#include "ui/main/InboxScan.h"
#include "ui/main/ReceivedRemoval.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A descriptor open for writing, closed when it goes.
class Writer {
public:
    explicit Writer(const QString& path, int flags = O_WRONLY | O_CREAT | O_APPEND)
        : fFd(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0644)) {}
    ~Writer() { close(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    bool write(const QByteArray& bytes = "x") {
        return ::write(fFd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    }
    void close() {
        if (fFd >= 0)
            ::close(fFd);
        fFd = -1;
    }

private:
    int fFd;
};

int maxQueuedEvents() {
    QFile f(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
}

// The inotify watches this process holds, all instances together.
int watchesHeld() {
    const QString fdinfo = QStringLiteral("/proc/self/fdinfo/");
    int n = 0;
    for (const QString& fd : QDir(fdinfo).entryList(QDir::Files)) {
        QFile f(fdinfo + fd);
        if (f.open(QIODevice::ReadOnly))
            n += int(f.readAll().count("inotify wd:"));
    }
    return n;
}

// Makes the folder at path with count folders in it, named 0, 1...
bool makeFolders(const QString& path, int count) {
    const QByteArray folder = FileItem::native(path);
    if (::mkdir(folder.constData(), 0755) != 0)
        return false;
    for (int k = 0; k < count; ++k)
        if (::mkdir(FileItem::child(folder, QByteArray::number(k)).constData(), 0755) != 0)
            return false;
    return true;
}

} // namespace

class TestFolderWatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writtenUntilClosed();
    void namesFollowTheItems_data();
    void namesFollowTheItems();
    void writerFromBeforeTheWatch();
    void lostEventsMakeItUnknown_data();
    void lostEventsMakeItUnknown();
    void theEventLoopKeepsUp();
    void answersDuringAStormOfWrites_data();
    void answersDuringAStormOfWrites();
    void overflowWithMoreFoldersThanTheQueue_data();
    void overflowWithMoreFoldersThanTheQueue();
    void folderGone();
    void watchThatCouldNotStart_data();
    void watchThatCouldNotStart();
    void foldersInside_data();
    void foldersInside();
    void foldersInsideFollowTheirMoves_data();
    void foldersInsideFollowTheirMoves();
    void folderThatCannotBeWatched_data();
    void folderThatCannotBeWatched();
    void foldersThatNeedNoWatch_data();
    void foldersThatNeedNoWatch();

private:
    std::unique_ptr<TestEnv> env;
    QString folder;
    FolderWatch watch;
    QString in(const QString& name) const { return folder + QLatin1Char('/') + name; }
    int state(const char* name) { return int(watch.state(name)); }
    // What a file written in a folder the watch has not taken in yet is.
    // (The event loop takes a new folder in as it comes; a file written in it
    // before that is Unknown.)
    void takeIn() { watch.state(QByteArray()); }
    // Watches the folder anew through a link to it, as the user may choose it.
    bool watchThroughLink() {
        const QByteArray link = FileItem::native(env->path(QStringLiteral("chosen")));
        return ::symlink(FileItem::native(folder).constData(), link.constData()) == 0 &&
               watch.watch(link);
    }
};

void TestFolderWatch::init() {
    env = std::make_unique<TestEnv>();
    folder = env->path(QStringLiteral("import"));
    TestEnv::makeFolder(folder);
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown)); // not watching
    // As the program does.
    watch.setUnwatchedNames(&ReceivedRemoval::isPrivateName);
    QVERIFY(watch.watch(FileItem::native(folder)));
    QCOMPARE(watch.folder(), FileItem::native(folder));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::cleanup() {
    watch.stop();
    env.reset();
}

void TestFolderWatch::writtenUntilClosed() {
    TestEnv::writeFile(in(QStringLiteral("C.txt")), "c");
    QCOMPARE(state("C.txt"), int(FolderWatch::Closed));
    QCOMPARE(state("E.txt"), int(FolderWatch::Unknown)); // nothing seen of it
    Writer w(in(QStringLiteral("B.txt")));
    QVERIFY(w.write());
    QCOMPARE(state("B.txt"), int(FolderWatch::Writing));
    // The program's own reads, and any reader, are no writers.
    QByteArray bytes;
    FileItem::Identity identity;
    FileItem::readWhole(FileItem::native(in(QStringLiteral("B.txt"))), bytes, identity);
    QFile reader(in(QStringLiteral("C.txt")));
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QCOMPARE(InboxScan::items(folder, 2026).size(), 2);
    QCOMPARE(state("B.txt"), int(FolderWatch::Writing));
    QCOMPARE(state("C.txt"), int(FolderWatch::Closed));
    w.close();
    QCOMPARE(state("B.txt"), int(FolderWatch::Closed));
    // Created and held open, nothing written yet: a writer all the same.
    Writer created(in(QStringLiteral("D.txt")));
    QCOMPARE(state("D.txt"), int(FolderWatch::Writing));
    created.close();
    QCOMPARE(state("D.txt"), int(FolderWatch::Closed));
    reader.close();
    QCOMPARE(state("C.txt"), int(FolderWatch::Closed));
    // Written again: not done until closed again.
    Writer again(in(QStringLiteral("C.txt")));
    QVERIFY(again.write());
    QCOMPARE(state("C.txt"), int(FolderWatch::Writing));
    again.close();
    QCOMPARE(state("C.txt"), int(FolderWatch::Closed));
}

void TestFolderWatch::namesFollowTheItems_data() {
    QTest::addColumn<QString>("action"); // B.txt written and closed; B.part held open and written
    QTest::addColumn<int>("txt");        // what B.txt is then
    QTest::addColumn<int>("part");       // and B.part
    const int unknown = FolderWatch::Unknown, writing = FolderWatch::Writing,
              closed = FolderWatch::Closed;
    QTest::newRow("renamed within the folder") << "rename B.txt" << writing << unknown;
    QTest::newRow("renamed onto a file") << "replace" << writing << unknown;
    QTest::newRow("closed, then renamed within the folder")
        << "close, rename B.txt" << closed << unknown;
    QTest::newRow("renamed out of the folder") << "out" << closed << unknown;
    QTest::newRow("removed, a new file under its name") << "remove" << closed << closed;
    // Its writer was never seen: it may still hold it open.
    QTest::newRow("written elsewhere, renamed onto a name") << "in" << unknown << writing;
}

void TestFolderWatch::namesFollowTheItems() {
    QFETCH(QString, action);
    QFETCH(int, txt);
    QFETCH(int, part);
    TestEnv::writeFile(in(QStringLiteral("B.txt")), "old");
    Writer w(in(QStringLiteral("B.part")));
    QVERIFY(w.write());
    const QByteArray partPath = FileItem::native(in(QStringLiteral("B.part")));
    const QByteArray txtPath = FileItem::native(in(QStringLiteral("B.txt")));
    if (action.startsWith(QLatin1String("close")))
        w.close();
    if (action.endsWith(QLatin1String("rename B.txt"))) {
        QVERIFY(QFile::remove(in(QStringLiteral("B.txt"))));
        QVERIFY(FileItem::renameNoReplace(partPath, txtPath));
    } else if (action == QLatin1String("replace")) {
        QVERIFY(::rename(partPath.constData(), txtPath.constData()) == 0);
    } else if (action == QLatin1String("out")) {
        QVERIFY(FileItem::renameNoReplace(
            partPath, FileItem::native(env->path(QStringLiteral("elsewhere")))));
    } else if (action == QLatin1String("remove")) {
        QVERIFY(QFile::remove(in(QStringLiteral("B.part"))));
        TestEnv::writeFile(in(QStringLiteral("B.part")), "new");
    } else {
        const QString elsewhere = env->path(QStringLiteral("elsewhere"));
        TestEnv::writeFile(elsewhere, "new");
        QVERIFY(::rename(QFile::encodeName(elsewhere).constData(), txtPath.constData()) == 0);
    }
    QCOMPARE(state("B.txt"), txt);
    QCOMPARE(state("B.part"), part);
    // Writes through a descriptor of a file moved away or removed are not the name's.
    w.write();
    QCOMPARE(state("B.txt"), txt);
    QCOMPARE(state("B.part"), part);
}

void TestFolderWatch::writerFromBeforeTheWatch() {
    watch.stop();
    Writer w(in(QStringLiteral("B.txt")));
    QVERIFY(w.write());
    QVERIFY(watch.watch(FileItem::native(folder)));
    // What it wrote before cannot be seen: nothing tells it is done.
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown));
    // Another descriptor opened for writing and closed, writing nothing (a
    // "touch"): the paused writer is still there.
    Writer(in(QStringLiteral("B.txt")), O_WRONLY).close();
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown));
    // Its next write is seen, and its close.
    QVERIFY(w.write());
    QCOMPARE(state("B.txt"), int(FolderWatch::Writing));
    w.close();
    QCOMPARE(state("B.txt"), int(FolderWatch::Closed));
}

void TestFolderWatch::lostEventsMakeItUnknown_data() {
    QTest::addColumn<bool>("kernel"); // the kernel's queue overflows, or the overflow is fed
    QTest::newRow("the kernel's queue overflows") << true;
    QTest::newRow("an overflow told") << false;
}

void TestFolderWatch::lostEventsMakeItUnknown() {
    QFETCH(bool, kernel);
    const int limit = maxQueuedEvents();
    if (kernel && (limit <= 0 || limit > 1000000))
        QSKIP("the kernel's queue is too long to overflow here");
    TestEnv::writeFile(in(QStringLiteral("C.txt")), "c");
    QCOMPARE(state("C.txt"), int(FolderWatch::Closed));
    Writer a(in(QStringLiteral("A.txt"))), b(in(QStringLiteral("B.txt")));
    if (kernel) {
        // Two names in turn, so that no two events in a row merge; nothing drains.
        for (int k = 0; k <= limit / 2 + 10; ++k)
            QVERIFY(a.write() && b.write());
        a.close();
    } else {
        QVERIFY(a.write() && b.write());
        a.close();
        QCOMPARE(state("A.txt"), int(FolderWatch::Closed));
        watch.feed(IN_Q_OVERFLOW);
    }
    // The close of A may be among what was lost, and so may a write to C
    // after its close: nothing before is sure.
    QCOMPARE(state("A.txt"), int(FolderWatch::Unknown));
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown));
    QCOMPARE(state("C.txt"), int(FolderWatch::Unknown));
    // Told once.
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::LostTrack));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
    // What is seen afterwards counts again.
    QVERIFY(b.write());
    QCOMPARE(state("B.txt"), int(FolderWatch::Writing));
    b.close();
    QCOMPARE(state("B.txt"), int(FolderWatch::Closed));
    QCOMPARE(state("A.txt"), int(FolderWatch::Unknown));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::theEventLoopKeepsUp() {
    const int limit = maxQueuedEvents();
    if (limit <= 0 || limit > 1000000)
        QSKIP("the kernel's queue is too long to overflow here");
    Writer a(in(QStringLiteral("A.txt"))), b(in(QStringLiteral("B.txt")));
    for (int k = 0; k <= limit; ++k) {
        QVERIFY(a.write() && b.write());
        if (k % 1000 == 0)
            QCoreApplication::processEvents();
    }
    a.close();
    QCOMPARE(state("A.txt"), int(FolderWatch::Closed));
    QCOMPARE(state("B.txt"), int(FolderWatch::Writing));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::answersDuringAStormOfWrites_data() {
    QTest::addColumn<int>("senders");
    QTest::addColumn<int>("folders"); // folders inside the folder, each watched
    QTest::newRow("many senders") << 16 << 0;
    // Events lost call for a walk of all the folders, and senders that go on
    // writing make the queue overflow again while it goes on.
    QTest::newRow("a few senders, a large folder") << 4 << 50000;
}

void TestFolderWatch::answersDuringAStormOfWrites() {
    QFETCH(int, senders);
    QFETCH(int, folders);
    if (folders > 0) {
        watch.stop();
        QVERIFY(makeFolders(in(QStringLiteral("many")), folders));
        QVERIFY(watch.watch(FileItem::native(folder)));
        if (watch.takeLapse() == FolderWatch::FoldersNotWatched)
            QSKIP("not enough inotify watches left for this user");
    }
    // Senders writing a byte at a time, each to two files of its own in turn,
    // so that every write is an event (no two in a row merge): on a machine
    // with processors to spare, the kernel's queue does not empty while they
    // write. They stop when told, or by their own clock should the test be
    // held.
    constexpr qint64 kStormMs = 10000;
    std::atomic<bool> told = false;
    std::atomic<int> started = 0, stopped = 0, written = 0;
    std::vector<std::thread> threads;
    for (int k = 0; k < senders; ++k)
        threads.emplace_back([&, k] {
            Writer a(in(QStringLiteral("%1a.bin").arg(k))), b(in(QStringLiteral("%1b.bin").arg(k)));
            const QByteArray one("x");
            ++started;
            QElapsedTimer storm;
            storm.start();
            while (!told && storm.elapsed() < kStormMs && a.write(one) && b.write(one))
                written += 2;
            ++stopped;
        });
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    while (started < senders)
        pause();
    // The event loop and each question take their turn quickly, long before
    // the storm would end: before events are lost, and while the watch
    // rebuilds what it knows after.
    qint64 slowest = 0;
    const auto timed = [&slowest](const std::function<void()>& step) {
        QElapsedTimer turn;
        turn.start();
        step();
        slowest = qMax(slowest, turn.elapsed());
    };
    const auto answer = [&](qint64 ms) {
        QElapsedTimer storm;
        storm.start();
        while (storm.elapsed() < ms) {
            timed([] { QCoreApplication::processEvents(); });
            timed([this] { watch.state("0a.bin"); });
            timed([this] { watch.state("many/7/x.pdf"); });
            timed([this] { watch.takeLapse(); });
        }
    };
    answer(500);
    // Left alone until more was written than the kernel's queue holds by
    // default, and more than one question reads: some of it is surely unread,
    // or lost.
    for (const int from = written; written - from < 16384 + 1000 && stopped < senders;)
        pause();
    FolderWatch::Lapse lapse = FolderWatch::NoLapse;
    timed([&] { lapse = watch.takeLapse(); });
    answer(1500);
    told = true;
    for (std::thread& sender : threads)
        sender.join();
    // A turn takes tens of milliseconds, a few hundred on a crowded machine;
    // without a bound, the whole storm, or a walk of all the folders.
    QVERIFY2(slowest < 1000, QByteArray::number(slowest) + " ms at the slowest");
    QCOMPARE(int(lapse), int(FolderWatch::LostTrack));
    // Once the rest is read, a batch a drain, and the folders taken in again,
    // what is seen counts again.
    QElapsedTimer after;
    after.start();
    for (int drains = 0; watch.takeLapse() != FolderWatch::NoLapse; ++drains) {
        QVERIFY(folders > 0 || drains <= written / 16384);
        QVERIFY2(after.elapsed() < 10000, "still lost track once the storm ended");
    }
    TestEnv::writeFile(in(QStringLiteral("C.txt")), "c");
    QCOMPARE(state("C.txt"), int(FolderWatch::Closed));
    if (folders > 0) {
        TestEnv::writeFile(in(QStringLiteral("many/7/x.pdf")), "x");
        QCOMPARE(state("many/7/x.pdf"), int(FolderWatch::Closed));
        QCOMPARE(watchesHeld(), folders + 2);
    }
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::overflowWithMoreFoldersThanTheQueue_data() {
    QTest::addColumn<bool>("kernel"); // the kernel's queue overflows, or the overflow is fed
    QTest::addColumn<bool>("out");    // the folders leave the folder meanwhile
    QTest::newRow("an overflow told") << false << false;
    QTest::newRow("the kernel's queue overflows") << true << false;
    // Their watches go, and dropping them must not overflow the queue again.
    QTest::newRow("the kernel's queue overflows, the folders leave meanwhile") << true << true;
}

void TestFolderWatch::overflowWithMoreFoldersThanTheQueue() {
    QFETCH(bool, kernel);
    QFETCH(bool, out);
    const int limit = maxQueuedEvents();
    if (limit <= 0 || limit > 100000)
        QSKIP("the kernel's queue is too long to fill with folders here");
    // More folders than the queue holds events, each watched.
    watch.stop();
    const int many = limit + 100;
    QVERIFY(makeFolders(in(QStringLiteral("many")), many));
    TestEnv::makeFolder(in(QStringLiteral("B")));
    QVERIFY(watch.watch(FileItem::native(folder)));
    QCOMPARE(watchesHeld(), many + 3);
    Writer a(in(QStringLiteral("A.txt"))), b(in(QStringLiteral("B/b.pdf")));
    QElapsedTimer answered;
    if (kernel) {
        // Two names in turn, so that no two events in a row merge; nothing drains.
        for (int k = 0; k <= limit / 2 + 10; ++k)
            QVERIFY(a.write() && b.write());
        if (out)
            QVERIFY(FileItem::renameNoReplace(FileItem::native(in(QStringLiteral("many"))),
                                              FileItem::native(env->path(QStringLiteral("out")))));
        answered.start();
    } else {
        QVERIFY(a.write() && b.write());
        answered.start();
        watch.feed(IN_Q_OVERFLOW);
    }
    QCOMPARE(state("A.txt"), int(FolderWatch::Unknown));
    QVERIFY2(answered.elapsed() < 1000, QByteArray::number(answered.elapsed()) + " ms");
    // The walk goes on a turn at a time; meanwhile folders move, come and go,
    // and until it is over, where they are is not sure.
    QVERIFY(FileItem::renameNoReplace(FileItem::native(in(QStringLiteral("B"))),
                                      FileItem::native(in(QStringLiteral("B2")))));
    TestEnv::makeFolder(in(QStringLiteral("D/sub")));
    if (!out)
        QVERIFY(::rmdir(FileItem::native(in(QStringLiteral("many/5"))).constData()) == 0);
    QVERIFY(b.write());
    while (watch.rebuilding()) {
        const int seen = state("B2/b.pdf");
        if (watch.rebuilding())
            QCOMPARE(seen, int(FolderWatch::Unknown));
        QVERIFY2(answered.elapsed() < 10000, QByteArray::number(answered.elapsed()) + " ms");
    }
    // Watched where they are, and nothing the walk did lost events again.
    QVERIFY(b.write());
    b.close();
    QCOMPARE(state("B2/b.pdf"), int(FolderWatch::Closed));
    TestEnv::writeFile(in(QStringLiteral("D/sub/x.pdf")), "x");
    QCOMPARE(state("D/sub/x.pdf"), int(FolderWatch::Closed));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::LostTrack));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
    // The same watches as before, less those of the folders gone, and those
    // of the folders made.
    QCOMPARE(watchesHeld(), (out ? 2 : many + 2) + 2);
    // The folders inside are still watched, and one made after the overflow is.
    if (!out) {
        TestEnv::writeFile(in(QStringLiteral("many/7/x.pdf")), "x");
        QCOMPARE(state("many/7/x.pdf"), int(FolderWatch::Closed));
    }
    TestEnv::makeFolder(in(QStringLiteral("C")));
    takeIn();
    TestEnv::writeFile(in(QStringLiteral("C/x.pdf")), "x");
    QCOMPARE(state("C/x.pdf"), int(FolderWatch::Closed));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::folderGone() {
    TestEnv::writeFile(in(QStringLiteral("C.txt")), "c");
    Writer w(in(QStringLiteral("B.txt")));
    QVERIFY(w.write());
    QVERIFY(FileItem::renameNoReplace(FileItem::native(folder),
                                      FileItem::native(env->path(QStringLiteral("moved")))));
    TestEnv::makeFolder(folder);
    TestEnv::writeFile(in(QStringLiteral("C.txt")), "c");
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown));
    QCOMPARE(state("C.txt"), int(FolderWatch::Unknown));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::LostTrack));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
    // Watched again, from then on.
    QVERIFY(watch.watch(FileItem::native(folder)));
    QCOMPARE(state("C.txt"), int(FolderWatch::Unknown));
    TestEnv::writeFile(in(QStringLiteral("B.txt")), "b");
    QCOMPARE(state("B.txt"), int(FolderWatch::Closed));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::watchThatCouldNotStart_data() {
    QTest::addColumn<QString>("cause");
    QTest::newRow("no descriptor left") << "no descriptor";
    QTest::newRow("no such folder") << "no folder";
}

void TestFolderWatch::watchThatCouldNotStart() {
    QFETCH(QString, cause);
    watch.stop();
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse)); // stopping is no lapse
    bool started;
    if (cause == QLatin1String("no descriptor")) {
        NoDescriptorLeft none;
        if (!none.holds())
            QSKIP("the descriptor limit cannot be lowered here");
        started = watch.watch(FileItem::native(folder));
    } else {
        started = watch.watch(FileItem::native(in(QStringLiteral("absent"))));
    }
    QVERIFY(!started);
    QVERIFY(watch.folder().isEmpty());
    // Nothing is known of any writer, and it says so once.
    TestEnv::writeFile(in(QStringLiteral("B.txt")), "b");
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NotStarted));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
    // Started at a later try: nothing to tell.
    QVERIFY(watch.watch(FileItem::native(folder)));
    TestEnv::writeFile(in(QStringLiteral("C.txt")), "c");
    QCOMPARE(state("C.txt"), int(FolderWatch::Closed));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::foldersInside_data() {
    QTest::addColumn<QString>("inside"); // the folder the file is written in
    QTest::addColumn<bool>("before");    // made before the watch began
    QTest::addColumn<bool>("linked");    // the folder watched through a link to it
    QTest::addColumn<bool>("overflow");  // events lost once it is watched
    QTest::newRow("made after the watch began") << "B" << false << false << false;
    QTest::newRow("there before the watch began") << "B" << true << false << false;
    QTest::newRow("two levels down, made after") << "B/sub" << false << false << false;
    QTest::newRow("two levels down, there before") << "B/sub" << true << false << false;
    QTest::newRow("there before, after an overflow") << "B/sub" << true << false << true;
    // The folder the user chose is followed; only the folders inside never are.
    QTest::newRow("through a link, made after") << "B/sub" << false << true << false;
    QTest::newRow("through a link, there before") << "B/sub" << true << true << false;
    QTest::newRow("through a link, after an overflow") << "B/sub" << true << true << true;
}

void TestFolderWatch::foldersInside() {
    QFETCH(QString, inside);
    QFETCH(bool, before);
    QFETCH(bool, linked);
    QFETCH(bool, overflow);
    const auto start = [&] {
        return linked ? watchThroughLink() : watch.watch(FileItem::native(folder));
    };
    if (before)
        watch.stop();
    else if (linked)
        QVERIFY(start());
    TestEnv::makeFolder(in(inside));
    if (before)
        QVERIFY(start());
    takeIn();
    if (overflow) {
        watch.feed(IN_Q_OVERFLOW);
        QCOMPARE(int(watch.takeLapse()), int(FolderWatch::LostTrack));
    }
    const QByteArray file = FileItem::native(inside + QStringLiteral("/x.pdf"));
    Writer w(in(inside + QStringLiteral("/x.pdf")));
    QVERIFY(w.write());
    QCOMPARE(int(watch.state(file)), int(FolderWatch::Writing));
    QCOMPARE(state("x.pdf"), int(FolderWatch::Unknown)); // not the folder's own file
    w.close();
    QCOMPARE(int(watch.state(file)), int(FolderWatch::Closed));
    // A folder inside coming and going is no lapse of the watch.
    QVERIFY(FileItem::removeTree(FileItem::native(in(QStringLiteral("B")))));
    QCOMPARE(int(watch.state(file)), int(FolderWatch::Unknown));
    TestEnv::writeFile(in(QStringLiteral("C.txt")), "c");
    QCOMPARE(state("C.txt"), int(FolderWatch::Closed));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::foldersInsideFollowTheirMoves_data() {
    // B/sub/x.pdf held open and written, B/y.pdf written and closed; then B moves.
    QTest::addColumn<QString>("to");     // where B goes; empty: out of the folder
    QTest::addColumn<int>("writing");    // what B's open file is then, under its new path
    QTest::addColumn<int>("afterClose"); // and once its writer closed it
    const int unknown = FolderWatch::Unknown, writing = FolderWatch::Writing,
              closed = FolderWatch::Closed;
    QTest::newRow("renamed within the folder") << "C" << writing << closed;
    QTest::newRow("moved into a folder inside") << "D/B" << writing << closed;
    // Writes through its descriptor are no longer the folder's.
    QTest::newRow("moved out of the folder") << "" << unknown << unknown;
}

void TestFolderWatch::foldersInsideFollowTheirMoves() {
    QFETCH(QString, to);
    QFETCH(int, writing);
    QFETCH(int, afterClose);
    TestEnv::makeFolder(in(QStringLiteral("B/sub")));
    TestEnv::makeFolder(in(QStringLiteral("D")));
    takeIn();
    Writer w(in(QStringLiteral("B/sub/x.pdf")));
    QVERIFY(w.write());
    TestEnv::writeFile(in(QStringLiteral("B/y.pdf")), "y");
    QCOMPARE(int(watch.state("B/sub/x.pdf")), int(FolderWatch::Writing));
    QCOMPARE(int(watch.state("B/y.pdf")), int(FolderWatch::Closed));
    const QString moved = to.isEmpty() ? env->path(QStringLiteral("elsewhere")) : in(to);
    QVERIFY(FileItem::renameNoReplace(FileItem::native(in(QStringLiteral("B"))),
                                      FileItem::native(moved)));
    const QByteArray x = FileItem::native(to + QStringLiteral("/sub/x.pdf"));
    QCOMPARE(int(watch.state("B/sub/x.pdf")), int(FolderWatch::Unknown));
    QCOMPARE(int(watch.state("B/y.pdf")), int(FolderWatch::Unknown));
    if (!to.isEmpty()) {
        QCOMPARE(int(watch.state(x)), writing);
        QCOMPARE(int(watch.state(FileItem::native(to + QStringLiteral("/y.pdf")))),
                 int(FolderWatch::Closed));
    }
    QVERIFY(w.write());
    w.close();
    QCOMPARE(int(watch.state(to.isEmpty() ? QByteArray("B/sub/x.pdf") : x)), afterClose);
    // A folder moved in from elsewhere: nothing seen of its writers, until they write.
    const QString outside = env->path(QStringLiteral("outside"));
    TestEnv::makeFolder(outside);
    Writer early(outside + QStringLiteral("/z.pdf"));
    QVERIFY(early.write());
    QVERIFY(FileItem::renameNoReplace(FileItem::native(outside),
                                      FileItem::native(in(QStringLiteral("E")))));
    QCOMPARE(int(watch.state("E/z.pdf")), int(FolderWatch::Unknown));
    QVERIFY(early.write());
    QCOMPARE(int(watch.state("E/z.pdf")), int(FolderWatch::Writing));
    early.close();
    QCOMPARE(int(watch.state("E/z.pdf")), int(FolderWatch::Closed));
    // A new folder under the name that left is watched afresh.
    TestEnv::makeFolder(in(QStringLiteral("B/sub")));
    takeIn();
    TestEnv::writeFile(in(QStringLiteral("B/sub/x.pdf")), "new");
    QCOMPARE(int(watch.state("B/sub/x.pdf")), int(FolderWatch::Closed));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::folderThatCannotBeWatched_data() {
    QTest::addColumn<QString>("when"); // the folder is taken in
    QTest::newRow("at the start") << "start";
    QTest::newRow("made later") << "made";
    QTest::newRow("moved in") << "moved in";
    QTest::newRow("at the walk after an overflow") << "overflow";
}

void TestFolderWatch::folderThatCannotBeWatched() {
    QFETCH(QString, when);
    // L: another user's folder that this one cannot read; M: an ordinary one.
    const QByteArray locked = FileItem::native(in(QStringLiteral("L")));
    const QByteArray made = when == QLatin1String("moved in")
                                ? FileItem::native(env->path(QStringLiteral("outside")))
                                : locked;
    const auto lock = [](const QByteArray& path) {
        return ::chmod(path.constData(), 0) == 0 &&
               (::geteuid() != 0 ||
                ::chown(path.constData(), OtherUser::kUid, OtherUser::kUid) == 0);
    };
    if (when == QLatin1String("start"))
        watch.stop();
    TestEnv::makeFolder(in(QStringLiteral("M")));
    if (when != QLatin1String("made")) {
        QVERIFY(::mkdir(made.constData(), 0755) == 0);
        if (when == QLatin1String("overflow"))
            takeIn(); // watched while it could be read
        QVERIFY(lock(made));
    }
    if (when == QLatin1String("moved in"))
        QVERIFY(FileItem::renameNoReplace(made, locked));
    {
        WithoutCapabilities without({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
        if (!without.holds())
            QSKIP("the capabilities cannot be dropped here");
        if (when == QLatin1String("start")) {
            QVERIFY(watch.watch(FileItem::native(folder)));
        } else if (when == QLatin1String("overflow")) {
            watch.feed(IN_Q_OVERFLOW);
        } else {
            if (when == QLatin1String("made"))
                QVERIFY(::mkdir(locked.constData(), 0) == 0 && lock(locked));
            takeIn();
        }
    }
    // Told once: the walk after the overflow still finds it unwatchable.
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::FoldersNotWatched));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
    // Its files are Unknown; the other folders are watched.
    TestEnv::writeFile(in(QStringLiteral("M/x.pdf")), "x");
    QCOMPARE(state("M/x.pdf"), int(FolderWatch::Closed));
    QVERIFY(::chmod(locked.constData(), 0755) == 0);
    TestEnv::writeFile(in(QStringLiteral("L/x.pdf")), "x");
    QCOMPARE(state("L/x.pdf"), int(FolderWatch::Unknown));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

void TestFolderWatch::foldersThatNeedNoWatch_data() {
    QTest::addColumn<QString>("item");    // made in the folder
    QTest::addColumn<bool>("before");     // made before the watch began
    QTest::addColumn<bool>("unreadable"); // a folder this user cannot read
    QTest::addColumn<bool>("watched");    // a file written in it is seen
    QTest::addColumn<bool>("linked");     // the folder watched through a link to it
    QTest::newRow("a link to a folder, made after") << "link" << false << false << false << false;
    QTest::newRow("a link to a folder, there before") << "link" << true << false << false << false;
    QTest::newRow("a link to a folder, in a folder watched through a link")
        << "link" << true << false << false << true;
    QTest::newRow("the program's hidden folder, made after")
        << ".ormelin-retrait" << false << false << false << false;
    QTest::newRow("the program's hidden folder, there before")
        << ".ormelin-comparaison-2" << true << false << false << false;
    QTest::newRow("the program's hidden folder, unreadable")
        << ".ormelin-suppression" << false << true << false << false;
    QTest::newRow("a folder of that name further down")
        << "B/.ormelin-retrait" << false << false << true << false;
    // Told of a folder that is gone, or a file in its place: nothing to watch.
    QTest::newRow("gone before its watch") << "gone" << false << false << false << false;
    QTest::newRow("a file told as a folder") << "file" << false << false << false << false;
}

void TestFolderWatch::foldersThatNeedNoWatch() {
    QFETCH(QString, item);
    QFETCH(bool, before);
    QFETCH(bool, unreadable);
    QFETCH(bool, watched);
    QFETCH(bool, linked);
    TestEnv::makeFolder(in(QStringLiteral("B")));
    if (before)
        watch.stop();
    const QByteArray path = FileItem::native(in(item));
    if (item == QLatin1String("link"))
        QVERIFY(::symlink("B", path.constData()) == 0);
    else if (item == QLatin1String("file"))
        TestEnv::writeFile(in(item), "f");
    else if (item != QLatin1String("gone"))
        QVERIFY(::mkdir(path.constData(), unreadable ? 0 : 0755) == 0);
    if (before)
        QVERIFY(linked ? watchThroughLink() : watch.watch(FileItem::native(folder)));
    {
        WithoutCapabilities without({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH});
        if (unreadable && !without.holds())
            QSKIP("the capabilities cannot be dropped here");
        if (item == QLatin1String("gone") || item == QLatin1String("file"))
            watch.feed(IN_CREATE | IN_ISDIR, item.toUtf8());
        takeIn();
    }
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
    if (item == QLatin1String("gone") || item == QLatin1String("file"))
        return;
    QVERIFY(::chmod(path.constData(), 0755) == 0);
    TestEnv::writeFile(in(item + QStringLiteral("/x.pdf")), "x");
    const QByteArray file = FileItem::native(item + QStringLiteral("/x.pdf"));
    QCOMPARE(int(watch.state(file)), int(watched ? FolderWatch::Closed : FolderWatch::Unknown));
    QCOMPARE(int(watch.takeLapse()), int(FolderWatch::NoLapse));
}

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "tst_folder_watch.moc"
