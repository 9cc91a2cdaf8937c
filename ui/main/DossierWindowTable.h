#pragma once

#include <QtGlobal>

// What the export of dossiers needs of the main window's table of open
// dossier windows (slots 0 to kWindowSlots - 1).
class DossierWindowTable {
public:
    virtual ~DossierWindowTable() = default;
    // True when slot holds an open dossier window of patient id.
    virtual bool showsPatient(int slot, qint64 id) const = 0;
    // The lowest free slot, or -1 when every slot holds a window.
    virtual int freeSlot() = 0;
    // Opens patient id's dossier window in a free slot, for the export alone:
    // it is closed right after.
    virtual void openDossier(int slot, qint64 id) = 0;
    // Has the window in slot export its patient's dossier.
    virtual void exportDossier(int slot) = 0;
    // Closes the window in slot; its slot is free when this returns.
    virtual void closeDossier(int slot) = 0;
};
