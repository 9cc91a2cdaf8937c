/*
 * Tests the application's start-up step and its preferences file against a scratch tree that
 * CoreFixture builds under one test root, with folders such as prog, home/Documents and cwd.
 * Event_Open picks the default data folder, taking the one beside the program first and otherwise
 * one under home/Documents. It creates that folder and the import folder when needed and reads an
 * optional Ormelin.conf beside the program, which moves only the stores' folder. It then watches
 * the import folder, asks for one reload and loads the preferences. The preference tests call
 * LoadPreferences and SavePreferences directly on fBrisoltFolder, using the layout that prefFile
 * builds: an 8-byte version, one length byte, the extension's bytes, then two 8-byte integers.
 * Tests that change the working directory restore it right after Event_Open.
 */
#include "app/App.h"
#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/FileItem.h"
#include "platform/FolderWatch.h"
#include "support/CoreFixture.h"
#include "support/ReadOnlyItem.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <sys/resource.h>

namespace {

// The exact text the Open step shows when the configured data folder cannot be reached; tests
// compare whole strings, so any change to the message must be made here too.
const QString kUnreachable =
    QStringLiteral("Pas d'accès à la base de données indiquée dans ormelin.conf");

// Answers every message box with OK and keeps its text: for starts in which the
// stores may report their own failure.
class RecordingPrompter : public Prompter {
public:
    // Every text passed to message, in call order; tests search it for kUnreachable instead of
    // scripting each message in advance.
    QStringList messages;
    Answer message(const QString& text, Buttons) override {
        messages.append(text);
        return AnswerOk;
    }
    void beep() override {}
    // No folder is ever chosen: the result is empty, and openUrl below reports failure.
    QString chooseFolder(const QString&, const QString&, const QString&, const QString&) override {
        return QString();
    }
    bool openUrl(const QUrl&) override { return false; }
};

// The eight bytes of v in the chosen byte order, little-endian by default; int64(1) is a 01 byte
// followed by seven zero bytes.
QByteArray int64(qint64 v, bool bigEndian = false) {
    QByteArray b(8, '\0');
    if (bigEndian)
        qToBigEndian<qint64>(v, b.data());
    else
        qToLittleEndian<qint64>(v, b.data());
    return b;
}

// Builds a preferences file in the order the reader expects: version, a single length byte, the
// extension's bytes, encoding, line end. For ".csv" that is 8 + 1 + 4 + 8 + 8 = 29 bytes. The
// length is written as char(size), so callers keep extensions short.
QByteArray prefFile(const QByteArray& ext, qint64 enc, qint64 eol, bool bigEndian = false,
                    qint64 version = 1) {
    return int64(version, bigEndian) + char(ext.size()) + ext + int64(enc, bigEndian) +
           int64(eol, bigEndian);
}

// Every path under root whose name is one the stores or the Open step create.
QStringList createdStoreItems(const QString& root) {
    QStringList found;
    // Hidden entries are included and subfolders are walked, so a store file or folder made
    // anywhere below the root, even inside a dot-folder, is reported.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString name = it.fileName();
        if (name.endsWith(QLatin1String(".rsdb")) || name == QLatin1String("DossiersPatients") ||
            name == QLatin1String("OrmelinImport"))
            found.append(p);
    }
    return found;
}

} // namespace

class TestAppOpen : public QObject {
    Q_OBJECT
private slots:
    void firstStartUsesDocuments();
    void foldersNextToTheProgramComeFirst();
    void configurationMovesTheDatabasesOnly_data();
    void configurationMovesTheDatabasesOnly();
    void configurationNamingAFilePasses();
    void configurationValueTakenAsFound();
    void unreachableDataFolder_data();
    void unreachableDataFolder();

    void defaultsWrite29Bytes();
    void preferencesLayout_data();
    void preferencesLayout();
    void preferencesRead_data();
    void preferencesRead();
    void preferencesWithoutFolder();
    void failedSaveIsToldAndKeepsTheFile_data();
    void failedSaveIsToldAndKeepsTheFile();
};

