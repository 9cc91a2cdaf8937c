/*
 * The application's main window, a tab panel with two pages: the patient register's list, and the
 * inbox of received documents with the selected document's text and attachments. The constructor
 * registers the window in gMainWindow, builds and wires every control, adds the menu handlers,
 * then fills the starting values. Each button, list or menu event is forwarded to an operation.
 * Dossier windows live in the fwDossier slots, and export state (folder and report) is kept
 * between exports. Each long operation first checks LongWork::running(), so only one runs at a
 * time.
 */
#include "ui/main/WBrisolt.h"

#include "app/GuiApp.h"
#include "app/MenuBar1.h"
#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "app/WJournal.h"
#include "app/WRapportExportation.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/AnchorLayout.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/LongWork.h"
#include "platform/MenuDispatch.h"
#include "platform/PlainTextArea.h"
#include "platform/TabPanel.h"
#include "ui/doctors/wlistemedecins.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/DossiersExport.h"
#include "ui/main/InboxDisplay.h"
#include "ui/main/InboxFiling.h"
#include "ui/main/InboxScan.h"
#include "ui/main/PatientListQuery.h"
#include "ui/main/ReceivedName.h"
#include "ui/main/Reconstruction.h"
#include "ui/main/Vouching.h"
#include "ui/patient/DestructionWarning.h"
#include "ui/patient/WInfosPatient.h"
#include "ui/patient/wConfirmerDestructionDossiers.h"
#include "ui/patient/wFindDossier.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// The single main window: set by the constructor, cleared by the destructor, and read by
// instance() and existing().
WBrisolt* gMainWindow = nullptr;

// Page indexes in the order CreateControls adds the pages: Patients is 0 and Recu is 1, which is
// why _ToutSelectionner_Action can compare the current index with 0.
enum Page { Patients, Recu };

// The patient list: widths "50,200,220,70,70", not resizable, grid lines; the
// number, birth date and postcode whole.
SuperListBox* patientList(QWidget* parent) {
    using enum PatientListQuery::Column;
    auto* list = new SuperListBox(parent);
    list->setHeadings(PatientListQuery::headings());
    list->setColumnWidths({{Dossier, 50}, {Prenom, 200}, {Nom, 220}, {Naissance, 70}, {CP, 70}});
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->setGridLines(true);
    list->keepWhole({{Dossier, QStringLiteral("000000")},
                     {Naissance, QStringLiteral("0000-00-00")},
                     {CP, QStringLiteral("00000")}},
                    {Prenom, Nom});
    return list;
}

// The inbox: its headings, columns the user may resize.
SuperListBox* inboxList(QWidget* parent) {
    auto* list = new SuperListBox(parent);
    list->setHeadings(InboxScan::headings());
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return list;
}

} // namespace

// Returns the registered window when there is one; otherwise it makes and shows a new one, unless
// the application is quitting, in which case the caller gets nullptr and must handle it.
WBrisolt* WBrisolt::instance() {
    if (gMainWindow)
        return gMainWindow;
    if (App::exists() && GuiApp::get().isQuitting())
        return nullptr;
    // The constructor sets gMainWindow, so later calls return this same window until it closes.
    auto* w = new WBrisolt;
    w->show();
    return w;
}

WBrisolt* WBrisolt::existing() {
    return gMainWindow;
}

WBrisolt::WBrisolt() : fwDossier(&wDossierPatient::patientNumber) {
    // Set before any control is built, so instance() and existing() already return this window
    // from here on.
    gMainWindow = this;
    setObjectName(QStringLiteral("WBrisolt"));
    // The window is deleted when closed; the destructor then clears gMainWindow, so the next
    // instance() builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    MenuBar1::instance().installOn(this);
    setWindowTitle(QStringLiteral("Ormelin"));
    // The controls must come first: the menu handlers and Event_Open use ListePatients, TabPanel1
    // and statictextversion.
    CreateControls();
    AddMenuHandlers();
    Event_Open();
}

