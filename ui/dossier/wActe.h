#pragma once

#include "app/WindowLinks.h"
#include "data/Acte.h"
#include "platform/OWindow.h"
#include "platform/PlainTextArea.h"

#include <QMainWindow>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class SuperEditField;
class wDossierPatient;

// A document window: one document of a dossier under the patient's header.
// The subject is editable, the text once the read-only switch is cleared; the
// window saves the text and subject whenever it closes.
class wActe : public OWindow<QMainWindow>, public ActeWindowLink {
    Q_OBJECT
public:
    wActe();

    // --- properties ---
    QPointer<wDossierPatient> fDossierpatient; // the owner
    qint64 fnumwindow = 0;                     // entry of the owner's fwActes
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
    QLabel* PJnames;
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
    static void AppendLineToChaine(const QString& line, QString& chaine);
    void ReloadPatientData();
    void SaveActe();
    void ReadOnlyModified();

    // --- ActeWindowLink ---
    qint64 acteNumber() const override { return fNumeroActe; }
    void closeWindow() override { close(); }

protected:
    void Event_Close() override;

private:
    void CreateControls();
    void AddMenuHandlers();
    QString attachmentFolder() const;
    Acte floaded;        // the document as read, written back where untouched
    QString fsujetShown; // the subject as the field took it
};
