/*
 * Qt Test suite that checks the application's shell windows: the preferences dialog, the about
 * window, the journal and the export report, plus the close and quit handling that OWindow windows
 * and ODialog share. Each test starts from a new GuiFixture. Its dialog script answers modal
 * dialogs through expectModal callbacks, which inspect and drive the dialog with clicks and keys
 * while it runs. Menu commands go through MenuDispatch, and results are checked on the
 * application's fields and on the preferences file in the fixture's folder. CountingWindow and
 * CountingDialog count how often each close step runs, and gCloseLog records which windows closed
 * during a quit.
 */
#include "app/GuiApp.h"
#include "app/WJournal.h"
#include "app/WRapportExportation.h"
#include "app/Wabout.h"
#include "app/wPreferences.h"
#include "platform/MenuDispatch.h"
#include "platform/OWindow.h"
#include "support/GuiFixture.h"
#include "support/ReadOnlyItem.h"
#include "ui/main/WBrisolt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>
#include <QtEndian>
#include <functional>
#include <memory>

namespace {

// Names of CountingWindow instances whose close step ran, each with "+main" added if the main
// window was still open at that moment; init clears it before every test.
QStringList gCloseLog;

// Top-level test window that counts its close steps and logs its name into gCloseLog, so tests can
// check that each close runs exactly once and before the main window closes.
class CountingWindow : public OWindow<QWidget> {
public:
    using OWindow<QWidget>::OWindow;
    // Number of times Event_Close has run; the tests expect it to stay at 1 however often closing
    // is requested.
    int closes = 0;
    // Label written to gCloseLog; quitClosesOtherWindowsFirst sets it per window so the log can
    // tell them apart.
    QString name = QStringLiteral("window");

protected:
    // Runs once per close; the suffix records whether the main window existed and had not yet
    // closed, which quitClosesOtherWindowsFirst uses to check ordering.
    void Event_Close() override {
        ++closes;
        // The main window is still there, not yet closing, when others close.
        const WBrisolt* main = WBrisolt::existing();
        gCloseLog << name + (main && !main->isClosed() ? QStringLiteral("+main") : QString());
    }
};

// Dialog counterpart of CountingWindow; it only counts, and does not log.
class CountingDialog : public ODialog {
public:
    using ODialog::ODialog;
    int closes = 0;

protected:
    void Event_Close() override { ++closes; }
};

// Delivers pending deferred deletions right away, so QPointer checks that follow can see whether a
// closed window was really deleted.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Encodes v as 8 little-endian bytes, the form the preferences file uses for its integers; for
// example, int64(1) is the byte 1 followed by seven zero bytes.
QByteArray int64(qint64 v) {
    QByteArray b(8, '\0');
    qToLittleEndian<qint64>(v, b.data());
    return b;
}

} // namespace

// Each private slot is one Qt Test case; each name ending in _data supplies the rows for the case
// of the same name.
class TestShellWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layouts_data();
    void layouts();
    void preferencesDialogShowsTheValues_data();
    void preferencesDialogShowsTheValues();
    void preferencesOkWrites();
    void preferencesFailedSaveIsTold();
    void preferencesCancelKeepsEverything_data();
    void preferencesCancelKeepsEverything();
    void preferencesButtons();
    void aboutSingleInstance();
    void pageSetup();
    void versionPage();
    void journalText();
    void journalReference();
    void exportReport();
    void closeStepRunsOnce_data();
    void closeStepRunsOnce();
    void runModalOutlivesHiding();
    void quitClosesOtherWindowsFirst();

private:
    // Rebuilt by init and destroyed by cleanup, so no application state, dialog script or files
    // carry over between tests.
    std::unique_ptr<GuiFixture> fProgram;
};

// The preferences file is written under fBrisoltFolder, so every test gets its own empty folder
// and starts with no preferences file.
void TestShellWindows::init() {
    fProgram = std::make_unique<GuiFixture>();
    fProgram->app.fBrisoltFolder = fProgram->env.path(QStringLiteral("d"));
    TestEnv::makeFolder(fProgram->app.fBrisoltFolder);
    gCloseLog.clear();
}

