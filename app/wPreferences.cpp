#include "app/wPreferences.h"

#include "app/App.h"
#include "platform/Controls.h"
#include "platform/TextField.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

wPreferences::wPreferences() {
    setObjectName(QStringLiteral("wPreferences"));
    setWindowTitle(QStringLiteral("Pr\u00E9f\u00E9rences"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(638, 228);

    PushButton1 = new QPushButton(QStringLiteral("OK"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(549, 188, 69, 20);
    PushButton1->setFont(Controls::sized(PushButton1->font(), 12));

    StaticText1 = Controls::label(this, "StaticText1",
                                  QStringLiteral("Pr\u00E9f\u00E9rences d'exporation :"));
    StaticText1->setGeometry(20, 14, 412, 24);
    StaticText1->setFont(Controls::sized(StaticText1->font(), 12, true));
    StaticText1->setWordWrap(true);

    TextFieldextension = new TextField(QStringLiteral(".txt"), this);
    TextFieldextension->setObjectName(QStringLiteral("TextFieldextension"));
    TextFieldextension->setGeometry(401, 57, 81, 22);
    TextFieldextension->setToolTip(QStringLiteral(
        "Ajout\u00E9e telle quelle au nom des fichiers texte export\u00E9s (par exemple .txt)"));

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    Labelextension = Controls::label(
        this, "Labelextension",
        QStringLiteral("Extension au nom des fichiers texte export\u00E9s :"), right);
    Labelextension->setGeometry(34, 57, 359, 20);
    Labelextension1 =
        Controls::label(this, "Labelextension1", QStringLiteral("Jeu de caract\u00E8res :"), right);
    Labelextension1->setGeometry(94, 90, 208, 20);

    popupencoding = new QComboBox(this);
    popupencoding->setObjectName(QStringLiteral("popupencoding"));
    popupencoding->addItems(
        {QStringLiteral("UTF-8"), QStringLiteral("MacRoman"), QStringLiteral("ISO-Latin1")});
    popupencoding->setGeometry(314, 91, 168, 20);

    Labelextension2 =
        Controls::label(this, "Labelextension2", QStringLiteral("Saut de ligne :"), right);
    Labelextension2->setGeometry(104, 122, 198, 20);

    popupeol = new QComboBox(this);
    popupeol->setObjectName(QStringLiteral("popupeol"));
    popupeol->addItems({QStringLiteral("CR (Mac)"), QStringLiteral("CR LF (windows)"),
                        QStringLiteral("LF (Unix)")});
    popupeol->setGeometry(314, 123, 168, 20);

    PushButton2 = new QPushButton(QStringLiteral("Annuler"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(454, 188, 83, 20);
    PushButton2->setFont(Controls::sized(PushButton2->font(), 12));

    // Return answers OK, or Annuler while that button has the focus; Escape is
    // the dialog's reject (Annuler).
    PushButton1->setAutoDefault(true);
    PushButton2->setAutoDefault(true);
    PushButton1->setDefault(true);
    // The dialog opens ready for typing; Tab still follows the order of creation.
    TextFieldextension->setFocus();

    connect(PushButton1, &QPushButton::clicked, this, &wPreferences::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &wPreferences::PushButton2_Action);
    Event_Open();
}

void wPreferences::Event_Open() {
    App& app = App::get();
    TextFieldextension->setText(app.fexportextension);
    if (app.fexportencoding >= 0 && app.fexportencoding < popupencoding->count())
        popupencoding->setCurrentIndex(int(app.fexportencoding));
    if (app.fexporteol >= 0 && app.fexporteol < popupeol->count())
        popupeol->setCurrentIndex(int(app.fexporteol));
}

void wPreferences::InitCreate() {}

void wPreferences::PushButton1_Action() {
    App& app = App::get();
    app.fexportextension = TextFieldextension->text();
    app.fexportencoding = popupencoding->currentIndex();
    app.fexporteol = popupeol->currentIndex();
    app.SavePreferences();
    accept();
}

void wPreferences::PushButton2_Action() {
    reject();
}