WBrisolt::~WBrisolt() {
    // Cleared only when this window is the registered one, so destroying any other window leaves
    // the registered pointer as it is.
    if (gMainWindow == this)
        gMainWindow = nullptr;
}

// The controls in the order they are made, each from its row: name, caption,
// left, top, width, height, anchored edges, help tag; then the page it shows on.
void WBrisolt::CreateControls() {
    QWidget* content = Controls::content(this, {800, 578}, {800, 578});
    // Each control's left, top, width and height below are given in this 800 by 578 space, and its
    // anchored edges decide how it follows a resize.
    AnchorLayout& layout = *new AnchorLayout(content, 800, 578);
    using enum AnchorLayout::Anchor;

    // The pages are added before any control is attached to one, and the panel opens on the
    // patient page.
    TabPanel1 = layout.add<TabPanel>({"TabPanel1", nullptr, 3, 0, 794, 551, All});
    TabPanel1->addPage(QStringLiteral("Patients"));
    TabPanel1->addPage(QStringLiteral("Reçu"));
    TabPanel1->setCurrentIndex(Patients);
    ListePatients =
        layout.add(patientList(content), {"ListePatients", nullptr, 9, 100, 788, 433, All});
    TabPanel1->attach(Patients, ListePatients);
    searchfield = layout.add<SuperEditField>({"searchfield", nullptr, 9, 66, 208, 22, Left | Top,
                                              "Critère de recherche (prenom ou nom, ou ville)"});
    TabPanel1->attach(Patients, searchfield);
    // Anchored left, top and right only: the inbox widens with the window but keeps its 121 pixel
    // height, and the text area below, anchored on all sides, takes any added height.
    ListeRecus = layout.add(inboxList(content),
                            {"ListeRecus", nullptr, 12, 42, 777, 121, Left | Top | Right});
    TabPanel1->attach(Recu, ListeRecus);
    PushButtonRanger = layout.button({"PushButtonRanger", "Ranger", 711, 175, 69, 20, Right,
                                      "Range le courrier dans le dossier patient ou recherche les "
                                      "dossiers probables pour les courriers sélectionnés."});
    TabPanel1->attach(Recu, PushButtonRanger);
    hprimcorps = layout.add<PlainTextArea>({"hprimcorps", nullptr, 12, 207, 776, 297, All});
    TabPanel1->attach(Recu, hprimcorps);

    // Order matters: SetUpControls styles controls made in both creation steps, and
    // ConnectControls connects them all, so both must run after every control exists.
    CreateButtonsAndLabels(layout);
    SetUpControls();
    ConnectControls();
}

