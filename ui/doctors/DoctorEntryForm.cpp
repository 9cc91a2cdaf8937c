/*
 * Keeps the OK rule and hands the eight texts to the owner as an add or a modify, chosen by fid.
 */
#include "ui/doctors/DoctorEntryForm.h"

bool DoctorEntryForm::okEnabled(const QString& nom, const QString& prenom) {
    return !nom.isEmpty() && !prenom.isEmpty();
}

void DoctorEntryForm::handTo(DoctorEntryOwner& owner, qint64 fid) const {
    // -1 marks a doctor being entered; any other value is the number of the doctor being edited.
    if (fid == -1)
        owner.add(prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail);
    else
        owner.modify(fid, prenom, nom, adresse1, adresse2, cp, ville, rpps, zephmail);
}
