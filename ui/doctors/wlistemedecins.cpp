/*
 * The doctors list window: it builds its fixed-size controls, connects them to handlers and fills
 * the list from the application's doctor store, filtered by the search text. The constructor runs
 * Event_Open, so every window starts in browse mode; preload then switches a new window to choose
 * mode, where OK records the selected doctor's number in fmedchoosen before closing. New and
 * Modify open a modal WnouveauMedecin with this window as owner, and that dialog hands its texts
 * back through add or modify. Most changes end in loadlistemedecins, which also refreshes the
 * count label and the buttons' enabling.
 */
#include "ui/doctors/wlistemedecins.h"

#include "app/GuiApp.h"
#include "app/MenuBar1.h"
#include "data/GestionMedecins.h"
#include "data/GestionPatients.h"
#include "platform/AnchorLayout.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/ListBox.h"
#include "platform/MenuDispatch.h"
#include "platform/TextField.h"
#include "ui/doctors/DoctorsListMode.h"
#include "ui/doctors/DoctorsListQuery.h"
#include "ui/doctors/WnouveauMedecin.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace {

constexpr int kWidth = 1041;
constexpr int kHeight = 402;

const QString kNotStored = QStringLiteral("Le médecin n'a pas pu être enregistré !");

// Null when no App exists or it holds no doctor store. Every caller checks for this: the list then
// loads empty, and add, modify and delete do nothing.
GestionMedecins* directory() {
    return App::exists() ? App::get().fgestionmedecins.get() : nullptr;
}

// The doctors list: its headings, one row selectable, grid lines, a
// horizontal scroll bar when needed, columns not resizable.
ListBox* doctorsList(QWidget* parent) {
    auto* list = new ListBox(parent);
    list->setHeadings(DoctorsListQuery::headings());
    list->setMultipleSelection(false);
    list->setGridLines(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return list;
}

// "50,*,*,*,60,*,*,*": the six free columns share what "#" and "CP" leave of
// the list's width (placed); the number and postcode whole.
void shareColumns(ListBox* list) {
    using enum DoctorsListQuery::Column;
    // The fixed columns take 110 and the frame is counted twice. For a 1014-wide list with a
    // 1-pixel frame: (1014 - 2 - 50 - 60) / 6 = 150. The integer division drops the remainder of
    // 2.
    const int share = (list->width() - 2 * list->frameWidth() - 50 - 60) / 6;
    list->setColumnWidths({{Numero, 50},
                           {Prenom, share},
                           {Nom, share},
                           {Adresse, share},
                           {CP, 60},
                           {Ville, share},
                           {Zephyl, share}});
    list->keepWhole({{Numero, QStringLiteral("000000")}, {CP, QStringLiteral("00000")}},
                    {Prenom, Nom});
}

// A bevel button at text size 12.
QPushButton* small(QPushButton* b) {
    b->setFont(Controls::sized(b->font(), 12));
    return b;
}

} // namespace

wlistemedecins::wlistemedecins(QWidget* parent) : OWindow<QMainWindow>(parent) {
    setObjectName(QStringLiteral("wlistemedecins"));
    // A browse window is deleted when it closes; preload turns this off for a chooser.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("Liste des médecins"));
    // The menu bar has to be installed before CreateControls, whose window height adds the menu
    // bar's size hint.
    MenuBar1::instance().installOn(this);
    CreateControls();
    // The menu's Close command, dispatched to this window, closes it through _Close_Action.
    MenuDispatch::instance().addWindowHandler(this, QStringLiteral("Close"),
                                              [this](qint64) { return _Close_Action(); });
    Event_Open();
}

// The controls in the order they are made, each from its row: name, caption,
// left, top, width, height, anchored edges, help tag.
void wlistemedecins::CreateControls() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    setCentralWidget(content);
    content->setFixedSize(kWidth, kHeight);
    // The window is made taller by the menu bar's height so that the content area keeps exactly
    // 1041 by 402.
    setFixedSize(kWidth, kHeight + menuBar()->sizeHint().height());
    AnchorLayout& layout = *new AnchorLayout(content, kWidth, kHeight);
    using enum AnchorLayout::Anchor;

    bannuaire = small(layout.bevel({"bannuaire", "Annuaire", 666, 373, 87, 22}));
    bannuaire->hide();
    bmodifier = small(layout.bevel({"bmodifier", "Modifier", 113, 11, 87, 22}));
    bdelete = small(layout.bevel({"bdelete", "Supprimer", 212, 11, 87, 22}));
    // The list is anchored on all four edges. shareColumns runs only after it is placed, because
    // it reads the list's width.
    ListeMedecins =
        layout.add(doctorsList(content), {"ListeMedecins", nullptr, 14, 53, 1014, 310, All});
    shareColumns(ListeMedecins);
    bnew = small(layout.bevel({"bnew", "Nouveau", 14, 11, 87, 22}));
    searchfield = layout.add<TextField>({"searchfield", nullptr, 554, 10, 310, 22, Left | Top});
    StaticText1 = layout.label({"StaticText1", "Recherche :", 468, 11, 83, 20});
    SelcountStatText = layout.label({"SelcountStatText", nullptr, 17, 373, 419, 20, Left | Bottom});
    BevelButton5 = small(layout.bevel({"BevelButton5", "X", 876, 10, 26, 22, Left | Top,
                                       "Efface le critère de recherche ci-contre, et donc "
                                       "provoquera l'affichage de la liste de tous les patients "
                                       "connus."}));
    pushok = layout.button({"pushok", "OK", 947, 372, 80, 20});
    Pushannuler = layout.button({"Pushannuler", "Annuler", 859, 373, 80, 20});

    setTabOrder(ListeMedecins, searchfield);
    setTabOrder(searchfield, pushok);
    setTabOrder(pushok, Pushannuler);
    ConnectControls();
}

