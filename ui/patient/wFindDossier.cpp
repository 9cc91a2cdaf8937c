#include "ui/patient/wFindDossier.h"

#include "app/App.h"
#include "app/SuperEditField.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/AnchorLayout.h"
#include "platform/Controls.h"
#include "platform/ListBox.h"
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

// A pane of identity lines; they come from received files.
QLabel* makePane(QWidget* parent, const char* name) {
    QLabel* l =
        Controls::label(parent, name, QStringLiteral("Label:"), Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

GestionPatients* patientRegister() {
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
    resize(622, 434);
    CreateControls();
    Event_Open();
}

wFindDossier::~wFindDossier() = default;

void wFindDossier::CreateControls() {
    // No control is anchored: each keeps its place and size when the window grows.
    auto* layout = new AnchorLayout(this, 622, 434);
    const int none = 0;

    searchfield = new SuperEditField(this);
    searchfield->setObjectName(QStringLiteral("searchfield"));
    searchfield->setToolTip(QStringLiteral("Crit\u00E8re de recherche"));
    layout->place(searchfield, 19, 147, 252, 22, none);

    Listepatients = new ListBox(this);
    Listepatients->setObjectName(QStringLiteral("Listepatients"));
    Listepatients->setHeadings({QStringLiteral("Dossier"), QStringLiteral("Pr\u00E9nom"),
                                QStringLiteral("Nom"), QStringLiteral("Naissance"),
                                QStringLiteral("CP"), QStringLiteral("Ville")});
    Listepatients->setMultipleSelection(false);
    Listepatients->setGridLines(true);
    Listepatients->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Listepatients->horizontalHeader()->setStretchLastSection(true);
    layout->place(Listepatients, 18, 179, 564, 108, none);
    Listepatients->shareWidth({{0, QStringLiteral("000000")},
                               {3, QStringLiteral("0000-00-00")},
                               {4, QStringLiteral("00000")}});

    DetailPatient = makePane(this, "DetailPatient");
    layout->place(DetailPatient, 18, 294, 271, 75, none);

    OKButton = Controls::button(this, "OKButton", QStringLiteral("OK"),
                                QStringLiteral("Ranger le courrier dans le dossier patient "
                                               "s\u00E9lectionn\u00E9"));
    OKButton->setDefault(true);
    layout->place(OKButton, 516, 394, 69, 20, none);

    CancelButton = Controls::button(this, "CancelButton", QStringLiteral("Annuler"));
    layout->place(CancelButton, 436, 394, 69, 20, none);

    nouveaubutton =
        Controls::button(this, "nouveaubutton", QStringLiteral("Nouveau"),
                         QStringLiteral("Cr\u00E9er un nouveau patient \u00E0 partir des "
                                        "informations du courrier \u00E0 ranger"));
    layout->place(nouveaubutton, 342, 394, 84, 20, none);

    BevelButton1 = Controls::bevel(
        this, "BevelButton1", QStringLiteral("X"),
        QStringLiteral("Efface le crit\u00E8re de recherche ci-contre, et donc provoquera "
                       "l'affichage de la liste de tous les patients connus."));
    layout->place(BevelButton1, 278, 146, 30, 22, none);

    DetailPatient2 = makePane(this, "DetailPatient2");
    layout->place(DetailPatient2, 307, 293, 271, 75, none);

    PushButton2 =
        Controls::button(this, "PushButton2", QStringLiteral("approx."),
                         QStringLiteral("Recherche les patients ayant une similitude avec "
                                        "celui du courrier re\u00E7u."));
    layout->place(PushButton2, 317, 147, 69, 20, none);

    GroupBox1 =
        new QGroupBox(QStringLiteral("Informations Patient de l'acte \u00E0 classer :"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    layout->place(GroupBox1, 9, 12, 593, 105, none);
    GroupBox1->lower();

    Header1 = makePane(GroupBox1, "Header1");
    layout->place(Header1, 25, 35, 292, 77, none);
    Header2 = makePane(GroupBox1, "Header2");
    layout->place(Header2, 329, 35, 271, 41, none);

    setTabOrder(searchfield, Listepatients);
    setTabOrder(Listepatients, OKButton);
    setTabOrder(OKButton, CancelButton);
    setTabOrder(CancelButton, nouveaubutton);
    setTabOrder(nouveaubutton, PushButton2);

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
    fID = -1;
}

// ---------------------------------------------------------------- handlers

void wFindDossier::searchfield_TextChange() {
    search();
}

void wFindDossier::Listepatients_Change() {
    const int row = Listepatients->listIndex();
    DisplayDetail(row < 0 ? -1 : Listepatients->numberKey(row));
    EnableDisableButtons();
}

void wFindDossier::OKButton_Action() {
    const int row = Listepatients->listIndex();
    if (row >= 0)
        fID = Listepatients->numberKey(row);
    fokpressed = true;
    close();
}

void wFindDossier::CancelButton_Action() {
    close();
}

void wFindDossier::nouveaubutton_Action() {
    hide();
    Patient p;
    if (ftmphprim)
        p.loadfromhprim(*ftmphprim);
    WBrisolt* main = WBrisolt::instance();
    fID = main ? main->CreateInfoPatientWindow(-1, p) : -1;
    // A cancelled or failed creation (0: the register refused the row) is no patient.
    if (fID <= 0) {
        fID = -1;
        show();
        return;
    }
    fokpressed = true;
    close();
}

void wFindDossier::BevelButton1_Action() {
    clearSearchText();
    search();
}

void wFindDossier::PushButton2_Action() {
    clearSearchText();
    DefaultSearch();
}

void wFindDossier::clearSearchText() {
    // The button's own search follows: no list for the intermediate empty text.
    const QSignalBlocker quiet(searchfield);
    searchfield->clear();
}

// ---------------------------------------------------------------- operations

void wFindDossier::InitCreate(const QString& f, const hprim& header, bool isHprim) {
    fcurrentFile = f;
    ftmphprim = std::make_unique<hprim>(header);
    fHprimHeader = isHprim;
    ReloadpatientHeader();
    DisplayDetail(-1);
    DefaultSearch();
}

void wFindDossier::ReloadpatientHeader() {
    const hprim empty;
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
    const bool received = ReceivedName::isReceivedText(QFileInfo(fcurrentFile).fileName());
    const hprim* header = received && fHprimHeader ? ftmphprim.get() : nullptr;
    ReloadFromRS(r ? FindDossierSearch::defaultCandidates(*r, header) : ListRows());
}

void wFindDossier::search() {
    GestionPatients* r = patientRegister();
    ReloadFromRS(r ? FindDossierSearch::search(*r, searchfield->text()) : ListRows());
}

void wFindDossier::ReloadFromRS(ListRows&& rows) {
    const bool hadSelection = Listepatients->listIndex() >= 0;
    Listepatients->setRows(std::move(rows));
    // A refill drops the selection without telling: the panes follow it anyway.
    if (hadSelection)
        Listepatients_Change();
    EnableDisableButtons();
}

void wFindDossier::EnableDisableButtons() {
    OKButton->setEnabled(Listepatients->listIndex() >= 0);
}
