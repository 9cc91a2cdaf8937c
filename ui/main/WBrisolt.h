#pragma once

#include "app/WindowLinks.h"
#include "app/WindowTable.h"
#include "platform/ElidedLabel.h"
#include "platform/OWindow.h"
#include "ui/main/ReceivedRemoval.h"

#include <QMainWindow>
#include <functional>

class AnchorLayout;
class InboxFiling;
class Patient;
class PlainTextArea;
class hprim;
class QLabel;
class QPushButton;
class SuperEditField;
class SuperListBox;
class TabPanel;
class wDossierPatient;

// The main window: the patient register ("Patients") and the inbox of
// received documents ("Reçu"). One per run; closing it ends the program.
class WBrisolt : public OWindow<QMainWindow>, public MainWindowLink {
    Q_OBJECT
public:
    // The one main window, created (and opened) on first use. Null once the
    // program is quitting: a second main window is never made.
    static WBrisolt* instance();
    // The main window when it exists, without creating one.
    static WBrisolt* existing();

    WBrisolt();
    ~WBrisolt() override;

    // --- properties ---
    // The open dossier windows, found by patient number; a slot is freed
    // when its window closes.
    WindowTable<wDossierPatient> fwDossier;
    QByteArray fPJFolderName; // as the import folder names it
    QString fexportfolder;    // empty: none
    QString frapportexportation;
    // Tests: runs on each filing run's InboxFiling before its rows are filed.
    std::function<void(InboxFiling&)> fFilingSeams;

    // --- controls ---
    TabPanel* TabPanel1;
    SuperListBox* ListePatients;
    SuperEditField* searchfield;
    SuperListBox* ListeRecus;
    QPushButton* PushButtonRanger;
    PlainTextArea* hprimcorps;
    QPushButton* BevelButton1;
    QPushButton* BevelButtonmodifier;
    QPushButton* BevelButtonsupprimer;
    QLabel* SelcountStatText;
    QPushButton* BevelButton4;
    QPushButton* BevelButtonVoirDossier;
    QPushButton* pjbutton;
    ElidedLabel* PJnames;
    QPushButton* BevelButton5;
    QPushButton* BevelButtonExporterDosiers;
    QLabel* statictextversion;

    // --- control handlers ---
    void TabPanel1_Change();
    void ListePatients_DoubleClick();
    void ListePatients_Change();
    void searchfield_TextChange();
    void ListeRecus_Change();
    void PushButtonRanger_Action();
    void BevelButton1_Action();
    void BevelButtonmodifier_Action();
    void BevelButtonsupprimer_Action();
    void BevelButton4_Action();
    void BevelButtonVoirDossier_Action();
    void pjbutton_Action();
    void BevelButton5_Action();
    void BevelButtonExporterDosiers_Action();

    // --- menu handlers ---
    bool _Nouveau_Action();
    bool _FichierReconstruire_Action();
    bool _ToutSelectionner_Action(qint64 index);

    // --- operations ---
    qint64 CreateInfoPatientWindow(qint64 numero, Patient& p);
    void reloadlistepatient(qint64 n) override;
    void EnableDisableButtons();
    void DestructionSelection();
    // The lowest free slot of fwDossier, or -1.
    qint64 GetNewWDossierNumber();
    void CreateNewWDossier(qint64 slot, qint64 id);
    void VoirDossier();
    // Lists the inbox; tells what the listing gave back from a removal in
    // progress.
    void ListerImport();
    void LoadCorpsAccordingToSel();
    void RangerSelection();
    void FermerTousLesDossiers();
    qint64 SearchOrCreate(const QString& file, const hprim& header, bool isHprim);
    void Reconstruire();
    void ListeMedecins();
    void exporterDossiers();

    // --- MainWindowLink ---
    DossierWindowLink* dossierWindow(int slot) const override;
    WindowRef<DossierWindowLink> openDossierForExport(qint64 numero) override;
    QString exportFolder() const override { return fexportfolder; }
    void appendToExportReport(const QString& line) override;

protected:
    void Event_Open();
    void Event_Close() override;

private:
    void CreateControls();
    void CreateButtonsAndLabels(AnchorLayout& layout);
    void SetUpControls();
    void ConnectControls();
    void AddMenuHandlers();
    // Lists the inbox: what the listing gave back from removals in progress.
    ReceivedRemoval::GivenBack listInbox();
};
