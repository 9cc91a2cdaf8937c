#pragma once

#include "platform/WindowRef.h"

#include <QString>

// How many windows a window table (app/WindowTable.h) holds: the main window's
// table of dossier windows and each dossier window's table of document windows
// use slots 0 to kWindowSlots - 1.
inline constexpr int kWindowSlots = 6;

// What the logic library calls back into windows. The window classes implement
// these; logic holds them through WindowRef so a closed window is never reached.

class ActeWindowLink {
public:
    virtual ~ActeWindowLink() = default;
    // The number of the document the window shows (wActe.fNumeroActe).
    virtual qint64 acteNumber() const = 0;
    // Closes the window; its close step (edits written, list updated) has run,
    // and its slot is free, when this returns.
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
    // Closes the window; its close step has run, and its slot is free, when
    // this returns.
    virtual void closeWindow() = 0;
    // Exports the patient's dossier into the main window's export destination,
    // its report lines appended to the main window's report.
    virtual void exporterdossier() = 0;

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
    // Opens patient numero's dossier window in the lowest free slot, for an
    // export alone: bound, neither filled nor shown, to be closed right after.
    // Null when every slot holds a window.
    virtual WindowRef<DossierWindowLink> openDossierForExport(qint64 numero) = 0;
    // The destination of the running export (fexportfolder); empty when none.
    virtual QString exportFolder() const = 0;
    // Appends line and a line end to the export report (frapportexportation).
    virtual void appendToExportReport(const QString& line) = 0;

    // The open dossier window of patient numero in the lowest slot, or null.
    DossierWindowLink* dossierWindowOf(qint64 numero) const {
        for (int slot = 0; slot < kWindowSlots; ++slot) {
            DossierWindowLink* w = dossierWindow(slot);
            if (w && w->patientNumber() == numero)
                return w;
        }
        return nullptr;
    }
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
