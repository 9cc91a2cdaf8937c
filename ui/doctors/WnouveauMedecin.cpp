/*
 * Dialog to enter a new doctor or edit one, with OK enabled only while both names hold text. The
 * doctors list calls initcreate to become its owner, then preloadwith for an edit, which fills the
 * fields and sets the doctor's number. OK packs the fields into a DoctorEntryForm, which hands
 * them to the owner as an add or a modify, then closes. Cancel and the close box close without
 * handing anything over.
 */
#include "ui/doctors/WnouveauMedecin.h"

#include "platform/Controls.h"
#include "platform/TextField.h"
#include "ui/doctors/DoctorEntryForm.h"
#include "ui/doctors/wlistemedecins.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit* makeField(QWidget* parent, const char* name, const QRect& r) {
    // TextField is used as a QLineEdit, so the textChanged connections made later apply to it.
    auto* f = new TextField(parent);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(r);
    return f;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& r) {
    QLabel* l = Controls::label(parent, name, text);
    l->setGeometry(r);
    return l;
}

} // namespace

WnouveauMedecin::WnouveauMedecin(QWidget* parent) : ODialog(parent) {
    setObjectName(QStringLiteral("WnouveauMedecin"));
    setWindowTitle(QStringLiteral("Nouveau Médecin"));
    // These hints keep the title, the system menu and the close and minimize buttons, with no
    // maximize button, in line with the fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    // Every control is placed at absolute coordinates inside this fixed 741 by 262 area.
    setFixedSize(741, 262);
    // Controls come first, because Event_Open reads the name fields and sets OKButton, which stays
    // disabled while a name is empty.
    CreateControls();
    Event_Open();
}

void WnouveauMedecin::CreateControls() {
    EPrenom = makeField(this, "EPrenom", {118, 47, 251, 22});
    StaticText1 =
        makeLabel(this, "StaticText1", QStringLiteral("Informations Médecin"), {20, 15, 349, 20});
    StaticText2 = makeLabel(this, "StaticText2", QStringLiteral("Prénom :"), {49, 48, 64, 20});
    ENom = makeField(this, "ENom", {118, 80, 251, 22});
    StaticText3 = makeLabel(this, "StaticText3", QStringLiteral("Nom :"), {49, 81, 64, 20});
    EAdresse = makeField(this, "EAdresse", {118, 120, 251, 22});
    StaticText4 = makeLabel(this, "StaticText4", QStringLiteral("Adresse :"), {49, 121, 64, 20});
    EAdresse2 = makeField(this, "EAdresse2", {118, 146, 251, 22});
    ECP = makeField(this, "ECP", {118, 172, 74, 22});
    EVille = makeField(this, "EVille", {204, 172, 165, 22});
    StaticText5 = makeLabel(this, "StaticText5", QStringLiteral("RPPS :"), {49, 214, 64, 20});
    ERPPS = makeField(this, "ERPPS", {118, 212, 251, 22});
    StaticText6 = makeLabel(this, "StaticText6", QStringLiteral("Zephyl :"), {401, 49, 64, 20});
    EZephyl = makeField(this, "EZephyl", {470, 47, 251, 22});
    OKButton = Controls::button(this, "OKButton", QStringLiteral("OK"));
    OKButton->setGeometry(641, 222, 80, 20);
    // As the default, OK is pressed by Return in any field; it starts disabled until both names
    // are typed.
    OKButton->setDefault(true);
    OKButton->setEnabled(false);
    CancelButton = Controls::button(this, "CancelButton", QStringLiteral("Annuler"));
    CancelButton->setGeometry(549, 222, 80, 20);

    // Tab runs down the left column, then to Zephyl on the right, then OK and Annuler, by linking
    // each neighbouring pair in this list.
    const QList<QWidget*> order{EPrenom, ENom,  EAdresse, EAdresse2, ECP,
                                EVille,  ERPPS, EZephyl,  OKButton,  CancelButton};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Only the two name fields can change OK's state, so only they are watched.
    connect(EPrenom, &QLineEdit::textChanged, this, &WnouveauMedecin::EPrenom_TextChange);
    connect(ENom, &QLineEdit::textChanged, this, &WnouveauMedecin::ENom_TextChange);
    connect(OKButton, &QPushButton::clicked, this, &WnouveauMedecin::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &WnouveauMedecin::CancelButton_Action);
}

void WnouveauMedecin::Event_Open() {
    enabledisable();
}

void WnouveauMedecin::initcreate(wlistemedecins* owner) {
    ffenlistemedecins = owner;
    // -1 means a new doctor; for an edit, preloadwith must come after this call, since this resets
    // fid.
    fid = -1;
}

void WnouveauMedecin::preloadwith(qint64 n, const QString& prenom, const QString& nom,
                                  const QString& adresse1, const QString& adresse2,
                                  const QString& cp, const QString& ville, const QString& rpps,
                                  const QString& zephmail) {
    // setText emits textChanged on the name fields, so OK's state follows the preloaded names.
    EPrenom->setText(prenom);
    ENom->setText(nom);
    EAdresse->setText(adresse1);
    EAdresse2->setText(adresse2);
    ECP->setText(cp);
    EVille->setText(ville);
    ERPPS->setText(rpps);
    EZephyl->setText(zephmail);
    fid = n;
}

void WnouveauMedecin::enabledisable() {
    // Nothing is trimmed, so a name made of spaces enables OK.
    OKButton->setEnabled(DoctorEntryForm::okEnabled(ENom->text(), EPrenom->text()));
}

void WnouveauMedecin::EPrenom_TextChange() {
    enabledisable();
}

void WnouveauMedecin::ENom_TextChange() {
    enabledisable();
}

DoctorEntryForm WnouveauMedecin::form() const {
    DoctorEntryForm f;
    // The texts are taken exactly as typed.
    f.prenom = EPrenom->text();
    f.nom = ENom->text();
    f.adresse1 = EAdresse->text();
    f.adresse2 = EAdresse2->text();
    f.cp = ECP->text();
    f.ville = EVille->text();
    f.rpps = ERPPS->text();
    f.zephmail = EZephyl->text();
    return f;
}

void WnouveauMedecin::OKButton_Action() {
    // A press that reaches a disabled OK (Return) hands nothing over.
    if (!OKButton->isEnabled())
        return;
    // With no owner set the texts are dropped, but the dialog still closes.
    if (ffenlistemedecins)
        form().handTo(*ffenlistemedecins, fid);
    close();
}

void WnouveauMedecin::CancelButton_Action() {
    // Closes without handing anything to the owner, as the close box does.
    close();
}