// Windows are deleted before the script check and before the fixture goes away, so the script is
// checked only after every window has closed.
void TestShellWindows::cleanup() {
    GuiFixture::deleteWindows();
    VERIFY_SCRIPT_USED(fProgram->dialogs.script);
    fProgram.reset();
}

// One row per control: the window class, the control's object name, its exact geometry and its
// shown text. For combo boxes the text lists all items joined by "|", and "*" means any non-empty
// text.
void TestShellWindows::layouts_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("prefs OK") << "wPreferences"
                              << "PushButton1" << QRect(549, 188, 69, 20) << "OK";
    QTest::newRow("prefs title") << "wPreferences"
                                 << "StaticText1" << QRect(20, 14, 412, 24)
                                 << QStringLiteral("Préférences d'exporation :");
    QTest::newRow("prefs extension") << "wPreferences"
                                     << "TextFieldextension" << QRect(401, 57, 81, 22) << "";
    QTest::newRow("prefs label ext")
        << "wPreferences"
        << "Labelextension" << QRect(34, 57, 359, 20)
        << QStringLiteral("Extension au nom des fichiers texte exportés :");
    QTest::newRow("prefs label set")
        << "wPreferences"
        << "Labelextension1" << QRect(94, 90, 208, 20) << QStringLiteral("Jeu de caractères :");
    QTest::newRow("prefs encoding")
        << "wPreferences"
        << "popupencoding" << QRect(314, 91, 168, 20) << "UTF-8|MacRoman|ISO-Latin1";
    QTest::newRow("prefs label eol")
        << "wPreferences"
        << "Labelextension2" << QRect(104, 122, 198, 20) << "Saut de ligne :";
    QTest::newRow("prefs eol") << "wPreferences"
                               << "popupeol" << QRect(314, 123, 168, 20)
                               << "CR (Mac)|CR LF (windows)|LF (Unix)";
    QTest::newRow("prefs cancel") << "wPreferences"
                                  << "PushButton2" << QRect(454, 188, 83, 20) << "Annuler";
    QTest::newRow("about name") << "Wabout"
                                << "StaticText1" << QRect(14, 5, 273, 25) << "Ormelin";
    QTest::newRow("about line") << "Wabout"
                                << "StaticText2" << QRect(17, 30, 266, 20)
                                << " (gestion minimale de dossiers)";
    QTest::newRow("about notice") << "Wabout"
                                  << "StaticText3" << QRect(45, 52, 211, 23) << "*";
    QTest::newRow("about version")
        << "Wabout"
        << "StaticTextversion" << QRect(14, 75, 284, 20) << "Version 1.5.2";
    QTest::newRow("journal") << "WJournal"
                             << "EditField1" << QRect(20, 14, 597, 280) << "";
    QTest::newRow("report OK") << "WRapportExportation"
                               << "PushButton1" << QRect(500, 360, 80, 20) << "OK";
    QTest::newRow("report text") << "WRapportExportation"
                                 << "TextArea1" << QRect(20, 20, 560, 328) << "";
}

