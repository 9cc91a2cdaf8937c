#include "platform/FileItem.h"
#include "platform/FolderWatch.h"
#include "support/TestEnv.h"
#include "ui/main/InboxScan.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <fcntl.h>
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
    void lostEventsMakeItUnknown();
    void theEventLoopKeepsUp();
    void folderGone();

private:
    std::unique_ptr<TestEnv> env;
    QString folder;
    FolderWatch watch;
    QString in(const QString& name) const { return folder + QLatin1Char('/') + name; }
    int state(const char* name) { return int(watch.state(name)); }
};

void TestFolderWatch::init() {
    env = std::make_unique<TestEnv>();
    folder = env->path(QStringLiteral("import"));
    TestEnv::makeFolder(folder);
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown)); // not watching
    QVERIFY(watch.watch(FileItem::native(folder)));
    QCOMPARE(watch.folder(), FileItem::native(folder));
}

void TestFolderWatch::cleanup() {
    watch.stop();
    env.reset();
}

void TestFolderWatch::writtenUntilClosed() {
    TestEnv::writeFile(in(QStringLiteral("C.txt")), "c");
    QCOMPARE(state("C.txt"), int(FolderWatch::Quiet));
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
    QCOMPARE(state("C.txt"), int(FolderWatch::Quiet));
    w.close();
    QCOMPARE(state("B.txt"), int(FolderWatch::Quiet));
    // Created and held open, nothing written yet: a writer all the same.
    Writer created(in(QStringLiteral("D.txt")));
    QCOMPARE(state("D.txt"), int(FolderWatch::Writing));
    created.close();
    QCOMPARE(state("D.txt"), int(FolderWatch::Quiet));
    reader.close();
    QCOMPARE(state("C.txt"), int(FolderWatch::Quiet));
}

void TestFolderWatch::namesFollowTheItems_data() {
    QTest::addColumn<QString>("action"); // on B.part, held open and written
    QTest::addColumn<QString>("writing");
    QTest::addColumn<QString>("quiet");
    QTest::newRow("renamed within the folder") << "rename B.txt"
                                               << "B.txt"
                                               << "B.part";
    QTest::newRow("renamed onto a file") << "replace"
                                         << "B.txt"
                                         << "B.part";
    QTest::newRow("renamed out of the folder") << "out"
                                               << ""
                                               << "B.part";
    QTest::newRow("removed, a new file under its name") << "remove"
                                                        << ""
                                                        << "B.part";
}

void TestFolderWatch::namesFollowTheItems() {
    QFETCH(QString, action);
    QFETCH(QString, writing);
    QFETCH(QString, quiet);
    TestEnv::writeFile(in(QStringLiteral("B.txt")), "old");
    Writer w(in(QStringLiteral("B.part")));
    QVERIFY(w.write());
    const QByteArray part = FileItem::native(in(QStringLiteral("B.part")));
    if (action == QLatin1String("rename B.txt")) {
        QVERIFY(QFile::remove(in(QStringLiteral("B.txt"))));
        QVERIFY(FileItem::renameNoReplace(part, FileItem::native(in(QStringLiteral("B.txt")))));
    } else if (action == QLatin1String("replace")) {
        QVERIFY(::rename(part.constData(),
                         FileItem::native(in(QStringLiteral("B.txt"))).constData()) == 0);
    } else if (action == QLatin1String("out")) {
        QVERIFY(FileItem::renameNoReplace(
            part, FileItem::native(env->path(QStringLiteral("elsewhere")))));
    } else {
        QVERIFY(QFile::remove(in(QStringLiteral("B.part"))));
        TestEnv::writeFile(in(QStringLiteral("B.part")), "new");
    }
    if (!writing.isEmpty())
        QCOMPARE(int(watch.state(writing.toLatin1())), int(FolderWatch::Writing));
    QCOMPARE(int(watch.state(quiet.toLatin1())), int(FolderWatch::Quiet));
    if (writing.isEmpty())
        QCOMPARE(state("B.txt"), int(FolderWatch::Quiet));
    // Writes through a descriptor of a file moved away or removed are not the name's.
    QVERIFY(w.write());
    QCOMPARE(state("B.part"), int(FolderWatch::Quiet));
}

void TestFolderWatch::writerFromBeforeTheWatch() {
    watch.stop();
    Writer w(in(QStringLiteral("B.txt")));
    QVERIFY(w.write());
    QVERIFY(watch.watch(FileItem::native(folder)));
    // What it wrote before cannot be seen; its next write is.
    QCOMPARE(state("B.txt"), int(FolderWatch::Quiet));
    QVERIFY(w.write());
    QCOMPARE(state("B.txt"), int(FolderWatch::Writing));
}

void TestFolderWatch::lostEventsMakeItUnknown() {
    const int limit = maxQueuedEvents();
    if (limit <= 0 || limit > 1000000)
        QSKIP("the kernel's queue is too long to overflow here");
    Writer a(in(QStringLiteral("A.txt"))), b(in(QStringLiteral("B.txt")));
    // Two names in turn, so that no two events in a row merge; nothing drains.
    for (int k = 0; k <= limit / 2 + 10; ++k)
        QVERIFY(a.write() && b.write());
    a.close();
    // The close of A may be among what was lost: nothing before is sure.
    QCOMPARE(state("A.txt"), int(FolderWatch::Unknown));
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown));
    QVERIFY(b.write());
    QCOMPARE(state("B.txt"), int(FolderWatch::Writing));
    b.close();
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown));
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
    QCOMPARE(state("A.txt"), int(FolderWatch::Quiet));
    QCOMPARE(state("B.txt"), int(FolderWatch::Writing));
}

void TestFolderWatch::folderGone() {
    Writer w(in(QStringLiteral("B.txt")));
    QVERIFY(w.write());
    QVERIFY(FileItem::renameNoReplace(FileItem::native(folder),
                                      FileItem::native(env->path(QStringLiteral("moved")))));
    TestEnv::makeFolder(folder);
    QCOMPARE(state("B.txt"), int(FolderWatch::Unknown));
    // Watched again, from then on.
    QVERIFY(watch.watch(FileItem::native(folder)));
    QCOMPARE(state("B.txt"), int(FolderWatch::Quiet));
}

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "tst_folder_watch.moc"
