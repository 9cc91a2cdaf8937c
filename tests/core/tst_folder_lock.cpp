#include "platform/FileItem.h"
#include "platform/FolderLock.h"
#include "support/Capabilities.h"
#include "support/FakeClock.h"
#include "support/HeldElsewhere.h"
#include "support/InodeFlag.h"
#include "support/OtherUser.h"
#include "support/ReadOnlyItem.h"
#include "support/ScriptedProgress.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTest>

#include <csignal>
#include <fcntl.h>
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
        const bool got = FolderLock(folder).state() == FolderLock::Held;
        ::_exit(got ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

QByteArray readLink(const QByteArray& path) {
    char target[256];
    const ssize_t n = ::readlink(path.constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, n) : QByteArray();
}

// When process pid started, as /proc tells.
QByteArray startOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = stat.readAll();
    return bytes.mid(bytes.lastIndexOf(')') + 2).split(' ').value(19);
}

// A lock file as a copy of the program writes it.
struct Named {
    qint64 pid = 4242;
    QByteArray host = "ACCUEIL";
    QByteArray user = "marie";
    QByteArray machine = "0123456789abcdef0123456789abcdef";
    QByteArray boot = "11111111-2222-3333-4444-555555555555";
    QByteArray space = "pid:[4026531836]";
    QByteArray start = "1000";
    QByteArray token = "a1b2c3-d4e5f6";
    QByteArray bytes() const {
        return QByteArray::number(pid) + "\normelin\n" + host + '\n' + machine + '\n' + boot +
               "\normelin-verrou\njeton " + token + "\ndebut " + start + "\nutilisateur " + user +
               "\nespace " + space + '\n';
    }
    // Of this machine, as it runs now, and of this process namespace.
    static Named here() {
        Named n;
        n.host = QSysInfo::machineHostName().toUtf8();
        n.machine = QSysInfo::machineUniqueId();
        n.boot = QSysInfo::bootUniqueId();
        n.space = readLink("/proc/self/ns/pid");
        return n;
    }
};

// Writes a lock file in folder in one step, as a holder makes it.
bool putLock(const QByteArray& folder, const QByteArray& bytes) {
    const QByteArray made = FileItem::child(folder, "made");
    return FileItem::writeNew(made, bytes) &&
           ::rename(made.constData(), FileItem::child(folder, kLock).constData()) == 0;
}

// The clock of a test whose files' clock runs ahead by aheadMs.
FakeClock filesAhead(qint64 aheadMs) {
    FakeClock clock;
    clock.fNow = QDateTime::currentDateTime();
    clock.fFilesAheadMs = aheadMs;
    return clock;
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
    void holderThatStopsTouchingIt();
    void untouchedLockIsTakenOver_data();
    void untouchedLockIsTakenOver();
    void takenOverWhileHeld_data();
    void takenOverWhileHeld();
    void raceForAStaleLock();
    void waitShownAndStopped();
    void anotherUsersDeadLockIsTakenOver_data();
    void anotherUsersDeadLockIsTakenOver();
    void sharedWithinTheProgram();
    void ownLeftoverIsNotWaitedFor_data();
    void ownLeftoverIsNotWaitedFor();
    void ownOnlyByItsToken();
    void refusingFolders_data();
    void refusingFolders();
    void blockedByWhatCannotBeTakenOver_data();
    void blockedByWhatCannotBeTakenOver();

private:
    std::unique_ptr<TestEnv> env;
    QByteArray folder;
    FolderLock::Timing timing;
};

void TestFolderLock::init() {
    timing = FolderLock::timing();
    env = std::make_unique<TestEnv>();
    folder = FileItem::native(env->path(QStringLiteral("dossier")));
    QVERIFY(FileItem::makeFolder(folder));
}

void TestFolderLock::cleanup() {
    FolderLock::setTiming(timing);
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
    // Stale after half a second without a touch; a hold of a second.
    FolderLock::setTiming({500ms, 500ms, 50ms});
    {
        HeldElsewhere other(folder);
        QVERIFY(other.held());
        QElapsedTimer waited;
        waited.start();
        const FolderLock mine(folder, 1000ms);
        QCOMPARE(mine.state(), FolderLock::Busy);
        QVERIFY(waited.elapsed() >= 990);
        QVERIFY(mine.holder().known && mine.holder().sameMachine && mine.holder().sameUser &&
                mine.holder().alive);
        QCOMPARE(mine.holder().phrase(),
                 QStringLiteral("Ormelin, ouvert dans une autre fenêtre de ce poste"));
    }
    // This program's own hold shows it lives too.
    const FolderLock mine(folder);
    QCOMPARE(mine.state(), FolderLock::Held);
    QTest::qWait(1000);
    QVERIFY(!freeElsewhere(folder));
    QVERIFY(mine.stillHeld());
}

