/*
 * Tests Trash in a TestEnv whose home folder is temporary, so the user trash is made under env's
 * home/.local/share/Trash. The tests cover moving into the trash's files folder with an info
 * record, a second item of the same name, refusal when the trash cannot be made, a missing item,
 * and which paths liesInTrash accepts, including per-disk trashes tied to the user's id.
 */
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

class TestTrash : public QObject {
    Q_OBJECT
private slots:
    void movesIntoTheUserTrash();
    void sameNameTwice();
    void refusesWhenTheTrashCannotBeMade();
    void missingItem();
    void trashLocations_data();
    void trashLocations();
};

void TestTrash::movesIntoTheUserTrash() {
    TestEnv env;
    // A fresh home: no ~/.local/share yet.
    QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("home/.local/share"))));
    // The trash path is reported even though .local/share does not exist yet.
    QCOMPARE(Trash::userTrashFolder(), env.path(QStringLiteral("home/.local/share/Trash")));
    const QString folder = env.path(QStringLiteral("data/DossiersPatients/12"));
    TestEnv::writeFile(folder + QStringLiteral("/Patient.rsdb"), "db");
    const QString cwd = env.path(QStringLiteral("cwd"));
    TestEnv::makeFolder(cwd);
    const QString previous = QDir::currentPath();
    // The move runs from a separate working directory, so anything written to a relative path
    // would show up there. The directory is restored before any check, so a failure cannot leave
    // it changed.
    QDir::setCurrent(cwd);
    QString where;
    const bool moved = Trash::moveToTrash(folder, &where);
    QDir::setCurrent(previous);

    QVERIFY(moved);
    QVERIFY(!QFileInfo::exists(folder));
    // The item keeps its name under files, and its info record is named after it with a .trashinfo
    // suffix.
    QCOMPARE(where, env.path(QStringLiteral("home/.local/share/Trash/files/12")));
    QCOMPARE(TestEnv::readFile(where + QStringLiteral("/Patient.rsdb")), QByteArray("db"));
    QVERIFY(
        QFileInfo(env.path(QStringLiteral("home/.local/share/Trash/info/12.trashinfo"))).isFile());
    // Nothing under the working directory.
    QCOMPARE(QDir(cwd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestTrash::sameNameTwice() {
    TestEnv env;
    const QString item = env.path(QStringLiteral("a/x.txt"));
    TestEnv::writeFile(item, "1");
    QString first, second;
    QVERIFY(Trash::moveToTrash(item, &first));
    TestEnv::writeFile(item, "2");
    QVERIFY(Trash::moveToTrash(item, &second));
    // The second item of the same name gets a different path, and both contents are kept.
    QVERIFY(first != second);
    QCOMPARE(TestEnv::readFile(first), QByteArray("1"));
    QCOMPARE(TestEnv::readFile(second), QByteArray("2"));
    QVERIFY(Trash::liesInTrash(second));
}

void TestTrash::refusesWhenTheTrashCannotBeMade() {
    TestEnv env;
    // A file where the trash folder should be.
    TestEnv::writeFile(env.path(QStringLiteral("home/.local/share/Trash")), "not a folder");
    const QString item = env.path(QStringLiteral("a/x.txt"));
    TestEnv::writeFile(item, "1");
    QString where = QStringLiteral("unchanged");
    // A file in place of the trash folder makes the move fail: the out parameter is left untouched
    // and the item stays where it was.
    QVERIFY(!Trash::moveToTrash(item, &where));
    QCOMPARE(where, QStringLiteral("unchanged"));
    QCOMPARE(TestEnv::readFile(item), QByteArray("1"));
}

void TestTrash::missingItem() {
    TestEnv env;
    // The out parameter can be omitted.
    QVERIFY(!Trash::moveToTrash(env.path(QStringLiteral("absent"))));
}

void TestTrash::trashLocations_data() {
    const QString uid = QString::number(getuid());
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inTrash");
    // "@" stands for the env root and is replaced in trashLocations. Only files under the user
    // trash counts, not info, and not a files folder elsewhere. A disk trash counts only under the
    // current user's id: id + 1 does not.
    QTest::newRow("user trash") << QStringLiteral("@/home/.local/share/Trash/files/12") << true;
    QTest::newRow("user trash, info")
        << QStringLiteral("@/home/.local/share/Trash/info/12") << false;
    QTest::newRow("files under the working directory") << QStringLiteral("@/cwd/files/12") << false;
    QTest::newRow("disk trash") << QStringLiteral("/media/disk/.Trash-%1/files/12").arg(uid)
                                << true;
    QTest::newRow("shared disk trash")
        << QStringLiteral("/media/disk/.Trash/%1/files/12").arg(uid) << true;
    QTest::newRow("another user's disk trash")
        << QStringLiteral("/media/disk/.Trash-%1/files/12").arg(getuid() + 1) << false;
}

void TestTrash::trashLocations() {
    QFETCH(QString, path);
    QFETCH(bool, inTrash);
    TestEnv env;
    path.replace(QLatin1Char('@'), env.root());
    QCOMPARE(Trash::liesInTrash(path), inTrash);
}

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
