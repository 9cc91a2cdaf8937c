#pragma once

#include "app/WindowLinks.h"
#include "app/WindowTable.h"
#include "platform/LongWork.h"
#include "platform/OWindow.h"
#include "ui/dossier/MoveRecord.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class GestionDossier;
class QMimeData;
class QGroupBox;
class QLabel;
class QPushButton;
class SuperEditField;
class SuperListBox;
class wActe;
class wlistemedecins;

// The dossier window of one patient: the patient's identity and attending
// doctor, the list of the dossier's documents with its search, and up to six
// document windows. No menu bar; its commands answer their shortcuts.
class wDossierPatient : public OWindow<QWidget>, public DossierWindowLink {
    Q_OBJECT
public:
    wDossierPatient();
    ~wDossierPatient() override;

    // --- properties ---
    qint64 fNumber = 0; // slot in the main window's table
    qint64 fID = 0;     // the patient
    std::unique_ptr<GestionDossier> fGestionDossier;
    // The open document windows, found by document number; a slot is freed
    // when its window closes.
    WindowTable<wActe> fwActes;
    QPointer<wlistemedecins> ftempfenlistemed;

    // --- controls ---
    SuperListBox* ListeActes;
    SuperEditField* searchfield;
    QPushButton* BevelButton4;
    QPushButton* BevelNouveau;
    QLabel* SelcountStatText;
    QGroupBox* GroupBox1;
    QPushButton* PushButtonmodifier;
    QPushButton* BevelButtonSupprimer;
    QPushButton* BevelButtonVoir;
    QLabel* StaticText1;
    QPushButton* mt;
    QLabel* Header1;
    QLabel* Header2;

    // --- control handlers ---
    void ListeActes_DoubleClick();
    void ListeActes_Change();
    void searchfield_TextChange();
    void BevelButton4_Action();
    void BevelNouveau_Action();
    void PushButtonmodifier_Action();
    void BevelButtonSupprimer_Action();
    void BevelButtonVoir_Action();
    bool mt_MouseDown();
    // Drag and drop of documents between dossier windows: the payload of the
    // selected rows (null with none), whether a drag may drop here, the drop.
    QMimeData* ListeActes_DragRow();
    bool ListeActes_AcceptsDrop(const QMimeData& obj, QObject* source) const;
    void ListeActes_DropObject(const QMimeData& obj, Qt::DropAction action, QObject* source);

    // --- menu handlers ---
    bool _Close_Action();
    bool _Nouveau_Action();

    // --- operations ---
    // Fills the window for patient numero, once what a kill left of a move
    // out of or into the dossier is settled (told then).
    void initCreate(qint64 slot, qint64 numero);
    // Binds the window to slot and patient numero for an export only: it is
    // closed right after, so nothing is read or filled that nothing would see.
    void bindForExport(qint64 slot, qint64 numero);
    void reloadPatientHeader() override;
    void reloadlisteActes(qint64 numero);
    // What reloadlisteActes(numero) shows when no row has changed: the same
    // rows, with only document numero selected.
    void reselectActe(qint64 numero);
    void CreateInfoPatientWindow(qint64 numero);
    void VoirActe();
    // The lowest free slot of fwActes, or -1.
    qint64 GetNewWActeNumber();
    void CreateNewWActe(qint64 slot);
    void EnableDisableButtons();
    void OpenWActe(qint64 slot, qint64 numero);
    void DestructionSelection();
    void Nouveau();
    void choosemt();
    void updatemt();
    void exporterdossier() override;

    // The document number of a row of ListeActes.
    qint64 rowNumber(int row) const;

    // --- DossierWindowLink ---
    qint64 patientNumber() const override { return fID; }
    ActeWindowLink* acteWindow(int slot) const override;
    void closeWindow() override { LongWork::closeWindow(*this); }

protected:
    void Event_Open();
    void Event_Close() override;

private:
    // Settles the moves a kill interrupted that the dossier folder holds on
    // record (MoveRecord); what to tell.
    MoveRecord::Told settleMoves();
    void CreateControls();
    void ConnectControls();
    void AddMenuHandlers();
    void ListeActes_HeadingClick(int column);
    void ListeActes_DragEnded();
    // The dossier window whose list the current drag started from, when it
    // is still open and source is that list.
    wDossierPatient* dragSource(QObject* source) const;
    int fSortColumn = 0;
    Qt::SortOrder fSortOrder = Qt::AscendingOrder;
    bool fUnreadableTold = false; // the user knows the documents could not be read
};
