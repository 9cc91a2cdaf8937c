/*
 * Checks how the import folder is listed and shown. InboxScan turns each entry into a row of
 * columns, InboxDisplay gives the text and attachment line for a single entry, and ReceivedRemoval
 * gives back items left under private names before a listing is made. init gives each test a fresh
 * CoreFixture whose import folder holds received files, attachment folders, dot-files, a pipe and
 * a link, and cleanup drops it. Further tests check what giveBack returns, a giving back killed
 * midway in a child process, and that FileItem's reads of the first lines stop only once the next
 * line has begun.
 */
#include "platform/Charset.h"
#include "platform/FileItem.h"
#include "platform/LineReader.h"
#include "support/CoreFixture.h"
#include "support/HeldElsewhere.h"
#include "support/HprimText.h"
#include "support/ReadOnlyItem.h"
#include "ui/main/InboxDisplay.h"
#include "ui/main/InboxItem.h"
#include "ui/main/InboxScan.h"
#include "ui/main/ReceivedRemoval.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds one received report with fixed address and sender lines, followed by reportLines numbered
// body lines.
QByteArray hprimFile(const QByteArray& nom, const QByteArray& prenom, const QByteArray& naissance,
                     const QByteArray& date, int reportLines = 3) {
    return HprimText{.nom = nom,
                     .prenom = prenom,
                     .adresse1 = "3 rue des Lilas",
                     .adresse2 = "Bat B",
                     .naissance = naissance,
                     .secu = "160027511111111",
                     .date = date,
                     .emetteur = "  Dr Martin  ",
                     .corps = HprimText::numbered("Ligne de compte rendu ", 1, reportLines)}
        .bytes();
}

} // namespace

class TestInbox : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsWhatTheRulesSay();
    void emptyOrMissingFolderListsNothing();
    void display_data();
    void display();
    void displayDecodesWindows1252();
    void attachmentLine();
    void leftUnderPrivateNamesIsGivenBack_data();
    void leftUnderPrivateNamesIsGivenBack();
    void givingBackTellsWhetherTheFolderChanged();
    void listingKilledWhileGivingBackIsToldByTheNext_data();
    void listingKilledWhileGivingBackIsToldByTheNext();
    void headerReadsStopAfterTheirLines_data();
    void headerReadsStopAfterTheirLines();

private:
    // Recreated by init before every slot, so each slot starts from the same folder contents.
    std::unique_ptr<CoreFixture> f;
    // The fixture's import folder; write and folder take names relative to it, and a slash in a
    // name places the item in a subfolder that gets created as needed.
    QString import;
    void write(const QString& name, const QByteArray& bytes) {
        TestEnv::writeFile(import + QLatin1Char('/') + name, bytes);
    }
    void folder(const QString& name) { TestEnv::makeFolder(import + QLatin1Char('/') + name); }
};

