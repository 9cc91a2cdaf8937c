#include "ui/main/InboxItem.h"

#include "data/hprim.h"
#include "platform/FileItem.h"

QString InboxItem::fichier() const {
    return FileItem::display(name);
}

void InboxItem::setHeader(const hprim& h) {
    prenom = h.fprenom;
    nom = h.fnom;
    naissance = h.fnaissance;
    codepostal = h.fcodepostal;
    ville = h.fville;
    date = h.fdatedossier;
    emetteur = h.femetteur;
}

bool InboxItem::sameHeader(const hprim& h) const {
    return prenom == h.fprenom && nom == h.fnom && naissance == h.fnaissance &&
           codepostal == h.fcodepostal && ville == h.fville && date == h.fdatedossier &&
           emetteur == h.femetteur;
}
