#pragma once

#include "platform/OWindow.h"

class QLabel;
class QPushButton;

// "Supression...": asks before patients' dossiers or documents are destroyed.
// fOKPressed is true only when "Détruire" itself was activated; Return and
// Escape both answer "Annuler".
class wConfirmerDestructionDossiers : public ODialog {
    Q_OBJECT
public:
    explicit wConfirmerDestructionDossiers(QWidget* parent = nullptr);

    bool fOKPressed = false;

    QLabel* StaticText1;
    QLabel* commentaire;
    QPushButton* PushButtonDetruire;
    QPushButton* PushButtonAnnuler;

    void PushButtonDetruire_Action();
    void PushButtonAnnuler_Action();
    // n selected patients.
    void InitCreate(qint64 n);
    // n selected documents.
    void initcreate2(qint64 n);

protected:
    void Event_Open();
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CreateControls();
};