// Then the bevel buttons and the labels.
void WBrisolt::CreateButtonsAndLabels(AnchorLayout& layout) {
    using enum AnchorLayout::Anchor;

    // With no anchors, the top row of buttons keeps its place and size when the window is resized.
    BevelButton1 = layout.bevel(
        {"BevelButton1", "Nouveau", 15, 35, 83, 22, NoAnchor, "Création d'un nouveau patient"});
    TabPanel1->attach(Patients, BevelButton1);
    BevelButtonmodifier =
        layout.bevel({"BevelButtonmodifier", "Modifier", 110, 35, 83, 22, NoAnchor,
                      "Modification des informations du patient sélectionné."});
    TabPanel1->attach(Patients, BevelButtonmodifier);
    BevelButtonsupprimer =
        layout.bevel({"BevelButtonsupprimer", "Supprimer", 205, 35, 83, 22, NoAnchor,
                      "Destruction du ou des patients sélectionnés ainsi que des actes "
                      "associés."});
    TabPanel1->attach(Patients, BevelButtonsupprimer);
    // Filled with the row count by reloadlistepatient.
    SelcountStatText = layout.label({"SelcountStatText", nullptr, 9, 535, 245, 16, Left | Bottom});
    TabPanel1->attach(Patients, SelcountStatText);
    BevelButton4 = layout.bevel({"BevelButton4", "X", 221, 66, 26, 22, NoAnchor,
                                 "Efface le critère de recherche ci-contre, et donc provoquera "
                                 "l'affichage de la liste de tous les patients connus."});
    TabPanel1->attach(Patients, BevelButton4);
    BevelButtonVoirDossier =
        layout.bevel({"BevelButtonVoirDossier", "Voir Dossier", 359, 35, 83, 22, NoAnchor,
                      "Ouvre le dossier sélectionné afin d'afficher la liste des "
                      "courrierse associés au patient"});
    TabPanel1->attach(Patients, BevelButtonVoirDossier);
    // Hidden and shown again by LoadCorpsAccordingToSel, depending on whether the selected
    // document has an attachment folder.
    pjbutton = layout.bevel({"pjbutton", "Pièces jointes", 18, 511, 105, 22, Left | Right | Bottom,
                             "Ouvre le dossier contenant les pièces jointes associés à ce "
                             "courrier."});
    TabPanel1->attach(Recu, pjbutton);
    PJnames = layout.elidedLabel({"PJnames", nullptr, 130, 513, 640, 20, Left | Right | Bottom});
    TabPanel1->attach(Recu, PJnames);
    // Both widen with the window: the button ends where the names begin.
    layout.stopAt(pjbutton, PJnames);
    BevelButton5 = layout.bevel({"BevelButton5", "Liste Médecins", 527, 35, 108, 22, Left | Top,
                                 "Ouvre la liste des médecins (pour ajout, modification, "
                                 "supression...)"});
    TabPanel1->attach(Patients, BevelButton5);
    BevelButtonExporterDosiers = layout.bevel(
        {"BevelButtonExporterDosiers", "Exporter Dossier(s)", 655, 35, 122, 22, Left | Top,
         "Exporte les dossiers sélectionnés dans le dossier de votre choix"});
    TabPanel1->attach(Patients, BevelButtonExporterDosiers);
    // Attached to no page; Event_Open sets its text to the long version.
    statictextversion =
        layout.label({"statictextversion", nullptr, 9, 554, 172, 20, Left | Bottom});
}

// What the rows leave out: the inbox's columns share its width, the text
// area's font and wrapping, the version's look.
void WBrisolt::SetUpControls() {
    ListeRecus->shareWidth({{InboxScan::Naissance, QStringLiteral("0000-00-00")},
                            {InboxScan::CP, QStringLiteral("00000")},
                            {InboxScan::Date, QStringLiteral("0000-00-00")}});

    // A fixed pitch font, with no horizontal bar, so that long lines wrap; Tab is typed into the
    // text instead of moving focus.
    hprimcorps->setFont(Controls::courier(12));
    hprimcorps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hprimcorps->setTabChangesFocus(false);

    QFont small = Controls::sized(statictextversion->font(), 10);
    small.setItalic(true);
    statictextversion->setFont(small);
    QPalette grey = statictextversion->palette();
    grey.setColor(QPalette::WindowText, QColor(0x66, 0x66, 0x66));
    statictextversion->setPalette(grey);
}

