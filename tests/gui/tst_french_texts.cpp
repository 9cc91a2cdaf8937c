/*
 * Checks that, on a system whose locale is English, the program's dialogs and standard Qt widgets
 * show French texts once Translations::installFrench has run: message box buttons, a line edit's
 * context menu, page setup, the folder chooser and the print dialog. whileModal is the shared
 * harness: each test gathers texts inside its look lambda while the dialog is open, then compares
 * them after show returns. main forces an English environment before the application is built.
 * initTestCase then checks that the system locale stayed English while the default locale became
 * French, and every later test relies on that order.
 */
#include "platform/Dialogs.h"
#include "platform/Translations.h"

#include "support/CellMargins.h"
#include "support/TestEnv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>

namespace {

// Runs look on the modal dialog that show() brings up, then closes it, so that a
// missing dialog fails the test instead of blocking it.
void whileModal(const std::function<void(QWidget&)>& look, const std::function<void()>& show) {
    // Turns true only inside the queued callback, once a modal widget is found.
    bool seen = false;
    // A zero-delay timer fires only once an event loop runs, here the modal dialog's own loop
    // started by show, so look sees the dialog while it is open.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = true;
        look(*modal);
        // Message boxes are ended with done(0), other dialogs rejected; either way show returns
        // and the check below runs.
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->done(0);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    show();
    QVERIFY2(seen, "no modal dialog came up");
}

} // namespace

class TestFrenchTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Checked before French is installed, so a pass shows the French texts come from
        // installFrench and not from the machine.
        QCOMPARE(QLocale::system().name(), QStringLiteral("en_US"));
        QVERIFY2(Translations::installFrench(*qApp), "Qt's French translation is not installed");
        QCOMPARE(QLocale().name(), QStringLiteral("fr_FR"));
    }

    void messageBoxButtons_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("OK") << int(Prompter::Ok) << QStringList{QStringLiteral("OK")};
        QTest::newRow("OK, Annuler")
            << int(Prompter::OkCancel)
            << QStringList{QStringLiteral("OK"), QStringLiteral("Annuler")};
        // The expected Yes and No captions keep the ampersand that marks their shortcut letter,
        // unlike OK and Annuler.
        QTest::newRow("Oui, Non") << int(Prompter::YesNo)
                                  << QStringList{QStringLiteral("&Oui"), QStringLiteral("&Non")};
    }
    void messageBoxButtons() {
        QFETCH(int, buttons);
        QFETCH(QStringList, captions);
        QStringList shown;
        ProductionDialogs dialogs;
        whileModal(
            [&](QWidget& modal) {
                auto* box = qobject_cast<QMessageBox*>(&modal);
                QVERIFY(box);
                for (QAbstractButton* b : box->buttons())
                    shown << b->text();
            },
            [&] { dialogs.message(QStringLiteral("Question ?"), Prompter::Buttons(buttons)); });
        // Both lists are sorted so that the order in which the box lays out its buttons does not
        // matter.
        shown.sort();
        captions.sort();
        QCOMPARE(shown, captions);
    }

    void lineEditMenu() {
        QLineEdit field;
        field.setText(QStringLiteral("Dupont"));
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                items << a->text().section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(items, (QStringList{QStringLiteral("&Annuler"), QStringLiteral("&Rétablir"),
                                     QStringLiteral("Co&uper"), QStringLiteral("Cop&ier"),
                                     QStringLiteral("Co&ller"), QStringLiteral("Supprimer"),
                                     QStringLiteral("Tout sélectionner")}));
    }

    void pageSetup() {
        QPrinter printer;
        ProductionDialogs dialogs;
        QString title;
        QStringList buttons;
        whileModal(
            [&](QWidget& modal) {
                title = modal.windowTitle();
                for (QPushButton* b : modal.findChildren<QPushButton*>())
                    buttons << b->text();
            },
            [&] { dialogs.pageSetup(printer); });
        QCOMPARE(title, QStringLiteral("Mise en page"));
        // Only the presence of Annuler is required; the failure message lists every button caption
        // found.
        QVERIFY2(buttons.contains(QStringLiteral("Annuler")), qPrintable(buttons.join(u',')));
    }

    // The export's folder chooser: headings, a folder's type and date.
    void folderChooser() {
        TestEnv env;
        const QString root = env.path(QStringLiteral("export"));
        // One subfolder, so that the chooser lists exactly one row.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Dossiers")));
        // Read after the folder is made, to build the date the chooser should show.
        const QDateTime changed = QFileInfo(root + QStringLiteral("/Dossiers")).lastModified();
        ProductionDialogs dialogs;
        QStringList headings, row, types, tips;
        int dateRoom = 0, dateWidth = 0;
        whileModal(
            [&](QWidget& modal) {
                auto* chooser = qobject_cast<QFileDialog*>(&modal);
                QVERIFY(chooser);
                QAbstractItemView* view = nullptr;
                for (QAbstractItemView* v : chooser->findChildren<QAbstractItemView*>())
                    if (v->objectName() == QLatin1String("treeView"))
                        view = v;
                QVERIFY(view);
                // Polled, since the chooser's model may fill its rows only after the dialog shows.
                QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
                const QAbstractItemModel* m = view->model();
                for (int c = 0; c < m->columnCount(view->rootIndex()); ++c) {
                    headings << m->headerData(c, Qt::Horizontal).toString();
                    row << m->index(0, c, view->rootIndex()).data().toString();
                }
                // The date whole in its column.
                dateRoom =
                    qobject_cast<QTreeView*>(view)->header()->sectionSize(3) - cellMargins(*view);
                dateWidth = view->fontMetrics().horizontalAdvance(row.value(3));
                for (QComboBox* box :
                     chooser->findChildren<QComboBox*>(QStringLiteral("fileTypeCombo")))
                    for (int i = 0; i < box->count(); ++i)
                        types << box->itemText(i);
                for (QAbstractButton* b : chooser->findChildren<QAbstractButton*>())
                    if (!b->toolTip().isEmpty())
                        tips << b->toolTip();
            },
            [&] {
                dialogs.chooseFolder(QStringLiteral("Choisir un dossier"), QString(),
                                     QStringLiteral("OK"), root);
            });
        QCOMPARE(headings,
                 (QStringList{QStringLiteral("Nom"), QStringLiteral("Taille"),
                              QStringLiteral("Type"), QStringLiteral("Dernière modification")}));
        QCOMPARE(row.value(0), QStringLiteral("Dossiers"));
        QCOMPARE(row.value(2), QStringLiteral("Dossier"));
        QCOMPARE(row.value(3),
                 QLocale(QLocale::French, QLocale::France).toString(changed, QLocale::ShortFormat));
        // It must also differ from the system's English format, so a chooser that falls back to
        // the machine's locale fails here.
        QVERIFY(row.value(3) != QLocale::system().toString(changed, QLocale::ShortFormat));
        QVERIFY2(dateWidth > 0 && dateWidth <= dateRoom,
                 qPrintable(QStringLiteral("%1 in %2").arg(dateWidth).arg(dateRoom)));
        // Only the combo named "fileTypeCombo" is read; it must offer the single entry "Dossiers".
        QCOMPARE(types, QStringList{QStringLiteral("Dossiers")});
        // Sorted, since the order of the buttons found among the children is not fixed.
        tips.sort();
        QCOMPARE(tips, (QStringList{QStringLiteral("Créer un nouveau dossier"),
                                    QStringLiteral("Dossier parent"), QStringLiteral("Précédent"),
                                    QStringLiteral("Suivant"), QStringLiteral("Vue détaillée"),
                                    QStringLiteral("Vue en liste")}));
    }

    // The print dialog's options, among them those Qt's translation lacks.
    void printDialogOptions() {
        QPrinter printer;
        ProductionDialogs dialogs;
        QStringList texts;
        whileModal(
            [&](QWidget& modal) {
                for (QGroupBox* g : modal.findChildren<QGroupBox*>())
                    texts << g->title();
                for (QRadioButton* b : modal.findChildren<QRadioButton*>())
                    texts << b->text();
            },
            [&] { dialogs.printDialog(printer); });
        // Checked with contains, so the dialog may show other options too; a failure prints every
        // title and radio text gathered.
        for (const QString& french :
             {QStringLiteral("Impression recto-verso"), QStringLiteral("Non"),
              QStringLiteral("Reliure côté long"), QStringLiteral("Reliure côté court")})
            QVERIFY2(texts.contains(french), qPrintable(french + " in " + texts.join(u',')));
    }
};

// A machine in English: what the program shows must not depend on it.
int main(int argc, char* argv[]) {
    // LANG is set to English and the LC_ and LANGUAGE variables that would take precedence over it
    // are cleared, all before QApplication reads the system locale.
    qputenv("LANG", "en_US.UTF-8");
    for (const char* category : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LANGUAGE"})
        qunsetenv(category);
    QApplication app(argc, argv);
    TestFrenchTexts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_french_texts.moc"
