#pragma once

#include "platform/OWindow.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class DoctorEntryForm;
class wlistemedecins;

// "Nouveau Médecin": the details of one doctor, new or stored. It stores
// nothing itself: OK hands the eight texts to the doctors list that opened it
// (add or modify) and closes.
class WnouveauMedecin : public ODialog {
    Q_OBJECT
public:
    explicit WnouveauMedecin(QWidget* parent = nullptr);

    QPointer<wlistemedecins> ffenlistemedecins;
    qint64 fid = -1;

    // --- controls ---
    QLineEdit* EPrenom;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QLineEdit* ENom;
    QLabel* StaticText3;
    QLineEdit* EAdresse;
    QLabel* StaticText4;
    QLineEdit* EAdresse2;
    QLineEdit* ECP;
    QLineEdit* EVille;
    QLabel* StaticText5;
    QLineEdit* ERPPS;
    QLabel* StaticText6;
    QLineEdit* EZephyl;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    void EPrenom_TextChange();
    void ENom_TextChange();
    void OKButton_Action();
    void CancelButton_Action();
    void enabledisable();
    void initcreate(wlistemedecins* owner);
    void preloadwith(qint64 n, const QString& prenom, const QString& nom, const QString& adresse1,
                     const QString& adresse2, const QString& cp, const QString& ville,
                     const QString& rpps, const QString& zephmail);

    // The fields' texts as they stand.
    DoctorEntryForm form() const;

protected:
    void Event_Open();

private:
    void CreateControls();
};
