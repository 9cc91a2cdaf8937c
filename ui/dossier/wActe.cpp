#include "ui/dossier/wActe.h"

#include "app/MenuBar1.h"
#include "platform/MenuDispatch.h"
#include "ui/dossier/wDossierPatient.h"

wActe::wActe() {
    setObjectName(QStringLiteral("wActe"));
    setAttribute(Qt::WA_DeleteOnClose);
    MenuBar1::instance().installOn(this);
    MenuDispatch& m = MenuDispatch::instance();
    m.addWindowHandler(this, QStringLiteral("Close"), [this](qint64) { return _Close_Action(); });
    m.addWindowHandler(this, QStringLiteral("FichierImprimer"),
                       [this](qint64) { return _FichierImprimer_Action(); });
}

void wActe::InitCreate(wDossierPatient* dossier, qint64 numwindow, qint64 numeroActe) {
    fDossier = dossier;
    fnumwindow = numwindow;
    fNumeroActe = numeroActe;
    reloadPatientHeader();
}

void wActe::SaveActe() {}

void wActe::reloadPatientHeader() {}

bool wActe::_Close_Action() {
    close();
    return false;
}

bool wActe::_FichierImprimer_Action() {
    return false;
}

void wActe::Event_Close() {
    SaveActe();
    if (fDossier) {
        fDossier->reloadlisteActes(fNumeroActe);
        if (fnumwindow >= 0 && fnumwindow <= 5 && fDossier->fwActes[fnumwindow] == this)
            fDossier->fwActes[fnumwindow] = nullptr;
    }
}