// The tab panel's wiring comes after its pages are in.
void WBrisolt::ConnectControls() {
    // Any page switch, to either page, relists the inbox through TabPanel1_Change and
    // ListerImport.
    connect(TabPanel1, &QTabWidget::currentChanged, this, &WBrisolt::TabPanel1_Change);
    connect(ListePatients, &ListBox::doubleClick, this, &WBrisolt::ListePatients_DoubleClick);
    connect(ListePatients, &ListBox::selectionChange, this, &WBrisolt::ListePatients_Change);
    // Every keystroke in the search field refills the patient list with the new filter.
    connect(searchfield, &QLineEdit::textChanged, this, &WBrisolt::searchfield_TextChange);
    connect(ListeRecus, &ListBox::selectionChange, this, &WBrisolt::ListeRecus_Change);
    connect(PushButtonRanger, &QPushButton::clicked, this, &WBrisolt::PushButtonRanger_Action);
    connect(BevelButton1, &QPushButton::clicked, this, &WBrisolt::BevelButton1_Action);
    connect(BevelButtonmodifier, &QPushButton::clicked, this,
            &WBrisolt::BevelButtonmodifier_Action);
    connect(BevelButtonsupprimer, &QPushButton::clicked, this,
            &WBrisolt::BevelButtonsupprimer_Action);
    connect(BevelButton4, &QPushButton::clicked, this, &WBrisolt::BevelButton4_Action);
    connect(BevelButtonVoirDossier, &QPushButton::clicked, this,
            &WBrisolt::BevelButtonVoirDossier_Action);
    connect(pjbutton, &QPushButton::clicked, this, &WBrisolt::pjbutton_Action);
    connect(BevelButton5, &QPushButton::clicked, this, &WBrisolt::BevelButton5_Action);
    connect(BevelButtonExporterDosiers, &QPushButton::clicked, this,
            &WBrisolt::BevelButtonExporterDosiers_Action);
}

// Each handler's bool result goes back to MenuDispatch. The qint64 argument is passed on only to
// _ToutSelectionner_Action, which ignores it.
void WBrisolt::AddMenuHandlers() {
    MenuDispatch& m = MenuDispatch::instance();
    m.addWindowHandler(this, QStringLiteral("Nouveau"),
                       [this](qint64) { return _Nouveau_Action(); });
    m.addWindowHandler(this, QStringLiteral("FichierReconstruire"),
                       [this](qint64) { return _FichierReconstruire_Action(); });
    m.addWindowHandler(this, QStringLiteral("ToutSelectionner"),
                       [this](qint64 i) { return _ToutSelectionner_Action(i); });
}

// Starts with no export folder and an empty export report; both are then kept and grown across
// exports until the window is opened again.
void WBrisolt::Event_Open() {
    fexportfolder.clear();
    frapportexportation.clear();
    ListePatients->setColumnAlignment(PatientListQuery::Dossier, Qt::AlignRight);
    ListePatients->setColumnAlignment(PatientListQuery::CP, Qt::AlignRight);
    statictextversion->setText(QStringLiteral("Ormelin version ") + App::LongVersion());
}

void WBrisolt::Event_Close() {
    if (App::exists())
        GuiApp::get().quit();
}

// ---------------------------------------------------------------- forwarding handlers

void WBrisolt::TabPanel1_Change() {
    ListerImport();
}

void WBrisolt::ListePatients_DoubleClick() {
    VoirDossier();
}

void WBrisolt::ListePatients_Change() {
    EnableDisableButtons();
}

void WBrisolt::searchfield_TextChange() {
    // The -1 is ignored by reloadlistepatient, which always filters by the search field's text.
    reloadlistepatient(-1);
}

void WBrisolt::ListeRecus_Change() {
    LoadCorpsAccordingToSel();
}

void WBrisolt::PushButtonRanger_Action() {
    RangerSelection();
}

void WBrisolt::BevelButtonVoirDossier_Action() {
    VoirDossier();
}

void WBrisolt::BevelButton5_Action() {
    ListeMedecins();
}

void WBrisolt::BevelButtonExporterDosiers_Action() {
    exporterDossiers();
}

// A blank Patient and -1 ask CreateInfoPatientWindow for a new patient rather than an edit.
bool WBrisolt::_Nouveau_Action() {
    Patient p;
    CreateInfoPatientWindow(-1, p);
    return false;
}

bool WBrisolt::_ToutSelectionner_Action(qint64) {
    // On the Reçu page this handler does nothing and returns false.
    if (TabPanel1->currentIndex() != 0)
        return false;
    ListePatients->selectAllRows();
    return true;
}

