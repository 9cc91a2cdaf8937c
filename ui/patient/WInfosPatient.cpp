/*
 * Builds the fixed-size patient details dialog and carries one Patient record through it.
 * InitCreate fills the fields from the record via InfosPatientForm::fromPatient and keeps a
 * pointer to it. OK reads the fields back with form() and applies them to that record before
 * closing. editPatient ties this to the register: it loads the patient, runs the dialog modally,
 * and stores the record only after OK. A "ToutSelectionner" menu handler selects the first-name
 * text.
 */
#include "ui/patient/WInfosPatient.h"

#include "app/GuiApp.h"
#include "app/SuperEditField.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/MenuDispatch.h"
#include "ui/patient/InfosPatientForm.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Creates a named edit field at r, in parent's coordinates, and hands back the pointer for the
// caller to keep.
SuperEditField* makeField(QWidget* parent, const char* name, const QRect& r) {
    auto* f = new SuperEditField(parent);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(r);
    return f;
}

} // namespace

WInfosPatient::WInfosPatient(QWidget* parent) : ODialog(parent) {
    setObjectName(QStringLiteral("WInfosPatient"));
    setWindowTitle(QStringLiteral("Infos Patient"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    // The size is fixed because every control below is placed at hard-coded coordinates.
    setFixedSize(351, 350);
    // CreateControls must run before any InitCreate, because InitCreate writes into the fields it
    // makes.
    CreateControls();
    AddMenuHandlers();
    Event_Open();
}

void WInfosPatient::CreateControls() {
    // The fields first, in tab order, as they are created.
    EditFieldprenom = makeField(this, "EditFieldprenom", {99, 45, 221, 22});
    EditFieldnom = makeField(this, "EditFieldnom", {99, 74, 221, 22});
    // Day, month and year sit left to right, and the tab order follows that order, although
    // InitCreate fills them year first.
    EditFieldjj = makeField(this, "EditFieldjj", {99, 102, 29, 22});
    EditFieldmm = makeField(this, "EditFieldmm", {140, 102, 29, 22});
    EditFieldaaaa = makeField(this, "EditFieldaaaa", {181, 102, 65, 22});
    EditFieldadresse1 = makeField(this, "EditFieldadresse1", {99, 153, 221, 22});
    EditFieldadresse2 = makeField(this, "EditFieldadresse2", {99, 176, 221, 22});
    EditFieldadresse3 = makeField(this, "EditFieldadresse3", {99, 201, 221, 22});
    EditFieldcp = makeField(this, "EditFieldcp", {99, 227, 65, 22});
    EditFieldville = makeField(this, "EditFieldville", {176, 227, 144, 22});
    EditFieldSS = makeField(this, "EditFieldSS", {99, 270, 184, 22});

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    StaticText1 = Controls::label(this, "StaticText1", QStringLiteral("Infos patient :"));
    StaticText1->setGeometry(20, 14, 100, 20);
    PushButton1 = Controls::button(this, "PushButton1", QStringLiteral("OK"));
    PushButton1->setGeometry(262, 310, 69, 20);
    PushButton1->setDefault(true);
    PushButton2 = Controls::button(this, "PushButton2", QStringLiteral("Annuler"));
    PushButton2->setGeometry(177, 310, 69, 20);
    StaticText2 = Controls::label(this, "StaticText2", QStringLiteral("Prénom :"), right);
    StaticText2->setGeometry(32, 46, 62, 20);
    StaticText3 = Controls::label(this, "StaticText3", QStringLiteral("Nom :"), right);
    StaticText3->setGeometry(32, 75, 62, 20);
    StaticText4 = Controls::label(this, "StaticText4", QStringLiteral("Né(e) le :"), right);
    StaticText4->setGeometry(32, 103, 62, 20);
    StaticText5 = Controls::label(this, "StaticText5", QStringLiteral("Adresse :"), right);
    StaticText5->setGeometry(32, 154, 62, 20);
    StaticText6 = Controls::label(this, "StaticText6", QStringLiteral("n° SS :"), right);
    StaticText6->setGeometry(32, 272, 62, 20);

    const QList<QWidget*> order{
        EditFieldprenom,   EditFieldnom,      EditFieldjj,       EditFieldmm, EditFieldaaaa,
        EditFieldadresse1, EditFieldadresse2, EditFieldadresse3, EditFieldcp, EditFieldville,
        EditFieldSS,       PushButton1,       PushButton2};
    // Chains each widget to the next. With 13 widgets this makes 12 setTabOrder calls, from the
    // first-name field to Annuler.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(PushButton1, &QPushButton::clicked, this, &WInfosPatient::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &WInfosPatient::PushButton2_Action);
}

void WInfosPatient::AddMenuHandlers() {
    // The lambda forwards the menu index to _ToutSelectionner_Action, whose true result reports
    // the command as handled.
    MenuDispatch::instance().addWindowHandler(
        this, QStringLiteral("ToutSelectionner"),
        [this](qint64 i) { return _ToutSelectionner_Action(i); });
}

void WInfosPatient::Event_Open() {
    // Resets the OK flag, so closing by Annuler or the close box reports no OK.
    fokpressed = false;
}

void WInfosPatient::InitCreate(Patient& p) {
    // Only the address is kept. OK writes straight into the caller's record, which must therefore
    // outlive the dialog.
    fpatient = &p;
    const InfosPatientForm f = InfosPatientForm::fromPatient(p);
    EditFieldprenom->setText(f.prenom);
    EditFieldnom->setText(f.nom);
    EditFieldaaaa->setText(f.aaaa);
    EditFieldmm->setText(f.mm);
    EditFieldjj->setText(f.jj);
    EditFieldadresse1->setText(f.adresse1);
    EditFieldadresse2->setText(f.adresse2);
    EditFieldadresse3->setText(f.adresse3);
    EditFieldcp->setText(f.cp);
    EditFieldville->setText(f.ville);
    EditFieldSS->setText(f.ss);
    // Each field shows the start of its text; no focus, no selection is given.
}

void WInfosPatient::editPatient(QWidget* parent, GestionPatients* patients, qint64 numero,
                                Patient& p) {
    // The dialog lives only for this call, so its pointer to p stays valid for its whole run.
    WInfosPatient dialog(parent);
    // Without a register, p is edited as the caller passed it and nothing is stored afterwards.
    if (patients)
        patients->GetPatient(numero, p);
    dialog.InitCreate(p);
    // Blocks until the dialog closes. By then, OK has already written the fields into p.
    GuiApp::get().dialogs().runModal(dialog);
    // Stores only after OK, and only when a register was given, so Annuler leaves the register
    // untouched. A failed UpdatePatient is reported, but p keeps the edited values.
    if (dialog.fokpressed && patients && !patients->UpdatePatient(numero, p))
        GuiApp::get().dialogs().message(
            QStringLiteral("La fiche du patient n'a pas pu être enregistrée !"));
}

InfosPatientForm WInfosPatient::form() const {
    InfosPatientForm f;
    f.prenom = EditFieldprenom->text();
    f.nom = EditFieldnom->text();
    f.jj = EditFieldjj->text();
    f.mm = EditFieldmm->text();
    f.aaaa = EditFieldaaaa->text();
    f.adresse1 = EditFieldadresse1->text();
    f.adresse2 = EditFieldadresse2->text();
    f.adresse3 = EditFieldadresse3->text();
    f.cp = EditFieldcp->text();
    f.ville = EditFieldville->text();
    f.ss = EditFieldSS->text();
    return f;
}

void WInfosPatient::PushButton1_Action() {
    // With no bound record (InitCreate never called), OK still sets fokpressed but writes nothing.
    if (fpatient)
        form().applyTo(*fpatient);
    fokpressed = true;
    close();
}

void WInfosPatient::PushButton2_Action() {
    close();
}

bool WInfosPatient::_ToutSelectionner_Action(qint64) {
    // Selects the whole first-name text, from 0 to its length, whichever field has focus.
    EditFieldprenom->setSelection(0, int(EditFieldprenom->text().size()));
    return true;
}