void TestInbox::init() {
    f = std::make_unique<CoreFixture>();
    import = f->env.path(QStringLiteral("import"));
    // Received documents, each with what may lie beside it.
    write(QStringLiteral("B.txt"), hprimFile("DUPONT", "JEAN", "01/02/1960", "15/03/2024"));
    write(QStringLiteral("B/.DS_Store"), "x");
    write(QStringLiteral("B/x.pdf"), "%PDF");
    write(QStringLiteral("B/y.jpg"), "JPG");
    // The upper-case extension still counts, G is an empty attachment folder, and the birth date
    // 1/2/90 is too short to be kept.
    write(QStringLiteral("G.TXT"), hprimFile("MARTIN", "ANNE", "1/2/90", "02/01/2025"));
    folder(QStringLiteral("G"));
    // E is not the attachment folder of E.txt.bak, so both appear as rows.
    write(QStringLiteral("E.txt.bak"), hprimFile("DURAND", "PAUL", "3/4/1970", "05/06/2024"));
    write(QStringLiteral("E/scan.png"), "PNG");
    // F is a plain file beside F.txt, not an attachment folder, so it is listed on its own.
    write(QStringLiteral("F.txt"), hprimFile("LEROY", "EVE", "07/08/1980", "09/10/2024"));
    write(QStringLiteral("F"), "a plain file, no attachment folder");
    write(QStringLiteral("N.txt"), "not\nan\nhprim\nfile\n\n\n\n\n\nline ten\n sender \n");
    write(QStringLiteral(".cache.txt"), hprimFile("DOT", "FILE", "01/01/2000", "01/01/2024"));
    write(QStringLiteral(".DS_Store"), "x");
    write(QStringLiteral("D.pdf"), "%PDF");
    write(QStringLiteral("C/a.pdf"), "%PDF");
    folder(QStringLiteral("Empty"));
    write(QStringLiteral("Only/.DS_Store"), "x");
    // Names that could fool the rules: a folder ending in .txt, and .txt files whose stem is
    // empty, "." or "..".
    folder(QStringLiteral("X.txt"));
    write(QStringLiteral(".txt"), hprimFile("NONAME", "ANON", "01/01/2001", "01/01/2024"));
    write(QStringLiteral("..txt"), hprimFile("DOTDOT", "ANON", "01/01/2001", "01/01/2024"));
    write(QStringLiteral("...txt"), hprimFile("DOTS", "ANON", "01/01/2001", "01/01/2024"));
    // A pipe and a symlink with .txt names are listed, but only by name.
    QVERIFY(::mkfifo(QFile::encodeName(import + QStringLiteral("/p.txt")).constData(), 0600) == 0);
    QVERIFY(QFile::link(import + QStringLiteral("/B.txt"), import + QStringLiteral("/l.txt")));
}

void TestInbox::cleanup() {
    f.reset();
}

void TestInbox::listsWhatTheRulesSay() {
    using enum InboxScan::Column;
    // Another program holds the folder's lock; the toolkit's lock for the
    // removal of a dead holder's is there too.
    write(QStringLiteral(".ormelin-verrou.rmlock"), "x");
    HeldElsewhere other(import);
    QVERIFY(other.held());
    const ListRows rows = InboxScan::list(import, 2026);
    QMap<QString, QStringList> byName;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells.append(rows.cell(r, c));
        const QString fichier = rows.cell(r, Fichier);
        // Each name must give exactly one row.
        QVERIFY2(!byName.contains(fichier), qPrintable(fichier));
        byName.insert(fichier, cells);
    }
    // Left out: ".DS_Store", the attachment folders B (of B.txt) and G (of
    // G.TXT), and the lock files. Dot-files, folders alone, other files and the
    // plain file F are rows.
    QCOMPARE(byName.keys(),
             QStringList({QStringLiteral("...txt"), QStringLiteral("..txt"),
                          QStringLiteral(".cache.txt"), QStringLiteral(".txt"),
                          QStringLiteral("B.txt"), QStringLiteral("C"), QStringLiteral("D.pdf"),
                          QStringLiteral("E"), QStringLiteral("E.txt.bak"), QStringLiteral("Empty"),
                          QStringLiteral("F"), QStringLiteral("F.txt"), QStringLiteral("G.TXT"),
                          QStringLiteral("N.txt"), QStringLiteral("Only"), QStringLiteral("X.txt"),
                          QStringLiteral("l.txt"), QStringLiteral("p.txt")}));
    const QString e;
    QCOMPARE(byName[QStringLiteral("B.txt")],
             ListRows::byColumn(ColumnCount, {{Prenom, "Jean"},
                                              {Nom, "Dupont"},
                                              {Naissance, "1960-02-01"},
                                              {CP, "75011"},
                                              {Ville, "Paris"},
                                              {Date, "2024-03-15"},
                                              {De, "Dr Martin"},
                                              {Sujet, e},
                                              {Fichier, "B.txt"}}));
    // A short birth date is dropped; ".TXT" is a received file too.
    const QStringList g = byName[QStringLiteral("G.TXT")];
    QCOMPARE(QStringList({g[Prenom], g[Nom], g[Naissance]}),
             QStringList({QStringLiteral("Anne"), QStringLiteral("Martin"), e}));
    QCOMPARE(byName[QStringLiteral("E.txt.bak")][Nom], QStringLiteral("Durand"));
    QCOMPARE(byName[QStringLiteral("N.txt")],
             ListRows::byColumn(ColumnCount, {{Prenom, "????"},
                                              {Nom, "????"},
                                              {Date, "line ten"},
                                              {De, "sender"},
                                              {Fichier, "N.txt"}}));
    // Nothing is read from a pipe, a link or a folder, whatever their names.
    for (const char* name : {"p.txt", "l.txt", "X.txt", "C", "D.pdf", "F", "E"})
        QCOMPARE(byName[QLatin1String(name)],
                 ListRows::byColumn(ColumnCount, {{Fichier, QLatin1String(name)}}));
    // A .txt dot-file is read like any other received file.
    QCOMPARE(byName[QStringLiteral(".cache.txt")][Nom], QStringLiteral("Dot"));
}

