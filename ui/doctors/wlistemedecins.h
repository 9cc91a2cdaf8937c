#pragma once

#include "app/WindowLinks.h"
#include "platform/OWindow.h"
#include "ui/doctors/DoctorEntryForm.h"

#include <QMainWindow>

class ListBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Liste des médecins": the directory of correspondent doctors. Browse mode
// (from the main window, not modal) or, after preload, choose mode: shown
// modally by a dossier window, it ends with fmedchoosen (-1: none).
class wlistemedecins : public OWindow<QMainWindow>,
                       public DoctorsListLink,
                       public DoctorEntryOwner {
    Q_OBJECT
public:
    explicit wlistemedecins(QWidget* parent = nullptr);

    bool fchoosemode = false;
    qint64 fmedchoosen = -1;

    // --- controls ---
    QPushButton* bannuaire;
    QPushButton* bmodifier;
    QPushButton* bdelete;
    ListBox* ListeMedecins;
    QPushButton* bnew;
    QLineEdit* searchfield;
    QLabel* StaticText1;
    QLabel* SelcountStatText;
    QPushButton* BevelButton5; // "X"
    QPushButton* pushok;
    QPushButton* Pushannuler;

    // --- handlers ---
    void bannuaire_Close();
    void bmodifier_Action();
    void bdelete_Action();
    void ListeMedecins_DoubleClick();
    void ListeMedecins_Change();
    void bnew_Action();
    void searchfield_TextChange();
    void BevelButton5_Action();
    void pushok_Action();
    void Pushannuler_Action();
    bool _Close_Action();

    // --- operations ---
    void EnableDisableButtons();
    void add(const QString& prenom, const QString& nom, const QString& adresse1,
             const QString& adresse2, const QString& cp, const QString& ville, const QString& rpps,
             const QString& zephmail) override;
    void loadlistemedecins(qint64 n) override;
    void deletemedecin();
    void modifier();
    void nouveau();
    void modify(qint64 numero, const QString& prenom, const QString& nom, const QString& adresse1,
                const QString& adresse2, const QString& cp, const QString& ville,
                const QString& rpps, const QString& zephmail) override;
    // Choose mode, for a window just made. A chooser belongs to its opener,
    // which reads fmedchoosen once it has closed: it is not deleted on close.
    void preload();

    // The doctor of the selected row, or -1.
    qint64 selectedNumero() const;

protected:
    void Event_Open();
    void Event_Close() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CreateControls();
    void ConnectControls();
};
