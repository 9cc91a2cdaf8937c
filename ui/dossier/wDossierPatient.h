#pragma once

#include "app/WindowLinks.h"
#include "platform/OWindow.h"

#include <QPointer>
#include <QVector>
#include <QWidget>
#include <memory>

class GestionDossier;
class QLabel;
class wActe;

// The dossier window of one patient. This build has what the main window, the
// stores and the export rely on; its document list, drag and drop and
// attending doctor come with the dossier windows.
class wDossierPatient : public OWindow<QWidget>, public DossierWindowLink {
    Q_OBJECT
public:
    wDossierPatient();
    ~wDossierPatient() override;

    qint64 fID = 0;     // the patient
    qint64 fNumber = 0; // slot in the main window's table
    std::unique_ptr<GestionDossier> fGestionDossier;
    QVector<QPointer<wActe>> fwActes; // entries 0 to 5

    QLabel* header;

    void initCreate(qint64 slot, qint64 id);
    void exporterdossier();
    void reloadPatientHeader() override;
    void reloadlisteActes(qint64 n);
    bool _Close_Action();
    bool _Nouveau_Action();

    // DossierWindowLink
    qint64 patientNumber() const override { return fID; }
    ActeWindowLink* acteWindow(int slot) const override;
    void closeWindow() override { close(); }

protected:
    void Event_Close() override;
};