DossierWindowLink* WBrisolt::dossierWindow(int slot) const {
    return fwDossier.at(slot);
}

// Takes a free dossier window slot; with none free (-1), a null reference is returned and no
// window is made.
WindowRef<DossierWindowLink> WBrisolt::openDossierForExport(qint64 numero) {
    const qint64 slot = GetNewWDossierNumber();
    if (slot == -1)
        return nullptr;
    // Bound only, neither filled nor shown: it is closed right after.
    auto* w = new wDossierPatient;
    w->bindForExport(slot, numero);
    // Stored in the slot like any dossier window, so GetNewWDossierNumber and closeAll count it
    // too.
    fwDossier.put(int(slot), w);
    return WindowRef<DossierWindowLink>(w);
}

// Each line ends with a newline; the report text is also passed whole to DossiersExport and shown
// by WRapportExportation.
void WBrisolt::appendToExportReport(const QString& line) {
    frapportexportation += line + QLatin1Char('\n');
}

// ---------------------------------------------------------------- operations

qint64 WBrisolt::CreateInfoPatientWindow(qint64 numero, Patient& p) {
    // Null when there is no application: edits still get the null register, and a creation returns
    // -1 without adding anything.
    GestionPatients* patients = App::exists() ? App::get().fGestionPatients.get() : nullptr;
    // A number other than -1 edits that patient, and the same number is returned whatever the
    // dialog's outcome.
    if (numero != -1) {
        WInfosPatient::editPatient(this, patients, numero, p);
        return numero;
    }
    WInfosPatient dialog(this);
    dialog.InitCreate(p);
    GuiApp::get().dialogs().runModal(dialog);
    // Cancelled, or no register: the result is still -1.
    if (!dialog.fokpressed || !patients)
        return numero;
    // The duplicate check is for new patients only.
    const qint64 existing = patients->Search(p);
    // An existing match is returned as is and p is not added. With no match, AddPatient's new
    // number is returned, for example 1234, or 0 when the register refused it.
    if (existing != -1) {
        GuiApp::get().dialogs().message(QStringLiteral("Patient déjà existant"));
        return existing;
    }
    numero = patients->AddPatient(p);
    if (numero == 0)
        GuiApp::get().dialogs().message(QStringLiteral("Le patient n'a pas pu être créé !"));
    return numero;
}

void WBrisolt::reloadlistepatient(qint64) {
    // An unbound register gives an empty list (its statements fail).
    ListRows rows;
    // Without an application or register the list becomes empty, and the label shows a count of 0.
    if (App::exists() && App::get().fGestionPatients)
        rows = PatientListQuery::load(App::get().fGestionPatients->fpatients, searchfield->text());
    const qint64 count = rows.size();
    ListePatients->setRows(std::move(rows));
    SelcountStatText->setText(PatientListQuery::countLabel(count));
    // The refill can drop the selection, so the buttons that need a row are updated with it.
    EnableDisableButtons();
}

void WBrisolt::EnableDisableButtons() {
    // Any selected row enables the four buttons that act on patients; the others (Nouveau, X,
    // Liste Médecins) stay enabled.
    const bool selection = ListePatients->listIndex() >= 0;
    BevelButtonmodifier->setEnabled(selection);
    BevelButtonsupprimer->setEnabled(selection);
    BevelButtonVoirDossier->setEnabled(selection);
    BevelButtonExporterDosiers->setEnabled(selection);
}

