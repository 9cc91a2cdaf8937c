#include "data/Acte.h"
#include "data/DossierExport.h"
#include "data/ExportFiles.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/FileItem.h"
#include "support/StoreFixture.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kText = QStringLiteral("a\r\nb\nc\rd é€'");

Acte acte(const QString& date, const QString& texte) {
    Acte a;
    a.fdateacte = date;
    a.ftexte = texte;
    return a;
}

// Writes bytes to a file whose name is given as bytes.
bool writeRaw(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

QByteArray readRaw(const QByteArray& path) {
    QByteArray out;
    return FileItem::readRegular(path, out) ? out : QByteArray("(unreadable)");
}

QString linkTarget(const QString& path) {
    char buf[512];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    return n < 0 ? QString() : QString::fromLocal8Bit(buf, n);
}

} // namespace

class TestDossierExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void temporaryNamesLeftBeforeAreKept();
    void filtrernom_data();
    void filtrernom();
    void convertText_data();
    void convertText();
    void exportsTextsAndAttachments_data();
    void exportsTextsAndAttachments();
    void secondRunReplacesOnlyItsOwnTargets();
    void reportLines();
    void destinationInsideTheDataTree();
    void attachmentsOfOneExportedName();
    void namesThatAreNotText();
    void filesOfARunArePutInPlaceAtItsEnd();
    void eachFileOfARunIsTold();
    void replaceKilledAtEachStep_data();
    void replaceKilledAtEachStep();
    void replaceKilledTwiceWithoutSwap_data();
    void replaceKilledTwiceWithoutSwap();
    void leftoversOfEndedRunsAreRemoved();

private:
    // The export needs no application object: a register, its options and
    // the report lines it gives back.
    std::unique_ptr<StoreFixture> fx;
    ExportOptions options;
    QString fReport;
    GestionPatients& reg() { return fx->reg; }
    QString out() const { return fx->env.path("out"); }
    // Patient 1 with a text document and a document holding attachments only.
    QString makeDossier();
    // Exports patient numero's dossier, its report lines appended to report().
    void exporter(qint64 numero) {
        for (const QString& line : reg().exporter(numero, options))
            fReport += line + QLatin1Char('\n');
    }
    QString report() const { return fReport; }
    // The replace tests' folders: the earlier export, what the new one brings,
    // and a copy of the earlier one, all made.
    struct Replacing {
        QString folder, source, earlier;
    };
    Replacing makeReplacing();
};

void TestDossierExport::init() {
    fx = std::make_unique<StoreFixture>();
    TestEnv::makeFolder(out());
    QVERIFY(fx->bind());
    options = ExportOptions();
    options.destination = out();
    options.extension = ".txt";
    fReport.clear();
}

void TestDossierExport::cleanup() {
    VERIFY_SCRIPT_USED(fx->prompter);
    fx.reset();
}

QString TestDossierExport::makeDossier() {
    Patient p;
    p.fnom = "D'Arc";
    p.fprenom = "Jeanne Marie";
    p.fdatenaissance = "1412-01-06";
    if (reg().AddPatient(p) != 1)
        return QString();
    GestionDossier d(reg());
    d.InitCreate(1);
    if (d.AddActe(acte("2019-05-17", kText)) != 1 || d.AddActe(acte("", "")) != 2)
        return QString();
    const QString att = d.attachmentFolder(2);
    TestEnv::writeFile(att + "/scan 1.pdf", "%PDF");
    TestEnv::writeFile(att + "/.DS_Store", "ds");
    TestEnv::writeFile(att + "/sub dir/x", "inner");
    QFile::link("x", att + "/sub dir/lnk");
    TestEnv::writeFile(fx->env.path("outside"), "outside");
    QFile::link(fx->env.path("outside"), att + "/link");
    return out() + "/D'Arc_Jeanne_Marie_1412-01-06_1";
}

