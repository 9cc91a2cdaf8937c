/*
 * The About window: four centred black labels inside a window of fixed size, the last of them
 * filled in by Event_Open with App::LongVersion. Closing deletes the window and clears GuiApp's
 * fAboutIsOpened and fAboutWindow, so the next CreateAboutWindow call builds a new one.
 */
#include "app/Wabout.h"

#include "app/GuiApp.h"
#include "platform/AnchorLayout.h"
#include "platform/Controls.h"

#include <QLabel>

namespace {

QLabel* makeLabel(AnchorLayout& layout, const AnchorLayout::Row& row, int size, bool bold) {
    QLabel* label = layout.label(row, Qt::AlignCenter);
    label->setFont(Controls::sized(label->font(), size, bold));
    QPalette palette = label->palette();
    // The text is black whatever palette the desktop supplies.
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

Wabout::Wabout() {
    setObjectName(QStringLiteral("Wabout"));
    // Deleted on close. fAboutWindow is a QPointer, so it turns null by itself as well.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("À propos de Ormelin"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(312, 106);
    AnchorLayout& layout = *new AnchorLayout(this, 312, 106);
    StaticText1 = makeLabel(layout, {"StaticText1", "Ormelin", 14, 5, 273, 27}, 12, true);
    StaticText2 = makeLabel(
        layout, {"StaticText2", " (gestion minimale de dossiers)", 17, 30, 266, 20}, 10, false);
    StaticText3 =
        makeLabel(layout, {"StaticText3", "© Ormelin 2008-2026", 45, 52, 211, 25}, 12, false);
    // Created with no text, since the version is filled in by Event_Open.
    StaticTextversion =
        makeLabel(layout, {"StaticTextversion", nullptr, 14, 75, 284, 20}, 12, false);
    // Each line ends where the next begins.
    layout.stopAt(StaticText1, StaticText2);
    layout.stopAt(StaticText3, StaticTextversion);
    // Event_Open runs from the constructor, so the version is already shown when the window first
    // appears.
    Event_Open();
}

void Wabout::Event_Open() {
    StaticTextversion->setText(QStringLiteral("Version ") + App::LongVersion());
}

void Wabout::Event_Close() {
    GuiApp& app = GuiApp::get();
    // Both must be cleared, because CreateAboutWindow makes a new window whenever either one says
    // none is open.
    app.fAboutIsOpened = false;
    app.fAboutWindow = nullptr;
}