void WBrisolt::DestructionSelection() {
    if (LongWork::running())
        return;
    wConfirmerDestructionDossiers dialog(this);
    dialog.InitCreate(ListePatients->selCount());
    GuiApp::get().dialogs().runModal(dialog);
    if (!dialog.fOKPressed)
        return;
    // The numbers of the rows confirmed, from the last row to the first.
    QList<qint64> numbers;
    // Only the rows still selected after the confirmation are taken, and their numbers are kept in
    // bottom-to-top order.
    for (int i = ListePatients->lastIndex(); i >= 0; --i)
        if (ListePatients->isSelected(i))
            numbers.append(ListePatients->numberKey(i));
    // The two counters, with busy and blocked (filled by DelPatient), make up the closing message.
    qint64 deleted = 0, kept = 0;
    bool stopped = false;
    QList<FolderLock::Holder> busy;
    QStringList blocked;
    if (App::exists() && App::get().fGestionPatients) {
        // A dossier folder another copy of the program works in is waited for.
        LongWork work(GuiApp::get().dialogs(), QStringLiteral("Suppression des patients"), *this);
        for (qsizetype i = 0; i < numbers.size() && !stopped; ++i) {
            // Stopped by the user, here or in a wait, the patients not begun stay.
            stopped = !work.progress().step(
                QStringLiteral("Patient %1 sur %2").arg(i + 1).arg(numbers.size()), i,
                numbers.size());
            if (stopped)
                break;
            // On failure, a progress cancelled during DelPatient's wait stops the run; any other
            // failure counts the patient as kept.
            if (App::get().fGestionPatients->DelPatient(numbers[i], &work.progress(), &busy,
                                                        &blocked))
                ++deleted;
            else if (!(stopped = work.progress().cancelled()))
                ++kept;
        }
    }
    // Runs after the LongWork scope has ended, so the list shows the deletions before any message.
    // For example, 5 selected and stopped after 2 gives patientsStopped(2, 5).
    reloadlistepatient(-1);
    QStringList told;
    if (stopped)
        told.append(DestructionWarning::patientsStopped(deleted, numbers.size()));
    if (kept > 0)
        told.append(DestructionWarning::patientsKept(kept, busy, blocked));
    if (!told.isEmpty())
        GuiApp::get().dialogs().message(told.join(QLatin1Char(' ')));
}

void WBrisolt::BevelButton1_Action() {
    Patient p;
    CreateInfoPatientWindow(-1, p);
}

void WBrisolt::BevelButtonmodifier_Action() {
    Patient p;
    const int row = ListePatients->listIndex();
    if (row < 0)
        return;
    CreateInfoPatientWindow(ListePatients->numberKey(row), p);
}

void WBrisolt::BevelButtonsupprimer_Action() {
    if (ListePatients->listIndex() >= 0)
        DestructionSelection();
}

void WBrisolt::BevelButton4_Action() {
    // The field's text change refills the list.
    searchfield->setText(QString());
}

void WBrisolt::pjbutton_Action() {
    // fPJFolderName is set by LoadCorpsAccordingToSel, which shows this button only when that name
    // is not empty.
    InboxDisplay::openAttachments(App::get().fImportFolder, fPJFolderName, GuiApp::get().dialogs());
}

// Returns true whether the run started, was refused because a long work was running, or was
// cancelled at the question.
bool WBrisolt::_FichierReconstruire_Action() {
    if (LongWork::running())
        return true;
    if (GuiApp::get().dialogs().message(Reconstruction::confirmationText(), Prompter::OkCancel) ==
        Prompter::AnswerOk)
        Reconstruire();
    return true;
}

// -1 when no slot is free; both VoirDossier and openDossierForExport check for it.
qint64 WBrisolt::GetNewWDossierNumber() {
    return fwDossier.freeSlot();
}

void WBrisolt::CreateNewWDossier(qint64 slot, qint64 id) {
    // Slots outside 0 to kWindowSlots - 1 are ignored without a message.
    if (slot < 0 || slot >= kWindowSlots)
        return;
    auto* w = new wDossierPatient;
    w->initCreate(slot, id);
    fwDossier.put(int(slot), w);
    w->show();
}

