#pragma once

#include <QtGlobal>

// What the stores tell the windows, through the one object the application
// gives them when it makes them. Every notice runs synchronously: when it
// returns, the windows have done what it asks (saved, reloaded, closed).
class StoreEvents {
public:
    virtual ~StoreEvents() = default;
    // A register row was added (numero), or several were (-1): the patient list refills.
    virtual void patientListChanged(qint64 numero) = 0;
    // Patient numero's row was rewritten: the patient list refills, then the
    // headers of that patient's open dossier windows (and their documents').
    virtual void patientUpdated(qint64 numero) = 0;
    // Patient numero's row goes next: its dossier windows close first (their
    // document windows save as they close).
    virtual void patientAboutToBeRemoved(qint64 numero) = 0;
    // Document numero of patient's dossier goes next: the document windows
    // showing it in that patient's open dossier window close first (each
    // saves and frees its slot).
    virtual void documentAboutToBeRemoved(qint64 patient, qint64 numero) = 0;
    // Doctor numero was added: the open doctors list refills and selects it.
    virtual void doctorAdded(qint64 numero) = 0;
};