void wlistemedecins::ConnectControls() {
    connect(bmodifier, &QPushButton::clicked, this, &wlistemedecins::bmodifier_Action);
    connect(bdelete, &QPushButton::clicked, this, &wlistemedecins::bdelete_Action);
    connect(ListeMedecins, &ListBox::doubleClick, this, &wlistemedecins::ListeMedecins_DoubleClick);
    connect(ListeMedecins, &ListBox::selectionChange, this, &wlistemedecins::ListeMedecins_Change);
    connect(bnew, &QPushButton::clicked, this, &wlistemedecins::bnew_Action);
    connect(searchfield, &QLineEdit::textChanged, this, &wlistemedecins::searchfield_TextChange);
    connect(BevelButton5, &QPushButton::clicked, this, &wlistemedecins::BevelButton5_Action);
    connect(pushok, &QPushButton::clicked, this, &wlistemedecins::pushok_Action);
    connect(Pushannuler, &QPushButton::clicked, this, &wlistemedecins::Pushannuler_Action);
}

void wlistemedecins::Event_Open() {
    // In browse mode DoctorsListMode decides which of OK and Annuler are shown. keyPressEvent
    // reads that visibility before it clicks either one.
    const DoctorsListMode::Shown shown = DoctorsListMode::shown(false);
    Pushannuler->setVisible(shown.annuler);
    pushok->setVisible(shown.ok);
    // Browse mode resets any choice; loading the list also sets the buttons' enabling for the new
    // rows.
    fchoosemode = false;
    fmedchoosen = -1;
    loadlistemedecins(-1);
    searchfield->setFocus();
}

void wlistemedecins::preload() {
    // Must be called after construction: Event_Open has already set browse mode, and preload only
    // overrides visibility, mode and enabling. It does not reload the list.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const DoctorsListMode::Shown shown = DoctorsListMode::shown(true);
    Pushannuler->setVisible(shown.annuler);
    pushok->setVisible(shown.ok);
    fchoosemode = true;
    // OK's enabling depends on the mode, so it is worked out again now that choose mode is on.
    EnableDisableButtons();
}

void wlistemedecins::Event_Close() {
    bannuaire_Close();
}

// Return or Enter clicks OK, and Escape with no modifier clicks Annuler, but only when that button
// is shown and enabled. In every other case the key goes on to the base window, for example Return
// while OK is hidden.
void wlistemedecins::keyPressEvent(QKeyEvent* e) {
    // The default (Return) and cancel (Escape) buttons of a dialog.
    QPushButton* target = nullptr;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        target = pushok;
    else if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier)
        target = Pushannuler;
    if (target && !target->isHidden() && target->isEnabled()) {
        target->click();
        return;
    }
    OWindow<QMainWindow>::keyPressEvent(e);
}

// ---------------------------------------------------------------- handlers

void wlistemedecins::bannuaire_Close() {
    // Only the browse window is held there: a chooser closing leaves it alone.
    App& app = App::get();
    // The application's link is cleared only when it points at this window. A chooser closing must
    // not drop the browse window's link.
    if (app.ffenlistemed.object() == this)
        app.ffenlistemed.reset();
}

void wlistemedecins::bmodifier_Action() {
    modifier();
}

void wlistemedecins::bdelete_Action() {
    deletemedecin();
}

void wlistemedecins::ListeMedecins_DoubleClick() {
    modifier();
}

void wlistemedecins::ListeMedecins_Change() {
    EnableDisableButtons();
}

void wlistemedecins::bnew_Action() {
    nouveau();
}

// Each keystroke reloads every row from the store with the new filter.
void wlistemedecins::searchfield_TextChange() {
    loadlistemedecins(-1);
}

void wlistemedecins::BevelButton5_Action() {
    // Emptying the field fires textChanged, and searchfield_TextChange reloads the full list, so
    // no load is needed here.
    searchfield->setText(QString());
}

void wlistemedecins::pushok_Action() {
    // Only a chooser records a choice: the selected doctor's number, or -1 when no row is
    // selected. In browse mode OK just closes.
    if (fchoosemode)
        fmedchoosen = selectedNumero();
    close();
}