void TestInbox::emptyOrMissingFolderListsNothing() {
    // Both an empty path and a missing folder give zero rows rather than an error.
    QCOMPARE(InboxScan::list(QString(), 2026).size(), 0);
    QCOMPARE(InboxScan::list(f->env.path(QStringLiteral("nowhere")), 2026).size(), 0);
}

void TestInbox::display_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // "*" for the whole file
    QTest::addColumn<QString>("pjFolder");
    QTest::addColumn<QString>("pjNames");
    const QString file = QStringLiteral("*");
    // Attachment names come in the folder's own order, so display sorts them whenever there are
    // two or more; .DS_Store never appears among them.
    QTest::newRow("file with attachments") << "B.txt" << file << "B"
                                           << "x.pdf, y.jpg";
    QTest::newRow("upper-case TXT, empty attachment folder") << "G.TXT" << file << "G"
                                                             << "";
    // Only B.txt has the attachment folder B, the one the listing hides.
    QTest::newRow("txt inside the name") << "E.txt.bak" << file << ""
                                         << "";
    QTest::newRow("plain file beside is no attachment folder") << "F.txt" << file << ""
                                                               << "";
    // Plain files and non-.txt files get a fixed message instead of their bytes, while a folder
    // standing alone gets kPJSeules and serves as its own attachment folder.
    QTest::newRow("the plain file itself") << "F" << InboxDisplay::kNonImportable << ""
                                           << "";
    QTest::newRow("folder alone") << "C" << InboxDisplay::kPJSeules << "C"
                                  << "a.pdf";
    QTest::newRow("folder holding only .DS_Store") << "Only" << InboxDisplay::kPJSeules << "Only"
                                                   << "";
    QTest::newRow("folder named like a received file")
        << "X.txt" << InboxDisplay::kPJSeules << "X.txt"
        << "";
    QTest::newRow("other file") << "D.pdf" << InboxDisplay::kNonImportable << ""
                                << "";
    // A name that no longer exists gives kIntrouvable, and a pipe or a link gives kIllisible.
    QTest::newRow("vanished") << "gone.txt" << InboxDisplay::kIntrouvable << ""
                              << "";
    QTest::newRow("pipe") << "p.txt" << InboxDisplay::kIllisible << ""
                          << "";
    QTest::newRow("link") << "l.txt" << InboxDisplay::kIllisible << ""
                          << "";
    // No attachment folder can be named "", "." or "..": never the import
    // folder itself or its parent.
    QTest::newRow(".txt") << ".txt" << file << ""
                          << "";
    QTest::newRow("..txt") << "..txt" << file << ""
                           << "";
    QTest::newRow("...txt") << "...txt" << file << ""
                            << "";
    // ".." as an item name is reported as not found and never resolves to the parent folder.
    QTest::newRow("dot-dot name") << ".." << InboxDisplay::kIntrouvable << ""
                                  << "";
}

