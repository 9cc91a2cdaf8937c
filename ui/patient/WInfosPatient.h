#pragma once

#include "platform/OWindow.h"

class GestionPatients;
class Patient;
class QLabel;
class QPushButton;
class SuperEditField;
class InfosPatientForm;

// "Infos Patient": edits the identity of one Patient record in memory. OK
// writes the fields back into that very record; Annuler and the close box
// leave it as it was. Validates nothing and touches no database; editPatient
// runs it over a stored patient.
class WInfosPatient : public ODialog {
    Q_OBJECT
public:
    explicit WInfosPatient(QWidget* parent = nullptr);

    bool fokpressed = false;
    Patient* fpatient = nullptr; // the caller's record, not a copy

    // --- controls ---
    SuperEditField* EditFieldprenom;
    SuperEditField* EditFieldnom;
    SuperEditField* EditFieldjj;
    SuperEditField* EditFieldmm;
    SuperEditField* EditFieldaaaa;
    SuperEditField* EditFieldadresse1;
    SuperEditField* EditFieldadresse2;
    SuperEditField* EditFieldadresse3;
    SuperEditField* EditFieldcp;
    SuperEditField* EditFieldville;
    SuperEditField* EditFieldSS;
    QLabel* StaticText1;
    QPushButton* PushButton1; // OK
    QPushButton* PushButton2; // Annuler
    QLabel* StaticText2;
    QLabel* StaticText3;
    QLabel* StaticText4;
    QLabel* StaticText5;
    QLabel* StaticText6;

    void PushButton1_Action();
    void PushButton2_Action();
    bool _ToutSelectionner_Action(qint64 index);
    void InitCreate(Patient& p);

    // Shows patient numero of patients (when given) in p, over parent, and
    // stores what OK leaves there; the user is told when it cannot be stored.
    static void editPatient(QWidget* parent, GestionPatients* patients, qint64 numero, Patient& p);

    // The fields' texts as they stand.
    InfosPatientForm form() const;

protected:
    void Event_Open();

private:
    void CreateControls();
    void AddMenuHandlers();
};