void WBrisolt::VoirDossier() {
    const int row = ListePatients->listIndex();
    if (row < 0 || LongWork::running())
        return;
    const qint64 id = ListePatients->numberKey(row);
    // A window already open on this patient is brought to front instead of opening a second one.
    if (fwDossier.bringToFront(id))
        return;
    const qint64 slot = GetNewWDossierNumber();
    // With no free slot, nothing opens and no message is shown.
    if (slot != -1)
        CreateNewWDossier(slot, id);
}

void WBrisolt::ListerImport() {
    // A run lists the inbox itself once it ends.
    if (LongWork::running())
        return;
    // The message is shown only when the listing gave back items, and its text is built by a
    // callback that receives a cap.
    const ReceivedRemoval::GivenBack back = listInbox();
    if (!back.isEmpty())
        GuiApp::get().dialogs().message(
            [&back](int cap) { return InboxFiling::givenBackMessage(back, cap); });
}

ReceivedRemoval::GivenBack WBrisolt::listInbox() {
    ReceivedRemoval::GivenBack back;
    const App& app = App::get();
    // A Vouching on the application's clock with no watch and leases asked, so its seen() answers
    // Unknown for every path.
    ListeRecus->setRows(InboxScan::list(app.fImportFolder, app.currentYear(), &back,
                                        Vouching(app.clock()), app.fGestionPatients.get()));
    // The rows were replaced, so the text and attachment area is rebuilt from the new selection.
    LoadCorpsAccordingToSel();
    return back;
}

void WBrisolt::LoadCorpsAccordingToSel() {
    // Attachment state is reset first: the button and names come back only for a single selected
    // document that has an attachment folder.
    PJnames->clear();
    fPJFolderName.clear();
    TabPanel1->setShown(pjbutton, false);
    // None or several selected: the text area is emptied.
    if (ListeRecus->selCount() != 1) {
        hprimcorps->setText(QString());
    } else {
        const QByteArray name = ListeRecus->rowKey(ListeRecus->listIndex()).value<InboxItem>().name;
        const InboxDisplay d = InboxDisplay::forItem(App::get().fImportFolder, name);
        hprimcorps->setText(d.text);
        if (d.isFileText) {
            // The report itself, below the twelve header lines.
            QScrollBar* bar = hprimcorps->verticalScrollBar();
            // Line index 11 is the twelfth line; when the text has fewer lines, the view scrolls
            // to the bottom instead.
            const QTextBlock line12 = hprimcorps->lineStart(11);
            bar->setValue(line12.isValid() ? line12.firstLineNumber() : bar->maximum());
        }
        fPJFolderName = d.pjFolderName;
        if (!fPJFolderName.isEmpty()) {
            TabPanel1->setShown(pjbutton, true);
            PJnames->setText(d.pjNames);
        }
    }
    // Filing takes any number of selected documents, while the text shows only for exactly one.
    PushButtonRanger->setEnabled(ListeRecus->listIndex() >= 0);
}

void WBrisolt::RangerSelection() {
    if (LongWork::running())
        return;
    // Every dossier window is closed before the filing starts.
    FermerTousLesDossiers();
    App& app = App::get();
    QList<InboxItem> items;
    // Item keys are collected top to bottom before the work starts.
    for (int i = 0; i <= ListeRecus->lastIndex(); ++i)
        if (ListeRecus->isSelected(i))
            items.append(ListeRecus->rowKey(i).value<InboxItem>());
    InboxFiling::Left left;
    {
        // The LongWork and the filing end at the closing brace, before the end-of-run message is
        // shown.
        LongWork work(GuiApp::get().dialogs(), QStringLiteral("Rangement des documents reçus"),
                      *this);
        InboxFiling filing(app.fImportFolder, app.fGestionPatients.get(), app.clock(),
                           [this](const QString& path, const hprim& header, bool isHprim) {
                               return SearchOrCreate(path, header, isHprim);
                           });
        filing.fWatch = &app.importWatch();
        // The import folder held for the run, let go before its message.
        filing.fKeepLock = true;
        filing.fProgress = &work.progress();
        // When set, fFilingSeams gets the configured filing object before fileRows runs.
        if (fFilingSeams)
            fFilingSeams(filing);
        // Stopped by the user, the rows not begun stay in view.
        filing.fileRows(items);
        // What the listing gives back joins the run's one message.
        work.progress().step(QStringLiteral("Mise à jour de la liste des documents reçus…"));
        // listInbox is used here instead of ListerImport, so the given-back items join this run's
        // message rather than showing their own.
        filing.noteGivenBack(listInbox());
        filing.noteHidden();
        left = filing.left();
    }
    // Called once without a cap only to test for an empty message; the shown text is built again
    // with the cap.
    if (!InboxFiling::endOfRunMessage(left).isEmpty())
        GuiApp::get().dialogs().message(
            [&left](int cap) { return InboxFiling::endOfRunMessage(left, cap); });
}