void wlistemedecins::Pushannuler_Action() {
    close();
}

bool wlistemedecins::_Close_Action() {
    close();
    return false;
}

// ---------------------------------------------------------------- operations

qint64 wlistemedecins::selectedNumero() const {
    // listIndex is negative when no row is selected. numberKey gives the doctor number stored with
    // a row.
    const int row = ListeMedecins->listIndex();
    return row >= 0 ? ListeMedecins->numberKey(row) : -1;
}

void wlistemedecins::EnableDisableButtons() {
    // The enabling comes from the mode and from whether a row is selected. OK's enabled state is
    // touched only when setsOk asks for it.
    const DoctorsListMode::Buttons b =
        DoctorsListMode::enabling(fchoosemode, ListeMedecins->listIndex() >= 0);
    bdelete->setEnabled(b.supprimer);
    bmodifier->setEnabled(b.modifier);
    if (b.setsOk)
        pushok->setEnabled(b.ok);
}

// n is the doctor whose row should be selected and scrolled into view. Both the row index and the
// count are taken before the rows are moved into the list, because the move may leave the local
// list empty.
void wlistemedecins::loadlistemedecins(qint64 n) {
    ListRows rows;
    if (GestionMedecins* d = directory())
        rows = DoctorsListQuery::load(d->fmedecins, searchfield->text());
    const qsizetype select = DoctorsListQuery::rowOf(rows, n);
    const qsizetype count = rows.size();
    ListeMedecins->setRows(std::move(rows));
    SelcountStatText->setText(DoctorsListQuery::countLabel(count));
    // The buttons are set for the new rows before any selection is restored.
    EnableDisableButtons();
    if (select >= 0)
        ListeMedecins->selectAndShow(int(select));
}

void wlistemedecins::add(const QString& prenom, const QString& nom, const QString& adresse1,
                         const QString& adresse2, const QString& cp, const QString& ville,
                         const QString& rpps, const QString& zephmail) {
    GestionMedecins* d = directory();
    // A match found by the store's zephylexists for the first name, name and zephmail stops the
    // add silently, with no message.
    if (!d || d->zephylexists(prenom, nom, zephmail))
        return;
    // Clearing the search shows every doctor, so the new one is visible. The list is reloaded
    // after the store call whatever its result, and a failure is reported after that.
    searchfield->setText(QString());
    const bool stored = d->add(prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail);
    loadlistemedecins(-1);
    if (!stored)
        GuiApp::get().dialogs().message(kNotStored);
}

void wlistemedecins::modify(qint64 numero, const QString& prenom, const QString& nom,
                            const QString& adresse1, const QString& adresse2, const QString& cp,
                            const QString& ville, const QString& rpps, const QString& zephmail) {
    GestionMedecins* d = directory();
    // No reload happens here: modifier reloads once its dialog has closed. With no store, modify
    // does nothing.
    if (d && !d->modify(numero, prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail))
        GuiApp::get().dialogs().message(kNotStored);
}

void wlistemedecins::nouveau() {
    // The dialog lives on the stack while runModal blocks. nouveau does not reload, because add
    // reloads the list itself.
    WnouveauMedecin dialog(this);
    dialog.initcreate(this);
    GuiApp::get().dialogs().runModal(dialog);
}

void wlistemedecins::modifier() {
    const qint64 numero = selectedNumero();
    if (numero == -1)
        return;
    GestionMedecins* d = directory();
    QString prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail;
    // getdatafor fills the eight texts for that number. When there is no store or the lookup
    // fails, the user hears a beep and no dialog opens.
    if (!d || !d->getdatafor(numero, prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail)) {
        GuiApp::get().dialogs().beep();
        return;
    }
    {
        WnouveauMedecin dialog(this);
        dialog.initcreate(this);
        dialog.preloadwith(numero, prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail);
        GuiApp::get().dialogs().runModal(dialog);
    }
    loadlistemedecins(-1);
}

void wlistemedecins::deletemedecin() {
    const qint64 numero = selectedNumero();
    if (numero == -1)
        return;
    GestionMedecins* d = directory();
    // deleted is false when there is no store. The list is reloaded whatever the result, so it
    // shows the store as it now stands.
    const bool deleted = d && d->Delete(numero);
    loadlistemedecins(-1);
    if (d && !deleted) {
        GuiApp::get().dialogs().message(QStringLiteral("Le médecin n'a pas pu être supprimé !"));
        return; // still there: still its patients' doctor
    }
    // Reached after a successful delete. The patients store is asked to update that doctor's
    // patients through deletemt, and a failure there gets its own message because the doctor is
    // already gone.
    if (App::exists() && App::get().fGestionPatients &&
        !App::get().fGestionPatients->deletemt(numero))
        GuiApp::get().dialogs().message(
            QStringLiteral("Le médecin a été supprimé, mais ses patients "
                           "n'ont pas pu être mis à jour !"));
}