void TestFolderLock::holderThatStopsTouchingIt() {
    // A process of this machine that is alive but no longer touches its lock
    // (stopped, hung): judged by what it shows, not by what is seen here.
    FolderLock::setTiming({300ms, 300ms, 50ms});
    const pid_t holder = ::fork();
    if (holder == 0) {
        for (;;)
            ::pause();
    }
    QVERIFY(holder > 0);
    Named hung = Named::here();
    hung.pid = holder;
    hung.start = startOf(holder);
    hung.user = "marie";
    QVERIFY(putLock(folder, hung.bytes()));
    const FolderLock::State whileTouched = FolderLock(folder).state();
    QTest::qWait(400);
    const FolderLock::State untouched = FolderLock(folder).state();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    QCOMPARE(whileTouched, FolderLock::Busy);
    QCOMPARE(untouched, FolderLock::Held);
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
}

void TestFolderLock::untouchedLockIsTakenOver_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("filesAheadMs"); // how long ago it was last touched
    QTest::addColumn<QString>("heldBy");      // empty: taken over
    const Named elsewhere;
    Named anonymous = elsewhere;
    anonymous.user.clear();
    // Another session of this machine: another process namespace, whose
    // processes are not seen here.
    Named session = Named::here();
    session.space = "pid:[1]";
    session.user = "marie";
    // The toolkit's lock file, as an earlier version of the program left it.
    const QByteArray earlier = "4242\normelin\nACCUEIL\n0123\n1111\n";
    const QString alive =
        QStringLiteral("Ormelin, ouvert par l'utilisateur « marie » sur le poste « ACCUEIL »");
    const QString silent = QStringLiteral("le verrou du poste « ACCUEIL » (l'utilisateur « marie "
                                          "»), qui ne donne plus signe de vie");
    // Being made, or killed as it was made: it names no holder.
    QTest::newRow("empty, a moment old")
        << QByteArray() << qint64(1000)
        << QStringLiteral("un verrou qui ne nomme pas encore son détenteur");
    QTest::newRow("empty, a few seconds old") << QByteArray() << qint64(6000) << QString();
    QTest::newRow("unreadable, a few seconds old")
        << QByteArray("\x01\x02") << qint64(6000) << QString();
    QTest::newRow("another machine's, touched lately")
        << elsewhere.bytes() << qint64(10000) << alive;
    QTest::newRow("another machine's, no user told")
        << anonymous.bytes() << qint64(10000)
        << QStringLiteral("Ormelin, ouvert sur le poste « ACCUEIL »");
    QTest::newRow("another machine's, silent for a while")
        << elsewhere.bytes() << qint64(90000) << silent;
    QTest::newRow("another machine's, untouched for two minutes")
        << elsewhere.bytes() << qint64(121000) << QString();
    QTest::newRow("an earlier version's, another machine")
        << earlier << qint64(10000) << QStringLiteral("Ormelin, ouvert sur le poste « ACCUEIL »");
    QTest::newRow("an earlier version's, untouched for two minutes")
        << earlier << qint64(121000) << QString();
    QTest::newRow("another session of this machine")
        << session.bytes() << qint64(10000)
        << QStringLiteral(
               "Ormelin, ouvert par l'utilisateur « marie » dans une autre session de ce poste");
    QTest::newRow("another session of this machine, untouched for two minutes")
        << session.bytes() << qint64(121000) << QString();
}

void TestFolderLock::untouchedLockIsTakenOver() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, filesAheadMs);
    QFETCH(QString, heldBy);
    QVERIFY(putLock(folder, bytes));
    // Counted on the files' own clock, from the lock file's change time.
    const FakeClock clock = filesAhead(filesAheadMs);
    {
        QElapsedTimer waited;
        waited.start();
        const FolderLock lock(folder, 0ms, nullptr, &clock);
        QCOMPARE(lock.state(), heldBy.isEmpty() ? FolderLock::Held : FolderLock::Busy);
        QVERIFY(waited.elapsed() < 1000);
        if (!heldBy.isEmpty()) {
            QCOMPARE(lock.holder().phrase(), heldBy);
            QCOMPARE(TestEnv::readFile(FileItem::display(FileItem::child(folder, kLock))), bytes);
            return;
        }
        // Now this program's.
        QVERIFY(TestEnv::readFile(FileItem::display(FileItem::child(folder, kLock)))
                    .startsWith(QByteArray::number(::getpid()) + '\n'));
        QVERIFY(!freeElsewhere(folder));
    }
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
}

