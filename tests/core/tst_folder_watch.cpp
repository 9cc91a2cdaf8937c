#include "platform/FileItem.h"
#include "platform/FolderWatch.h"
#include "support/NoDescriptorLeft.h"
#include "support/TestEnv.h"
#include "ui/main/InboxScan.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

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
    void folderGone();
    void watchThatCouldNotStart_data();
    void watchThatCouldNotStart();
    void foldersInside_data();
    void foldersInside();
    void foldersInsideFollowTheirMoves_data();
    void foldersInsideFollowTheirMoves();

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
};

void TestFolderWatch::init() {
    env = std::make_unique<TestEnv>();
    folder = env->path(QStringLiteral("import"));
    TestEnv::makeFolder(folder);
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown)); // not watching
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
    QTest::newRow("made after the watch began") << "B" << false;
    QTest::newRow("there before the watch began") << "B" << true;
    QTest::newRow("two levels down, made after") << "B/sub" << false;
    QTest::newRow("two levels down, there before") << "B/sub" << true;
}

void TestFolderWatch::foldersInside() {
    QFETCH(QString, inside);
    QFETCH(bool, before);
    if (before)
        watch.stop();
    TestEnv::makeFolder(in(inside));
    if (before)
        QVERIFY(watch.watch(FileItem::native(folder)));
    takeIn();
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

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "tst_folder_watch.moc"
