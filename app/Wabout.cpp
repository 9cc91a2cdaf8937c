#include "app/Wabout.h"

#include "app/GuiApp.h"
#include "platform/Controls.h"

#include <QLabel>

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, int size, bool bold) {
    QLabel* label = Controls::label(parent, name, QString(), Qt::AlignCenter);
    label->setGeometry(geometry);
    label->setFont(Controls::sized(label->font(), size, bold));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

Wabout::Wabout() {
    setObjectName(QStringLiteral("Wabout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("\u00C0 propos de Ormelin"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(312, 106);
    StaticText1 = makeLabel(this, "StaticText1", QRect(14, 5, 273, 27), 12, true);
    StaticText1->setText(QStringLiteral("Ormelin"));
    StaticText2 = makeLabel(this, "StaticText2", QRect(17, 30, 266, 20), 10, false);
    StaticText2->setText(QStringLiteral(" (gestion minimale de dossiers)"));
    StaticText3 = makeLabel(this, "StaticText3", QRect(45, 52, 211, 25), 12, false);
    StaticText3->setText(QStringLiteral("\u00A9 Ormelin 2008-2026"));
    StaticTextversion = makeLabel(this, "StaticTextversion", QRect(14, 75, 284, 20), 12, false);
    Event_Open();
}

void Wabout::Event_Open() {
    StaticTextversion->setText(QStringLiteral("Version ") + App::LongVersion());
}

void Wabout::Event_Close() {
    GuiApp& app = GuiApp::get();
    app.fAboutIsOpened = false;
    app.fAboutWindow = nullptr;
}
