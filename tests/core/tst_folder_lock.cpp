#include "platform/FileItem.h"
#include "platform/FolderLock.h"
#include "support/Capabilities.h"
#include "support/HeldElsewhere.h"
#include "support/OtherUser.h"
#include "support/ReadOnlyItem.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QByteArray kLock = ".ormelin-verrou";

// Whether another program could take the lock of folder now: a child that
// tries, as the program does, and lets go at once.
bool freeElsewhere(const QByteArray& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile file(QString::fromUtf8(folder + '/' + kLock));
        file.setStaleLockTime(0);
        const bool got = file.tryLock(0);
        file.unlock();
        ::_exit(got ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

class TestFolderLock : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void heldElsewhereUntilItsHolderEnds_data();
    void heldElsewhereUntilItsHolderEnds();
    void liveHolderIsNeverStale();
    void anotherUsersDeadLockIsTakenOver();
    void sharedWithinTheProgram();
    void ownLeftoverDoesNotBlock();
    void refusingFolders_data();
    void refusingFolders();

private:
    std::unique_ptr<TestEnv> env;
    QByteArray folder;
};

void TestFolderLock::init() {
    env = std::make_unique<TestEnv>();
    folder = FileItem::native(env->path(QStringLiteral("dossier")));
    QVERIFY(FileItem::makeFolder(folder));
}

void TestFolderLock::cleanup() {
    FileItem::removeTree(FileItem::native(env->root())); // Qt's clean-up cannot name all
    env.reset();
}

void TestFolderLock::heldElsewhereUntilItsHolderEnds_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("killed"); // else it lets go
    QTest::newRow("released") << QByteArray("dossier") << false;
    QTest::newRow("killed") << QByteArray("dossier") << true;
    // Reached through a descriptor: the lock file is still inside it.
    QTest::newRow("killed, a name that is not UTF-8") << QByteArray("dossier \xff\xfe") << true;
}

void TestFolderLock::heldElsewhereUntilItsHolderEnds() {
    QFETCH(QByteArray, name);
    QFETCH(bool, killed);
    const QByteArray at = FileItem::child(FileItem::parentOf(folder), name);
    QVERIFY(FileItem::makeFolder(at) || FileItem::exists(at));
    HeldElsewhere other(at);
    QVERIFY(other.held());
    QCOMPARE(FileItem::rawNames(at), QList<QByteArray>{kLock});
    const QByteArray lock = FileItem::child(at, kLock);
    QCOMPARE(FolderLock(at).state(), FolderLock::Busy);
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(FolderLock(at, 300ms).state(), FolderLock::Busy);
    QVERIFY(waited.elapsed() >= 290);
    QVERIFY(FileItem::exists(lock));

    if (killed)
        other.kill();
    else
        other.release();
    // A dead holder's lock file stays until the next program takes it over.
    QCOMPARE(FileItem::exists(lock), killed);
    {
        const FolderLock mine(at);
        QCOMPARE(mine.state(), FolderLock::Held);
        if (QByteArrayView(at).isValidUtf8())
            QVERIFY(!freeElsewhere(at));
    }
    // Nothing left behind, the toolkit's removal lock included.
    QCOMPARE(FileItem::rawNames(at), QList<QByteArray>());
}

void TestFolderLock::liveHolderIsNeverStale() {
    // A live process named by a lock file whose file lock does not reach
    // here (another machine's, on a network share), held for an hour.
    const pid_t holder = ::fork();
    if (holder == 0) {
        for (;;)
            ::pause();
    }
    QVERIFY(holder > 0);
    const QByteArray lock = FileItem::child(folder, kLock);
    QVERIFY(FileItem::writeNew(
        lock, QByteArray::number(holder) + '\n' +
                  QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()) +
                  '\n' + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() +
                  '\n' + QSysInfo::bootUniqueId() + '\n'));
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    QCOMPARE(::lutimes(lock.constData(), hourAgo), 0);
    const FolderLock::State whileAlive = FolderLock(folder).state();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    QCOMPARE(whileAlive, FolderLock::Busy);
    QVERIFY(FileItem::exists(lock));
    QCOMPARE(FolderLock(folder).state(), FolderLock::Held);
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
}