void TestFolderLock::takenOverWhileHeld_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("another lock file under its name") << "replaced";
    QTest::newRow("rewritten where it lies") << "rewritten";
    QTest::newRow("removed") << "removed";
}

void TestFolderLock::takenOverWhileHeld() {
    QFETCH(QString, how);
    const QByteArray lock = FileItem::child(folder, kLock);
    const QByteArray theirs = Named().bytes();
    std::optional<FolderLock> mine(std::in_place, folder);
    QCOMPARE(mine->state(), FolderLock::Held);
    QVERIFY(mine->stillHeld());
    // Another program judged it stale, and took it over.
    if (how == QLatin1String("replaced")) {
        QVERIFY(putLock(folder, theirs));
    } else if (how == QLatin1String("rewritten")) {
        QFile file(FileItem::display(lock));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.write(theirs) == theirs.size() && file.resize(theirs.size()));
    } else {
        QCOMPARE(::unlink(lock.constData()), 0);
    }
    QVERIFY(!mine->stillHeld());
    {
        // Another hold within the program does not share what is lost: it
        // judges the lock as it is now.
        const FolderLock again(folder);
        QCOMPARE(again.state(),
                 how == QLatin1String("removed") ? FolderLock::Held : FolderLock::Busy);
        QVERIFY(!mine->stillHeld());
    }
    // Letting go leaves the other program's lock where it is.
    mine.reset();
    if (how == QLatin1String("removed"))
        QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
    else
        QCOMPARE(TestEnv::readFile(FileItem::display(lock)), theirs);
}

void TestFolderLock::raceForAStaleLock() {
    // Copies started together on the same stale lock: one takes it over, the
    // others find it held.
    // An empty lock is stale after 50 ms; the winner's, touched, never.
    FolderLock::setTiming({2000ms, 50ms, 50ms});
    constexpr int kCopies = 6;
    for (int round = 0; round < 10; ++round) {
        QVERIFY(putLock(folder, QByteArray()));
        QTest::qWait(100);
        int go[2], told[2], release[2];
        QVERIFY(::pipe(go) == 0 && ::pipe(told) == 0 && ::pipe(release) == 0);
        QList<pid_t> copies;
        for (int c = 0; c < kCopies; ++c) {
            const pid_t child = ::fork();
            if (child == 0) {
                char b;
                if (::read(go[0], &b, 1) != 1)
                    ::_exit(1);
                {
                    const FolderLock lock(folder);
                    b = lock.state() == FolderLock::Held ? 'y' : 'n';
                    if (::write(told[1], &b, 1) != 1 || ::read(release[0], &b, 1) != 1)
                        ::_exit(1);
                }
                ::_exit(0);
            }
            QVERIFY(child > 0);
            copies.append(child);
        }
        QCOMPARE(::write(go[1], QByteArray(kCopies, 'g').constData(), kCopies), kCopies);
        int holders = 0;
        for (int c = 0; c < kCopies; ++c) {
            char b = 0;
            QCOMPARE(::read(told[0], &b, 1), 1);
            holders += b == 'y';
        }
        QCOMPARE(::write(release[1], QByteArray(kCopies, 'r').constData(), kCopies), kCopies);
        for (pid_t child : std::as_const(copies))
            ::waitpid(child, nullptr, 0);
        for (int fd : {go[0], go[1], told[0], told[1], release[0], release[1]})
            ::close(fd);
        QCOMPARE(holders, 1);
        QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
    }
}

void TestFolderLock::waitShownAndStopped() {
    HeldElsewhere other(folder);
    QVERIFY(other.held());
    ScriptedProgress::Script script;
    script.stopAt = 2;
    ScriptedProgress progress(script, QString());
    QElapsedTimer waited;
    waited.start();
    const FolderLock lock(folder, 5s, &progress);
    QCOMPARE(lock.state(), FolderLock::Cancelled);
    QVERIFY(!lock.isBusy());
    QVERIFY(waited.elapsed() < 3000);
    // Each try tells whom it waits for.
    QCOMPARE(script.texts,
             QStringList(3, QStringLiteral("En attente d'Ormelin, ouvert dans une autre fenêtre "
                                           "de ce poste…")));
    // Nothing was taken: the other program's lock is as it was.
    QVERIFY(!freeElsewhere(folder));
    other.release();
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
}