void TestAppOpen::firstStartUsesDocuments() {
    CoreFixture f;
    // Nothing exists beside the program, so the Open step falls back to Documents and must create
    // both folders there.
    f.app.Event_Open();
    const QString docs = f.env.path(QStringLiteral("home/Documents"));
    QCOMPARE(f.app.fBrisoltFolder, docs + QStringLiteral("/Ormelin"));
    // The patients store is bound to the same folder as the application.
    QCOMPARE(f.app.fGestionPatients->fBrisoltFolder, f.app.fBrisoltFolder);
    QCOMPARE(f.app.fImportFolder, docs + QStringLiteral("/OrmelinImport"));
    QVERIFY(QFileInfo(f.app.fBrisoltFolder).isDir());
    QVERIFY(QFileInfo(f.app.fImportFolder).isDir());
    // Watched from the Open step on: a write there is seen.
    QCOMPARE(f.app.importWatch().folder(), FileItem::native(f.app.fImportFolder));
    // The file is written and closed first, then reopened for append: the watch must report
    // Writing while a writer holds it open and Closed once it is closed.
    TestEnv::writeFile(f.app.fImportFolder + QStringLiteral("/B.txt"), "x");
    QFile writer(f.app.fImportFolder + QStringLiteral("/B.txt"));
    QVERIFY(writer.open(QIODevice::Append) && writer.write("y") == 1 && writer.flush());
    QCOMPARE(int(f.app.importWatch().state("B.txt")), int(FolderWatch::Writing));
    writer.close();
    QCOMPARE(int(f.app.importWatch().state("B.txt")), int(FolderWatch::Closed));
    // The folders inside are watched, but for the program's own hidden ones.
    TestEnv::makeFolder(f.app.fImportFolder + QStringLiteral("/.ormelin-retrait"));
    TestEnv::makeFolder(f.app.fImportFolder + QStringLiteral("/C"));
    f.app.importWatch().state(QByteArray()); // takes them in
    TestEnv::writeFile(f.app.fImportFolder + QStringLiteral("/.ormelin-retrait/B.txt"), "x");
    TestEnv::writeFile(f.app.fImportFolder + QStringLiteral("/C/x.pdf"), "x");
    // The program's own dot-folder stays outside the watch, so a file there is Unknown, while a
    // file in an ordinary subfolder is followed.
    QCOMPARE(int(f.app.importWatch().state(".ormelin-retrait/B.txt")), int(FolderWatch::Unknown));
    QCOMPARE(int(f.app.importWatch().state("C/x.pdf")), int(FolderWatch::Closed));
    // No lapse may have been recorded during these events.
    QCOMPARE(int(f.app.importWatch().takeLapse()), int(FolderWatch::NoLapse));
    // A successful start asks for exactly one reload, with -1.
    QCOMPARE(f.main.reloads, QList<qint64>{-1});
    // The new folder holds no preferences file, so the defaults apply: ".txt", encoding 0, line
    // end 0.
    QCOMPARE(f.app.fexportextension, QStringLiteral(".txt"));
    QCOMPARE(f.app.fexportencoding, qint64(0));
    QCOMPARE(f.app.fexporteol, qint64(0));
    VERIFY_SCRIPT_USED(f.prompter);
}