void TestDossierExport::temporaryNamesLeftBeforeAreKept() {
    // What killed runs of this process number left where the files go: files,
    // folders and dangling links under the names the export makes first, a
    // name in four left free.
    const QString folder = makeDossier();
    TestEnv::makeFolder(folder);
    const QByteArray at = FileItem::native(folder) + "/.ormelin-export-" +
                          QByteArray::number(qint64(::getpid())) + '-';
    constexpr int kLeft = 300;
    for (int k = 1; k <= kLeft; ++k) {
        const QByteArray left = at + QByteArray::number(k);
        if (k % 4 == 0)
            continue;
        if (k % 4 == 3)
            QVERIFY(writeRaw(left, "left"));
        else if (k % 4 == 1)
            QVERIFY(FileItem::makeFolder(left) && writeRaw(left + "/x", "left"));
        else
            QCOMPARE(::symlink("nowhere", left.constData()), 0);
    }
    exporter(1);
    QCOMPARE(report(), QString());
    QCOMPARE(TestEnv::readFile(folder + "/1_2019-05-17_texte.txt"),
             QByteArray("a\rb\rc\rd \xC3\xA9\xE2\x82\xAC'"));
    QCOMPARE(TestEnv::readFile(folder + "/2__PJ_sub_dir/x"), QByteArray("inner"));
    for (int k = 1; k <= kLeft; ++k) {
        const QByteArray left = at + QByteArray::number(k);
        if (k % 4 == 0)
            QVERIFY(!FileItem::exists(left));
        else if (k % 4 == 3)
            QCOMPARE(readRaw(left), QByteArray("left"));
        else if (k % 4 == 1)
            QCOMPARE(readRaw(left + "/x"), QByteArray("left"));
        else
            QCOMPARE(FileItem::kind(left), FileItem::Link);
    }
    QCOMPARE(FileItem::rawNames(FileItem::native(folder)).size(), kLeft - kLeft / 4 + 5);
}

void TestDossierExport::filtrernom_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("filtered");
    QTest::newRow("six characters") << "a:b/c\\d e*f?g"
                                    << "a_b_c_d_e_f_g";
    QTest::newRow("kept") << QStringLiteral("l'été.-_\tx") << QStringLiteral("l'été.-_\tx");
    QTest::newRow("empty") << ""
                           << "";
}

void TestDossierExport::filtrernom() {
    QFETCH(QString, in);
    QFETCH(QString, filtered);
    GestionPatients::filtrernom(in);
    QCOMPARE(in, filtered);
    GestionPatients::filtrernom(in);
    QCOMPARE(in, filtered);
}

void TestDossierExport::convertText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("eol");
    QTest::addColumn<QByteArray>("bytes");
    const QString mixed = "a\r\nb\nc\rd";
    QTest::newRow("cr") << mixed << qint64(0) << QByteArray("a\rb\rc\rd");
    QTest::newRow("crlf") << mixed << qint64(1) << QByteArray("a\r\nb\r\nc\r\nd");
    QTest::newRow("lf") << mixed << qint64(2) << QByteArray("a\nb\nc\nd");
    QTest::newRow("other index") << mixed << qint64(3) << QByteArray("a\rb\rc\rd");
    QTest::newRow("lf cr is two ends") << "a\n\rb" << qint64(2) << QByteArray("a\n\nb");
    QTest::newRow("last end kept") << "a\r\n" << qint64(1) << QByteArray("a\r\n");
}

void TestDossierExport::convertText() {
    QFETCH(QString, text);
    QFETCH(qint64, eol);
    QFETCH(QByteArray, bytes);
    QCOMPARE(DossierExport::convertText(text, 0, eol), bytes);
}

void TestDossierExport::exportsTextsAndAttachments_data() {
    QTest::addColumn<qint64>("encoding");
    QTest::addColumn<qint64>("eol");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf-8, cr") << qint64(0) << qint64(0)
                               << QByteArray("a\rb\rc\rd \xC3\xA9\xE2\x82\xAC'");
    QTest::newRow("mac roman, cr lf")
        << qint64(1) << qint64(1) << QByteArray("a\r\nb\r\nc\r\nd \x8E\xDB'");
    QTest::newRow("latin-1, lf") << qint64(2) << qint64(2) << QByteArray("a\nb\nc\nd \xE9?'");
    QTest::newRow("other indices")
        << qint64(9) << qint64(-1) << QByteArray("a\rb\rc\rd \xC3\xA9\xE2\x82\xAC'");
}

void TestDossierExport::exportsTextsAndAttachments() {
    QFETCH(qint64, encoding);
    QFETCH(qint64, eol);
    QFETCH(QByteArray, bytes);
    const QString folder = makeDossier();
    options.encoding = encoding;
    options.eol = eol;
    exporter(1);
    QCOMPARE(report(), QString());

    QCOMPARE(TestEnv::readFile(folder + "/1_2019-05-17_texte.txt"), bytes);
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QCOMPARE(names, (QStringList{"1_2019-05-17_texte.txt", "2__PJ_.DS_Store", "2__PJ_link",
                                 "2__PJ_scan_1.pdf", "2__PJ_sub_dir"}));
    QCOMPARE(TestEnv::readFile(folder + "/2__PJ_scan_1.pdf"), QByteArray("%PDF"));
    QCOMPARE(TestEnv::readFile(folder + "/2__PJ_sub_dir/x"), QByteArray("inner"));
    // Links are copied as links, their targets as written.
    QCOMPARE(linkTarget(folder + "/2__PJ_sub_dir/lnk"), QString("x"));
    QCOMPARE(linkTarget(folder + "/2__PJ_link"), fx->env.path("outside"));
}

