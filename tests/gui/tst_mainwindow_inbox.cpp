/*
 * Exercises the main window's inbox tab from end to end. Received files are written into the
 * import folder, the tab is shown to list them, rows are selected, and the filing or attachment
 * button is pressed while the fixture's dialog script checks each message, URL and modal window
 * the code raises. Inbox extends the Program fixture with one registered patient, and can move the
 * import folder onto another file system so that filing runs by rename or by copy; bothRoads feeds
 * that choice to two tests as a data row. After filing, tests reopen the patient's dossier through
 * GestionDossier to check the stored act and its attachments, and they check what stayed in the
 * import folder. Several tests skip themselves when the host offers no lease, read-only folder,
 * second file system or change of owner.
 */
#include "app/GuiApp.h"
#include "app/SuperListBox.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/FileItem.h"
#include "platform/FolderWatch.h"
#include "platform/PlainTextArea.h"
#include "platform/TabPanel.h"
#include "support/Capabilities.h"
#include "support/HprimText.h"
#include "support/LeaseProbe.h"
#include "support/Program.h"
#include "support/ReadOnlyItem.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/InboxDisplay.h"
#include "ui/main/InboxFiling.h"
#include "ui/main/InboxScan.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/wFindDossier.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the bytes of a received report built from the given header fields and a fixed sender.
// The body lines come from HprimText::numbered with the prefix, 13 and reportLines.
// leftFilesAreToldOnce relies on a two-line body holding "ligne 14" but not "ligne 15".
QByteArray hprimFile(const QByteArray& nom, const QByteArray& prenom, const QByteArray& naissance,
                     int reportLines) {
    return HprimText{.nom = nom,
                     .prenom = prenom,
                     .naissance = naissance,
                     .emetteur = " Dr Martin ",
                     .corps = HprimText::numbered("ligne ", 13, reportLines)}
        .bytes();
}

// The program with a registered patient, Jean Dupont, born 1960-02-01.
struct Inbox : Program {
    // Holds the id that add returns for the registered patient. As a default member initializer it
    // runs for every Inbox, and tests pass it to CreateNewWDossier and InitCreate.
    qint64 dupont =
        add(QStringLiteral("Jean"), QStringLiteral("Dupont"), QStringLiteral("1960-02-01"));
    // The import folder, still empty, moved onto another file system than
    // the dossiers': filing then copies what it files across. False where
    // there is none here.
    bool importOnAnotherDisk() {
        // The folder is made under /dev/shm so that its device can differ from the data folder's.
        // It is stored in otherDisk so it outlives this call and goes away with the fixture.
        otherDisk = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/ormelin-test-XXXXXX"));
        // Only st_dev is compared. An equal device means the same file system, where filing would
        // still rename rather than copy.
        struct stat other, here;
        // Returns false if the temporary folder was not made, if either stat fails, or if both
        // paths share a device. The caller then skips its row.
        if (!otherDisk->isValid() ||
            ::stat(QFile::encodeName(otherDisk->path()).constData(), &other) != 0 ||
            ::stat(QFile::encodeName(dataFolder()).constData(), &here) != 0 ||
            other.st_dev == here.st_dev)
            return false;
        import = otherDisk->path() + QStringLiteral("/import");
        // The folder exists before it becomes the import folder, so the watch below starts on a
        // real path.
        TestEnv::makeFolder(import);
        app.fImportFolder = import;
        // Watching restarts on the new path. Its result is not checked here.
        app.importWatch().watch(QFile::encodeName(import));
        return true;
    }
    // Null unless importOnAnotherDisk was called. Owning the folder keeps the import path valid
    // for the whole test.
    std::unique_ptr<QTemporaryDir> otherDisk;
};

// A row for each road filing takes: a rename on the same disk, or a copy
// across disks.
void bothRoads() {
    // Read with QFETCH by rangerFilesTheSelectionAndListsAgain and namesThatAreNotUtf8. On the
    // true row, each of them calls importOnAnotherDisk.
    QTest::addColumn<bool>("otherDisk");
    QTest::newRow("same disk") << false;
    QTest::newRow("another disk") << true;
}

} // namespace