void TestFolderLock::anotherUsersDeadLockIsTakenOver() {
    // Another user's program takes the lock and ends without letting go.
    QCOMPARE(::chmod(folder.constData(), 0777), 0);
    OtherUser other(FileItem::display(folder), {[](int dir) {
                        // Never ended: its process ends holding it.
                        auto* lock = new FolderLock("/proc/self/fd/" + QByteArray::number(dir));
                        return lock->state() == FolderLock::Held;
                    }});
    if (!other.started())
        QSKIP("cannot run as another user here");
    QVERIFY(other.next());
    other.end();
    struct stat st;
    QCOMPARE(::lstat(FileItem::child(folder, kLock).constData(), &st), 0);
    QCOMPARE(st.st_uid, OtherUser::kUid);
    // As an ordinary user, whom its file's owner and mode bind.
    WithoutCapabilities plain({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER});
    if (!plain.holds())
        QSKIP("cannot drop capabilities here");
    {
        const FolderLock mine(folder);
        QCOMPARE(mine.state(), FolderLock::Held);
    }
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
}

void TestFolderLock::sharedWithinTheProgram() {
    const QByteArray link = FileItem::native(env->path(QStringLiteral("lien")));
    QCOMPARE(::symlink(folder.constData(), link.constData()), 0);
    {
        const FolderLock first(folder);
        QCOMPARE(first.state(), FolderLock::Held);
        {
            // The same folder, however named: never a wait on itself.
            QElapsedTimer waited;
            waited.start();
            const FolderLock again(link, 5s);
            QCOMPARE(again.state(), FolderLock::Held);
            QVERIFY(waited.elapsed() < 3000);
        }
        // Still held by the first.
        QVERIFY(!freeElsewhere(folder));
        QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>{kLock});
    }
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
    QVERIFY(freeElsewhere(folder));
}

void TestFolderLock::ownLeftoverDoesNotBlock() {
    std::optional<ReadOnlyItem> readOnly;
    {
        const FolderLock held(folder);
        QCOMPARE(held.state(), FolderLock::Held);
        readOnly.emplace(FileItem::display(folder));
        if (!readOnly->holds())
            QSKIP("no read-only folder here");
    }
    // The folder refused the lock file's removal as the hold ended.
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>{kLock});
    {
        // It names this program, which holds nothing there: no wait, and
        // while the folder refuses, no lock for anyone.
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(FolderLock(folder, 5s).state(), FolderLock::Refused);
        QVERIFY(waited.elapsed() < 3000);
    }
    readOnly.reset();
    {
        QElapsedTimer waited;
        waited.start();
        const FolderLock again(folder, 5s);
        QCOMPARE(again.state(), FolderLock::Held);
        QVERIFY(waited.elapsed() < 3000);
    }
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
}

void TestFolderLock::refusingFolders_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "file";
    QTest::newRow("read-only") << "read-only";
}

void TestFolderLock::refusingFolders() {
    QFETCH(QString, what);
    QByteArray at = folder;
    std::optional<ReadOnlyItem> readOnly;
    if (what == QLatin1String("missing")) {
        at = folder + "/absent";
    } else if (what == QLatin1String("file")) {
        at = folder + "/fichier";
        QVERIFY(FileItem::writeNew(at, "x"));
    } else {
        readOnly.emplace(FileItem::display(folder));
        if (!readOnly->holds())
            QSKIP("no read-only folder here");
    }
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(FolderLock(at, 5s).state(), FolderLock::Refused);
    QVERIFY(waited.elapsed() < 3000);
    readOnly.reset();
    QVERIFY(!FileItem::exists(FileItem::child(at, kLock)));
}

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folder_lock.moc"