void TestAppOpen::foldersNextToTheProgramComeFirst() {
    CoreFixture f;
    // Both folders beside the program exist before the start, so they are used as found and
    // nothing is made under Documents.
    const QString data = f.env.path(QStringLiteral("prog/Ormelin"));
    const QString import = f.env.path(QStringLiteral("prog/OrmelinImport"));
    TestEnv::makeFolder(data);
    TestEnv::makeFolder(import);
    TestEnv::writeFile(data + QStringLiteral("/ormelin.prf"), prefFile(".csv", 1, 2));
    // Relative names never resolve against the working directory.
    const QString cwd = f.env.path(QStringLiteral("cwd"));
    // A cwd/Ormelin decoy: if the name were resolved from the working directory, this folder would
    // be picked instead of prog/Ormelin.
    TestEnv::makeFolder(cwd + QStringLiteral("/Ormelin"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd);
    f.app.Event_Open();
    QDir::setCurrent(previous);

    QCOMPARE(f.app.fBrisoltFolder, data);
    QCOMPARE(f.app.fGestionPatients->fBrisoltFolder, data);
    QCOMPARE(f.app.fImportFolder, import);
    QVERIFY(!QFileInfo::exists(f.env.path(QStringLiteral("home/Documents/Ormelin"))));
    QVERIFY(!QFileInfo::exists(f.env.path(QStringLiteral("home/Documents/OrmelinImport"))));
    // The preferences come from prog/Ormelin/ormelin.prf, written with ".csv", 1 and 2.
    QCOMPARE(f.app.fexportextension, QStringLiteral(".csv"));
    QCOMPARE(f.app.fexportencoding, qint64(1));
    QCOMPARE(f.app.fexporteol, qint64(2));
}

void TestAppOpen::configurationMovesTheDatabasesOnly_data() {
    // value: the text between the tags; folder: relative to the test root,
    // created before the start; expected: where the stores go ("" = default).
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("absolute folder") << QByteArray("<DATAFOLDER>@/bases</DATAFOLDER>") << "bases"
                                     << "bases";
    // Text around the element and attributes on its opening tag are accepted.
    QTest::newRow("attributes and other text")
        << QByteArray("# réglage\n<conf><DATAFOLDER lieu=\"nas\">@/bases</DATAFOLDER></conf>")
        << "bases"
        << "bases";
    // Only the first DATAFOLDER counts; the second one names a folder that does not exist.
    QTest::newRow("first element counts")
        << QByteArray("<DATAFOLDER>@/bases</DATAFOLDER><DATAFOLDER>/nowhere</DATAFOLDER>")
        << "bases"
        << "bases";
    // The conf is read as UTF-8: these bytes must name the folder created as "Données".
    QTest::newRow("accented name") << QByteArray("<DATAFOLDER>@/Donn\xC3\xA9"
                                                 "es</DATAFOLDER>")
                                   << QStringLiteral("Données") << QStringLiteral("Données");
    QTest::newRow("backslash escapes")
        << QByteArray("<DATAFOLDER>@/Mon\\ Disque/\\b</DATAFOLDER>") << "Mon Disque/b"
        << "Mon Disque/b";
    // A relative value resolves against the program folder, prog.
    QTest::newRow("relative to the program")
        << QByteArray("<DATAFOLDER>bases</DATAFOLDER>") << "prog/bases"
        << "prog/bases";
    // Without a closing tag, or without the element at all, the conf is ignored and the stores
    // stay in the default folder, even though "bases" exists.
    QTest::newRow("no closing tag: ignored") << QByteArray("<DATAFOLDER>/nowhere") << "bases"
                                             << "";
    QTest::newRow("no element: ignored") << QByteArray("rien") << "bases"
                                         << "";
}

void TestAppOpen::configurationMovesTheDatabasesOnly() {
    QFETCH(QByteArray, conf);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    CoreFixture f;
    const QString d = f.env.path(QStringLiteral("prog/Ormelin"));
    TestEnv::makeFolder(d);
    TestEnv::makeFolder(f.env.path(folder));
    // Both folders get a preferences file with different values, so the extension shows which one
    // was read: ".d" from the default folder, never ".e" from the configured one.
    TestEnv::writeFile(d + QStringLiteral("/ormelin.prf"), prefFile(".d", 2, 1));
    TestEnv::writeFile(f.env.path(folder) + QStringLiteral("/ormelin.prf"), prefFile(".e", 1, 1));
    // '@' stands for the test root, so the absolute rows point inside the scratch tree.
    conf.replace('@', f.env.root().toUtf8());
    TestEnv::writeFile(f.env.path(QStringLiteral("prog/Ormelin.conf")), conf);

    f.app.Event_Open();
    // The application's own data folder is not moved; only the patients store follows the conf.
    QCOMPARE(f.app.fBrisoltFolder, d);
    QCOMPARE(f.app.fGestionPatients->fBrisoltFolder, expected.isEmpty() ? d : f.env.path(expected));
    // prog/OrmelinImport was not made, so the import folder falls back to Documents even though
    // prog/Ormelin exists.
    QCOMPARE(f.app.fImportFolder, f.env.path(QStringLiteral("home/Documents/OrmelinImport")));
    QCOMPARE(f.main.reloads, QList<qint64>{-1});
    // The preferences stay in the default data folder.
    QCOMPARE(f.app.fexportextension, QStringLiteral(".d"));
    QCOMPARE(f.app.fexportencoding, qint64(2));
    VERIFY_SCRIPT_USED(f.prompter);
}

void TestAppOpen::configurationNamingAFilePasses() {
    // Only existence is tested. The stores may then report that they cannot
    // open there; the Open step itself says nothing and goes on.
    CoreFixture f;
    // Replaces the fixture's prompter, so whatever the stores report is answered and kept for the
    // check below.
    RecordingPrompter prompter;
    f.app.setPrompter(prompter);
    const QString file = f.env.path(QStringLiteral("un-fichier"));
    TestEnv::writeFile(file, "x");
    TestEnv::writeFile(f.env.path(QStringLiteral("prog/Ormelin.conf")),
                       "<DATAFOLDER>" + file.toUtf8() + "</DATAFOLDER>");
    f.app.Event_Open();
    QVERIFY(!prompter.messages.contains(kUnreachable));
    // The file's path is handed to the store as it is.
    QCOMPARE(f.app.fGestionPatients->fBrisoltFolder, file);
    QCOMPARE(f.main.reloads, QList<qint64>{-1});
    // The default data folder under Documents is new and holds no preferences file, so the
    // defaults are loaded.
    QCOMPARE(f.app.fexportextension, QStringLiteral(".txt"));
}

void TestAppOpen::configurationValueTakenAsFound() {
    // "lnk/../data" goes through the link, as the system resolves it: to
    // far/data, not to prog/data beside lnk.
    {
        CoreFixture f;
        TestEnv::makeFolder(f.env.path(QStringLiteral("far/sub")));
        TestEnv::makeFolder(f.env.path(QStringLiteral("far/data")));
        TestEnv::makeFolder(f.env.path(QStringLiteral("prog/data")));
        // prog/lnk is a link to far/sub, so when the system walks "lnk/.." it arrives at far.
        QVERIFY(QFile::link(f.env.path(QStringLiteral("far/sub")),
                            f.env.path(QStringLiteral("prog/lnk"))));
        TestEnv::writeFile(f.env.path(QStringLiteral("prog/Ormelin.conf")),
                           "<DATAFOLDER>lnk/../data</DATAFOLDER>");
        f.app.Event_Open();
        VERIFY_SCRIPT_USED(f.prompter);
        // The value is joined to the program folder without cleaning the path; a cleaned
        // "prog/data" would put the store beside the link.
        QCOMPARE(f.app.fGestionPatients->fBrisoltFolder,
                 f.env.path(QStringLiteral("prog")) + QStringLiteral("/lnk/../data"));
        // Patients.rsdb lands in far/data, which shows that the system resolved "..", not string
        // handling.
        QVERIFY(QFile::exists(f.env.path(QStringLiteral("far/data/Patients.rsdb"))));
        QVERIFY(!QFile::exists(f.env.path(QStringLiteral("prog/data/Patients.rsdb"))));
    }
    // A name made on a Latin-1 system: the file's bytes name the folder.
    CoreFixture f;
    // FileItem works on native byte paths, so the folder is made and checked by its exact bytes
    // and never passes through a QString.
    const QByteArray folder = FileItem::native(f.env.root()) + "/Donn\xE9"
                                                               "es";
    QVERIFY(FileItem::makeFolder(folder));
    TestEnv::writeFile(f.env.path(QStringLiteral("prog/Ormelin.conf")),
                       "<DATAFOLDER>" + folder + "</DATAFOLDER>");
    f.app.Event_Open();
    VERIFY_SCRIPT_USED(f.prompter);
    // Both stores must open their files under the byte-named folder.
    QCOMPARE(FileItem::kind(folder + "/Patients.rsdb"), FileItem::RegularFile);
    QCOMPARE(FileItem::kind(folder + "/Medecins.rsdb"), FileItem::RegularFile);
    Patient p;
    p.fprenom = QStringLiteral("Jean");
    p.fnom = QStringLiteral("Dupont");
    // A patient and its dossier are created, so the DossiersPatients tree is checked under that
    // folder too.
    const qint64 n = f.app.fGestionPatients->AddPatient(p);
    QVERIFY(n > 0);
    {
        GestionDossier d{*App::get().fGestionPatients};
        // The test expects 0 from InitCreate, after which the dossier's own Patient.rsdb must
        // exist under DossiersPatients/<n>.
        QCOMPARE(d.InitCreate(n), 0);
    }
    QCOMPARE(
        FileItem::kind(folder + "/DossiersPatients/" + QByteArray::number(n) + "/Patient.rsdb"),
        FileItem::RegularFile);
    FileItem::removeTree(folder); // Qt's own clean-up cannot name it
}

void TestAppOpen::unreachableDataFolder_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("missing folder") << QByteArray("@/absent");
    // Blanks and line breaks are not trimmed, so "bases " and "bases\n" name folders that do not
    // exist, though "bases" does.
    QTest::newRow("trailing blank") << QByteArray("@/bases ");
    QTest::newRow("line break before closing tag") << QByteArray("@/bases\n");
    // An empty value counts as unreachable; it does not mean the default.
    QTest::newRow("empty value") << QByteArray("");
    // home/bases exists, yet "~" and "$HOME" are taken literally.
    QTest::newRow("no tilde expansion") << QByteArray("~/bases");
    QTest::newRow("no variable expansion") << QByteArray("$HOME");
    // "ba*" is not matched against the existing "bases".
    QTest::newRow("no glob") << QByteArray("@/ba*");
    // cwd/ailleurs exists, but relative values resolve only against the program folder.
    QTest::newRow("relative, only in the working directory") << QByteArray("ailleurs");
    QTest::newRow("relative, missing") << QByteArray("absent/sub");
}

