#include "platform/Dialogs.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs look on the modal dialog that show() brings up, then closes it, so that a
// missing dialog fails the test instead of blocking it.
void whileModal(const std::function<void(QWidget&)>& look, const std::function<void()>& show) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = true;
        look(*modal);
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
        QVERIFY2(Translations::installFrench(*qApp), "Qt's French translation is not installed");
    }

    void messageBoxButtons_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("OK") << int(Prompter::Ok) << QStringList{QStringLiteral("OK")};
        QTest::newRow("OK, Annuler")
            << int(Prompter::OkCancel)
            << QStringList{QStringLiteral("OK"), QStringLiteral("Annuler")};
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
        QCOMPARE(items, (QStringList{QStringLiteral("&Annuler"), QStringLiteral("&R\u00E9tablir"),
                                     QStringLiteral("Co&uper"), QStringLiteral("Cop&ier"),
                                     QStringLiteral("Co&ller"), QStringLiteral("Supprimer"),
                                     QStringLiteral("Tout s\u00E9lectionner")}));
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
        QVERIFY2(buttons.contains(QStringLiteral("Annuler")), qPrintable(buttons.join(u',')));
    }
};

QTEST_MAIN(TestFrenchTexts)
#include "tst_french_texts.moc"
