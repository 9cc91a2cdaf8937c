/*
 * Builds the Preferences dialog and moves the three export preferences between App and its
 * controls. Event_Open, run at the end of construction, copies App's values into the text field
 * and the two combo boxes. OK copies them back, saves them and accepts; Annuler rejects without
 * touching App.
 */
#include "app/wPreferences.h"

#include "app/App.h"
#include "app/GuiApp.h"
#include "platform/AnchorLayout.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/TextField.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

wPreferences::wPreferences() {
    setObjectName(QStringLiteral("wPreferences"));
    setWindowTitle(QStringLiteral("Préférences"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    // The fixed size is the same 638 by 228 that CreateControls passes to its AnchorLayout.
    setFixedSize(638, 228);
    CreateControls();

    // Return answers OK, or Annuler while that button has the focus; Escape is
    // the dialog's reject (Annuler).
    PushButton1->setAutoDefault(true);
    PushButton2->setAutoDefault(true);
    PushButton1->setDefault(true);
    // The dialog opens ready for typing; Tab still follows the order of creation.
    TextFieldextension->setFocus();

    connect(PushButton1, &QPushButton::clicked, this, &wPreferences::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &wPreferences::PushButton2_Action);
    // Event_Open runs last, once CreateControls has made the field and combo boxes it fills.
    Event_Open();
}

// The controls in the order they are made, which is also the focus order,
// each from its row: name, caption, left, top, width, height, help tag.
void wPreferences::CreateControls() {
    AnchorLayout& layout = *new AnchorLayout(this, 638, 228);
    const int none = AnchorLayout::NoAnchor;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    PushButton1 = layout.add<QPushButton>({"PushButton1", "OK", 549, 188, 69, 20});
    PushButton1->setFont(Controls::sized(PushButton1->font(), 12));
    StaticText1 = layout.label({"StaticText1", "Préférences d'exporation :", 20, 14, 412, 24});
    StaticText1->setFont(Controls::sized(StaticText1->font(), 12, true));
    StaticText1->setWordWrap(true);
    TextFieldextension = layout.add<TextField>(
        {"TextFieldextension", ".txt", 401, 57, 81, 22, none,
         "Ajoutée telle quelle au nom des fichiers texte exportés (par exemple .txt)"});
    Labelextension = layout.label(
        {"Labelextension", "Extension au nom des fichiers texte exportés :", 34, 57, 359, 20},
        right);
    Labelextension1 =
        layout.label({"Labelextension1", "Jeu de caractères :", 94, 90, 208, 20}, right);
    popupencoding = layout.add<QComboBox>({"popupencoding", nullptr, 314, 91, 168, 20});
    // The item order is the stored value: fexportencoding 0 is UTF-8, 1 MacRoman, 2 ISO-Latin1,
    // since Event_Open and PushButton1_Action use the row index directly.
    popupencoding->addItems(
        {QStringLiteral("UTF-8"), QStringLiteral("MacRoman"), QStringLiteral("ISO-Latin1")});
    Labelextension2 =
        layout.label({"Labelextension2", "Saut de ligne :", 104, 122, 198, 20}, right);
    popupeol = layout.add<QComboBox>({"popupeol", nullptr, 314, 123, 168, 20});
    // Likewise fexporteol 0 is CR, 1 CR LF and 2 LF.
    popupeol->addItems({QStringLiteral("CR (Mac)"), QStringLiteral("CR LF (windows)"),
                        QStringLiteral("LF (Unix)")});
    PushButton2 = layout.add<QPushButton>({"PushButton2", "Annuler", 454, 188, 83, 20});
    PushButton2->setFont(Controls::sized(PushButton2->font(), 12));
}

void wPreferences::Event_Open() {
    App& app = App::get();
    TextFieldextension->setText(app.fexportextension);
    // A stored index outside the list's rows, such as -1 or 3, leaves the combo box on its first
    // item.
    if (app.fexportencoding >= 0 && app.fexportencoding < popupencoding->count())
        popupencoding->setCurrentIndex(int(app.fexportencoding));
    if (app.fexporteol >= 0 && app.fexporteol < popupeol->count())
        popupeol->setCurrentIndex(int(app.fexporteol));
}

void wPreferences::InitCreate() {}

void wPreferences::PushButton1_Action() {
    App& app = App::get();
    // The extension is taken as typed, with no check, even when empty.
    app.fexportextension = TextFieldextension->text();
    app.fexportencoding = popupencoding->currentIndex();
    app.fexporteol = popupeol->currentIndex();
    // A failed write is told; the values still apply until the program ends.
    QString error;
    if (!app.SavePreferences(&error))
        GuiApp::get().dialogs().message(error);
    // accept comes after the save, so the dialog closes even when the write failed.
    accept();
}

void wPreferences::PushButton2_Action() {
    // Nothing from the controls is copied, so App keeps the values it had when the dialog opened.
    reject();
}
