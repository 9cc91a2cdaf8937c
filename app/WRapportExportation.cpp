/*
 * The report of an export. initcreate replaces the text area's content with the text it is given.
 * OK accepts the dialog, and since neither a close box nor Escape can dismiss it, OK is the only
 * way to close it.
 */
#include "app/WRapportExportation.h"

#include "platform/AnchorLayout.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

WRapportExportation::WRapportExportation() {
    setObjectName(QStringLiteral("WRapportExportation"));
    setWindowTitle(QStringLiteral("Rapport d'exportation"));
    // No close box: OK is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(600, 400);
    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    // As the default button, OK is pressed by Enter when the focus is on a control that does not
    // take Enter itself.
    PushButton1->setDefault(true);
    TextArea1 = new QPlainTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes from OK to the text area.
    setTabOrder(PushButton1, TextArea1);
    auto* layout = new AnchorLayout(this, 600, 400);
    // OK stays at the lower right corner while the window is resized, and the text area stretches
    // with the window on all four sides.
    layout->place(PushButton1, 500, 360, 80, 20, AnchorLayout::Right | AnchorLayout::Bottom);
    layout->place(TextArea1, 20, 20, 560, 328, AnchorLayout::All);
    connect(PushButton1, &QPushButton::clicked, this, &WRapportExportation::PushButton1_Action);
}

void WRapportExportation::initcreate(const QString& text) {
    TextArea1->setPlainText(text);
}

void WRapportExportation::PushButton1_Action() {
    accept();
}

void WRapportExportation::keyPressEvent(QKeyEvent* e) {
    // Escape would reject the dialog: OK is its only way out.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    // Every key except Escape gets the dialog's normal handling, and that includes Enter pressing
    // the default button.
    ODialog::keyPressEvent(e);
}