void TestInbox::display() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, pjFolder);
    QFETCH(QString, pjNames);
    const InboxDisplay d = InboxDisplay::forItem(import, name);
    if (text == QLatin1String("*")) {
        QVERIFY(d.isFileText);
        // For a whole-file row, the text must equal the file's bytes decoded as Latin-1.
        QCOMPARE(d.text, QString::fromLatin1(TestEnv::readFile(import + QLatin1Char('/') + name)));
    } else {
        QVERIFY(!d.isFileText);
        QCOMPARE(d.text, text);
    }
    // display turns the native folder name into the one shown, which is empty when there is no
    // attachment folder.
    QCOMPARE(FileItem::display(d.pjFolderName), pjFolder);
    if (pjNames.contains(QLatin1Char(','))) { // the folder's own order
        QStringList got = d.pjNames.split(QStringLiteral(", "));
        got.sort();
        QCOMPARE(got.join(QStringLiteral(", ")), pjNames);
    } else {
        QCOMPARE(d.pjNames, pjNames);
    }
}

void TestInbox::displayDecodesWindows1252() {
    // The header name carries a Windows-1252 byte, and the body adds another such byte and a UTF-8
    // pair. The expected text shows each byte decoded on its own rather than as UTF-8, with the CR
    // LF and the final lone CR kept as they are.
    const QByteArray bytes = hprimFile("CAF\xC9", "ANDR\xC9", "01/02/1960", "15/03/2024") +
                             "Prix : 12 \x80\r\n\xC3\xA9t\xC3\xA9\r";
    write(QStringLiteral("W.txt"), bytes);
    const InboxDisplay d = InboxDisplay::forItem(import, QStringLiteral("W.txt"));
    QCOMPARE(d.text, Charset::decode(bytes, Charset::Windows1252));
    QVERIFY(d.text.contains(QStringLiteral("12 €\r\nÃ©t")));
}

void TestInbox::attachmentLine() {
    const QString pj = f->env.path(QStringLiteral("pj"));
    TestEnv::writeFile(pj + QStringLiteral("/.DS_Store"), "x");
    TestEnv::writeFile(pj + QStringLiteral("/x.pdf"), "x");
    // .DS_Store is left out of the attachment line.
    QCOMPARE(InboxDisplay::attachmentLine(pj), QStringLiteral("x.pdf"));
    TestEnv::writeFile(pj + QStringLiteral("/sub/inner.pdf"), "x");
    // Other dot-files and subfolders are named; once there are several, their order is the
    // folder's, hence the sort.
    TestEnv::writeFile(pj + QStringLiteral("/.hidden"), "x");
    QStringList names = InboxDisplay::attachmentLine(pj).split(QStringLiteral(", "));
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral(".hidden"), QStringLiteral("sub"),
                                 QStringLiteral("x.pdf")}));
    // A missing folder gives an empty line.
    QCOMPARE(InboxDisplay::attachmentLine(f->env.path(QStringLiteral("nowhere"))), QString());
}