void WBrisolt::FermerTousLesDossiers() {
    fwDossier.closeAll();
}

// Cancelling the dialog also gives -1.
qint64 WBrisolt::SearchOrCreate(const QString& file, const hprim& header, bool isHprim) {
    wFindDossier dialog(this);
    dialog.InitCreate(file, header, isHprim);
    GuiApp::get().dialogs().runModal(dialog);
    // Never patient 0: a creation the register refused is no patient.
    return dialog.fokpressed && dialog.fID > 0 ? dialog.fID : -1;
}

namespace {

// The journal window of the application object, made when there is none.
JournalLink* journal() {
    App& app = App::get();
    // An empty reference, never made or closed since, gets a new journal window.
    if (!app.fjournal)
        app.fjournal = WindowRef<JournalLink>(new WJournal);
    return app.fjournal.get();
}

} // namespace

void WBrisolt::Reconstruire() {
    if (LongWork::running())
        return;
    // Called only for its effect: the journal exists before it is brought to front.
    journal();
    Controls::bringToFront(qobject_cast<QWidget*>(App::get().fjournal.object()));
    // The journal is taken anew for every batch of lines: when the user closed
    // it during the run (inside a message box), the next lines go to a new one.
    App& app = App::get();
    Reconstruction r(*app.fGestionPatients, app.prompter(), app.currentYear(),
                     [](const QStringList& lines) {
                         journal()->AppendToJournal(lines.join(QLatin1Char('\n')));
                     });
    LongWork work(GuiApp::get().dialogs(), QStringLiteral("Reconstruction des dossiers"), *this);
    // The run writes its lines and totals to the journal through the callback above; nothing is
    // shown here afterwards.
    r.run(&work.progress());
}

void WBrisolt::ListeMedecins() {
    App& app = App::get();
    // The doctor list window is made once and reused while it exists.
    if (!app.ffenlistemed)
        app.ffenlistemed = WindowRef<DoctorsListLink>(new wlistemedecins);
    Controls::bringToFront(qobject_cast<QWidget*>(app.ffenlistemed.object()));
}

void WBrisolt::exporterDossiers() {
    if (LongWork::running())
        return;
    // Top to bottom; nothing can change the list while the export runs.
    QList<qint64> patients;
    // Only the rows selected when the button is pressed are exported, in list order.
    for (const int row : ListePatients->selectedRows())
        patients.append(ListePatients->numberKey(row));
    App& app = App::get();
    {
        LongWork work(GuiApp::get().dialogs(), QStringLiteral("Exportation des dossiers"), *this);
        // A false result returns without showing the report; otherwise the report appears after
        // the LongWork scope ends.
        if (!DossiersExport(*this, *app.fGestionPatients, app.prompter(),
                            app.locations().documentsFolder)
                 .run(patients, frapportexportation, fexportfolder, &work.progress()))
            return;
    }
    WRapportExportation report;
    report.initcreate(frapportexportation);
    GuiApp::get().dialogs().runModal(report);
}