void TestDossierExport::secondRunReplacesOnlyItsOwnTargets() {
    const QString folder = makeDossier();
    exporter(1);
    TestEnv::writeFile(folder + "/2__PJ_sub_dir/old", "old");
    TestEnv::writeFile(folder + "/keep.me", "k");
    // A link where the text file goes is replaced, never written through.
    QFile::remove(folder + "/1_2019-05-17_texte.txt");
    QVERIFY(QFile::link(fx->env.path("outside"), folder + "/1_2019-05-17_texte.txt"));
    exporter(1);
    QCOMPARE(report(), QString());
    QVERIFY(!QFileInfo::exists(folder + "/2__PJ_sub_dir/old"));
    QCOMPARE(TestEnv::readFile(folder + "/keep.me"), QByteArray("k"));
    QVERIFY(!QFileInfo(folder + "/1_2019-05-17_texte.txt").isSymLink());
    QCOMPARE(TestEnv::readFile(fx->env.path("outside")), QByteArray("outside"));
    QCOMPARE(TestEnv::readFile(folder + "/2__PJ_link"), QByteArray("outside"));
}

void TestDossierExport::reportLines() {
    const QString folder = makeDossier();

    // 1: no destination; a file where the patient folder goes.
    options.destination.clear();
    exporter(1);
    options.destination = out();
    TestEnv::writeFile(out() + "/___7", "file");
    exporter(7);
    QCOMPARE(report(), QStringLiteral("Le dossier d'exportation n'a pu être créé !\n"
                                      "Le dossier d'exportation n'a pu être créé !\n"));
    fReport.clear();

    // 2: a dossier database that does not open. 3: one without its table,
    // which does not open either. 4: one whose rows cannot be read (its
    // "table" a view that fails on its row: abs() of the lowest integer).
    TestEnv::writeFile(reg().dossierFolder(2) + "/Patient.rsdb", "letter");
    fx->prompter.expectMessage(QStringLiteral("Base de données non créée !"));
    exporter(2);
    {
        SqlDatabase db;
        TestEnv::makeFolder(reg().dossierFolder(3));
        QVERIFY(db.create(reg().dossierFolder(3) + "/Patient.rsdb"));
        QVERIFY(db.exec("create table other (x integer)"));
    }
    fx->prompter.expectMessage(QStringLiteral("Base de données non créée !"));
    exporter(3);
    {
        SqlDatabase db;
        TestEnv::makeFolder(reg().dossierFolder(4));
        QVERIFY(db.create(reg().dossierFolder(4) + "/Patient.rsdb"));
        QVERIFY(db.exec("create table t (numero integer, dateacte date, de varchar, sujet "
                        "varchar, texte varchar)"));
        QVERIFY(db.exec("insert into t values (1, '', '', '', 'x')"));
        QVERIFY(db.exec("create view actes as select * from t where abs(numero - "
                        "9223372036854775807 - 2) > 0"));
    }
    exporter(4);
    QCOMPARE(report(),
             QStringLiteral("Le dossier du patient 2 n'a pu être ouvert !\n"
                            "Le dossier du patient 3 n'a pu être ouvert !\n"
                            "Problème de requête dans la base de données du  patient 4  !\n"));
    QVERIFY(QFileInfo(out() + "/___2").isDir()); // a number without row: three empty fields
    fReport.clear();

    // 4: an extension that is no file name; a folder where the text goes.
    // 5: an attachment that cannot be copied (a pipe).
    options.extension = "/x";
    const QString fifo = reg().dossierFolder(1) + "/2/pipe";
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    exporter(1);
    options.extension = ".txt";
    QFile::remove(folder + "/1_2019-05-17_texte.txt");
    TestEnv::makeFolder(folder + "/1_2019-05-17_texte.txt");
    exporter(1);
    const QString pipeLine = "Problème d'écriture du fichier " + folder + "/2__PJ_pipe  !\n";
    QCOMPARE(report(), "Problème d'écriture du fichier " + folder + "/1_2019-05-17_texte/x  !\n" +
                           pipeLine + "Problème d'écriture du fichier " + folder +
                           "/1_2019-05-17_texte.txt  !\n" + pipeLine);
    QVERIFY(!QFileInfo::exists(folder + "/1_2019-05-17_texte"));
}

