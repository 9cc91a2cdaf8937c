#pragma once

#include "platform/OWindow.h"

#include <QString>
#include <memory>

class ListBox;
class ListRows;
class QGroupBox;
class QLabel;
class QPushButton;
class SuperEditField;
class hprim;

// "Recherche Patient": chooses the patient of a received document among
// candidates from the register, or creates it from the document's identity.
// Ends with fokpressed and fID (-1: none).
class wFindDossier : public ODialog {
    Q_OBJECT
public:
    explicit wFindDossier(QWidget* parent = nullptr);
    ~wFindDossier() override;

    QString fcurrentFile; // path of the received item, as shown
    qint64 fID = -1;
    bool fokpressed = false;
    std::unique_ptr<hprim> ftmphprim;

    // --- controls ---
    SuperEditField* searchfield;
    ListBox* Listepatients;
    QLabel* DetailPatient;
    QPushButton* OKButton;
    QPushButton* CancelButton;
    QPushButton* nouveaubutton;
    QPushButton* BevelButton1; // "X"
    QLabel* DetailPatient2;
    QPushButton* PushButton2; // "approx."
    QGroupBox* GroupBox1;
    QLabel* Header1;
    QLabel* Header2;

    // --- handlers ---
    void searchfield_TextChange();
    void Listepatients_Change();
    void OKButton_Action();
    void CancelButton_Action();
    void nouveaubutton_Action();
    void BevelButton1_Action();
    void PushButton2_Action();

    // --- operations ---
    void DefaultSearch();
    // Binds the dialog to the received item at f with the header filing read
    // of it; isHprim: the header held an HPRIM identity.
    void InitCreate(const QString& f, const hprim& header, bool isHprim);
    void ReloadFromRS(ListRows&& rows);
    void DisplayDetail(qint64 numero);
    void EnableDisableButtons();
    void search();
    void ReloadpatientHeader();

protected:
    void Event_Open();

private:
    bool fHprimHeader = false; // ftmphprim holds an HPRIM identity
    void CreateControls();
    void ConnectControls();
    void clearSearchText();
};
