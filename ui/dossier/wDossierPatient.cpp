#include "ui/dossier/wDossierPatient.h"

#include "app/App.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/Controls.h"
#include "platform/MenuDispatch.h"
#include "ui/dossier/wActe.h"
#include "ui/main/WBrisolt.h"

#include <QLabel>

wDossierPatient::wDossierPatient() : fwActes(6) {
    setObjectName(QStringLiteral("wDossierPatient"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(600, 400);
    header = Controls::label(this, "header");
    header->setGeometry(20, 10, 560, 100);
    MenuDispatch& m = MenuDispatch::instance();
    m.installShortcuts(this);
    m.addWindowHandler(this, QStringLiteral("Close"), [this](qint64) { return _Close_Action(); });
    m.addWindowHandler(this, QStringLiteral("Nouveau"),
                       [this](qint64) { return _Nouveau_Action(); });
}

wDossierPatient::~wDossierPatient() = default;

void wDossierPatient::initCreate(qint64 slot, qint64 id) {
    for (auto& w : fwActes)
        w = nullptr;
    fNumber = slot;
    fID = id;
    reloadPatientHeader();
    fGestionDossier = std::make_unique<GestionDossier>();
    fGestionDossier->InitCreate(id);
}

void wDossierPatient::exporterdossier() {
    App::get().fGestionPatients->exporter(fID);
}

void wDossierPatient::reloadPatientHeader() {
    Patient p;
    App::get().fGestionPatients->GetPatient(fID, p);
    setWindowTitle(p.fprenom + QLatin1Char(' ') + p.fnom + QStringLiteral(" / ") +
                   p.fdatenaissance);
    QString lines;
    App::AppendLineToChaine(p.fprenom + QLatin1Char(' ') + p.fnom, lines);
    App::AppendLineToChaine(p.fadresse1, lines);
    App::AppendLineToChaine(p.fadresse2, lines);
    App::AppendLineToChaine(p.fadresse3, lines);
    App::AppendLineToChaine(p.fcp + QLatin1Char(' ') + p.fville, lines);
    header->setText(lines);
    for (const auto& w : std::as_const(fwActes))
        if (w)
            w->reloadPatientHeader();
}

void wDossierPatient::reloadlisteActes(qint64) {}

bool wDossierPatient::_Close_Action() {
    close();
    return false;
}

bool wDossierPatient::_Nouveau_Action() {
    return false;
}

ActeWindowLink* wDossierPatient::acteWindow(int slot) const {
    if (slot < 0 || slot > 5)
        return nullptr;
    return fwActes[slot].data();
}

void wDossierPatient::Event_Close() {
    for (int i = 0; i <= 5; ++i)
        if (fwActes[i])
            fwActes[i]->close();
    if (WBrisolt* main = WBrisolt::existing())
        if (fNumber >= 0 && fNumber <= 5 && main->fwDossier[fNumber] == this)
            main->fwDossier[fNumber] = nullptr;
}