// Builds a fresh window of the named class and checks its object name, title, size and whether it
// is fixed-size against the table below, then checks one child control's geometry and text.
void TestShellWindows::layouts() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    // title, size, fixed size
    const QHash<QString, std::tuple<QString, QSize, bool>> windows = {
        {"wPreferences", {QStringLiteral("Préférences"), QSize(638, 228), true}},
        {"Wabout", {QStringLiteral("À propos de Ormelin"), QSize(312, 106), true}},
        {"WJournal", {QStringLiteral("Journal"), QSize(637, 314), false}},
        {"WRapportExportation", {QStringLiteral("Rapport d'exportation"), QSize(600, 400), false}},
    };
    // Any name that is not one of the first three falls through to WRapportExportation.
    std::unique_ptr<QWidget> w;
    if (window == QLatin1String("wPreferences"))
        w = std::make_unique<wPreferences>();
    else if (window == QLatin1String("Wabout"))
        w = std::make_unique<Wabout>();
    else if (window == QLatin1String("WJournal"))
        w = std::make_unique<WJournal>();
    else
        w = std::make_unique<WRapportExportation>();
    // With delete-on-close off, the unique_ptr is the only thing that deletes the window.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    const auto [title, size, fixed] = windows.value(window);
    QCOMPARE(w->objectName(), window);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->size(), size);
    // A window counts as fixed-size when its minimum and maximum sizes are equal.
    QCOMPARE(w->minimumSize() == w->maximumSize(), fixed);

    auto* c = w->findChild<QWidget*>(control);
    QVERIFY(c);
    QCOMPARE(c->geometry(), geometry);
    // Stays empty for controls that match none of the types below; for a QLineEdit the text is not
    // compared at all.
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(c)) {
        shown = label->text();
        // Labels must show their text literally, so markup in a text is not rendered.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    } else if (auto* button = qobject_cast<QPushButton*>(c)) {
        shown = button->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        shown = items.join(QLatin1Char('|'));
        QCOMPARE(combo->currentIndex(), 0);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(c)) {
        shown = edit->toPlainText();
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    // "*" is used for the about notice, whose exact text is not pinned; only its presence is
    // checked.
    if (text == QLatin1String("*"))
        QVERIFY(!shown.isEmpty());
    else if (!qobject_cast<QLineEdit*>(c))
        QCOMPARE(shown, text);
}

// Stored encoding and eol indices, paired with the combo index the dialog is expected to show. Any
// value outside 0..2 shows as item 0.
void TestShellWindows::preferencesDialogShowsTheValues_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<qint64>("encoding");
    QTest::addColumn<qint64>("eol");
    QTest::addColumn<int>("encodingShown");
    QTest::addColumn<int>("eolShown");
    QTest::newRow("defaults") << ".txt" << qint64(0) << qint64(0) << 0 << 0;
    QTest::newRow("last items") << ".csv" << qint64(2) << qint64(2) << 2 << 2;
    QTest::newRow("middle items") << ".md" << qint64(1) << qint64(1) << 1 << 1;
    // 5 and 3 are past the three items of each combo, so both show index 0, as do the negative
    // values in the next row.
    QTest::newRow("too large") << ".x" << qint64(5) << qint64(3) << 0 << 0;
    QTest::newRow("negative") << ".x" << qint64(-1) << qint64(-7) << 0 << 0;
    QTest::newRow("not loaded") << "" << qint64(0) << qint64(0) << 0 << 0;
}

// Opens the preferences through its menu command, checks what the dialog shows, presses OK, and
// checks the fields and the bytes written to ormelin.prf.
void TestShellWindows::preferencesDialogShowsTheValues() {
    QFETCH(QString, extension);
    QFETCH(qint64, encoding);
    QFETCH(qint64, eol);
    QFETCH(int, encodingShown);
    QFETCH(int, eolShown);
    fProgram->app.fexportextension = extension;
    fProgram->app.fexportencoding = encoding;
    fProgram->app.fexporteol = eol;
    bool seen = false;
    // Runs while the dialog is modal; seen proves the dialog was actually shown.
    fProgram->dialogs.expectModal<wPreferences>([&](wPreferences& d) {
        seen = true;
        QCOMPARE(d.TextFieldextension->text(), extension);
        QCOMPARE(d.popupencoding->currentIndex(), encodingShown);
        QCOMPARE(d.popupeol->currentIndex(), eolShown);
        d.PushButton1->click();
    });
    // Through the menu command, which is not reported as handled.
    QVERIFY(!MenuDispatch::instance().dispatch(QStringLiteral("EditPrfrences")));
    QVERIFY(seen);
    // OK stores the shown indices.
    QCOMPARE(fProgram->app.fexportextension, extension);
    // Out-of-range values do not survive OK: the "too large" row stores 0 and 0 in place of 5 and
    // 3.
    QCOMPARE(fProgram->app.fexportencoding, qint64(encodingShown));
    QCOMPARE(fProgram->app.fexporteol, qint64(eolShown));
    const QByteArray ext = extension.toUtf8();
    // File layout: a 64-bit 1, a single byte holding the UTF-8 length of the extension, the
    // extension bytes, then the encoding and eol indices as 64-bit values. For ".csv" with 2 and 2
    // that is 8+1+4+8+8 = 29 bytes.
    QCOMPARE(TestEnv::readFile(fProgram->app.fBrisoltFolder + QStringLiteral("/ormelin.prf")),
             int64(1) + char(ext.size()) + ext + int64(encodingShown) + int64(eolShown));
}

