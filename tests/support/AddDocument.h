#pragma once

#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"

// Adds a to patient's dossier (made when missing) through a store of its own:
// the new document's number, or -1 when the dossier did not open or the
// document was not stored.
inline qint64 addDocument(GestionPatients& reg, qint64 patient, const Acte& a) {
    GestionDossier d(reg);
    if (d.InitCreate(patient) != 0)
        return -1;
    return d.AddActe(a);
}
