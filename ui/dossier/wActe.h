#pragma once

#include "app/WindowLinks.h"
#include "data/Acte.h"
#include "platform/ElidedLabel.h"
#include "platform/OWindow.h"

#include <QMainWindow>
#include <QPointer>

class PlainTextArea;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class SuperEditField;
class wDossierPatient;

// A document window: one document of a dossier under the patient's header.
// The subject is editable, the text once the read-only switch is cleared. When
// the window closes it writes only the fields the user touched (see
// ActeSaving); an untouched document is not written. What it cannot save goes
// to a recovery file; a close by the user is held back only when there is none.
class wActe : public OWindow<QMainWindow>, public ActeWindowLink {
    Q_OBJECT
public:
    wActe();

    // --- properties ---
    QPointer<wDossierPatient> fDossierpatient; // the owner
    qint64 fnumwindow = 0;                     // its slot in the owner's fwActes
    qint64 fNumeroActe = 0;

    // --- controls ---
    SuperEditField* dateacte;
    SuperEditField* DeActe;
    SuperEditField* sujetacte;
    PlainTextArea* CorpsActe;
    QLabel* Header1;
    QLabel* Header2;
    QGroupBox* GroupBox1;
    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* StaticText3;
    QPushButton* pjbutton;
    ElidedLabel* PJnames;
    QCheckBox* CheckBoxReadOnly;

    // --- control handlers ---
    void pjbutton_Action();
    void CheckBoxReadOnly_Action();

    // --- menu handlers ---
    bool _Close_Action();
    bool _FichierImprimer_Action();

    // --- operations ---
    void InitCreate(qint64 slot, qint64 numero, wDossierPatient* owner);
    void reloadPatientHeader();
    void ReloadPatientData();
    // Tells the user when the document could not be read as the window opened
    // (its opener calls it once the window is shown).
    void tellIfUnreadable();
    // Writes back what the user touched; false when the window must stay open
    // (see ActeSaving::failure).
    bool SaveActe(bool closedByProgram);
    void ReadOnlyModified();

    // --- ActeWindowLink ---
    qint64 acteNumber() const override { return fNumeroActe; }
    // A close the program makes (deletion, move, its dossier window closing).
    void closeWindow() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateControls();
    void SetUpControls();
    void AddMenuHandlers();
    QString attachmentFolder() const;
    // Keeps record in a recovery file; its path, or empty when none was written.
    QString keepUnsaved(const Acte& record) const;
    bool fClosingByProgram = false;
    Acte floaded;             // the document as read, written back where untouched
    bool fRead = false;       // floaded holds the stored row
    bool fUnreadable = false; // the dossier could not be read as the window opened
    QString fsujetShown;      // the subject as the field took it
};