void TestAppOpen::unreachableDataFolder() {
    QFETCH(QByteArray, value);
    CoreFixture f;
    TestEnv::makeFolder(f.env.path(QStringLiteral("bases")));
    TestEnv::makeFolder(f.env.path(QStringLiteral("home/bases")));
    TestEnv::makeFolder(f.env.path(QStringLiteral("cwd/ailleurs")));
    // '@' is the test root, as in the configuration rows.
    value.replace('@', f.env.root().toUtf8());
    TestEnv::writeFile(f.env.path(QStringLiteral("prog/Ormelin.conf")),
                       "<DATAFOLDER>" + value + "</DATAFOLDER>");
    // Each row must lead to the unreachable message.
    f.prompter.expectMessage(kUnreachable);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(f.env.path(QStringLiteral("cwd")));
    f.app.Event_Open();
    QDir::setCurrent(previous);
    VERIFY_SCRIPT_USED(f.prompter);

    // fBrisoltFolder still holds the default Documents folder, but nothing else is set up: no
    // import folder, no reload and no preferences loaded.
    QCOMPARE(f.app.fBrisoltFolder, f.env.path(QStringLiteral("home/Documents/Ormelin")));
    QVERIFY(f.app.fGestionPatients->fBrisoltFolder.isEmpty());
    QVERIFY(f.app.fImportFolder.isEmpty());
    QVERIFY(f.main.reloads.isEmpty());
    QVERIFY(f.app.fexportextension.isEmpty());
    // The stores exist, unbound: nothing was created anywhere.
    QVERIFY(f.app.fGestionPatients && f.app.fgestionmedecins);
    QVERIFY(f.app.fGestionPatients->fBrisoltFolder.isEmpty());
    QVERIFY(f.app.fgestionmedecins->fBrisoltFolder.isEmpty());
    // No .rsdb file, DossiersPatients or OrmelinImport appears anywhere under the root.
    QCOMPARE(createdStoreItems(f.env.root()), QStringList());
    // The default data folder, if it exists, stays empty.
    QCOMPARE(QDir(f.app.fBrisoltFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// ---------------------------------------------------------------- preferences

void TestAppOpen::defaultsWrite29Bytes() {
    CoreFixture f;
    // The preference tests set the folder directly instead of running Event_Open.
    f.app.fBrisoltFolder = f.env.path(QStringLiteral("d"));
    TestEnv::makeFolder(f.app.fBrisoltFolder);
    // No file exists yet, so loading gives the defaults, which are then saved.
    f.app.LoadPreferences();
    QVERIFY(f.app.SavePreferences());
    const QByteArray bytes =
        TestEnv::readFile(f.app.fBrisoltFolder + QStringLiteral("/ormelin.prf"));
    QCOMPARE(bytes.size(), 29);
    // 8 + 1 + 4 + 8 + 8 = 29 bytes: version 1, length 4, ".txt", encoding 0 and line end 0, all
    // little-endian.
    QCOMPARE(bytes, int64(1) + QByteArray("\x04.txt") + int64(0) + int64(0));
    // Replaced, not appended to.
    TestEnv::writeFile(f.app.fBrisoltFolder + QStringLiteral("/ormelin.prf"), QByteArray(500, 'z'));
    // After a 500-byte file is overwritten the result is exactly the 29 bytes again, so the old
    // tail is dropped.
    QVERIFY(f.app.SavePreferences());
    QCOMPARE(TestEnv::readFile(f.app.fBrisoltFolder + QStringLiteral("/ormelin.prf")), bytes);
}

void TestAppOpen::preferencesLayout_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("lengthByte");
    QTest::addColumn<QString>("readBack");
    // The extension is stored as UTF-8 with at most 255 bytes and is cut only at a character
    // boundary.
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("e-acute counts two bytes") << QStringLiteral(".é") << 3 << QStringLiteral(".é");
    QTest::newRow("255 bytes kept")
        << QString(255, QLatin1Char('a')) << 255 << QString(255, QLatin1Char('a'));
    QTest::newRow("300 bytes cut")
        << QString(300, QLatin1Char('a')) << 255 << QString(255, QLatin1Char('a'));
    // 200 × "é" is 400 bytes; cutting at 255 would split a two-byte character, so 254 bytes, 127
    // characters, are kept.
    QTest::newRow("cut between characters")
        << QString(200, QChar(0xE9)) << 254 << QString(127, QChar(0xE9));
    // 254 + 4 = 258 bytes; the four-byte character cannot fit whole, so it is dropped and 254
    // bytes remain.
    QTest::newRow("four-byte character not split")
        << QString(254, QLatin1Char('a')) + QStringLiteral("\U0001F600") << 254
        << QString(254, QLatin1Char('a'));
}

void TestAppOpen::preferencesLayout() {
    QFETCH(QString, extension);
    QFETCH(int, lengthByte);
    QFETCH(QString, readBack);
    CoreFixture f;
    f.app.fBrisoltFolder = f.env.path(QStringLiteral("d"));
    TestEnv::makeFolder(f.app.fBrisoltFolder);
    f.app.fexportextension = extension;
    f.app.fexportencoding = 2;
    f.app.fexporteol = 1;
    QVERIFY(f.app.SavePreferences());
    const QByteArray bytes =
        TestEnv::readFile(f.app.fBrisoltFolder + QStringLiteral("/ormelin.prf"));
    // 25 fixed bytes (8 version, 1 length, 8 encoding, 8 line end) plus the extension's stored
    // bytes.
    QCOMPARE(bytes.size(), 25 + lengthByte);
    // Byte 8, right after the version, holds the length.
    QCOMPARE(int(uchar(bytes[8])), lengthByte);
    QCOMPARE(bytes.right(16), int64(2) + int64(1));

    // The fields are cleared first, so the values checked after loading can only come from the
    // file.
    f.app.fexportextension.clear();
    f.app.fexportencoding = f.app.fexporteol = 0;
    f.app.LoadPreferences();
    QCOMPARE(f.app.fexportextension, readBack);
    QCOMPARE(f.app.fexportencoding, qint64(2));
    QCOMPARE(f.app.fexporteol, qint64(1));
}

void TestAppOpen::preferencesRead_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<qint64>("encoding");
    QTest::addColumn<qint64>("eol");
    // good is 29 bytes: version at 0–7, length at 8, ".csv" at 9–12, encoding at 13–20 and line
    // end at 21–28.
    const QByteArray good = prefFile(".csv", 2, 1);
    QTest::newRow("little-endian") << good << ".csv" << qint64(2) << qint64(1);
    // Files written big-endian must be read too.
    QTest::newRow("big-endian") << prefFile(".md", 2, 1, true) << ".md" << qint64(2) << qint64(1);
    QTest::newRow("version 7") << prefFile(".md", 1, 2, false, 7) << ".md" << qint64(1)
                               << qint64(2);
    QTest::newRow("version 7 big-endian")
        << prefFile(".md", 1, 2, true, 7) << ".md" << qint64(1) << qint64(2);
    // With this version, which is not a small number in either byte order, the row expects the
    // rest to be read little-endian.
    QTest::newRow("odd version: little-endian")
        << prefFile(".md", 1, 2, false, 0x0102030405060708) << ".md" << qint64(1) << qint64(2);
    // Encoding and line end are kept as read, even outside any known range.
    QTest::newRow("indices out of range")
        << prefFile(".x", 5, -1) << ".x" << qint64(5) << qint64(-1);
    // Bytes after the line end are ignored.
    QTest::newRow("trailing bytes ignored") << good + "junk"
                                            << ".csv" << qint64(2) << qint64(1);
    // A file too short to hold the version, or the whole extension, leaves every field at its
    // default.
    QTest::newRow("empty file") << QByteArray() << ".txt" << qint64(0) << qint64(0);
    QTest::newRow("version cut") << good.left(5) << ".txt" << qint64(0) << qint64(0);
    QTest::newRow("version only") << good.left(8) << ".txt" << qint64(0) << qint64(0);
    // At 11 bytes the length byte says 4 but only 2 extension bytes follow, so nothing is taken.
    QTest::newRow("length runs past the end") << good.left(11) << ".txt" << qint64(0) << qint64(0);
    // Fields that are whole before the cut are kept: at 17 bytes ".csv" is complete but the
    // encoding has only 4 of its 8 bytes, so encoding and line end stay 0.
    QTest::newRow("encoding cut") << good.left(17) << ".csv" << qint64(0) << qint64(0);
    // At 28 bytes the encoding is whole (2) and only the line end, with 7 of its 8 bytes, is lost.
    QTest::newRow("line end cut") << good.left(28) << ".csv" << qint64(2) << qint64(0);
}

void TestAppOpen::preferencesRead() {
    QFETCH(QByteArray, file);
    QFETCH(QString, extension);
    QFETCH(qint64, encoding);
    QFETCH(qint64, eol);
    CoreFixture f;
    f.app.fBrisoltFolder = f.env.path(QStringLiteral("d"));
    TestEnv::writeFile(f.app.fBrisoltFolder + QStringLiteral("/ormelin.prf"), file);
    // Loading starts from the defaults and replaces each field that the file holds whole.
    f.app.LoadPreferences();
    QCOMPARE(f.app.fexportextension, extension);
    QCOMPARE(f.app.fexportencoding, encoding);
    QCOMPARE(f.app.fexporteol, eol);
}

void TestAppOpen::preferencesWithoutFolder() {
    CoreFixture f;
    f.app.fexportextension = QStringLiteral(".x");
    f.app.LoadPreferences(); // no default data folder: the defaults
    QCOMPARE(f.app.fexportextension, QStringLiteral(".txt"));
    QString error;
    QVERIFY(!f.app.SavePreferences(&error)); // nothing to write into
    QVERIFY(error.startsWith(QStringLiteral("Les préférences n'ont pas pu être "
                                            "enregistrées !\nElles s'appliquent")));

    const QString missing = f.env.path(QStringLiteral("absent"));
    f.app.fBrisoltFolder = missing;
    f.app.fexportextension = QStringLiteral(".y");
    // A missing folder makes the save fail, and the save does not create the folder.
    QVERIFY(!f.app.SavePreferences());
    QVERIFY(!QFileInfo::exists(missing));
    // Loading from the missing folder also resets to the defaults, so ".y" is dropped.
    f.app.LoadPreferences();
    QCOMPARE(f.app.fexportextension, QStringLiteral(".txt"));

    // An unreadable file (here a folder of that name) keeps the defaults.
    f.app.fBrisoltFolder = f.env.path(QStringLiteral("d"));
    TestEnv::makeFolder(f.app.fBrisoltFolder + QStringLiteral("/ormelin.prf"));
    f.app.LoadPreferences();
    QCOMPARE(f.app.fexportextension, QStringLiteral(".txt"));
}

void TestAppOpen::failedSaveIsToldAndKeepsTheFile_data() {
    QTest::addColumn<QString>("cause");
    // Three ways for the save to fail: the folder cannot be written, the write stops after 10
    // bytes, or a folder stands under the file's name.
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("write cut short (file size limit)") << "size limit";
    QTest::newRow("a folder under its name") << "folder";
}

void TestAppOpen::failedSaveIsToldAndKeepsTheFile() {
    QFETCH(QString, cause);
    CoreFixture f;
    const QString folder = f.env.path(QStringLiteral("d"));
    const QString file = folder + QStringLiteral("/ormelin.prf");
    f.app.fBrisoltFolder = folder;
    // The earlier file takes 31 bytes (6 for ".avant"); the new one takes 32, because "è" is two
    // bytes in ".après".
    const QByteArray earlier = prefFile(".avant", 2, 1);
    if (cause == QLatin1String("folder"))
        TestEnv::makeFolder(file);
    else
        TestEnv::writeFile(file, earlier);
    f.app.fexportextension = QStringLiteral(".après");
    f.app.fexportencoding = 1;
    f.app.fexporteol = 2;

    QString error;
    bool saved = true;
    if (cause == QLatin1String("read-only")) {
        // The folder is read-only only within this scope, and the save runs inside it.
        ReadOnlyItem readOnly(folder);
        QVERIFY(readOnly.holds());
        saved = f.app.SavePreferences(&error);
    } else if (cause == QLatin1String("size limit")) {
        // Writes past 10 bytes fail (EFBIG) instead of raising the signal.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        // SIGXFSZ is ignored, and the former handler is kept so it can be restored below.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // 10 bytes is far below the 32 bytes of the new file.
        small.rlim_cur = 10;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        saved = f.app.SavePreferences(&error);
        ::setrlimit(RLIMIT_FSIZE, &before);
        // The limit and the handler are put back before any check, so later writes in the run are
        // not cut short.
        std::signal(SIGXFSZ, handler);
    } else {
        saved = f.app.SavePreferences(&error);
    }
    QVERIFY(!saved);
    // The message names the file's full path and says the new preferences last only until the
    // program closes.
    QCOMPARE(error, QStringLiteral("Les préférences n'ont pas pu être "
                                   "enregistrées !\n") +
                        file +
                        QStringLiteral("\nElles s'appliquent jusqu'à la fermeture du "
                                       "programme ; au prochain démarrage, les "
                                       "préférences précédentes "
                                       "reviendront."));
    // The earlier file stays whole, and nothing is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("ormelin.prf")});
    if (cause == QLatin1String("folder")) {
        // The folder named ormelin.prf is left in place.
        QVERIFY(QFileInfo(file).isDir());
    } else {
        // The earlier bytes are unchanged and load back as ".avant", so the failed save neither
        // truncated nor partly overwrote the file.
        QCOMPARE(TestEnv::readFile(file), earlier);
        f.app.LoadPreferences();
        QCOMPARE(f.app.fexportextension, QStringLiteral(".avant"));
    }
}

QTEST_GUILESS_MAIN(TestAppOpen)
#include "tst_app_open.moc"