void TestDossierExport::destinationInsideTheDataTree() {
    makeDossier();
    // The destination chosen is the attachment folder being exported.
    const QString att = reg().dossierFolder(1) + "/2";
    options.destination = att;
    exporter(1);
    const QString folder = att + "/D'Arc_Jeanne_Marie_1412-01-06_1";
    QCOMPARE(report(), "Problème d'exportation du fichier " + folder + "  !\n");
    QCOMPARE(TestEnv::readFile(folder + "/2__PJ_scan_1.pdf"), QByteArray("%PDF"));
    QVERIFY(!QFileInfo::exists(folder + "/2__PJ_D'Arc_Jeanne_Marie_1412-01-06_1"));
}

void TestDossierExport::attachmentsOfOneExportedName() {
    const QString folder = makeDossier();
    const QString att = reg().dossierFolder(1) + "/2";
    TestEnv::writeFile(att + "/a b.pdf", "space");
    TestEnv::writeFile(att + "/a_b.pdf", "underscore");
    TestEnv::writeFile(att + "/a:b.pdf", "colon");
    TestEnv::writeFile(att + "/a?b.pdf/inner", "folder");
    const QString lines = "Problème d'exportation du fichier " + att + "/a?b.pdf  !\n" +
                          "Problème d'exportation du fichier " + att + "/a_b.pdf  !\n";
    // The first in the listing keeps the name; the others are named in the
    // report, on every run, and a new run still replaces the copy.
    for (int run = 0; run < 2; ++run) {
        fReport.clear();
        exporter(1);
        QCOMPARE(TestEnv::readFile(folder + "/2__PJ_a_b.pdf"), QByteArray("space"));
        QCOMPARE(report(), "Problème d'exportation du fichier " + att + "/a:b.pdf  !\n" + lines);
        TestEnv::writeFile(folder + "/2__PJ_a_b.pdf", "stale");
    }
}

void TestDossierExport::namesThatAreNotText() {
    const QString folder = makeDossier();
    // Names made on another system: Latin-1 bytes, kept and filtered as bytes.
    const QByteArray att = FileItem::native(reg().dossierFolder(1) + "/2");
    QVERIFY(writeRaw(att + "/caf\xE9.pdf", "latin"));
    QVERIFY(writeRaw(att + "/a b\xE9:c", "filtered"));
    // A copy that fails leaves nothing under its name, even for a folder
    // whose other items could be copied.
    TestEnv::writeFile(reg().dossierFolder(1) + "/2/dir/ok", "ok");
    QCOMPARE(::mkfifo(QFile::encodeName(reg().dossierFolder(1) + "/2/dir/pipe").constData(), 0600),
             0);
    exporter(1);
    const QByteArray out = FileItem::native(folder);
    QCOMPARE(readRaw(out + "/2__PJ_caf\xE9.pdf"), QByteArray("latin"));
    QCOMPARE(readRaw(out + "/2__PJ_a_b\xE9_c"), QByteArray("filtered"));
    QCOMPARE(report(), "Problème d'écriture du fichier " + folder + "/2__PJ_dir  !\n");
    QVERIFY(!FileItem::exists(out + "/2__PJ_dir"));
    // Nothing is left beside the files: no temporary item.
    for (const QByteArray& name : FileItem::rawNames(out))
        QVERIFY2(!name.startsWith("."), name.constData());
}

void TestDossierExport::filesOfARunArePutInPlaceAtItsEnd() {
    const QString folder = makeDossier();
    TestEnv::writeFile(folder + "/2__PJ_scan_1.pdf", "earlier");
    reg().beginExport();
    exporter(1);
    QCOMPARE(report(), QString());
    // Until the run ends, a final name holds nothing new: the earlier file
    // is whole, the new ones wait under temporary names.
    QCOMPARE(TestEnv::readFile(folder + "/2__PJ_scan_1.pdf"), QByteArray("earlier"));
    QVERIFY(!FileItem::exists(folder + "/1_2019-05-17_texte.txt"));
    const QStringList waiting = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System);
    QCOMPARE(waiting.size(), 6);
    QCOMPARE(waiting.filter(QStringLiteral(".ormelin-export-")).size(), 5);

    QCOMPARE(reg().endExport(), QStringList());
    QCOMPARE(QDir(folder).entryList(
                 QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
             (QStringList{"1_2019-05-17_texte.txt", "2__PJ_.DS_Store", "2__PJ_link",
                          "2__PJ_scan_1.pdf", "2__PJ_sub_dir"}));
    QCOMPARE(TestEnv::readFile(folder + "/1_2019-05-17_texte.txt"),
             QByteArray("a\rb\rc\rd \xC3\xA9\xE2\x82\xAC'"));
    QCOMPARE(TestEnv::readFile(folder + "/2__PJ_scan_1.pdf"), QByteArray("%PDF"));
    QCOMPARE(TestEnv::readFile(folder + "/2__PJ_sub_dir/x"), QByteArray("inner"));
}

