#pragma once

#include "app/WindowLinks.h"
#include "platform/OWindow.h"

#include <QMainWindow>
#include <QPointer>

class wDossierPatient;

// A document window. This build has what the dossier window and the stores
// rely on (its number, saving on close); editing and printing come with the
// dossier windows.
class wActe : public OWindow<QMainWindow>, public ActeWindowLink {
    Q_OBJECT
public:
    wActe();

    qint64 fNumeroActe = 0;
    qint64 fnumwindow = 0;
    QPointer<wDossierPatient> fDossier;

    void InitCreate(wDossierPatient* dossier, qint64 numwindow, qint64 numeroActe);
    void SaveActe();
    void reloadPatientHeader();
    bool _Close_Action();
    bool _FichierImprimer_Action();

    // ActeWindowLink
    qint64 acteNumber() const override { return fNumeroActe; }
    void closeWindow() override { close(); }

protected:
    void Event_Close() override;
};