// Edits every field, presses OK, then reloads from disk to show the values were written and read
// back unchanged, including a leading space and a non-ASCII character.
void TestShellWindows::preferencesOkWrites() {
    fProgram->app.LoadPreferences();
    fProgram->dialogs.expectModal<wPreferences>([](wPreferences& d) {
        d.TextFieldextension->setText(QStringLiteral(" é sans point"));
        d.popupencoding->setCurrentIndex(1);
        d.popupeol->setCurrentIndex(2);
        d.PushButton1->click();
        QVERIFY(d.isClosed());
    });
    fProgram->app.CreatePrefWindow();
    QCOMPARE(fProgram->app.fexportextension, QStringLiteral(" é sans point"));
    QCOMPARE(fProgram->app.fexportencoding, qint64(1));
    QCOMPARE(fProgram->app.fexporteol, qint64(2));
    // The next start reads them back.
    fProgram->app.LoadPreferences();
    QCOMPARE(fProgram->app.fexportextension, QStringLiteral(" é sans point"));
    QCOMPARE(fProgram->app.fexportencoding, qint64(1));
    QCOMPARE(fProgram->app.fexporteol, qint64(2));
}

// With the folder read-only the save fails. The user must get a message naming the file, the new
// values must still apply in memory, and the file on disk must keep its previous contents.
void TestShellWindows::preferencesFailedSaveIsTold() {
    const QString file = fProgram->app.fBrisoltFolder + QStringLiteral("/ormelin.prf");
    // Earlier preferences in the same layout as checked in preferencesDialogShowsTheValues:
    // extension ".csv", encoding 2, eol 1.
    const QByteArray earlier = int64(1) + QByteArray("\x04.csv") + int64(2) + int64(1);
    TestEnv::writeFile(file, earlier);
    fProgram->app.LoadPreferences();
    // ReadOnlyItem makes the folder read-only for the duration; holds() guards against a platform
    // where that cannot be enforced, which would let the save succeed.
    ReadOnlyItem readOnly(fProgram->app.fBrisoltFolder);
    QVERIFY(readOnly.holds());
    fProgram->dialogs.expectModal<wPreferences>([](wPreferences& d) {
        d.TextFieldextension->setText(QStringLiteral(".md"));
        d.popupeol->setCurrentIndex(2);
        d.PushButton1->click();
    });
    // Told while the dialog is up, naming the file; the dialog then closes
    // and what was chosen applies until the program ends.
    fProgram->dialogs.script.expectMessage(
        QStringLiteral("Les préférences n'ont pas pu être enregistrées !\n") + file +
        QStringLiteral("\nElles s'appliquent jusqu'à la fermeture du programme ; au "
                       "prochain démarrage, les préférences précédentes "
                       "reviendront."));
    fProgram->app.CreatePrefWindow();
    VERIFY_SCRIPT_USED(fProgram->dialogs.script);
    QCOMPARE(fProgram->app.fexportextension, QStringLiteral(".md"));
    QCOMPARE(fProgram->app.fexporteol, qint64(2));
    readOnly.release();
    // The file is compared only after release(), so the read is not blocked by the folder's
    // permissions.
    QCOMPARE(TestEnv::readFile(file), earlier);
    fProgram->app.LoadPreferences();
    QCOMPARE(fProgram->app.fexportextension, QStringLiteral(".csv"));
}

// The three ways of leaving the dialog without OK: the Annuler button, Escape and the window's
// close box.
void TestShellWindows::preferencesCancelKeepsEverything_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Annuler") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "closebox";
}