void TestDossierExport::eachFileOfARunIsTold() {
    QVERIFY(!makeDossier().isEmpty());
    int told = 0;
    reg().beginExport([&told] { ++told; });
    exporter(1);
    // The text written, and each attachment file copied (".DS_Store",
    // "scan 1.pdf", "sub dir/x"; links are no files).
    QCOMPARE(told, 4);
    QCOMPARE(reg().endExport(), QStringList());
    // Then each of the five items put in place.
    QCOMPARE(told, 9);
    QCOMPARE(report(), QString());
}

namespace {

// The final names of the replace test: a folder over a folder, a file over a
// folder, a folder over a file, a file over a file, and a written text.
const QStringList kFinalNames{"A", "B", "C", "F", "T.txt"};

// What the earlier export left (in folder) and what the new one brings (in
// source): every item differs.
void makeEarlierAndNew(const QString& folder, const QString& source) {
    TestEnv::writeFile(folder + "/A/a", "old a");
    TestEnv::writeFile(folder + "/A/sub/b", "old b");
    TestEnv::writeFile(folder + "/B/x", "old x");
    TestEnv::writeFile(folder + "/C", "old c");
    TestEnv::writeFile(folder + "/F", "old f");
    TestEnv::writeFile(folder + "/T.txt", "old t");
    TestEnv::writeFile(source + "/A/a", "new a");
    TestEnv::writeFile(source + "/A/sub/b", "new b");
    TestEnv::writeFile(source + "/A/n", "new n");
    TestEnv::writeFile(source + "/B", "new b");
    TestEnv::writeFile(source + "/C/y", "new y");
    TestEnv::writeFile(source + "/F", "new f");
    TestEnv::writeFile(source + "/T.txt", "new t");
}

// The new export of the replace test, through files; true when every item
// was put in place.
bool exportNew(ExportFiles& files, const QString& folder, const QString& source) {
    const QByteArray to = FileItem::native(folder);
    const QByteArray from = FileItem::native(source);
    files.startDossier();
    for (const char* name : {"A", "B", "C", "F"})
        if (!files.copy(from + '/' + name, to + '/' + name, QString::fromLatin1(name)))
            return false;
    return files.write(to + "/T.txt", "new t") && files.finish().isEmpty();
}

QStringList allNames(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A child process of the test, waited for when it goes if nobody did before;
// until then an ended one stays a zombie.
struct Child {
    pid_t pid = -1;
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { reap(); }
    void reap() {
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// Runs the new export of the replace test in a child process that ends at the
// occurrence-th moment step of putting its items in place, as a kill would.
// run keeps the child, not waited for: true when it ended there.
bool killedAt(Child& run, const QString& folder, const QString& source, bool swapping, int step,
              int occurrence) {
    constexpr int kStopped = 42;
    run.pid = ::fork();
    if (run.pid < 0)
        return false;
    if (run.pid == 0) {
        ExportFiles files;
        files.setSwapping(swapping);
        int seen = 0;
        files.setStepHook([&](ExportFiles::Step s) {
            if (int(s) == step && ++seen == occurrence)
                ::_exit(kStopped);
        });
        ::_exit(exportNew(files, folder, source) ? 1 : 2);
    }
    siginfo_t info{};
    return ::waitid(P_PID, id_t(run.pid), &info, WEXITED | WNOWAIT) == 0 &&
           info.si_code == CLD_EXITED && info.si_status == kStopped;
}

// What is wrong with the final names of the replace test: each holds the whole
// earlier item or the whole new one; where emptyAllowed, one may be empty
// while a hidden item holds its whole earlier item. Empty when all is right.
QString notWhole(const QString& folder, const QString& source, const QString& earlier,
                 bool emptyAllowed) {
    const QStringList names = allNames(folder);
    for (const QString& name : kFinalNames) {
        const QString at = folder + '/' + name;
        const QString before = earlier + '/' + name;
        if (FileItem::exists(at)) {
            if (!FileItem::sameTree(at, source + '/' + name) && !FileItem::sameTree(at, before))
                return name + QStringLiteral(" holds neither whole item");
        } else if (!emptyAllowed ||
                   std::none_of(names.cbegin(), names.cend(), [&](const QString& h) {
                       return h.startsWith(QLatin1Char('.')) &&
                              FileItem::sameTree(folder + '/' + h, before);
                   })) {
            return name + QStringLiteral(" is empty and its earlier item gone");
        }
    }
    return QString();
}

// What the next export, putting every new item in place, leaves wrong in
// folder: each final name must hold its new item whole, and names be all
// there is. Empty when all is right.
QString afterNextExport(const QString& folder, const QString& source, bool swapping,
                        const QStringList& names) {
    ExportFiles files;
    files.setSwapping(swapping);
    if (!exportNew(files, folder, source))
        return QStringLiteral("the export failed");
    for (const QString& name : kFinalNames)
        if (!FileItem::sameTree(folder + '/' + name, source + '/' + name))
            return name + QStringLiteral(" is not the new item");
    const QStringList there = allNames(folder);
    return there == names ? QString() : QStringLiteral("names: ") + there.join(QLatin1Char(' '));
}

// A process of this program that has ended (and was waited for): its number.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

TestDossierExport::Replacing TestDossierExport::makeReplacing() {
    const Replacing r{out() + "/d", fx->env.path("new"), fx->env.path("earlier")};
    makeEarlierAndNew(r.folder, r.source);
    return FileItem::copyTree(r.folder, r.earlier) ? r : Replacing();
}

void TestDossierExport::replaceKilledAtEachStep_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<bool>("swapping");
    QTest::addColumn<QStringList>("newNames");
    QTest::addColumn<QString>("aside"); // a name whose earlier item is aside
    using S = ExportFiles::Step;
    QTest::newRow("contents flushed") << int(S::Flushed) << 1 << true << QStringList() << "";
    QTest::newRow("folder swapped with folder")
        << int(S::Swapped) << 1 << true << QStringList{"A"} << "";
    QTest::newRow("earlier folder removed")
        << int(S::EarlierRemoved) << 1 << true << QStringList{"A"} << "";
    QTest::newRow("file swapped with folder")
        << int(S::Swapped) << 2 << true << QStringList{"A", "B"} << "";
    QTest::newRow("folder swapped with file")
        << int(S::Swapped) << 3 << true << QStringList{"A", "B", "C"} << "";
    QTest::newRow("all placed, names not flushed")
        << int(S::AllPlaced) << 1 << true << kFinalNames << "";
    QTest::newRow("no swap: note of the earlier folder written")
        << int(S::NoteWritten) << 1 << false << QStringList() << "";
    QTest::newRow("no swap: earlier folder moved aside")
        << int(S::MovedAside) << 1 << false << QStringList() << "A";
    QTest::newRow("no swap: earlier file moved aside")
        << int(S::MovedAside) << 3 << false << QStringList{"A", "B"} << "C";
    QTest::newRow("no swap: new folder in place")
        << int(S::PutInPlace) << 1 << false << QStringList{"A"} << "";
    QTest::newRow("no swap: earlier folder removed")
        << int(S::EarlierRemoved) << 1 << false << QStringList{"A"} << "";
    QTest::newRow("no swap: file in place of folder")
        << int(S::PutInPlace) << 2 << false << QStringList{"A", "B"} << "";
}

void TestDossierExport::replaceKilledAtEachStep() {
    QFETCH(int, step);
    QFETCH(int, occurrence);
    QFETCH(bool, swapping);
    QFETCH(QStringList, newNames);
    QFETCH(QString, aside);
    const auto [folder, source, earlier] = makeReplacing();
    QVERIFY(!earlier.isEmpty());

    // The new export, killed at that moment of putting its items in place.
    Child run;
    QVERIFY(killedAt(run, folder, source, swapping, step, occurrence));
    run.reap();

    // Each final name holds the whole earlier item or the whole new one.
    QStringList hidden;
    for (const QString& name : allNames(folder))
        if (name.startsWith(QLatin1Char('.')))
            hidden.append(name);
    for (const QString& name : kFinalNames) {
        const QString at = folder + '/' + name;
        if (name == aside) {
            // Between the two renames where names cannot be swapped: the
            // earlier item waits whole under a temporary name.
            QVERIFY(!FileItem::exists(at));
            QVERIFY(std::any_of(hidden.cbegin(), hidden.cend(), [&](const QString& h) {
                return FileItem::sameTree(folder + '/' + h, earlier + '/' + name);
            }));
        } else if (newNames.contains(name)) {
            QVERIFY2(FileItem::sameTree(at, source + '/' + name), qPrintable(name));
        } else {
            QVERIFY2(FileItem::sameTree(at, earlier + '/' + name), qPrintable(name));
        }
    }

    // The next export puts every new item in place and removes what the
    // killed run left.
    QCOMPARE(afterNextExport(folder, source, swapping, kFinalNames), QString());
}

void TestDossierExport::replaceKilledTwiceWithoutSwap_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("firstAt");
    QTest::addColumn<int>("second"); // -1: a run that writes another file only
    QTest::addColumn<int>("secondAt");
    using S = ExportFiles::Step;
    QTest::newRow("note written; a run elsewhere") << int(S::NoteWritten) << 1 << -1 << 0;
    QTest::newRow("folder moved aside; a run elsewhere") << int(S::MovedAside) << 1 << -1 << 0;
    QTest::newRow("file moved aside; a run elsewhere") << int(S::MovedAside) << 3 << -1 << 0;
    QTest::newRow("new folder in place; a run elsewhere") << int(S::PutInPlace) << 1 << -1 << 0;
    QTest::newRow("folder moved aside; killed after the copies")
        << int(S::MovedAside) << 1 << int(S::Flushed) << 1;
    QTest::newRow("folder moved aside; killed between the renames")
        << int(S::MovedAside) << 1 << int(S::MovedAside) << 1;
    QTest::newRow("folder moved aside; killed at the next folder")
        << int(S::MovedAside) << 1 << int(S::MovedAside) << 2;
    QTest::newRow("folder moved aside; killed with the new folder in")
        << int(S::MovedAside) << 1 << int(S::PutInPlace) << 1;
    QTest::newRow("file moved aside; killed after the copies")
        << int(S::MovedAside) << 3 << int(S::Flushed) << 1;
    QTest::newRow("note written; killed between the renames")
        << int(S::NoteWritten) << 1 << int(S::MovedAside) << 1;
    QTest::newRow("new folder in place; killed at the next folder")
        << int(S::PutInPlace) << 1 << int(S::MovedAside) << 2;
}

void TestDossierExport::replaceKilledTwiceWithoutSwap() {
    QFETCH(int, first);
    QFETCH(int, firstAt);
    QFETCH(int, second);
    QFETCH(int, secondAt);
    const auto [folder, source, earlier] = makeReplacing();
    QVERIFY(!earlier.isEmpty());

    // The killed runs stay zombies until the test ends: they have ended all
    // the same.
    Child firstRun;
    QVERIFY(killedAt(firstRun, folder, source, false, first, firstAt));
    QCOMPARE(notWhole(folder, source, earlier, true), QString());
    QStringList names = kFinalNames;
    Child secondRun;
    if (second < 0) {
        // What the killed run left goes, an earlier item back under its name.
        ExportFiles files;
        files.setSwapping(false);
        QVERIFY(files.write(FileItem::native(folder) + "/U.txt", "u"));
        QCOMPARE(files.finish(), QStringList());
        QCOMPARE(notWhole(folder, source, earlier, false), QString());
        names.append(QStringLiteral("U.txt"));
        QCOMPARE(allNames(folder), names);
    } else {
        QVERIFY(killedAt(secondRun, folder, source, false, second, secondAt));
        QCOMPARE(notWhole(folder, source, earlier, true), QString());
    }

    QCOMPARE(afterNextExport(folder, source, false, names), QString());
}

void TestDossierExport::leftoversOfEndedRunsAreRemoved() {
    const QString folder = out() + "/d";
    const QString other = out() + "/other";
    TestEnv::makeFolder(other);
    const auto name = [](qint64 pid, const char* rest) {
        return ".ormelin-export-" + QByteArray::number(pid) + rest;
    };
    const QByteArray to = FileItem::native(folder);

    // Items of a run that ended: a copied folder, a file, a link.
    const pid_t ended = endedProcess();
    TestEnv::writeFile(folder + '/' + name(ended, "-1") + "/x", "left");
    TestEnv::writeFile(folder + '/' + name(ended, "-2"), "left");
    QCOMPARE(::symlink("nowhere", (to + '/' + name(ended, "-3")).constData()), 0);
    // A run still going: a process of this program, waiting on a pipe.
    int pipeFds[2];
    QCOMPARE(::pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t live = ::fork();
    QVERIFY(live >= 0);
    if (live == 0) {
        char c;
        ::close(pipeFds[1]);
        static_cast<void>(::read(pipeFds[0], &c, 1));
        ::_exit(0);
    }
    ::close(pipeFds[0]);
    TestEnv::writeFile(folder + '/' + name(live, "-1"), "live");
    // A run that ended and that its parent has not waited for yet (a zombie).
    Child zombie;
    zombie.pid = ::fork();
    QVERIFY(zombie.pid >= 0);
    if (zombie.pid == 0)
        ::_exit(0);
    siginfo_t info{};
    QCOMPARE(::waitid(P_PID, id_t(zombie.pid), &info, WEXITED | WNOWAIT), 0);
    TestEnv::writeFile(folder + '/' + name(zombie.pid, "-1"), "left");
    TestEnv::writeFile(folder + '/' + name(zombie.pid, "-2") + "/x", "left");
    // Earlier items moved aside, each with the note of its final name: back
    // under an empty name, removed where the name holds another item, kept
    // for a live run or a note that cannot be read; a note alone goes.
    const auto aside = [&](qint64 pid, const char* n, const QByteArray& finalName) {
        TestEnv::writeFile(folder + '/' + name(pid, n) + "/x", "earlier " + finalName);
        TestEnv::writeFile(folder + '/' + name(pid, n) + ".nom", finalName);
    };
    aside(ended, "-5", "E");
    aside(ended, "-6", "G");
    TestEnv::writeFile(folder + "/G", "new g");
    TestEnv::writeFile(folder + '/' + name(ended, "-7.nom"), "H");
    aside(zombie.pid, "-3", "Z");
    aside(live, "-2", "L");
    TestEnv::writeFile(folder + '/' + name(ended, "-8") + "/x", "earlier");
    TestEnv::writeFile(folder + '/' + name(ended, "-8.nom") + "/x", "M");
    // A number given again, to another program: that run has ended.
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    const bool sleeping = sleeper.waitForStarted();
    if (sleeping)
        TestEnv::writeFile(folder + '/' + name(sleeper.processId(), "-1"), "reused");
    // This process's own, and names not quite of the form.
    const QList<QByteArray> kept{name(::getpid(), "-999999"),
                                 name(ended, ""),
                                 name(ended, "-"),
                                 ".ormelin-export-0" + QByteArray::number(ended) + "-1",
                                 name(ended, "-01"),
                                 name(ended, "-1.bak"),
                                 name(ended, "-1.nom.bak"),
                                 name(ended, "-01.nom"),
                                 name(ended, "-1-2"),
                                 name(ended, "-1").mid(1),
                                 ".ormelin-export-x-1",
                                 ".ormelin-retrait." + name(ended, "-1")};
    for (const QByteArray& k : kept)
        TestEnv::writeFile(folder + '/' + QString::fromUtf8(k), "kept");
    // A folder the run does not write into.
    TestEnv::writeFile(other + '/' + name(ended, "-4"), "elsewhere");

    ExportFiles files;
    QVERIFY(files.write(to + "/t.txt", "t"));
    QCOMPARE(files.finish(), QStringList());

    QStringList expected{QStringLiteral("t.txt"), QStringLiteral("E"), QStringLiteral("G"),
                         QStringLiteral("Z")};
    for (const QByteArray& k :
         kept + QList<QByteArray>{name(live, "-1"), name(live, "-2"), name(live, "-2.nom"),
                                  name(ended, "-8"), name(ended, "-8.nom")})
        expected.append(QString::fromUtf8(k));
    expected.sort();
    QCOMPARE(allNames(folder), expected);
    QCOMPARE(TestEnv::readFile(folder + "/E/x"), QByteArray("earlier E"));
    QCOMPARE(TestEnv::readFile(folder + "/G"), QByteArray("new g"));
    QCOMPARE(TestEnv::readFile(folder + "/Z/x"), QByteArray("earlier Z"));
    QCOMPARE(allNames(other), QStringList{QString::fromUtf8(name(ended, "-4"))});

    sleeper.kill();
    sleeper.waitForFinished();
    ::close(pipeFds[1]);
    QCOMPARE(::waitpid(live, nullptr, 0), live);
    QVERIFY2(sleeping, "sleep could not be started");
}

QTEST_GUILESS_MAIN(TestDossierExport)
#include "tst_dossierexport.moc"
