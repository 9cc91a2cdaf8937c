/*
 * Runs one patient's dossier window: a header with the patient's identity and attending doctor, a
 * document list that can be searched and sorted, buttons to create, open and delete documents, and
 * document windows held in the slots of fwActes. Opening calls initCreate, which sets the patient
 * number, builds the header and store, settles moves a kill interrupted, and only then fills the
 * list. Documents are dragged between two dossier windows through App::fdragdossierpatient: the
 * drag sets it to the source window, and the drag's end, a drop or the source's close clears it. A
 * drop hands the move or copy to ActeTransfer while a LongWork shows progress.
 */
#include "ui/dossier/wDossierPatient.h"

#include "app/GuiApp.h"
#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "data/Acte.h"
#include "data/DossierExport.h"
#include "data/GestionDossier.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/AnchorLayout.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/LongWork.h"
#include "platform/MenuDispatch.h"
#include "ui/doctors/wlistemedecins.h"
#include "ui/dossier/ActeDragList.h"
#include "ui/dossier/ActeDragPayload.h"
#include "ui/dossier/ActeTransfer.h"
#include "ui/dossier/DocumentListQuery.h"
#include "ui/dossier/MoveRecord.h"
#include "ui/dossier/PatientHeader.h"
#include "ui/dossier/wActe.h"
#include "ui/main/Vouching.h"
#include "ui/patient/DestructionWarning.h"
#include "ui/patient/WInfosPatient.h"
#include "ui/patient/wConfirmerDestructionDossiers.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

#include <optional>

namespace {

// Headings "#", "Date", "De", "Sujet"; the first three columns at fixed widths
// (number and date whole), the last takes the rest; a click on a heading sorts.
ActeDragList* documentList(QWidget* parent) {
    using enum DocumentListQuery::Column;
    // Made as a drag list so that ConnectControls can cast it back and attach its drag and drop
    // callbacks.
    auto* list = new ActeDragList(parent);
    list->setHeadings(DocumentListQuery::headings());
    list->setColumnWidths({{Numero, 60}, {Date, 70}, {De, 200}});
    list->setGridLines(true);
    list->keepWhole({{Numero, QStringLiteral("000000")}, {Date, QStringLiteral("0000-00-00")}},
                    {De});
    QHeaderView* heading = list->horizontalHeader();
    // The user cannot resize these three headings; only the subject column changes width.
    for (const int c : {Numero, Date, De})
        heading->setSectionResizeMode(c, QHeaderView::Fixed);
    // The view does not sort by itself: a heading click reaches ListeActes_HeadingClick through
    // sectionClicked, and that handler sorts.
    heading->setSectionsClickable(true);
    heading->setSortIndicatorShown(true);
    return list;
}

} // namespace

