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

const QString kNotStored = QStringLiteral("Le m\u00E9decin n'a pas pu \u00EAtre enregistr\u00E9 !");

GestionMedecins* directory() {
    return App::exists() ? App::get().fgestionmedecins.get() : nullptr;
}

QPushButton* smallBevel(QWidget* parent, const char* name, const QString& caption) {
    QPushButton* b = Controls::bevel(parent, name, caption, QString());
    b->setFont(Controls::sized(b->font(), 12));
    return b;
}

} // namespace

wlistemedecins::wlistemedecins(QWidget* parent) : OWindow<QMainWindow>(parent) {
    setObjectName(QStringLiteral("wlistemedecins"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("Liste des m\u00E9decins"));
    MenuBar1::instance().installOn(this);
    CreateControls();
    MenuDispatch::instance().addWindowHandler(this, QStringLiteral("Close"),
                                              [this](qint64) { return _Close_Action(); });
    Event_Open();
}

void wlistemedecins::CreateControls() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    setCentralWidget(content);
    content->setFixedSize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight + menuBar()->sizeHint().height());
    auto* layout = new AnchorLayout(content, kWidth, kHeight);
    const int none = 0;
    const int L = AnchorLayout::Left, T = AnchorLayout::Top, B = AnchorLayout::Bottom;

    bannuaire = smallBevel(content, "bannuaire", QStringLiteral("Annuaire"));
    bannuaire->hide();
    layout->place(bannuaire, 666, 373, 87, 22, none);

    bmodifier = smallBevel(content, "bmodifier", QStringLiteral("Modifier"));
    layout->place(bmodifier, 113, 11, 87, 22, none);

    bdelete = smallBevel(content, "bdelete", QStringLiteral("Supprimer"));
    layout->place(bdelete, 212, 11, 87, 22, none);

    ListeMedecins = new ListBox(content);
    ListeMedecins->setObjectName(QStringLiteral("ListeMedecins"));
    ListeMedecins->setHeadings({QStringLiteral("#"), QStringLiteral("Pr\u00E9nom"),
                                QStringLiteral("Nom"), QStringLiteral("Adresse"),
                                QStringLiteral("CP"), QStringLiteral("Ville"),
                                QStringLiteral("Zephyl"), QStringLiteral("RPPS")});
    ListeMedecins->setMultipleSelection(false);
    ListeMedecins->setGridLines(true);
    ListeMedecins->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListeMedecins->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    layout->place(ListeMedecins, 14, 53, 1014, 310, AnchorLayout::All);
    // "50,*,*,*,60,*,*,*": the six free columns share what "#" and "CP" leave.
    const int share = (1014 - 2 * ListeMedecins->frameWidth() - 50 - 60) / 6;
    ListeMedecins->setColumnWidths({50, share, share, share, 60, share, share});
    ListeMedecins->keepWhole({{0, QStringLiteral("000000")}, {4, QStringLiteral("00000")}}, {1, 2});

    bnew = smallBevel(content, "bnew", QStringLiteral("Nouveau"));
    layout->place(bnew, 14, 11, 87, 22, none);

    searchfield = new TextField(content);
    searchfield->setObjectName(QStringLiteral("searchfield"));
    layout->place(searchfield, 554, 10, 310, 22, L | T);

    StaticText1 = Controls::label(content, "StaticText1", QStringLiteral("Recherche :"));
    layout->place(StaticText1, 468, 11, 83, 20, none);

    SelcountStatText = Controls::label(content, "SelcountStatText");
    layout->place(SelcountStatText, 17, 373, 419, 20, L | B);

    BevelButton5 = Controls::bevel(
        content, "BevelButton5", QStringLiteral("X"),
        QStringLiteral("Efface le crit\u00E8re de recherche ci-contre, et donc provoquera "
                       "l'affichage de la liste de tous les patients connus."));
    BevelButton5->setFont(Controls::sized(BevelButton5->font(), 12));
    layout->place(BevelButton5, 876, 10, 26, 22, L | T);

    pushok = Controls::button(content, "pushok", QStringLiteral("OK"));
    layout->place(pushok, 947, 372, 80, 20, none);

    Pushannuler = Controls::button(content, "Pushannuler", QStringLiteral("Annuler"));
    layout->place(Pushannuler, 859, 373, 80, 20, none);

    setTabOrder(ListeMedecins, searchfield);
    setTabOrder(searchfield, pushok);
    setTabOrder(pushok, Pushannuler);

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
    const DoctorsListMode::Shown shown = DoctorsListMode::shown(false);
    Pushannuler->setVisible(shown.annuler);
    pushok->setVisible(shown.ok);
    fchoosemode = false;
    fmedchoosen = -1;
    loadlistemedecins(-1);
    searchfield->setFocus();
}

void wlistemedecins::preload() {
    setAttribute(Qt::WA_DeleteOnClose, false);
    const DoctorsListMode::Shown shown = DoctorsListMode::shown(true);
    Pushannuler->setVisible(shown.annuler);
    pushok->setVisible(shown.ok);
    fchoosemode = true;
    EnableDisableButtons();
}

void wlistemedecins::Event_Close() {
    bannuaire_Close();
}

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

void wlistemedecins::searchfield_TextChange() {
    loadlistemedecins(-1);
}

void wlistemedecins::BevelButton5_Action() {
    searchfield->setText(QString());
}

void wlistemedecins::pushok_Action() {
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
    const int row = ListeMedecins->listIndex();
    return row >= 0 ? ListeMedecins->numberKey(row) : -1;
}

void wlistemedecins::EnableDisableButtons() {
    const DoctorsListMode::Buttons b =
        DoctorsListMode::enabling(fchoosemode, ListeMedecins->listIndex() >= 0);
    bdelete->setEnabled(b.supprimer);
    bmodifier->setEnabled(b.modifier);
    if (b.setsOk)
        pushok->setEnabled(b.ok);
}

void wlistemedecins::loadlistemedecins(qint64 n) {
    ListRows rows;
    if (GestionMedecins* d = directory())
        rows = DoctorsListQuery::load(d->fmedecins, searchfield->text());
    const qsizetype select = DoctorsListQuery::rowOf(rows, n);
    const qsizetype count = rows.size();
    ListeMedecins->setRows(std::move(rows));
    SelcountStatText->setText(DoctorsListQuery::countLabel(count));
    EnableDisableButtons();
    if (select >= 0)
        ListeMedecins->selectAndShow(int(select));
}

void wlistemedecins::add(const QString& prenom, const QString& nom, const QString& adresse1,
                         const QString& adresse2, const QString& cp, const QString& ville,
                         const QString& rpps, const QString& zephmail) {
    GestionMedecins* d = directory();
    if (!d || d->zephylexists(prenom, nom, zephmail))
        return;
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
    if (d && !d->modify(numero, prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail))
        GuiApp::get().dialogs().message(kNotStored);
}

void wlistemedecins::nouveau() {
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
    const bool deleted = d && d->Delete(numero);
    loadlistemedecins(-1);
    if (d && !deleted) {
        GuiApp::get().dialogs().message(
            QStringLiteral("Le m\u00E9decin n'a pas pu \u00EAtre supprim\u00E9 !"));
        return; // still there: still its patients' doctor
    }
    if (App::exists() && App::get().fGestionPatients &&
        !App::get().fGestionPatients->deletemt(numero))
        GuiApp::get().dialogs().message(
            QStringLiteral("Le m\u00E9decin a \u00E9t\u00E9 supprim\u00E9, mais ses patients "
                           "n'ont pas pu \u00EAtre mis \u00E0 jour !"));
}
