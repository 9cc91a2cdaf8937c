#include "ui/dossier/wActe.h"

#include "app/GuiApp.h"
#include "app/MenuBar1.h"
#include "app/SuperEditField.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/AnchorLayout.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/LongWork.h"
#include "platform/MenuDispatch.h"
#include "platform/PlainTextArea.h"
#include "ui/dossier/ActeAttachments.h"
#include "ui/dossier/ActePrinter.h"
#include "ui/dossier/ActeRecovery.h"
#include "ui/dossier/ActeSaving.h"
#include "ui/dossier/PatientHeader.h"
#include "ui/dossier/wDossierPatient.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

wActe::wActe() {
    setObjectName(QStringLiteral("wActe"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    MenuBar1::instance().installOn(this);
    setWindowTitle(QStringLiteral("Document"));
    CreateControls();
    AddMenuHandlers();
}

// The controls in the order they are made, each from its row: name, caption,
// left, top, width, height, anchored edges, help tag.
void wActe::CreateControls() {
    QWidget* content = Controls::content(this, {619, 578}, {619, 400});
    AnchorLayout& layout = *new AnchorLayout(content, 619, 578);
    using enum AnchorLayout::Anchor;
    const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    dateacte = layout.add<SuperEditField>({"dateacte", nullptr, 106, 124, 200, 22});
    DeActe = layout.add<SuperEditField>({"DeActe", nullptr, 106, 153, 200, 20});
    sujetacte = layout.add<SuperEditField>(
        {"sujetacte", nullptr, 106, 185, 493, 22, NoAnchor,
         "Le sujet est un champ vous permettant de décrire le courrier (biologie, examen de tel "
         "type etc.)"});
    CorpsActe = layout.add<PlainTextArea>({"CorpsActe", nullptr, 14, 219, 593, 296, All});
    GroupBox1 = layout.add<QGroupBox>({"GroupBox1", "Informations Patient :", 14, 12, 593, 105});
    // Inside the group box's frame, not its children.
    Header1 = layout.label({"Header1", "Prénom Nom", 25, 35, 292, 77}, topLeft);
    Header2 = layout.label({"Header2", "Naissance", 329, 35, 271, 41}, topLeft);
    StaticText1 = layout.label({"StaticText1", "Date :", 14, 125, 80, 21}, right);
    StaticText2 = layout.label({"StaticText2", "De :", 14, 153, 80, 21}, right);
    StaticText3 = layout.label({"StaticText3", "Sujet :", 14, 185, 80, 21}, right);
    pjbutton = layout.bevel({"pjbutton", "Pièces jointes", 15, 524, 105, 22, Left | Right | Bottom,
                             "Ouvre le dossier contenant les pièces jointes liées à ce "
                             "courrier."});
    PJnames =
        layout.elidedLabel({"PJnames", nullptr, 130, 524, 455, 46, Left | Right | Bottom}, topLeft);
    // Both widen with the window: the button ends where the names begin.
    layout.stopAt(pjbutton, PJnames);
    CheckBoxReadOnly = layout.add<QCheckBox>(
        {"CheckBoxReadOnly", "Interdire la modification du document", 339, 129, 242, 20, NoAnchor,
         "Si vous voulez modifier le contenu de cet acte, vous devez décocher cette option de "
         "sécurité"});
    // Its caption whole in the toolkit's font.
    layout.widenToHint(CheckBoxReadOnly);

    SetUpControls();
    connect(pjbutton, &QPushButton::clicked, this, &wActe::pjbutton_Action);
    connect(CheckBoxReadOnly, &QCheckBox::clicked, this, &wActe::CheckBoxReadOnly_Action);
}

// What the rows leave out: the date and sender are shown, not edited; the
// text's font; the names wrap; the text is protected at first.
void wActe::SetUpControls() {
    dateacte->setEnabled(false);
    DeActe->setEnabled(false);
    CorpsActe->setFont(Controls::courier(12));
    CorpsActe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CorpsActe->setTabChangesFocus(false);
    // The selection shows only while the text has the focus.
    QPalette hidden = CorpsActe->palette();
    hidden.setColor(QPalette::Inactive, QPalette::Highlight,
                    hidden.color(QPalette::Inactive, QPalette::Base));
    hidden.setColor(QPalette::Inactive, QPalette::HighlightedText,
                    hidden.color(QPalette::Inactive, QPalette::Text));
    CorpsActe->setPalette(hidden);
    PJnames->setWordWrap(true);
    CheckBoxReadOnly->setChecked(true);

    setTabOrder(dateacte, DeActe);
    setTabOrder(DeActe, sujetacte);
    setTabOrder(sujetacte, CorpsActe);
    setTabOrder(CorpsActe, CheckBoxReadOnly);
}

void wActe::AddMenuHandlers() {
    MenuDispatch& m = MenuDispatch::instance();
    m.addWindowHandler(this, QStringLiteral("Close"), [this](qint64) { return _Close_Action(); });
    m.addWindowHandler(this, QStringLiteral("FichierImprimer"),
                       [this](qint64) { return _FichierImprimer_Action(); });
}

// ---------------------------------------------------------------- handlers

void wActe::pjbutton_Action() {
    ActeAttachments::open(attachmentFolder(), GuiApp::get().dialogs());
}

void wActe::CheckBoxReadOnly_Action() {
    ReadOnlyModified();
}

bool wActe::_Close_Action() {
    close();
    return false;
}

bool wActe::_FichierImprimer_Action() {
    // The text as shown, unsaved edits included.
    ActePrinter::printCommand(fDossierpatient ? fDossierpatient->fID : 0,
                              fDossierpatient ? fDossierpatient->fGestionDossier.get() : nullptr,
                              fNumeroActe, CorpsActe->text(), CorpsActe->font());
    return true;
}

// ---------------------------------------------------------------- operations

void wActe::InitCreate(qint64 slot, qint64 numero, wDossierPatient* owner) {
    fNumeroActe = numero;
    fnumwindow = slot;
    fDossierpatient = owner;
    reloadPatientHeader();
    ReloadPatientData();
    dateacte->setReadOnly(true);
    DeActe->setReadOnly(true);
    ReadOnlyModified();
}

void wActe::reloadPatientHeader() {
    Patient p;
    App& app = App::get();
    if (app.fGestionPatients && fDossierpatient)
        app.fGestionPatients->GetPatient(fDossierpatient->fID, p);
    const PatientHeader h = PatientHeader::of(p);
    setWindowTitle(h.title);
    Header1->setText(h.header1);
    Header2->setText(h.header2);
}

QString wActe::attachmentFolder() const {
    if (!fDossierpatient || !fDossierpatient->fGestionDossier)
        return QString();
    return fDossierpatient->fGestionDossier->attachmentFolder(fNumeroActe);
}

void wActe::ReloadPatientData() {
    floaded = Acte();
    bool readable = false;
    fRead = fDossierpatient && fDossierpatient->fGestionDossier &&
            fDossierpatient->fGestionDossier->GetActe(fNumeroActe, floaded, &readable);
    fUnreadable = !readable;
    CorpsActe->setText(floaded.ftexte);
    // A text that could not be read is not known to be empty: it stays protected.
    if (floaded.ftexte.isEmpty() && !fUnreadable) {
        CheckBoxReadOnly->setChecked(false);
        ReadOnlyModified();
    }
    dateacte->setText(floaded.fdateacte);
    DeActe->setText(floaded.fde);
    sujetacte->setText(floaded.fsujet);
    // Empty fields that do not hold the document must not look like an empty one.
    const QString mark = fUnreadable ? ActeSaving::unreadableMark() : QString();
    sujetacte->setPlaceholderText(mark);
    CorpsActe->setPlaceholderText(mark);
    fsujetShown = sujetacte->text();
    const ActeAttachments::State s =
        ActeAttachments::of(attachmentFolder(), CheckBoxReadOnly->isChecked());
    pjbutton->setVisible(s.buttonVisible);
    PJnames->setText(s.names);
}

void wActe::tellIfUnreadable() {
    if (fUnreadable)
        GuiApp::get().dialogs().message(ActeSaving::unreadableMessage());
}

bool wActe::SaveActe(bool closedByProgram) {
    Acte shown;
    shown.fdateacte = dateacte->text();
    shown.fde = DeActe->text();
    shown.fsujet = sujetacte->text();
    const bool texteTouched = CorpsActe->document()->isModified();
    if (texteTouched)
        shown.ftexte = CorpsActe->text();
    const ActeSaving::Plan plan =
        ActeSaving::plan(floaded, shown, texteTouched, shown.fsujet != fsujetShown);
    GestionDossier* store = fDossierpatient ? fDossierpatient->fGestionDossier.get() : nullptr;
    bool relist = plan.relist;
    // What was typed over a document that could not be read (locked, gone)
    // never replaces it.
    if (plan.write &&
        !(fRead && store && store->UpdateActe(fNumeroActe, plan.record, plan.fields))) {
        const ActeSaving::Failure f =
            ActeSaving::failure(keepUnsaved(plan.record), closedByProgram);
        GuiApp::get().dialogs().message(f.message);
        if (f.keepOpen)
            return false;
        relist = false; // nothing changed in the rows
    }
    // A dossier window that is closing, or the program quitting, needs no list.
    if (!fDossierpatient || fDossierpatient->isClosed() || GuiApp::get().isQuitting())
        return true;
    // The list shows no text: unless the subject changed, its rows stay as they are.
    if (relist)
        fDossierpatient->reloadlisteActes(fNumeroActe);
    else
        fDossierpatient->reselectActe(fNumeroActe);
    return true;
}

QString wActe::keepUnsaved(const Acte& record) const {
    App& app = App::get();
    const qint64 patient = fDossierpatient ? fDossierpatient->fID : 0;
    Patient p;
    QString databasesFolder;
    if (app.fGestionPatients) {
        app.fGestionPatients->GetPatient(patient, p);
        databasesFolder = app.fGestionPatients->fBrisoltFolder;
    }
    return ActeRecovery::write(ActeRecovery::places(databasesFolder, QDir::homePath()),
                               ActeRecovery::fileName(p, patient, fNumeroActe, app.clock().now()),
                               ActeRecovery::contents(p, patient, fNumeroActe, record));
}

void wActe::ReadOnlyModified() {
    CorpsActe->setReadOnly(CheckBoxReadOnly->isChecked());
}

void wActe::closeWindow() {
    fClosingByProgram = true;
    LongWork::closeWindow(*this);
}

void wActe::closeEvent(QCloseEvent* e) {
    // The save comes before the close step: it decides whether the window may
    // close. Every close of this window passes here, so the step saves nothing.
    const bool byProgram = fClosingByProgram || GuiApp::get().isQuitting();
    fClosingByProgram = false;
    if (!isClosed() && !SaveActe(byProgram)) {
        e->ignore();
        return;
    }
    OWindow<QMainWindow>::closeEvent(e);
}