// fwActes uses wActe::acteNumber to tell which document each of its windows holds, so an open
// document can be found by its number, as in VoirActe.
wDossierPatient::wDossierPatient() : fwActes(&wActe::acteNumber) {
    setObjectName(QStringLiteral("wDossierPatient"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    resize(719, 584);
    setMinimumSize(615, 400);
    setMaximumSize(32000, 32000);
    setWindowTitle(QStringLiteral("Dossier"));
    CreateControls();
    AddMenuHandlers();
    // Event_Open sets the number column's alignment and clears the chooser pointer; nothing is
    // read from the dossier yet.
    Event_Open();
}

wDossierPatient::~wDossierPatient() = default;

// The controls in the order they are made, each from its row: name, caption,
// left, top, width, height, anchored edges, help tag.
void wDossierPatient::CreateControls() {
    // The rows' coordinates lie in a 719 by 584 frame, the size the constructor gives the window.
    AnchorLayout& layout = *new AnchorLayout(this, 719, 584);
    using enum AnchorLayout::Anchor;

    // The layout takes the list that documentList built as it is, so the list stays a drag list.
    ListeActes = layout.add(documentList(this), {"ListeActes", nullptr, 11, 182, 697, 375, All});
    searchfield = layout.add<SuperEditField>({"searchfield", nullptr, 11, 148, 231, 22, Left | Top,
                                              "Critère de recherche (expéditeur, sujet)"});
    BevelButton4 = layout.bevel({"BevelButton4", "X", 245, 148, 26, 22, NoAnchor,
                                 "Efface le critère de recherche ci-contre"});
    BevelNouveau = layout.bevel(
        {"BevelNouveau", "Nouveau", 11, 119, 87, 22, NoAnchor, "Créer un nouveau courrier"});
    // Wide enough for a five-digit count in the toolkit's font.
    SelcountStatText =
        layout.label({"SelcountStatText", "Label:", 11, 559, 250, 20, Left | Bottom});
    GroupBox1 = layout.add<QGroupBox>({"GroupBox1", "Informations Patient :", 11, 9, 697, 105});
    // Of the header's contents, only this button is made a child of the group box.
    PushButtonmodifier = layout.button({"PushButtonmodifier", "Modifier", 623, 85, 69, 20, NoAnchor,
                                        "Permet d'éditer les informations patient"},
                                       GroupBox1);
    BevelButtonSupprimer = layout.bevel({"BevelButtonSupprimer", "Supprimer", 230, 119, 87, 22,
                                         NoAnchor, "Supprimer les courriers sélectionnés"});
    BevelButtonVoir = layout.bevel({"BevelButtonVoir", "Voir Document", 110, 119, 108, 22, NoAnchor,
                                    "Ouvrir le courrier sélectionné dans une fenêtre."});
    StaticText1 = layout.label({"StaticText1", "M.Traitant : ", 332, 119, 79, 20});
    mt = layout.bevel({"mt", "-", 413, 119, 279, 22, NoAnchor,
                       "Permet de choisir un médecin traitant dans la liste des médecins "
                       "déclarés"});
    // Inside the group box's frame, not its children.
    const Qt::Alignment topLeft = Qt::AlignLeft | Qt::AlignTop;
    Header1 = layout.label({"Header1", "Prénom Nom", 20, 30, 292, 77}, topLeft);
    Header2 = layout.label({"Header2", "Naissance", 324, 30, 271, 41}, topLeft);

    ConnectControls();
}

void wDossierPatient::ConnectControls() {
    connect(ListeActes, &ListBox::doubleClick, this, &wDossierPatient::ListeActes_DoubleClick);
    connect(ListeActes, &ListBox::selectionChange, this, &wDossierPatient::ListeActes_Change);
    connect(ListeActes->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &wDossierPatient::ListeActes_HeadingClick);
    // Made a drag list by CreateControls.
    auto* list = static_cast<ActeDragList*>(ListeActes);
    // The drag list calls these to get its drag data, to ask whether a drop is accepted and to
    // carry it out; each goes to a ListeActes_ handler of this window.
    list->dragRow = [this] { return ListeActes_DragRow(); };
    list->dragEnded = [this] { ListeActes_DragEnded(); };
    list->acceptsDrop = [this](const QMimeData& obj, QObject* source) {
        return ListeActes_AcceptsDrop(obj, source);
    };
    list->dropObject = [this](const QMimeData& obj, Qt::DropAction action, QObject* source) {
        ListeActes_DropObject(obj, action, source);
    };
    connect(searchfield, &QLineEdit::textChanged, this, &wDossierPatient::searchfield_TextChange);
    connect(BevelButton4, &QPushButton::clicked, this, &wDossierPatient::BevelButton4_Action);
    connect(BevelNouveau, &QPushButton::clicked, this, &wDossierPatient::BevelNouveau_Action);
    connect(PushButtonmodifier, &QPushButton::clicked, this,
            &wDossierPatient::PushButtonmodifier_Action);
    connect(BevelButtonSupprimer, &QPushButton::clicked, this,
            &wDossierPatient::BevelButtonSupprimer_Action);
    connect(BevelButtonVoir, &QPushButton::clicked, this, &wDossierPatient::BevelButtonVoir_Action);
    // The chooser opens as soon as the mouse button goes down.
    connect(mt, &QPushButton::pressed, this, &wDossierPatient::mt_MouseDown);
}

void wDossierPatient::AddMenuHandlers() {
    MenuDispatch& m = MenuDispatch::instance();
    m.addWindowHandler(this, QStringLiteral("Close"), [this](qint64) { return _Close_Action(); });
    m.addWindowHandler(this, QStringLiteral("Nouveau"),
                       [this](qint64) { return _Nouveau_Action(); });
}

void wDossierPatient::Event_Open() {
    ListeActes->setColumnAlignment(DocumentListQuery::Numero, Qt::AlignRight);
    // choosemt creates the doctor chooser when it is first needed.
    ftempfenlistemed = nullptr;
}

// ---------------------------------------------------------------- handlers

void wDossierPatient::ListeActes_DoubleClick() {
    VoirActe();
}

void wDossierPatient::ListeActes_Change() {
    EnableDisableButtons();
}

// Example: a first click on Date sorts it ascending, a second click sorts it descending, and a
// click on Sujet after that sorts Sujet ascending.
void wDossierPatient::ListeActes_HeadingClick(int column) {
    // A click on the sorted column turns its order; another column sorts ascending.
    if (column == fSortColumn)
        fSortOrder = fSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        fSortOrder = Qt::AscendingOrder;
    fSortColumn = column;
    ListeActes->horizontalHeader()->setSortIndicator(fSortColumn, fSortOrder);
    // sortOn reorders the rows now shown; reloadlisteActes passes the stored column and order each
    // time it refills.
    ListeActes->sortOn(fSortColumn, fSortOrder);
}

// Each change of the criterion refills the list from the store, with -1 given as the document to
// select.
void wDossierPatient::searchfield_TextChange() {
    reloadlisteActes(-1);
}

void wDossierPatient::BevelButton4_Action() {
    // The field's text change refills the list.
    searchfield->setText(QString());
}

void wDossierPatient::BevelNouveau_Action() {
    Nouveau();
}

void wDossierPatient::PushButtonmodifier_Action() {
    CreateInfoPatientWindow(fID);
}

// With no row selected, no confirmation is asked.
void wDossierPatient::BevelButtonSupprimer_Action() {
    if (ListeActes->listIndex() >= 0)
        DestructionSelection();
}

void wDossierPatient::BevelButtonVoir_Action() {
    VoirActe();
}

bool wDossierPatient::mt_MouseDown() {
    choosemt();
    return false;
}

// Returns the drag's data, or null so that no drag starts, while a long work runs or when no row
// is selected.
QMimeData* wDossierPatient::ListeActes_DragRow() {
    if (LongWork::running())
        return nullptr;
    // From the bottom row up; the private type keeps the topmost row.
    QList<qint64> numbers;
    // The walk goes from the bottom, so top ends at the smallest selected index: with rows 2 and 5
    // selected, numbers holds row 5's number then row 2's, and top is 2.
    int top = -1;
    for (int n = ListeActes->lastIndex(); n >= 0; --n) {
        if (ListeActes->isSelected(n)) {
            numbers.append(rowNumber(n));
            top = n;
        }
    }
    if (numbers.isEmpty())
        return nullptr;
    auto* obj = new QMimeData;
    // The text names the dossier's patient (the store's, when there is one) and the selected
    // numbers; ActeTransfer::run reads it at the drop.
    obj->setText(
        ActeDragPayload::text(fGestionDossier ? fGestionDossier->fPatientID : fID, numbers));
    obj->setData(ActeDragPayload::privateType(), ActeDragPayload::privateData(top));
    // Marks this window as the drag's source for dragSource and the drop to check.
    App::get().fdragdossierpatient = WindowRef<DossierWindowLink>(this);
    return obj;
}

void wDossierPatient::ListeActes_DragEnded() {
    // The record serves the drag that made it only.
    App& app = App::get();
    if (app.fdragdossierpatient.object() == this)
        app.fdragdossierpatient.reset();
}

// Gives null unless the recorded source window is still open and the drag came from its own list,
// so a drag from any other widget is refused.
wDossierPatient* wDossierPatient::dragSource(QObject* source) const {
    auto* from = qobject_cast<wDossierPatient*>(App::get().fdragdossierpatient.object());
    if (!from || from->isClosed() || source != from->ListeActes)
        return nullptr;
    return from;
}

bool wDossierPatient::ListeActes_AcceptsDrop(const QMimeData& obj, QObject* source) const {
    const wDossierPatient* from = dragSource(source);
    // Also refuses a drop on the source's own list (from == this) and data that lacks the private
    // type.
    return !LongWork::running() && from && from != this && obj.hasText() &&
           obj.hasFormat(ActeDragPayload::privateType());
}

void wDossierPatient::ListeActes_DropObject(const QMimeData& obj, Qt::DropAction action,
                                            QObject* source) {
    App& app = App::get();
    // Another drop runs: its record stays.
    if (!app.fdragdossierpatient || LongWork::running())
        return;
    // Checked again at the drop, because the source may have closed since the drag was accepted.
    wDossierPatient* from = dragSource(source);
    if (from && obj.hasText() && obj.hasFormat(ActeDragPayload::privateType())) {
        // Each reloader holds a guarded pointer, so a window that closes during the transfer is
        // skipped, not reloaded.
        const auto reloader = [](wDossierPatient* w) {
            return [p = QPointer<wDossierPatient>(w)](qint64 n) {
                if (p)
                    p->reloadlisteActes(n);
            };
        };
        const ActeTransfer::Dossier s{WindowRef<DossierWindowLink>(from),
                                      from->fGestionDossier.get(), reloader(from)};
        const ActeTransfer::Dossier t{WindowRef<DossierWindowLink>(this), fGestionDossier.get(),
                                      reloader(this)};
        // An action other than copy is handled as a move.
        const bool copy = action == Qt::CopyAction;
        // The progress work sits in an optional so that seams.done can end it when the transfer
        // calls it; otherwise it ends as this block leaves.
        std::optional<LongWork> work;
        work.emplace(GuiApp::get().dialogs(),
                     copy ? QStringLiteral("Copie des documents")
                          : QStringLiteral("Déplacement des documents"),
                     *this);
        ActeTransfer::Seams seams;
        seams.progress = &work->progress();
        seams.done = [&work] { work.reset(); };
        ActeTransfer::run(obj.text(), copy ? ActeTransfer::Copy : ActeTransfer::Move, s, t,
                          GuiApp::get().dialogs(), app.clock(), seams);
    }
    // Cleared after every drop this handler carries out, whether or not it changed anything, so
    // the source record does not outlive the drop.
    app.fdragdossierpatient.reset();
}

bool wDossierPatient::_Close_Action() {
    close();
    return false;
}

bool wDossierPatient::_Nouveau_Action() {
    Nouveau();
    return false;
}

// ---------------------------------------------------------------- operations

void wDossierPatient::initCreate(qint64 slot, qint64 numero) {
    // fID must be set first: the header, the store and the settling all read it.
    bindForExport(slot, numero); // what an export stops at
    reloadPatientHeader();
    // Each dossier window gets its own store from the application, opened on this patient.
    fGestionDossier = App::get().newDossierStore();
    fGestionDossier->InitCreate(fID);
    // Before the list is read: a move a kill interrupted may change it.
    const MoveRecord::Told settled = settleMoves();
    // A dossier opens sorted by number, ascending.
    fSortColumn = DocumentListQuery::Numero;
    fSortOrder = Qt::AscendingOrder;
    ListeActes->horizontalHeader()->setSortIndicator(fSortColumn, fSortOrder);
    reloadlisteActes(-1);
    // The text is built only when the dialog supplies its cap, which limits each list of names or
    // paths.
    if (!settled.isEmpty())
        GuiApp::get().dialogs().message(
            [&settled](int cap) { return MoveRecord::message(settled, cap); });
}

// Settles only the moves on record in this patient's folder; the result stays empty when no
// patient register is open.
MoveRecord::Told wDossierPatient::settleMoves() {
    MoveRecord::Told told;
    App& app = App::get();
    if (!app.fGestionPatients)
        return told;
    MoveRecord::settle({fID}, *app.fGestionPatients, Vouching(app.clock()), told);
    // Another patient's open dossier whose documents changed shows them.
    if (MainWindowLink* main = app.mainWindow())
        for (const qint64 patient : std::as_const(told.dossiers))
            if (patient != fID)
                if (auto* w = dynamic_cast<wDossierPatient*>(main->dossierWindowOf(patient)))
                    w->reloadlisteActes(-1);
    return told;
}

void wDossierPatient::bindForExport(qint64 slot, qint64 numero) {
    fNumber = slot;
    fID = numero;
}

void wDossierPatient::reloadPatientHeader() {
    Patient p;
    App& app = App::get();
    if (app.fGestionPatients)
        app.fGestionPatients->GetPatient(fID, p);
    const PatientHeader h = PatientHeader::of(p);
    setWindowTitle(h.title);
    Header1->setText(h.header1);
    QString doctor;
    if (app.fgestionmedecins)
        doctor = app.fgestionmedecins->GetDisplayForID(p.fmtid, &PatientHeader::doctorCaption);
    // A caption shows "&" as it is, never as a mnemonic.
    mt->setText(QString(doctor).replace(QLatin1Char('&'), QStringLiteral("&&")));
    Header2->setText(h.header2);
    // The open document windows of this dossier show the same identity, so each has its header
    // read again; empty slots give null and are skipped.
    for (int slot = 0; slot < kWindowSlots; ++slot)
        if (wActe* w = fwActes.at(slot))
            w->reloadPatientHeader();
}

// numero is the document to select after the refill; only a non-negative l.selected is selected.
void wDossierPatient::reloadlisteActes(qint64 numero) {
    DocumentListQuery::Listing l;
    if (fGestionDossier)
        l = DocumentListQuery::list(fGestionDossier->factes, searchfield->text(), fSortColumn,
                                    fSortOrder, numero);
    const qint64 count = l.rows.size();
    // The count is taken before the rows move into the list.
    ListeActes->setRows(std::move(l.rows));
    SelcountStatText->setText(l.readable ? DocumentListQuery::countLabel(count)
                                         : DocumentListQuery::unreadableLabel());
    EnableDisableButtons();
    if (l.selected >= 0)
        ListeActes->selectAndShow(l.selected);
    // Told once until the documents read again; a dossier whose database did
    // not open was told when it opened.
    if (l.readable || !fGestionDossier->factes.isOpen()) {
        fUnreadableTold = false;
    } else if (!fUnreadableTold) {
        fUnreadableTold = true;
        GuiApp::get().dialogs().message(DocumentListQuery::unreadableMessage());
    }
}

// Selects the last row showing numero without refilling the list, for when the list's rows did not
// change.
void wDossierPatient::reselectActe(qint64 numero) {
    ListeActes->selectAndShow(ListeActes->lastRowOf(numero));
    EnableDisableButtons();
}

void wDossierPatient::CreateInfoPatientWindow(qint64 numero) {
    Patient p;
    WInfosPatient::editPatient(this, App::get().fGestionPatients.get(), numero, p);
}

// The document number a row shows; once the list is sorted or searched, it does not follow the
// row's position.
qint64 wDossierPatient::rowNumber(int row) const {
    return ListeActes->numberKey(row);
}

void wDossierPatient::VoirActe() {
    const int row = ListeActes->listIndex();
    if (row < 0)
        return;
    const qint64 n = rowNumber(row);
    // A document that is already open has its window brought forward instead of getting a second
    // one; with no free slot nothing opens.
    if (fwActes.bringToFront(n))
        return;
    const qint64 slot = GetNewWActeNumber();
    if (slot != -1)
        OpenWActe(slot, n);
}

// Callers treat -1 as no free slot.
qint64 wDossierPatient::GetNewWActeNumber() {
    return fwActes.freeSlot();
}

// The document is stored first, dated by the application's clock and sent from "moi-même"; its new
// number then opens the window and is selected in the refilled list.
void wDossierPatient::CreateNewWActe(qint64 slot) {
    Acte a;
    a.SetDefaultDate(App::get().clock());
    a.fde = QStringLiteral("moi-même");
    const qint64 n = fGestionDossier->AddActe(a);
    // A number of zero or less means the store added nothing.
    if (n <= 0) {
        // No window on a document that is not there.
        GuiApp::get().dialogs().message(
            QStringLiteral("Le nouveau document n'a pas pu être créé !"));
        return;
    }
    OpenWActe(slot, n);
    // The refill comes after the window opens, so the list selects the new row.
    reloadlisteActes(n);
}

void wDossierPatient::EnableDisableButtons() {
    const bool selection = ListeActes->listIndex() >= 0;
    BevelButtonSupprimer->setEnabled(selection);
    BevelButtonVoir->setEnabled(selection);
}

// A slot out of range opens nothing.
void wDossierPatient::OpenWActe(qint64 slot, qint64 numero) {
    if (slot < 0 || slot >= kWindowSlots)
        return;
    auto* w = new wActe;
    w->InitCreate(slot, numero, this);
    fwActes.put(int(slot), w);
    w->bringToFront();
    // Called after bringToFront, so the message follows the shown window, as tellIfUnreadable
    // expects.
    w->tellIfUnreadable();
}

void wDossierPatient::DestructionSelection() {
    wConfirmerDestructionDossiers dialog(this);
    dialog.initcreate2(ListeActes->selCount());
    GuiApp::get().dialogs().runModal(dialog);
    if (!dialog.fOKPressed)
        return;
    // Every number first: the windows that close save and reload the list,
    // which drops the selection.
    QList<qint64> numbers;
    for (int i = ListeActes->lastIndex(); i >= 0; --i)
        if (ListeActes->isSelected(i))
            numbers.append(rowNumber(i));
    // Counts the documents the store refused to delete; the others are gone before the single
    // refill.
    qint64 kept = 0;
    for (qint64 n : std::as_const(numbers))
        if (!fGestionDossier->DelActe(n))
            ++kept;
    reloadlisteActes(-1);
    if (kept > 0)
        GuiApp::get().dialogs().message(DestructionWarning::documentsKept(kept));
}

void wDossierPatient::Nouveau() {
    // A dossier whose database did not open takes no document.
    if (!fGestionDossier || !fGestionDossier->factes.isOpen())
        return;
    const qint64 slot = GetNewWActeNumber();
    if (slot != -1)
        CreateNewWActe(slot);
}

// The doctor's caption is part of the header, so the whole header is read again.
void wDossierPatient::updatemt() {
    reloadPatientHeader();
}

void wDossierPatient::exporterdossier() {
    // On behalf of the main window's export: into its destination, with its report.
    App& app = App::get();
    MainWindowLink* main = app.mainWindow();
    if (!main)
        return;
    // The lines go to the main window's export report in the order they are returned.
    const QStringList lines =
        app.fGestionPatients->exporter(fID, app.exportOptions(main->exportFolder()));
    for (const QString& line : lines)
        main->appendToExportReport(line);
}

ActeWindowLink* wDossierPatient::acteWindow(int slot) const {
    return fwActes.at(slot);
}

// A drag that started here loses its source record, so a later drop finds no source.
void wDossierPatient::Event_Close() {
    App& app = App::get();
    if (app.fdragdossierpatient.object() == this)
        app.fdragdossierpatient.reset();
    // Each saves as it closes; the main window's table frees this window's
    // slot once this step has run.
    fwActes.closeAll();
}

void wDossierPatient::choosemt() {
    // Shows whether this window was deleted while the modal chooser ran; if so, nothing after the
    // run touches it.
    QPointer<wDossierPatient> self(this);
    // The chooser is deleted after each run, so each call normally builds and preloads a new one.
    if (!ftempfenlistemed) {
        ftempfenlistemed = new wlistemedecins(this);
        ftempfenlistemed->preload();
    }
    GuiApp::get().dialogs().runModal(*ftempfenlistemed);
    if (!self)
        return;
    // The mouse went up over the chooser: the button must not stay down.
    mt->setDown(false);
    // -1 means no doctor was chosen; the pointer is checked again because the chooser may be gone
    // after the run.
    const qint64 n = ftempfenlistemed ? ftempfenlistemed->fmedchoosen : -1;
    delete ftempfenlistemed.data();
    ftempfenlistemed = nullptr;
    App& app = App::get();
    if (n == -1 || !app.fGestionPatients)
        return;
    // The patient is read again and only its doctor number changes before it is written back.
    Patient p;
    app.fGestionPatients->GetPatient(fID, p);
    p.fmtid = n;
    if (!app.fGestionPatients->UpdatePatient(fID, p))
        GuiApp::get().dialogs().message(
            QStringLiteral("Le médecin traitant n'a pas pu être enregistré !"));
    // Runs even when the write failed; it reads the patient again, so the button shows the doctor
    // that is actually stored.
    updatemt();
}
