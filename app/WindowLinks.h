#pragma once

#include <QString>

// How many windows a window table holds: the main window's table of dossier
// windows and each dossier window's table of document windows use slots 0 to
// kWindowSlots - 1.
inline constexpr int kWindowSlots = 6;

// What the logic library calls back into windows. The window classes implement
// these; logic holds them through WindowRef so a closed window is never reached.

class ActeWindowLink {
public:
    virtual ~ActeWindowLink() = default;
    // The number of the document the window shows (wActe.fNumeroActe).
    virtual qint64 acteNumber() const = 0;
    // Closes the window; its close step (edits written, list updated, slot
    // freed) has run when this returns.
    virtual void closeWindow() = 0;
};

class DossierWindowLink {
public:
    virtual ~DossierWindowLink() = default;
    // The number of the patient the window shows (wDossierPatient.fID).
    virtual qint64 patientNumber() const = 0;
    virtual void reloadPatientHeader() = 0;
    // Entry 0 to kWindowSlots - 1 of the window's table of document windows, or null.
    virtual ActeWindowLink* acteWindow(int slot) const = 0;
    // Closes the window; its close step has run when this returns.
    virtual void closeWindow() = 0;

    // Closes this window's document windows on document numero; each saves as
    // it closes, so the store holds their edits when this returns.
    void closeActeWindows(qint64 numero) {
        for (int slot = 0; slot < kWindowSlots; ++slot) {
            ActeWindowLink* w = acteWindow(slot);
            if (w && w->acteNumber() == numero)
                w->closeWindow();
        }
    }
};

class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    virtual void reloadlistepatient(qint64 n) = 0;
    // Entry 0 to kWindowSlots - 1 of the table of open dossier windows (fwDossier), or null.
    virtual DossierWindowLink* dossierWindow(int slot) const = 0;
    // The destination of the running export (fexportfolder); empty when none.
    virtual QString exportFolder() const = 0;
    // Appends line and a line end to the export report (frapportexportation).
    virtual void appendToExportReport(const QString& line) = 0;
};

class DoctorsListLink {
public:
    virtual ~DoctorsListLink() = default;
    virtual void loadlistemedecins(qint64 n) = 0;
};

class JournalLink {
public:
    virtual ~JournalLink() = default;
    virtual void AppendToJournal(const QString& s) = 0;
};