void TestFolderLock::anotherUsersDeadLockIsTakenOver_data() {
    QTest::addColumn<bool>("sticky");
    QTest::newRow("a shared folder") << false;
    // Where this user cannot remove the other's lock file: taken over in place.
    QTest::newRow("a sticky folder") << true;
}

void TestFolderLock::anotherUsersDeadLockIsTakenOver() {
    QFETCH(bool, sticky);
    // Another user's program takes the lock and ends without letting go. The
    // sticky folder is a third user's, as a shared folder of the system is.
    QCOMPARE(::chmod(folder.constData(), sticky ? 01777 : 0777), 0);
    if (sticky)
        QCOMPARE(::chown(folder.constData(), OtherUser::kUid - 1, OtherUser::kUid - 1), 0);
    OtherUser other(FileItem::display(folder), {[](int dir) {
                        // Never ended: its process ends holding it.
                        auto* lock = new FolderLock("/proc/self/fd/" + QByteArray::number(dir));
                        return lock->state() == FolderLock::Held;
                    }});
    if (!other.started())
        QSKIP("cannot run as another user here");
    QVERIFY(other.next());
    other.end();
    const QByteArray lock = FileItem::child(folder, kLock);
    struct stat st;
    QCOMPARE(::lstat(lock.constData(), &st), 0);
    QCOMPARE(st.st_uid, OtherUser::kUid);
    // As an ordinary user, whom its file's owner and mode bind.
    WithoutCapabilities plain({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER});
    if (!plain.holds())
        QSKIP("cannot drop capabilities here");
    {
        const FolderLock mine(folder);
        QCOMPARE(mine.state(), FolderLock::Held);
        QVERIFY(mine.stillHeld());
        QVERIFY(!freeElsewhere(folder));
    }
    if (!sticky) {
        QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
        return;
    }
    // The other's file stays, let go of: the next program takes it at once.
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>{kLock});
    QCOMPARE(::lstat(lock.constData(), &st), 0);
    QCOMPARE(st.st_uid, OtherUser::kUid);
    QVERIFY(freeElsewhere(folder));
    QCOMPARE(FolderLock(folder).state(), FolderLock::Held);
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

void TestFolderLock::ownLeftoverIsNotWaitedFor_data() {
    QTest::addColumn<bool>("writable"); // the lock file itself can still be written
    QTest::newRow("marked as let go of") << true;
    QTest::newRow("still naming this program") << false;
}

void TestFolderLock::ownLeftoverIsNotWaitedFor() {
    QFETCH(bool, writable);
    const QByteArray lock = FileItem::child(folder, kLock);
    std::optional<ReadOnlyItem> readOnly;
    std::optional<InodeFlag> fixed;
    {
        const FolderLock held(folder);
        QCOMPARE(held.state(), FolderLock::Held);
        readOnly.emplace(FileItem::display(folder));
        if (!readOnly->holds())
            QSKIP("no read-only folder here");
        if (!writable)
            fixed.emplace(FileItem::display(lock), FS_IMMUTABLE_FL);
    }
    // The folder refused the lock file's removal as the hold ended.
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>{kLock});
    {
        // No wait: let go of, it is taken where it lies; naming this program,
        // which holds nothing there, it is this program's own, and while the
        // folder and the file refuse, it blocks the folder as anything else
        // there would.
        QElapsedTimer waited;
        waited.start();
        const FolderLock again(folder, 5s);
        QCOMPARE(again.state(), writable ? FolderLock::Held : FolderLock::Blocked);
        QVERIFY(waited.elapsed() < 3000);
    }
    fixed.reset();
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