// Each slot builds its own Inbox or fixture, so no state passes between tests. A slot ending in
// _data supplies the rows of the slot with the same name minus the suffix.
class TestMainWindowInbox : public QObject {
    Q_OBJECT
private slots:
    void tabChangesListTheInbox();
    void selectionShowsTextAndAttachments();
    void rangerFilesTheSelectionAndListsAgain_data();
    void rangerFilesTheSelectionAndListsAgain();
    void rangerWithoutSelectionListsAgain();
    void unsetImportFolder();
    void leftFilesAreToldOnce();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void attachmentFolderNotOpenedIsTold_data();
    void attachmentFolderNotOpenedIsTold();
    void writerOfAnotherUserIsNotFiled();
    void watchThatCouldNotStartIsToldOnce();
    void hiddenItemsAreNamed();
    void givenBackIsTold();
};

// B.txt and its folder B fold into one row, because the folder holds its attachments. C has no
// report, so it is listed as a folder. .DS_Store is left out. That gives the three names checked
// below.
void TestMainWindowInbox::tabChangesListTheInbox() {
    Inbox p;
    TestEnv::writeFile(p.in(QStringLiteral("B.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 3));
    TestEnv::writeFile(p.in(QStringLiteral("B/x.pdf")), "x");
    TestEnv::writeFile(p.in(QStringLiteral("C/a.pdf")), "a");
    TestEnv::writeFile(p.in(QStringLiteral("D.pdf")), "d");
    TestEnv::writeFile(p.in(QStringLiteral(".DS_Store")), "x");
    // The files already exist, yet the list stays empty. Scanning is tied to the tab change, not
    // to building the window.
    QCOMPARE(p.w->ListeRecus->rowCountList(), 0); // nothing before the first tab change
    p.showInbox();
    QCOMPARE(p.names(),
             QStringList({QStringLiteral("B.txt"), QStringLiteral("C"), QStringLiteral("D.pdf")}));
    const int b = p.rowOf(QStringLiteral("B.txt"));
    // The first name and sender columns are read from the report header. The sender's surrounding
    // spaces from hprimFile are trimmed away.
    QCOMPARE(p.w->ListeRecus->cell(b, InboxScan::Prenom), QStringLiteral("Jean"));
    QCOMPARE(p.w->ListeRecus->cell(b, InboxScan::De), QStringLiteral("Dr Martin"));
    // A fresh listing selects nothing, so the text area is empty and filing is disabled.
    QCOMPARE(p.w->ListeRecus->selCount(), 0);
    QCOMPARE(p.w->hprimcorps->toPlainText(), QString());
    QVERIFY(!p.pjShown());
    QVERIFY(!p.w->PushButtonRanger->isEnabled());
    // Cells cannot be edited.
    const QModelIndex cell = p.w->ListeRecus->model()->index(b, InboxScan::Prenom);
    // Both the model's flags and the view's triggers are checked, so neither path allows an edit.
    QVERIFY(!(p.w->ListeRecus->model()->flags(cell) & Qt::ItemIsEditable));
    QCOMPARE(p.w->ListeRecus->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Going back to "Patients" lists the inbox again.
    TestEnv::writeFile(p.in(QStringLiteral("E.pdf")), "e");
    // Index 0 is the patients tab, and leaving the inbox rescans it. E.pdf, written after the
    // first listing, joins the earlier three rows, making four.
    p.w->TabPanel1->setCurrentIndex(0);
    QCOMPARE(p.w->ListeRecus->rowCountList(), 4);
}

void TestMainWindowInbox::selectionShowsTextAndAttachments() {
    Inbox p;
    // Sixty lines make the text longer than the view, so scrolling to the twelfth line has a
    // visible effect.
    const QByteArray bytes = hprimFile("DUPONT", "JEAN", "01/02/1960", 60);
    TestEnv::writeFile(p.in(QStringLiteral("B.txt")), bytes);
    TestEnv::writeFile(p.in(QStringLiteral("B/x.pdf")), "x");
    TestEnv::writeFile(p.in(QStringLiteral("B/.DS_Store")), "x");
    TestEnv::writeFile(p.in(QStringLiteral("C/a.pdf")), "a");
    TestEnv::writeFile(p.in(QStringLiteral("D.pdf")), "d");
    p.showInbox();

    p.selectFiles({QStringLiteral("B.txt")});
    // The report is shown as its bytes read as Latin-1, with nothing added or cut.
    QCOMPARE(p.w->hprimcorps->toPlainText(), QString::fromLatin1(bytes));
    // Shown from its twelfth line.
    const QTextBlock line12 = p.w->hprimcorps->document()->findBlockByNumber(11);
    // A first visual line above zero rules out an unscrolled view passing the next two checks.
    QVERIFY(line12.firstLineNumber() > 0);
    QCOMPARE(p.w->hprimcorps->verticalScrollBar()->value(), line12.firstLineNumber());
    // The top-left point of the view must fall inside block 11, which is the twelfth line.
    QCOMPARE(p.w->hprimcorps->cursorForPosition(QPoint(5, 5)).blockNumber(), 11);
    QVERIFY(p.pjShown());
    QVERIFY(p.w->pjbutton->isVisible());
    // The .DS_Store inside B is left out of the attachment names.
    QCOMPARE(p.w->PJnames->text(), QStringLiteral("x.pdf"));
    // The folder name is kept as raw bytes. The attachment button later opens it from these bytes.
    QCOMPARE(p.w->fPJFolderName, QByteArray("B"));
    QVERIFY(p.w->PushButtonRanger->isEnabled());
    // Exactly one open request is queued. The click must hand it the folder B as a local file URL.
    p.dialogs.script.expectOpenUrl();
    p.w->pjbutton->click();
    QCOMPARE(p.dialogs.script.openedUrls, QList<QUrl>({QUrl::fromLocalFile(p.in("B"))}));

    // A folder with no report shows the kPJSeules text along with its own attachments.
    p.selectFiles({QStringLiteral("C")});
    QCOMPARE(p.w->hprimcorps->toPlainText(), InboxDisplay::kPJSeules);
    QVERIFY(p.pjShown());
    QCOMPARE(p.w->PJnames->text(), QStringLiteral("a.pdf"));

    // A file that is neither a report nor a folder shows kNonImportable. It also clears the folder
    // name, so the button has nothing to open.
    p.selectFiles({QStringLiteral("D.pdf")});
    QCOMPARE(p.w->hprimcorps->toPlainText(), InboxDisplay::kNonImportable);
    QVERIFY(!p.pjShown());
    QCOMPARE(p.w->PJnames->text(), QString());
    QCOMPARE(p.w->fPJFolderName, QByteArray());

    // With two rows selected, no text or attachments are shown, yet filing stays enabled because
    // it acts on every selected row.
    p.selectFiles({QStringLiteral("B.txt"), QStringLiteral("C")});
    QCOMPARE(p.w->hprimcorps->toPlainText(), QString());
    QVERIFY(!p.pjShown());
    QVERIFY(p.w->PushButtonRanger->isEnabled());
    p.selectFiles({});
    QVERIFY(!p.w->PushButtonRanger->isEnabled());
    // The folder name is empty here, so the action must not use a second open request.
    p.w->pjbutton_Action(); // no folder: nothing opens

    // The row for D.pdf stays in the list after the file is deleted. Selecting it reads the file
    // again, which fails, and the area shows kIntrouvable.
    QVERIFY(QFile::remove(p.in(QStringLiteral("D.pdf"))));
    p.selectFiles({QStringLiteral("D.pdf")});
    QCOMPARE(p.w->hprimcorps->toPlainText(), InboxDisplay::kIntrouvable);
    // Fails if any expectation queued on the script was not consumed.
    VERIFY_SCRIPT_USED(p.dialogs.script);
}

void TestMainWindowInbox::rangerFilesTheSelectionAndListsAgain_data() {
    bothRoads();
}

// B.txt matches the registered patient, so it is filed with its attachment. R.txt matches nobody,
// so the search dialog opens and no choice is made. S.txt is not selected and must stay.
void TestMainWindowInbox::rangerFilesTheSelectionAndListsAgain() {
    QFETCH(bool, otherDisk);
    Inbox p;
    if (otherDisk && !p.importOnAnotherDisk())
        QSKIP("no other file system here");
    TestEnv::writeFile(p.in(QStringLiteral("B.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 3));
    TestEnv::writeFile(p.in(QStringLiteral("B/x.pdf")), "x");
    TestEnv::writeFile(p.in(QStringLiteral("R.txt")), hprimFile("MARTIN", "ANNE", "01/02/1990", 3));
    TestEnv::writeFile(p.in(QStringLiteral("S.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 1));
    // A dossier window is opened in slot 0 to show that filing closes it before writing to the
    // dossier.
    p.w->CreateNewWDossier(0, p.dupont);
    QVERIFY(p.w->fwDossier.at(0));
    p.showInbox();
    p.selectFiles({QStringLiteral("B.txt"), QStringLiteral("R.txt")});
    // R.txt has no exact match: the search dialog, closed without a choice.
    QString asked;
    // The callback records which file the dialog was opened for, then returns without a choice, so
    // R.txt stays in place.
    p.dialogs.expectModal<wFindDossier>([&](wFindDossier& d) { asked = d.fcurrentFile; });
    p.w->PushButtonRanger->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(asked, p.in(QStringLiteral("R.txt")));
    QVERIFY(!p.w->fwDossier.at(0)); // dossier windows are closed first
    // B.txt and its folder have left the list, R.txt is still there for lack of a choice, and
    // S.txt was never selected.
    QCOMPARE(p.names(), QStringList({QStringLiteral("R.txt"), QStringLiteral("S.txt")}));
    QCOMPARE(p.w->ListeRecus->selCount(), 0);
    QVERIFY(!p.w->PushButtonRanger->isEnabled());

    // The dossier is read back from the data store. InitCreate returns 0 on success here, and act
    // 1 is the filed report.
    GestionDossier d(*App::get().fGestionPatients);
    QCOMPARE(d.InitCreate(p.dupont), 0);
    Acte a;
    d.GetActe(1, a);
    // hprimFile sets no date, so this is the act date from HprimText's default header.
    QCOMPARE(a.fdateacte, QStringLiteral("2024-03-15"));
    QCOMPARE(a.fde, QStringLiteral("Dr Martin"));
    // The attachment reaches the act's own folder with the same content, on both roads.
    QCOMPARE(FileItem::names(d.attachmentFolder(1)), QStringList{QStringLiteral("x.pdf")});
    QCOMPARE(TestEnv::readFile(d.attachmentFolder(1) + QStringLiteral("/x.pdf")), QByteArray("x"));
    // Sorted before comparing, since FileItem::names gives no stated order. B.txt and B/ were
    // removed from the import folder after filing.
    QStringList left = FileItem::names(p.import);
    left.sort();
    QCOMPARE(left, QStringList({QStringLiteral("R.txt"), QStringLiteral("S.txt")}));
}

// Pressing with nothing selected only lists again. B.txt, written after the first listing, appears
// and is left on disk.
void TestMainWindowInbox::rangerWithoutSelectionListsAgain() {
    Inbox p;
    p.showInbox();
    QCOMPARE(p.w->ListeRecus->rowCountList(), 0);
    TestEnv::writeFile(p.in(QStringLiteral("B.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 3));
    p.w->RangerSelection();
    QCOMPARE(p.names(), QStringList({QStringLiteral("B.txt")}));
    QVERIFY(QFile::exists(p.in(QStringLiteral("B.txt"))));
}

void TestMainWindowInbox::unsetImportFolder() {
    Inbox p;
    TestEnv::writeFile(p.in(QStringLiteral("B.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 3));
    // With no import folder, listing, filing and the attachment action all do nothing. The file
    // written before stays untouched.
    p.app.fImportFolder.clear();
    p.showInbox();
    QCOMPARE(p.w->ListeRecus->rowCountList(), 0);
    p.w->RangerSelection();
    p.w->pjbutton_Action();
    QCOMPARE(p.w->ListeRecus->rowCountList(), 0);
    QVERIFY(QFile::exists(p.in(QStringLiteral("B.txt"))));
}

void TestMainWindowInbox::leftFilesAreToldOnce() {
    Inbox p;
    // Without a lease that reports an open writer, the code cannot tell that A and C are still
    // being written, so the test skips.
    if (!LeaseProbe::tellsWriters(p.import))
        QSKIP("no lease tells a writer here");
    TestEnv::writeFile(p.in(QStringLiteral("A.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 1));
    TestEnv::writeFile(p.in(QStringLiteral("B.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 2));
    TestEnv::writeFile(p.in(QStringLiteral("C.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 3));
    p.showInbox();
    p.selectFiles({QStringLiteral("A.txt"), QStringLiteral("B.txt"), QStringLiteral("C.txt")});
    // A and C are still being written: not filed, named in one message.
    QFile writerA(p.in(QStringLiteral("A.txt"))), writerC(p.in(QStringLiteral("C.txt")));
    // Opening for append keeps A and C open for writing through the press.
    QVERIFY(writerA.open(QIODevice::Append) && writerC.open(QIODevice::Append));
    // endOfRunMessage builds the expected text from a Left holding only beingReceived. One message
    // must name A and C together and nothing else.
    InboxFiling::Left receiving;
    receiving.beingReceived = QStringList({QStringLiteral("A.txt"), QStringLiteral("C.txt")});
    p.dialogs.script.expectMessage(InboxFiling::endOfRunMessage(receiving));
    p.w->PushButtonRanger->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    writerA.close();
    writerC.close();
    // B was filed, and A and C wait in the list.
    QCOMPARE(p.names(), QStringList({QStringLiteral("A.txt"), QStringLiteral("C.txt")}));

    // A read-only import folder: nothing stored, both named once, both still listed.
    p.selectFiles({QStringLiteral("A.txt"), QStringLiteral("C.txt")});
    // The import folder becomes read-only until release, so the files cannot be removed after
    // reading. The run reports them as notRemovable.
    ReadOnlyItem readOnly(p.import);
    if (!readOnly.holds())
        QSKIP("no read-only folder here");
    InboxFiling::Left stuck;
    stuck.notRemovable = QStringList({QStringLiteral("A.txt"), QStringLiteral("C.txt")});
    p.dialogs.script.expectMessage(InboxFiling::endOfRunMessage(stuck));
    p.w->PushButtonRanger->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    readOnly.release();
    QCOMPARE(p.names(), QStringList({QStringLiteral("A.txt"), QStringLiteral("C.txt")}));
    // Only B is in the dossier.
    GestionDossier d{*App::get().fGestionPatients};
    QCOMPARE(d.InitCreate(p.dupont), 0);
    Acte a;
    // Act 1 is B. Its two-line body reaches "ligne 14" but not "ligne 15", which tells it apart
    // from C's three lines. No act 2 exists, so neither A nor C was stored.
    QVERIFY(d.GetActe(1, a));
    QVERIFY(a.ftexte.contains(QStringLiteral("ligne 14")));
    QVERIFY(!a.ftexte.contains(QStringLiteral("ligne 15")));
    QVERIFY(!d.GetActe(2, a));
}

void TestMainWindowInbox::namesThatAreNotUtf8_data() {
    bothRoads();
}

void TestMainWindowInbox::namesThatAreNotUtf8() {
    QFETCH(bool, otherDisk);
    Inbox p;
    if (otherDisk && !p.importOnAnotherDisk())
        QSKIP("no other file system here");
    // "Résultat" written on a Latin-1 system, with its attachment folder.
    const QByteArray name = "R\xE9sultat";
    const QByteArray import = QFile::encodeName(p.import);
    TestEnv::writeFile(p.in(QStringLiteral("x")), hprimFile("DUPONT", "JEAN", "01/02/1960", 3));
    QVERIFY(::rename(QFile::encodeName(p.in(QStringLiteral("x"))).constData(),
                     (import + "/" + name + ".txt").constData()) == 0);
    QVERIFY(::mkdir((import + "/" + name).constData(), 0755) == 0);
    TestEnv::writeFile(p.in(QStringLiteral("x")), "pdf");
    QVERIFY(::rename(QFile::encodeName(p.in(QStringLiteral("x"))).constData(),
                     (import + "/" + name + "/" + name + ".pdf").constData()) == 0);
    p.showInbox();
    // U+FFFD stands in the listed name for the byte that is not valid UTF-8.
    const QString shown = QStringLiteral("R\uFFFDsultat.txt");
    QCOMPARE(p.names(), QStringList({shown}));
    QCOMPARE(p.w->ListeRecus->cell(0, InboxScan::Prenom), QStringLiteral("Jean"));
    p.selectFiles({shown});
    // The text shown is the report itself, read through the raw name behind the listed one.
    QVERIFY(p.w->hprimcorps->toPlainText().startsWith(QStringLiteral("4711")));
    QVERIFY(p.pjShown());
    QCOMPARE(p.w->PJnames->text(), QStringLiteral("R\uFFFDsultat.pdf"));
    // The folder name keeps the raw bytes rather than the shown name, so the folder can still be
    // reached.
    QCOMPARE(p.w->fPJFolderName, name);
    p.dialogs.script.expectOpenUrl();
    p.w->pjbutton->click();
    // The opened URL percent-encodes the raw byte. This shows the path was built from the bytes,
    // not from the displayed text.
    QCOMPARE(p.dialogs.script.openedUrls.value(0).toEncoded(),
             QByteArray("file://" + import.toPercentEncoding("/") + "/R%E9sultat"));

    p.w->PushButtonRanger->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.names(), QStringList());
    // rawNames lists entries by their bytes, so it would see any leftover whose name has no UTF-8
    // form.
    QVERIFY(FileItem::rawNames(import).isEmpty());
    GestionDossier d{*App::get().fGestionPatients};
    QCOMPARE(d.InitCreate(p.dupont), 0);
    const QByteArray pj = QFile::encodeName(d.attachmentFolder(1));
    QByteArray bytes;
    // The attachment is read back by its byte path. Its name has no valid UTF-8 form, so only the
    // bytes can reach it.
    QVERIFY(FileItem::readRegular(pj + "/" + name + ".pdf", bytes));
    QCOMPARE(bytes, QByteArray("pdf"));
    FileItem::removeTree(pj); // Qt's own clean-up cannot name it
}

void TestMainWindowInbox::attachmentFolderNotOpenedIsTold_data() {
    QTest::addColumn<QString>("change");  // what happens to its folder before the press
    QTest::addColumn<QByteArray>("name"); // the received file's, as the folder gives it
    QTest::addColumn<QString>("shown");   // the same name as the user reads it
    // The "none" row leaves the folder in place and answers the open request with failure. The
    // other rows put nothing, a file or a link at the folder's path.
    QTest::newRow("no file manager") << "none" << QByteArray("B") << "B";
    // "Résultat" written on a Latin-1 system.
    QTest::newRow("no file manager, name not UTF-8")
        << "none" << QByteArray("R\xE9sultat") << "R\uFFFDsultat";
    QTest::newRow("folder gone") << "gone" << QByteArray("B") << "B";
    QTest::newRow("a file in its place") << "file" << QByteArray("B") << "B";
    QTest::newRow("a link in its place") << "link" << QByteArray("B") << "B";
}

// The press on "Pièces jointes" that opens nothing tells where the folder is,
// in the document window's words; it never makes the folder nor opens what
// took its place.
void TestMainWindowInbox::attachmentFolderNotOpenedIsTold() {
    QFETCH(QString, change);
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    Inbox p;
    // The path is built from native bytes, so the row whose name is not UTF-8 creates its entries
    // under the raw name.
    const QByteArray folder = FileItem::native(p.import) + "/" + name;
    QVERIFY(FileItem::writeNew(folder + ".txt", hprimFile("DUPONT", "JEAN", "01/02/1960", 3)));
    QVERIFY(FileItem::makeFolder(folder));
    QVERIFY(FileItem::writeNew(folder + "/" + name + ".pdf", "pdf"));
    p.showInbox();
    // The row is selected by the shown name plus ".txt", because the list shows the replacement
    // character.
    p.selectFiles({shown + QStringLiteral(".txt")});
    QVERIFY(p.pjShown());

    // The link row points here, outside the import folder.
    const QString elsewhere = p.env.path(QStringLiteral("ailleurs"));
    QVERIFY(QDir().mkpath(elsewhere));
    // Every row except "none" removes the folder first. The file and link rows then put their own
    // entry at the same path.
    if (change != QLatin1String("none"))
        QVERIFY(FileItem::removeTree(folder));
    if (change == QLatin1String("file"))
        QVERIFY(FileItem::writeNew(folder, "file"));
    if (change == QLatin1String("link"))
        QCOMPARE(::symlink(FileItem::native(elsewhere).constData(), folder.constData()), 0);
    // The kind of whatever now sits at the folder path. The press must leave it unchanged.
    const FileItem::Kind left = FileItem::kind(folder);

    // Only the untouched folder gets an open request, and it is answered with failure. For the
    // other rows no open is queued, so the press is expected to give up before asking.
    if (change == QLatin1String("none"))
        p.dialogs.script.expectOpenUrl(false);
    // The message ends with the folder's path in its shown form, as the user reads it.
    p.dialogs.script.expectMessage(
        QStringLiteral("Le dossier des pièces jointes n'a pas pu être ouvert.\nVous pouvez "
                       "l'ouvrir vous-même, il se trouve ici :\n") +
        p.in(shown));
    p.w->pjbutton->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(FileItem::kind(folder), left); // nothing made, nothing removed
    FileItem::removeTree(folder);           // Qt's own clean-up cannot name it
    FileItem::removeTree(folder + ".txt");
}

// A file owned by another user, written to without a lease, is reported as being received and left
// in place. Once the writer is closed, the whole file is filed.
void TestMainWindowInbox::writerOfAnotherUserIsNotFiled() {
    Inbox p;
    const QString file = p.in(QStringLiteral("B.txt"));
    TestEnv::writeFile(file, hprimFile("DUPONT", "JEAN", "01/02/1960", 1));
    // Another user's file, which no lease of an ordinary user tells of.
    if (::chown(QFile::encodeName(file).constData(), 65534, 65534) != 0)
        QSKIP("only root gives a file to another user");
    // WithoutCapabilities takes CAP_LEASE away while it lives. holds reports whether that
    // succeeded.
    WithoutCapabilities noLease({CAP_LEASE});
    if (!noLease.holds())
        QSKIP("the lease cannot be taken away here");
    QFile writer(file);
    // The writer stays open after its flush, so the first press must treat B.txt as still being
    // received.
    QVERIFY(writer.open(QIODevice::Append) && writer.write("ligne 14\n") > 0 && writer.flush());
    p.showInbox();
    p.selectFiles({QStringLiteral("B.txt")});
    InboxFiling::Left receiving;
    receiving.beingReceived = QStringList({QStringLiteral("B.txt")});
    p.dialogs.script.expectMessage(InboxFiling::endOfRunMessage(receiving));
    p.w->PushButtonRanger->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.names(), QStringList({QStringLiteral("B.txt")}));
    // The writer done, the whole report is filed.
    QVERIFY(writer.write("ligne 15\n") > 0);
    writer.close();
    p.selectFiles({QStringLiteral("B.txt")});
    p.w->PushButtonRanger->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.names(), QStringList());
    GestionDossier d{*App::get().fGestionPatients};
    QCOMPARE(d.InitCreate(p.dupont), 0);
    Acte a;
    QVERIFY(d.GetActe(1, a));
    QVERIFY(a.ftexte.contains(QStringLiteral("ligne 15")));
}

void TestMainWindowInbox::watchThatCouldNotStartIsToldOnce() {
    Inbox p;
    // Starting the watch on an absent path fails and replaces the fixture's watch. The watch is
    // then in the NotStarted state.
    QVERIFY(!p.app.importWatch().watch(QFile::encodeName(p.in(QStringLiteral("absent")))));
    TestEnv::writeFile(p.in(QStringLiteral("A.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 1));
    TestEnv::writeFile(p.in(QStringLiteral("B.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 2));
    p.showInbox();
    // The lease vouches for both: filed, and the first filing tells that the
    // folder is not watched.
    p.selectFiles({QStringLiteral("A.txt")});
    // The Left holds only the watch state, so A's filing message must speak of that alone.
    InboxFiling::Left notWatched;
    notWatched.watch = FolderWatch::NotStarted;
    p.dialogs.script.expectMessage(InboxFiling::endOfRunMessage(notWatched));
    p.w->PushButtonRanger->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.names(), QStringList({QStringLiteral("B.txt")}));
    // Told once.
    p.selectFiles({QStringLiteral("B.txt")});
    // No message is queued for this second run, which shows the watch state is reported only on
    // the first filing.
    p.w->PushButtonRanger->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.names(), QStringList());
}

void TestMainWindowInbox::hiddenItemsAreNamed() {
    Inbox p;
    // A received file a kill left taken away, and a folder that cannot give it back.
    TestEnv::writeFile(p.in(QStringLiteral(".ormelin-retrait/R.txt")),
                       hprimFile("MARTIN", "ANNE", "01/02/1990", 1));
    {
        // The block bounds readOnly's life. The press after it relies on the folder being writable
        // again once the block ends.
        ReadOnlyItem readOnly(p.import);
        if (!readOnly.holds())
            QSKIP("no read-only folder here");
        p.showInbox();
        // The file under .ormelin-retrait is not listed, since it cannot be moved back while the
        // folder is read-only.
        QCOMPARE(p.names(), QStringList());
        InboxFiling::Left hidden;
        hidden.notGivenBack = QStringList({QStringLiteral(".ormelin-retrait/R.txt")});
        p.dialogs.script.expectMessage(InboxFiling::endOfRunMessage(hidden));
        // Called directly with nothing selected, it lists again, and the end-of-run message names
        // the entry that could not be given back.
        p.w->PushButtonRanger_Action();
        VERIFY_SCRIPT_USED(p.dialogs.script);
        QCOMPARE(p.names(), QStringList());
    }
    // Given back by the next listing; nothing left to tell.
    p.w->PushButtonRanger_Action();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // With the folder writable, the next listing moves R.txt back into the inbox, and no message
    // is expected.
    QCOMPARE(p.names(), QStringList({QStringLiteral("R.txt")}));
}

void TestMainWindowInbox::givenBackIsTold() {
    Inbox p;
    // What an earlier version left to be removed, without a note naming its
    // copy: the listing gives it back whole and tells it, once.
    TestEnv::writeFile(p.in(QStringLiteral(".ormelin-suppression/B/a.pdf")), "a");
    InboxFiling::Left listing;
    listing.uncheckedBack = QStringList({QStringLiteral("B")});
    p.dialogs.script.expectMessage(InboxFiling::endOfRunMessage(listing));
    p.showInbox();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(p.names(), QStringList({QStringLiteral("B")}));
    // A rescan on the tab change with nothing queued shows that B is reported only once.
    p.w->TabPanel1->setCurrentIndex(0);
    VERIFY_SCRIPT_USED(p.dialogs.script);

    // After filing, it joins the run's one message.
    QVERIFY(!p.app.importWatch().watch(QFile::encodeName(p.in(QStringLiteral("absent")))));
    TestEnv::writeFile(p.in(QStringLiteral("A.txt")), hprimFile("DUPONT", "JEAN", "01/02/1960", 1));
    p.showInbox();
    p.selectFiles({QStringLiteral("A.txt")});
    // Written after the selection, this leftover is restored as C by the listing that runs during
    // filing. It joins the watch state in the same message.
    TestEnv::writeFile(p.in(QStringLiteral(".ormelin-suppression.C/c.pdf")), "c");
    InboxFiling::Left run;
    run.watch = FolderWatch::NotStarted;
    run.uncheckedBack = QStringList({QStringLiteral("C")});
    p.dialogs.script.expectMessage(InboxFiling::endOfRunMessage(run));
    p.w->PushButtonRanger->click();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    // A was filed, and the restored B and C remain.
    QCOMPARE(p.names(), QStringList({QStringLiteral("B"), QStringLiteral("C")}));
}

QTEST_MAIN(TestMainWindowInbox)
#include "tst_mainwindow_inbox.moc"
