/*
 * Builds and runs the patient search dialog that files a received document. InitCreate stores the
 * file path and a copy of its header, fills the two header panes, sets the candidate panes for no
 * patient (-1) and runs the default search. Typing, the X button and the approx. button refill the
 * list through search or DefaultSearch. Every refill goes through ReloadFromRS, which keeps the
 * detail panes and the OK button in step with the selection. OK returns the highlighted patient's
 * number in fID, while Nouveau creates a patient from the header instead.
 */
#include "ui/patient/wFindDossier.h"

#include "app/App.h"
#include "app/SuperEditField.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/AnchorLayout.h"
#include "platform/Controls.h"
#include "platform/ListBox.h"
#include "ui/main/PatientListQuery.h"
#include "ui/main/ReceivedName.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/FindDossierSearch.h"
#include "ui/patient/PatientPanes.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// A pane of identity lines (they come from received files), made from its row.
QLabel* pane(AnchorLayout& layout, const AnchorLayout::Row& row, QWidget* parent = nullptr) {
    QLabel* l = layout.label(row, Qt::AlignLeft | Qt::AlignTop, parent);
    // Lets a long received line break within the pane's width.
    l->setWordWrap(true);
    return l;
}

// The candidates: the patient list's headings, one row selectable, grid
// lines, columns not resizable.
ListBox* candidateList(QWidget* parent) {
    auto* list = new ListBox(parent);
    list->setHeadings(PatientListQuery::headings());
    list->setMultipleSelection(false);
    list->setGridLines(true);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The columns have fixed widths, and the last one takes whatever width remains.
    list->horizontalHeader()->setStretchLastSection(true);
    return list;
}

GestionPatients* patientRegister() {
    // Null when no App exists. Every caller then falls back to a default Patient or an empty
    // ListRows.
    return App::exists() ? App::get().fGestionPatients.get() : nullptr;
}

} // namespace