void TestInbox::leftUnderPrivateNamesIsGivenBack_data() {
    QTest::addColumn<QString>("left");   // what a kill left; ending in "/": a folder
    QTest::addColumn<QString>("listed"); // the row it gives
    QTest::addColumn<bool>("told");      // told as back from a removal, nothing showing it copied
    // A file taken away from its name, not yet removed: in a private folder,
    // its name whole.
    QTest::newRow("taken file") << ".ormelin-retrait/R.txt"
                                << "R.txt" << false;
    // When the name is taken again, the item comes back numbered: "B (2).txt" keeps .txt at the
    // end, while "D.pdf (2)" below puts the number after the whole name.
    QTest::newRow("taken file whose name was taken again") << ".ormelin-retrait-2/B.txt"
                                                           << "B (2).txt" << false;
    // 246 L characters plus ".txt" make a 250-byte name, which must come back whole.
    const QString longName = QString(246, QLatin1Char('L')) + QStringLiteral(".txt");
    QTest::newRow("taken file of 250 bytes") << ".ormelin-retrait/" + longName << longName << false;
    // What an earlier version set aside to be removed has no note naming its
    // copy: nothing shows it is the same, it comes back whole, never removed.
    QTest::newRow("source being removed") << ".ormelin-suppression/S/"
                                          << "S" << true;
    QTest::newRow("file being removed, its name taken") << ".ormelin-suppression-3/D.pdf"
                                                        << "D.pdf (2)" << true;
    // So does an item being compared whose note is gone.
    QTest::newRow("source compared, without its note") << ".ormelin-comparaison/element/S/"
                                                       << "S" << true;
    // What an earlier version left beside the name.
    QTest::newRow("taken file, earlier form") << ".ormelin-retrait.R.txt"
                                              << "R.txt" << false;
    QTest::newRow("source being removed, earlier form") << ".ormelin-suppression.S/"
                                                        << "S" << true;
    // Names that only look alike stay as they are.
    QTest::newRow("no number") << ".ormelin-retrait-.R.txt"
                               << ".ormelin-retrait-.R.txt" << false;
    QTest::newRow("no dot") << ".ormelin-retraitR.txt"
                            << ".ormelin-retraitR.txt" << false;
}

void TestInbox::leftUnderPrivateNamesIsGivenBack() {
    QFETCH(QString, left);
    QFETCH(QString, listed);
    QFETCH(bool, told);
    const QByteArray report = hprimFile("MOREAU", "LUC", "01/02/1960", "15/03/2024");
    // A trailing slash means the kill left a folder behind, and a file half.pdf goes inside it so
    // there is content to follow.
    const bool isFolder = left.endsWith(QLatin1Char('/'));
    if (isFolder)
        write(left + QStringLiteral("half.pdf"), "h");
    else
        write(left, report);
    QStringList before;
    ReceivedRemoval::GivenBack back;
    // items gives back private leftovers before it lists, and records in back what it gave back.
    for (const InboxItem& item : InboxScan::items(import, 2026, &back))
        before.append(item.fichier());
    // Nothing stays under the private name, its folder included.
    const QStringList names = FileItem::names(import);
    const QString top = left.section(QLatin1Char('/'), 0, 0);
    QVERIFY(before.contains(listed));
    // The 18 rows of the fixture plus the one given back.
    QCOMPARE(before.size(), 19);
    // The content moves with the name: the report bytes for a file, and half.pdf inside a folder.
    QCOMPARE(TestEnv::readFile(import + QLatin1Char('/') + listed +
                               (isFolder ? QStringLiteral("/half.pdf") : QString())),
             isFolder ? QByteArray("h") : report);
    // Once the name has changed, the top-level private entry is gone, including the folder that
    // held the item.
    if (listed != left)
        QVERIFY(!names.contains(top));
    QVERIFY(back.changed.isEmpty());
    // Only items from the suppression and comparaison folders are reported in whole, under their
    // new name as UTF-8; taken files come back without being reported.
    QCOMPARE(back.whole, told ? QList<QByteArray>{listed.toUtf8()} : QList<QByteArray>());
    // Given back once: the next listing is the same, and tells nothing.
    QStringList again;
    ReceivedRemoval::GivenBack backAgain;
    for (const InboxItem& item : InboxScan::items(import, 2026, &backAgain))
        again.append(item.fichier());
    QCOMPARE(again, before);
    QVERIFY(backAgain.isEmpty());
}