void TestFolderLock::ownOnlyByItsToken() {
    // A copy in another process namespace may have this program's process
    // number, on this machine: its lock is judged as any other's.
    Named twin = Named::here();
    twin.pid = ::getpid();
    twin.user = "marie";
    twin.space = "pid:[1]";
    QVERIFY(putLock(folder, twin.bytes()));
    QElapsedTimer waited;
    waited.start();
    const FolderLock lock(folder, 300ms);
    QCOMPARE(lock.state(), FolderLock::Busy);
    QVERIFY(waited.elapsed() >= 290);
    QVERIFY(lock.holder().sameMachine && lock.holder().alive);
    QCOMPARE(TestEnv::readFile(FileItem::display(FileItem::child(folder, kLock))), twin.bytes());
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

void TestFolderLock::blockedByWhatCannotBeTakenOver_data() {
    QTest::addColumn<QString>("what"); // under the lock file's name
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link") << "link";
    QTest::newRow("a folder, in a read-only folder") << "folder, read-only";
    // A share's create mask (0644) leaves it unwritable; the sticky bit
    // keeps it from being removed.
    QTest::newRow("another user's dead lock, unwritable, in a sticky folder") << "dead lock";
    QTest::newRow("another user's file naming no holder, in a sticky folder") << "stray file";
}

void TestFolderLock::blockedByWhatCannotBeTakenOver() {
    QFETCH(QString, what);
    const QByteArray lock = FileItem::child(folder, kLock);
    std::optional<OtherUser> other;
    if (what == QLatin1String("folder") || what == QLatin1String("folder, read-only")) {
        QVERIFY(FileItem::makeFolder(lock));
    } else if (what == QLatin1String("link")) {
        // To a lock file this program could take: a link is never followed.
        const QByteArray elsewhere = FileItem::native(env->path(QStringLiteral("ailleurs")));
        QVERIFY(FileItem::makeFolder(elsewhere));
        QVERIFY(putLock(elsewhere, QByteArray()));
        QCOMPARE(::symlink(FileItem::child(elsewhere, kLock).constData(), lock.constData()), 0);
    } else {
        QCOMPARE(::chmod(folder.constData(), 01777), 0);
        QCOMPARE(::chown(folder.constData(), OtherUser::kUid - 1, OtherUser::kUid - 1), 0);
        const bool dead = what == QLatin1String("dead lock");
        other.emplace(FileItem::display(folder), QList<OtherUser::Step>{[dead](int dir) {
                          if (dead) {
                              // Never ended: its process ends holding it.
                              auto* held =
                                  new FolderLock("/proc/self/fd/" + QByteArray::number(dir));
                              return held->state() == FolderLock::Held;
                          }
                          const int fd = ::openat(dir, ".ormelin-verrou",
                                                  O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
                          const bool wrote = fd >= 0 && ::write(fd, "x", 1) == 1;
                          return ::close(fd) == 0 && wrote;
                      }});
        if (!other->started())
            QSKIP("cannot run as another user here");
        QVERIFY(other->next());
        other->end();
        QCOMPARE(::chmod(lock.constData(), 0644), 0);
    }
    struct stat before;
    QCOMPARE(::lstat(lock.constData(), &before), 0);
    const QByteArray bytes =
        S_ISREG(before.st_mode) ? TestEnv::readFile(FileItem::display(lock)) : QByteArray();
    std::optional<ReadOnlyItem> readOnly;
    if (what == QLatin1String("folder, read-only")) {
        readOnly.emplace(FileItem::display(folder));
        if (!readOnly->holds())
            QSKIP("no read-only folder here");
    }
    {
        // As an ordinary user, whom the owner and mode of what is there bind.
        WithoutCapabilities plain({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER});
        if (other && !plain.holds())
            QSKIP("cannot drop capabilities here");
        // Named no holder a few seconds ago.
        const FakeClock clock = filesAhead(6000);
        QElapsedTimer waited;
        waited.start();
        const FolderLock blocked(folder, 5s, nullptr, &clock);
        QCOMPARE(blocked.state(), FolderLock::Blocked);
        QVERIFY(waited.elapsed() < 3000);
        QVERIFY(!blocked.mayGoOn());
        QVERIFY(!blocked.isBusy());
        QCOMPARE(blocked.lockPath(), lock);
        // No other program gets it either.
        QVERIFY(!freeElsewhere(folder));
    }
    // Left as it was, for the user to remove.
    struct stat after;
    QCOMPARE(::lstat(lock.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    if (S_ISREG(before.st_mode))
        QCOMPARE(TestEnv::readFile(FileItem::display(lock)), bytes);
    readOnly.reset();
    // Once it is gone, the folder is locked again.
    QVERIFY(FileItem::removeTree(lock));
    QCOMPARE(FolderLock(folder).state(), FolderLock::Held);
    QCOMPARE(FileItem::rawNames(folder), QList<QByteArray>());
}

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folder_lock.moc"