// Cancelling must discard edits. The out-of-range encoding 5 must stay as it was, since only OK
// rewrites the fields, and no preferences file may be created.
void TestShellWindows::preferencesCancelKeepsEverything() {
    QFETCH(QString, how);
    fProgram->app.fexportextension = QStringLiteral(".x");
    fProgram->app.fexportencoding = 5;
    fProgram->app.fexporteol = 1;
    fProgram->dialogs.expectModal<wPreferences>([&](wPreferences& d) {
        d.TextFieldextension->setText(QStringLiteral(".autre"));
        d.popupeol->setCurrentIndex(2);
        if (how == QLatin1String("button"))
            d.PushButton2->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
        QVERIFY(d.isClosed());
    });
    fProgram->app.CreatePrefWindow();
    QCOMPARE(fProgram->app.fexportextension, QStringLiteral(".x"));
    QCOMPARE(fProgram->app.fexportencoding, qint64(5));
    QCOMPARE(fProgram->app.fexporteol, qint64(1));
    // No file exists because init gave the test an empty folder and nothing was saved.
    QVERIFY(!QFileInfo::exists(fProgram->app.fBrisoltFolder + QStringLiteral("/ormelin.prf")));
}

// Checks the preferences dialog's static properties (default button, fonts, alignment, title bar
// buttons and focus order), then how Return behaves in two places.
void TestShellWindows::preferencesButtons() {
    wPreferences d;
    QVERIFY(d.PushButton1->isDefault());
    QCOMPARE(d.PushButton1->font().pixelSize(), 12);
    QCOMPARE(d.PushButton2->font().pixelSize(), 12);
    QVERIFY(d.StaticText1->font().bold());
    QCOMPARE(d.StaticText1->font().pixelSize(), 12);
    QVERIFY(d.StaticText1->wordWrap());
    QVERIFY(d.Labelextension->alignment() & Qt::AlignRight);
    QVERIFY(!d.TextFieldextension->toolTip().isEmpty());
    QVERIFY(!(d.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(d.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
    // Focus order: the order of creation.
    QStringList order;
    // Walks the focus chain once around from PushButton1 and keeps only tab-focusable widgets, so
    // labels drop out of the expected order.
    QWidget* x = d.PushButton1;
    do {
        if (x->focusPolicy() & Qt::TabFocus)
            order << x->objectName();
        x = x->nextInFocusChain();
    } while (x != d.PushButton1);
    QCOMPARE(order, QStringList({"PushButton1", "TextFieldextension", "popupencoding", "popupeol",
                                 "PushButton2"}));

    // Return in the text field answers OK; on the focused Annuler it cancels.
    fProgram->app.fexportextension = QStringLiteral(".x");
    // Each callback shows and activates the dialog itself, because key handling and focus need an
    // active window.
    fProgram->dialogs.expectModal<wPreferences>([](wPreferences& w) {
        w.TextFieldextension->setText(QStringLiteral(".ret"));
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // It opens ready for typing.
        QCOMPARE(QApplication::focusWidget(), w.TextFieldextension);
        // Return in a line edit triggers the default button, which is OK, so ".ret" is stored.
        QTest::keyClick(w.TextFieldextension, Qt::Key_Return);
        QVERIFY(w.isClosed());
    });
    fProgram->app.CreatePrefWindow();
    QCOMPARE(fProgram->app.fexportextension, QStringLiteral(".ret"));
    fProgram->dialogs.expectModal<wPreferences>([](wPreferences& w) {
        w.TextFieldextension->setText(QStringLiteral(".non"));
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // With Annuler focused, Return presses that button rather than the default one, so ".non"
        // is discarded and ".ret" remains.
        w.PushButton2->setFocus();
        QTest::keyClick(w.PushButton2, Qt::Key_Return);
        QVERIFY(w.isClosed());
    });
    fProgram->app.CreatePrefWindow();
    QCOMPARE(fProgram->app.fexportextension, QStringLiteral(".ret"));
}

// The about command returns false, like the other commands here except FileQuit. While the window
// exists, repeated commands reuse it; closing it clears the application's reference and deletes
// it.
void TestShellWindows::aboutSingleInstance() {
    MenuDispatch& menus = MenuDispatch::instance();
    QVERIFY(!fProgram->app.fAboutIsOpened);
    QVERIFY(!menus.dispatch(QStringLiteral("AppleAProposdeBrisolt")));
    QVERIFY(fProgram->app.fAboutIsOpened);
    QPointer<Wabout> first = fProgram->app.fAboutWindow;
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->StaticTextversion->text(), QStringLiteral("Version 1.5.2"));
    QCOMPARE(first->StaticText2->text(), QStringLiteral(" (gestion minimale de dossiers)"));
    QVERIFY(first->StaticText1->font().bold());
    QCOMPARE(first->StaticText1->font().pixelSize(), 12);
    QCOMPARE(first->StaticText2->font().pixelSize(), 10);
    QVERIFY(first->StaticText1->alignment() & Qt::AlignHCenter);
    QVERIFY(!(first->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(first->windowFlags() & Qt::WindowMinimizeButtonHint));

    // A second command brings the same window back.
    first->hide();
    menus.dispatch(QStringLiteral("AppleAProposdeBrisolt"));
    QCOMPARE(fProgram->app.fAboutWindow.data(), first.data());
    QVERIFY(first->isVisible());
    // Counts Wabout top-level widgets to show the second command did not create a second one.
    int abouts = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        abouts += qobject_cast<Wabout*>(w) != nullptr;
    QCOMPARE(abouts, 1);

    // Its close box clears the application's reference; the next command makes a new one.
    first->windowHandle()->close();
    QVERIFY(!fProgram->app.fAboutIsOpened);
    QVERIFY(!fProgram->app.fAboutWindow);
    // The QPointer only becomes null once the deferred deletion is delivered, which shows the
    // closed window was deleted.
    flushDeletes();
    QVERIFY(!first);
    fProgram->app.CreateAboutWindow();
    QVERIFY(fProgram->app.fAboutIsOpened);
    QVERIFY(fProgram->app.fAboutWindow);
    QCOMPARE(fProgram->app.fAboutWindow->StaticTextversion->text(),
             QStringLiteral("Version 1.5.2"));
}

// expectPageSetup(b) scripts whether the page setup dialog is confirmed. fsetupdone becomes true
// only on confirmation, and a later cancelled dialog does not reset it.
void TestShellWindows::pageSetup() {
    QVERIFY(!fProgram->app.fsetupdone);
    fProgram->dialogs.script.expectPageSetup(false);
    QVERIFY(!MenuDispatch::instance().dispatch(QStringLiteral("pagesetup")));
    QVERIFY(!fProgram->app.fsetupdone);
    fProgram->dialogs.script.expectPageSetup(true);
    fProgram->app.dopagesetup();
    QVERIFY(fProgram->app.fsetupdone);
    fProgram->dialogs.script.expectPageSetup(false);
    fProgram->app.dopagesetup();
    QVERIFY(fProgram->app.fsetupdone);
}

// The address is recorded even though opening it fails; only its parts are checked: http scheme,
// the configured host, a fixed path and no query.
void TestShellWindows::versionPage() {
    fProgram->dialogs.script.expectOpenUrl(false); // no browser: nothing happens
    QVERIFY(!MenuDispatch::instance().dispatch(QStringLiteral("Newversions")));
    // Exactly one open attempt, so a failure does not lead to a retry.
    QCOMPARE(fProgram->dialogs.script.openedUrls.size(), 1);
    const QUrl url = fProgram->dialogs.script.openedUrls.constFirst();
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QCOMPARE(url.host(), QStringLiteral(ORMELIN_VERSION_HOST));
    QCOMPARE(url.path(), QStringLiteral("/ormelin/ormelinlinux.php"));
    QVERIFY(!url.hasQuery());
}

// AppendToJournal adds a line end after every text, even one that already ends in one. So "fin\n"
// leaves a blank line, and an empty string adds an empty line. Markup is stored as literal text.
void TestShellWindows::journalText() {
    auto* j = new WJournal;
    QVERIFY(j->isVisible());
    QCOMPARE(j->EditField1->toPlainText(), QString());
    j->AppendToJournal(QStringLiteral("Dossier 12 : <b>recréé</b>"));
    j->AppendToJournal(QString());
    j->AppendToJournal(QStringLiteral("fin\n"));
    // Lines: the first text, an empty line from QString(), "fin", and a blank line from the extra
    // line end.
    QCOMPARE(j->EditField1->toPlainText(), QStringLiteral("Dossier 12 : <b>recréé</b>\n\nfin\n\n"));
    // What the user typed without a line end is continued on the same line.
    QTextCursor c(j->EditField1->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("note"));
    j->AppendToJournal(QStringLiteral(" suite"));
    QCOMPARE(j->EditField1->toPlainText(),
             QStringLiteral("Dossier 12 : <b>recréé</b>\n\nfin\n\nnote suite\n"));
}

// Links the journal to the application's WindowRef and checks that closing the window through its
// close box empties the reference.
void TestShellWindows::journalReference() {
    auto* j = new WJournal;
    fProgram->app.fjournal = WindowRef<JournalLink>(j);
    QVERIFY(fProgram->app.fjournal);
    QVERIFY(!(j->minimumSize() == j->maximumSize()));
    // Resizing keeps the text area 20 pixels from the right and bottom edges.
    j->resize(800, 500);
    // 800 - 20 left - 20 right = 760 wide; 500 - 14 top - 20 bottom = 466 high. It is waited for
    // with QTRY because the layout can update after the resize.
    QTRY_COMPARE(j->EditField1->geometry(), QRect(20, 14, 760, 466));
    j->windowHandle()->close();
    QVERIFY(!fProgram->app.fjournal);
}

// The report dialog shows the given text, has no close box and ignores Escape, so OK is the only
// way to close it. On resize the OK button keeps 20 pixels from the right and bottom edges.
void TestShellWindows::exportReport() {
    fProgram->dialogs.expectModal<WRapportExportation>([](WRapportExportation& r) {
        QCOMPARE(r.TextArea1->toPlainText(), QStringLiteral("ligne <1>\nfin\n"));
        QVERIFY(r.PushButton1->isDefault());
        QVERIFY(!(r.windowFlags() & Qt::WindowCloseButtonHint));
        r.show();
        r.resize(700, 450);
        // Button: 700 - 80 - 20 = 600 and 450 - 20 - 20 = 410.
        QTRY_COMPARE(r.PushButton1->geometry(), QRect(600, 410, 80, 20));
        // The text area keeps a 20-pixel margin on the left, top and right and 52 pixels at the
        // bottom: 700 - 40 = 660 wide and 450 - 20 - 52 = 378 high, as 600x400 gives 560x328.
        QCOMPARE(r.TextArea1->geometry(), QRect(20, 20, 660, 378));
        QTest::keyClick(&r, Qt::Key_Escape); // OK is the only way out
        QVERIFY(!r.isClosed());
        r.PushButton1->click();
        QVERIFY(r.isClosed());
    });
    WRapportExportation report;
    report.initcreate(QStringLiteral("ligne <1>\nfin\n"));
    fProgram->dialogs.runModal(report);

    fProgram->dialogs.expectModal<WRapportExportation>([](WRapportExportation& r) {
        QCOMPARE(r.TextArea1->toPlainText(), QString());
        r.PushButton1->click();
        QVERIFY(r.isClosed());
    });
    WRapportExportation empty;
    empty.initcreate(QString());
    fProgram->dialogs.runModal(empty);
}

// Every path that can close a dialog, a window or their owner, including quitting while both are
// hidden.
void TestShellWindows::closeStepRunsOnce_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"close", "close box", "accept", "reject", "done", "escape",
                            "owner closes", "quit", "quit while hidden"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// A dialog and a separate top-level window both belong to owner. Whatever path is taken, and
// whatever close requests follow, each of the three must have run its close step exactly once.
void TestShellWindows::closeStepRunsOnce() {
    QFETCH(QString, how);
    auto* owner = new CountingWindow;
    owner->show();
    auto* d = new CountingDialog(owner);
    auto* w = new CountingWindow(owner);
    w->setWindowFlag(Qt::Window);
    d->show();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Branches that close only d leave w and owner open. The later owner->close() or quit() must
    // then close them, because the final counts require exactly one close each.
    if (how == QLatin1String("close")) {
        d->close();
        w->close();
    } else if (how == QLatin1String("close box")) {
        d->windowHandle()->close();
        w->windowHandle()->close();
    } else if (how == QLatin1String("accept")) {
        d->accept();
    } else if (how == QLatin1String("reject")) {
        d->reject();
    } else if (how == QLatin1String("done")) {
        d->done(7);
    } else if (how == QLatin1String("escape")) {
        QTest::keyClick(d, Qt::Key_Escape);
    } else if (how == QLatin1String("owner closes")) {
        owner->close();
    } else if (how == QLatin1String("quit")) {
        fProgram->app.quit();
    } else {
        d->hide();
        w->hide();
        fProgram->app.quit();
    }
    // d has already closed once here, whichever branch ran.
    QCOMPARE(d->closes, 1);
    QVERIFY(d->isClosed());
    // Whatever comes next runs nothing more.
    d->close();
    d->accept();
    d->done(2);
    owner->close();
    fProgram->app.quit();
    QCOMPARE(d->closes, 1);
    // w closes either directly in its branch or through its owner, and must still count only one
    // close.
    QCOMPARE(w->closes, 1);
    QCOMPARE(owner->closes, 1);
}

// runModal must keep waiting while the dialog is merely hidden, and return only after accept runs
// the close step.
void TestShellWindows::runModalOutlivesHiding() {
    // The production seam: hiding the window does not end the wait, its close step does.
    ProductionDialogs production;
    CountingDialog d;
    QStringList steps;
    // Both timers use d as their context and fire from runModal's event loop: the first hides d
    // and queues the second, which shows d again and accepts it.
    QTimer::singleShot(0, &d, [&] {
        steps << QStringLiteral("hide");
        d.hide();
        QTimer::singleShot(0, &d, [&] {
            steps << QStringLiteral("shown again");
            d.show();
            d.accept();
        });
    });
    production.runModal(d);
    QCOMPARE(steps, QStringList({QStringLiteral("hide"), QStringLiteral("shown again")}));
    QCOMPARE(d.closes, 1);
    // After accept the dialog is hidden, and its close step ran once, even though it had been
    // hidden and shown before.
    QVERIFY(!d.isVisible());
}

// FileQuit must close every other window, visible or hidden, while the main window is still open.
// It must then close the main window and clear the journal and about references, and must not
// create a new main window afterwards.
void TestShellWindows::quitClosesOtherWindowsFirst() {
    WBrisolt* main = WBrisolt::instance();
    QVERIFY(main);
    auto* a = new CountingWindow;
    a->name = QStringLiteral("a");
    a->show();
    // Shown then hidden, so the quit must also reach windows that are not visible.
    auto* hidden = new CountingWindow;
    hidden->name = QStringLiteral("hidden");
    hidden->show();
    hidden->hide();
    auto* j = new WJournal;
    fProgram->app.fjournal = WindowRef<JournalLink>(j);
    fProgram->app.CreateAboutWindow();

    // FileQuit is the command here that reports itself as handled.
    QVERIFY(MenuDispatch::instance().dispatch(QStringLiteral("FileQuit")));
    QVERIFY(fProgram->app.isQuitting());
    // Sorted because the order between the two counting windows is not fixed; each entry must
    // carry "+main".
    gCloseLog.sort();
    QCOMPARE(gCloseLog, QStringList({QStringLiteral("a+main"), QStringLiteral("hidden+main")}));
    QVERIFY(main->isClosed());
    QVERIFY(!fProgram->app.fjournal);
    QVERIFY(!fProgram->app.fAboutIsOpened);
    // After deferred deletes, neither accessor may return a main window while the application is
    // quitting.
    flushDeletes();
    // No second main window while quitting.
    QVERIFY(!WBrisolt::existing());
    QVERIFY(!WBrisolt::instance());
    delete a;
    delete hidden;
}

QTEST_MAIN(TestShellWindows)
#include "tst_shell_windows.moc"