void TestInbox::givingBackTellsWhetherTheFolderChanged() {
    const QString path = f->env.path(QStringLiteral("given"));
    TestEnv::writeFile(path + QStringLiteral("/.ormelin-retrait/R.txt"), "r");
    TestEnv::writeFile(path + QStringLiteral("/.ormelin-suppression/S/half.pdf"), "h");
    const QByteArray folder = FileItem::native(path);
    QStringList before = FileItem::names(path);
    before.sort();
    {
        // Nothing can get its name back: the names listed did not change.
        ReadOnlyItem readOnly(path);
        if (!readOnly.holds())
            QSKIP("no read-only folder here");
        // No rename can happen, so giveBack returns false and the names stay as they were.
        QVERIFY(!ReceivedRemoval::giveBack(folder, FileItem::rawNames(folder), Vouching::plain()));
    }
    QStringList after = FileItem::names(path);
    after.sort();
    QCOMPARE(after, before);
    // Once the folder is writable again, both items come back and giveBack returns true; a further
    // call finds nothing left and returns false.
    QVERIFY(ReceivedRemoval::giveBack(folder, FileItem::rawNames(folder), Vouching::plain()));
    after = FileItem::names(path);
    after.sort();
    QCOMPARE(after, QStringList({QStringLiteral("R.txt"), QStringLiteral("S")}));
    QVERIFY(!ReceivedRemoval::giveBack(folder, FileItem::rawNames(folder), Vouching::plain()));
}

void TestInbox::listingKilledWhileGivingBackIsToldByTheNext_data() {
    QTest::addColumn<int>("after"); // items back in view when the listing is killed
    QTest::newRow("killed once the first is back") << 1;
    // The first, a middle and the last of the kItems items.
    QTest::newRow("killed midway") << 44;
    QTest::newRow("killed once all are back") << 120;
}

void TestInbox::listingKilledWhileGivingBackIsToldByTheNext() {
    QFETCH(int, after);
    // What an earlier version set aside to be removed: each comes back whole,
    // and told.
    constexpr int kItems = 120;
    const QString folder = f->env.path(QStringLiteral("many"));
    const QByteArray native = FileItem::native(folder);
    QStringList all;
    for (int i = 0; i < kItems; ++i) {
        // Zero-padding to three digits makes sorted order follow creation order, from I000 to
        // I119.
        all.append(QStringLiteral("I%1.pdf").arg(i, 3, 10, QLatin1Char('0')));
        TestEnv::writeFile(folder + QStringLiteral("/.ormelin-suppression/") + all.last(), "i");
    }
    // The sorted names in the folder that are not private, which is what a user would see.
    const auto inView = [&] {
        QStringList names;
        for (const QString& name : FileItem::names(folder))
            if (!ReceivedRemoval::isPrivateName(FileItem::native(name)))
                names.append(name);
        names.sort();
        return names;
    };

    // A listing that tells, in a process of its own, killed once so many
    // items are back in view: what it would have told is lost with it.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        int back = 0;
        ReceivedRemoval::GivenBack lost;
        // The callback runs once for each item back in view, and on the after-th call it kills the
        // process, so the contents of lost never reach anyone.
        ReceivedRemoval::giveBack(native, FileItem::rawNames(native), Vouching::plain(), &lost,
                                  false, [&] {
                                      if (++back == after)
                                          ::kill(::getpid(), SIGKILL);
                                  });
        ::_exit(3);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);
    // Exactly after items are in view, which shows the callback fires after each item is back in
    // view, not before.
    QCOMPARE(inView().size(), after);

    // The next listing tells them all: those the killed one put back in view
    // under the names they have, those it gives back itself.
    ReceivedRemoval::GivenBack told;
    QStringList listed;
    for (const InboxItem& item : InboxScan::items(folder, 2026, &told))
        listed.append(item.fichier());
    listed.sort();
    // All 120 items are listed, and told.whole names every one, both those the child moved before
    // it died and those this listing moved itself, so what was moved before the kill must have
    // been recorded.
    QCOMPARE(listed, all);
    QStringList whole;
    for (const QByteArray& path : std::as_const(told.whole))
        whole.append(FileItem::display(path));
    whole.sort();
    QCOMPARE(whole, all);
    QVERIFY(told.changed.isEmpty() && told.received.isEmpty());
    // Nothing private stays, the record of what came back included, and
    // nothing is told twice.
    QStringList names = FileItem::names(folder);
    names.sort();
    QCOMPARE(names, all);
    ReceivedRemoval::GivenBack again;
    // A further listing sees the same 120 items and reports nothing.
    QCOMPARE(InboxScan::items(folder, 2026, &again).size(), kItems);
    QVERIFY(again.isEmpty());
}

void TestInbox::headerReadsStopAfterTheirLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("early"); // reading stops before the end
    // Line ends where a read ends: the first read of a header is 4096 bytes,
    // the others 65536.
    for (const qsizetype end : {qsizetype(4096), qsizetype(65536)}) {
        const QByteArray head(end - 1, 'a');
        const QByteArray rest(70000, 'c');
        QTest::addRow("CR LF across a read's end, at %d", int(end))
            << head + "\r\n" + QByteArray(65535, 'b') + "\n" + rest << 2 << true;
        // A lone CR at the end of a read only counts as a line end once the next byte turns out
        // not to be LF.
        QTest::addRow("lone CR at a read's end, at %d", int(end))
            << head + "\r" + QByteArray(65536, 'b') + "\n" + rest << 2 << true;
        QTest::addRow("CR at a read's end, then the next line, at %d", int(end))
            << head + "\r" + QByteArray(140000, 'b') << 1 << true;
        QTest::addRow("last line end at a read's end, at %d", int(end))
            << head + "\n" + QByteArray(140000, 'b') << 1 << true;
    }
    // Twelve short lines followed by 200000 bytes: reading stops partway into the long thirteenth
    // line.
    QTest::newRow("twelve lines, then a long one")
        << QByteArray("l\r\n").repeated(12) + QByteArray(200000, 'x') << 12 << true;
    // With no line end at all, the single line never ends, so the whole file is read.
    QTest::newRow("no line end") << QByteArray(300000, 'x') << 12 << false;
    QTest::newRow("lines ended by lone CRs")
        << QByteArray("l\r").repeated(20) + QByteArray(200000, 'x') << 12 << true;
    // -1 asks for the whole file, so all 100000 lines are read to the end.
    QTest::newRow("whole file asked") << QByteArray("l\n").repeated(100000) << -1 << false;
}

void TestInbox::headerReadsStopAfterTheirLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    QFETCH(bool, early);
    const QString path = f->env.path(QStringLiteral("header.txt"));
    TestEnv::writeFile(path, bytes);
    QByteArray regular, whole;
    // The path reader and the native reader, which also fills identity, must both stop by the same
    // rule.
    QVERIFY(FileItem::readRegular(path, regular, lines));
    FileItem::Identity identity;
    QCOMPARE(int(FileItem::readWhole(FileItem::native(path), whole, identity, {}, lines)),
             int(FileItem::Read));
    for (const QByteArray& out : {regular, whole}) {
        QVERIFY(bytes.startsWith(out));
        // early says whether the read is a strict prefix of the file.
        QCOMPARE(out.size() < bytes.size(), early);
        if (out.size() == bytes.size())
            continue;
        // Stopped only once the next line has begun: the first lines, with
        // their whole ends, are in.
        LineReader reader(out);
        QByteArrayView line;
        int count = 0;
        while (reader.next(line))
            ++count;
        // count includes the partly read next line, so it must exceed lines; the failure message
        // gives the number of bytes read.
        QVERIFY2(count > lines, qPrintable(QString::number(out.size())));
    }
}

QTEST_GUILESS_MAIN(TestInbox)
#include "tst_inbox.moc"