wFindDossier::wFindDossier(QWidget* parent) : ODialog(parent) {
    setObjectName(QStringLiteral("wFindDossier"));
    setWindowTitle(QStringLiteral("Recherche Patient"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    // The window starts at 622 by 434, the same design size the layout rows below are given.
    resize(622, 434);
    CreateControls();
    Event_Open();
}

wFindDossier::~wFindDossier() = default;

// The controls in the order they are made, each from its row: name, caption,
// left, top, width, height, help tag. No control is anchored: each keeps its
// place and size when the window grows.
void wFindDossier::CreateControls() {
    // The layout is built for that same 622 by 434 size, which the rows' coordinates refer to.
    AnchorLayout& layout = *new AnchorLayout(this, 622, 434);
    const int none = AnchorLayout::NoAnchor;

    searchfield = layout.add<SuperEditField>(
        {"searchfield", nullptr, 19, 147, 252, 22, none, "Critère de recherche"});
    Listepatients = layout.add(candidateList(this), {"Listepatients", nullptr, 18, 179, 564, 108});
    // Sample texts give the shape of a file number, a YYYY-MM-DD birth date and a five-digit
    // postcode for those columns.
    Listepatients->shareWidth({{PatientListQuery::Dossier, QStringLiteral("000000")},
                               {PatientListQuery::Naissance, QStringLiteral("0000-00-00")},
                               {PatientListQuery::CP, QStringLiteral("00000")}});
    DetailPatient = pane(layout, {"DetailPatient", "Label:", 18, 294, 271, 75});
    OKButton = layout.button({"OKButton", "OK", 516, 394, 69, 20, none,
                              "Ranger le courrier dans le dossier patient sélectionné"});
    OKButton->setDefault(true);
    CancelButton = layout.button({"CancelButton", "Annuler", 436, 394, 69, 20});
    nouveaubutton = layout.button({"nouveaubutton", "Nouveau", 342, 394, 84, 20, none,
                                   "Créer un nouveau patient à partir des informations du "
                                   "courrier à ranger"});
    BevelButton1 = layout.bevel({"BevelButton1", "X", 278, 146, 30, 22, none,
                                 "Efface le critère de recherche ci-contre, et donc provoquera "
                                 "l'affichage de la liste de tous les patients connus."});
    DetailPatient2 = pane(layout, {"DetailPatient2", "Label:", 307, 293, 271, 75});
    PushButton2 = layout.button({"PushButton2", "approx.", 317, 147, 69, 20, none,
                                 "Recherche les patients ayant une similitude avec celui du "
                                 "courrier reçu."});
    GroupBox1 = layout.add<QGroupBox>(
        {"GroupBox1", "Informations Patient de l'acte à classer :", 9, 12, 593, 105});
    // Made last, the group box is lowered below its siblings, so it draws under anything it
    // overlaps.
    GroupBox1->lower();
    // The header panes are children of the group box, so their coordinates are relative to it.
    Header1 = pane(layout, {"Header1", "Label:", 25, 35, 292, 77}, GroupBox1);
    Header2 = pane(layout, {"Header2", "Label:", 329, 35, 271, 41}, GroupBox1);

    // Tab order skips the X button, the panes and the group box, and approx. comes last.
    setTabOrder(searchfield, Listepatients);
    setTabOrder(Listepatients, OKButton);
    setTabOrder(OKButton, CancelButton);
    setTabOrder(CancelButton, nouveaubutton);
    setTabOrder(nouveaubutton, PushButton2);
    ConnectControls();
}

void wFindDossier::ConnectControls() {
    connect(searchfield, &QLineEdit::textChanged, this, &wFindDossier::searchfield_TextChange);
    connect(Listepatients, &ListBox::selectionChange, this, &wFindDossier::Listepatients_Change);
    connect(OKButton, &QPushButton::clicked, this, &wFindDossier::OKButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &wFindDossier::CancelButton_Action);
    connect(nouveaubutton, &QPushButton::clicked, this, &wFindDossier::nouveaubutton_Action);
    connect(BevelButton1, &QPushButton::clicked, this, &wFindDossier::BevelButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &wFindDossier::PushButton2_Action);
}

void wFindDossier::Event_Open() {
    fokpressed = false;
    // fID stays -1, meaning no patient, until OK or Nouveau sets one.
    fID = -1;
}

// ---------------------------------------------------------------- handlers

void wFindDossier::searchfield_TextChange() {
    // Every text change reruns the register search, so the list follows the criterion as it is
    // typed.
    search();
}

void wFindDossier::Listepatients_Change() {
    const int row = Listepatients->listIndex();
    // Row -1 means no selection, and -1 is then passed as the number, as InitCreate also does.
    DisplayDetail(row < 0 ? -1 : Listepatients->numberKey(row));
    EnableDisableButtons();
}

void wFindDossier::OKButton_Action() {
    const int row = Listepatients->listIndex();
    // OK with no row keeps fID at -1 yet still sets fokpressed. EnableDisableButtons keeps OK
    // disabled in that case.
    if (row >= 0)
        fID = Listepatients->numberKey(row);
    fokpressed = true;
    close();
}

void wFindDossier::CancelButton_Action() {
    close();
}

void wFindDossier::nouveaubutton_Action() {
    // The dialog is hidden, not closed, while the creation window runs, so it can reappear if no
    // patient results.
    hide();
    Patient p;
    // Without a header, the new patient starts as a default Patient.
    if (ftmphprim)
        p.loadfromhprim(*ftmphprim);
    WBrisolt* main = WBrisolt::instance();
    // Without the main window, no creation happens and fID becomes -1.
    fID = main ? main->CreateInfoPatientWindow(-1, p) : -1;
    // A cancelled or failed creation (0: the register refused the row) is no patient.
    if (fID <= 0) {
        fID = -1;
        // The search shows again with fID back at -1, so the user can pick another patient or
        // cancel.
        show();
        return;
    }
    fokpressed = true;
    close();
}

void wFindDossier::BevelButton1_Action() {
    // Because the clearing is silent, exactly one search runs, not two.
    clearSearchText();
    search();
}

void wFindDossier::PushButton2_Action() {
    clearSearchText();
    // Unlike X, approx. follows the cleared text with the header-based default search instead of a
    // text search.
    DefaultSearch();
}

void wFindDossier::clearSearchText() {
    // The button's own search follows: no list for the intermediate empty text.
    const QSignalBlocker quiet(searchfield);
    // The blocker lifts when quiet leaves scope, just after this clear.
    searchfield->clear();
}

// ---------------------------------------------------------------- operations

void wFindDossier::InitCreate(const QString& f, const hprim& header, bool isHprim) {
    fcurrentFile = f;
    // A copy of the header is kept, so the caller's header need not outlive the dialog. A second
    // InitCreate replaces the copy.
    ftmphprim = std::make_unique<hprim>(header);
    fHprimHeader = isHprim;
    // The order matters: the header must be stored before the panes and the default search read
    // it.
    ReloadpatientHeader();
    DisplayDetail(-1);
    DefaultSearch();
}

void wFindDossier::ReloadpatientHeader() {
    const hprim empty;
    // Before any InitCreate, a default-built hprim is shown instead.
    const hprim& h = ftmphprim ? *ftmphprim : empty;
    Header1->setText(PatientPanes::documentIdentity(h));
    Header2->setText(PatientPanes::documentBirth(h));
}

void wFindDossier::DisplayDetail(qint64 numero) {
    Patient p;
    if (GestionPatients* r = patientRegister())
        r->GetPatient(numero, p);
    DetailPatient->setText(PatientPanes::candidateIdentity(p));
    DetailPatient2->setText(PatientPanes::candidateBirth(p));
}

void wFindDossier::DefaultSearch() {
    GestionPatients* r = patientRegister();
    // Only a file whose name counts as received, and whose header is HPRIM, lends that header to
    // the search. Otherwise defaultCandidates gets null.
    const bool received = ReceivedName::isReceivedText(QFileInfo(fcurrentFile).fileName());
    const hprim* header = received && fHprimHeader ? ftmphprim.get() : nullptr;
    ReloadFromRS(r ? FindDossierSearch::defaultCandidates(*r, header) : ListRows());
}

void wFindDossier::search() {
    GestionPatients* r = patientRegister();
    ReloadFromRS(r ? FindDossierSearch::search(*r, searchfield->text()) : ListRows());
}

void wFindDossier::ReloadFromRS(ListRows&& rows) {
    // Captured before the refill, while the old selection still exists.
    const bool hadSelection = Listepatients->listIndex() >= 0;
    Listepatients->setRows(std::move(rows));
    // A refill drops the selection without telling: the panes follow it anyway.
    if (hadSelection)
        Listepatients_Change();
    // Runs in every case, so OK is disabled whenever the refilled list has no selection.
    EnableDisableButtons();
}

void wFindDossier::EnableDisableButtons() {
    // OK is enabled exactly when a row is selected.
    OKButton->setEnabled(Listepatients->listIndex() >= 0);
}
