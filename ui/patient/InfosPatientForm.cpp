/*
 * Carries patient details between a Patient record and the dialog's field texts. fromPatient cuts
 * the stored birth date by position. applyTo writes the texts back, passing names and address
 * lines through conformerstring and rebuilding the date through assembleDate and numberValue.
 */
#include "ui/patient/InfosPatientForm.h"

#include "data/Patient.h"
#include "platform/Helpers.h"

InfosPatientForm InfosPatientForm::fromPatient(const Patient& p) {
    InfosPatientForm f;
    f.prenom = p.fprenom;
    f.nom = p.fnom;
    const QString& d = p.fdatenaissance;
    f.aaaa = d.left(4);
    // For example, "1987-03-14" gives year "1987", month "03" and day "14". A date of five
    // characters or fewer gets an empty month, since the month would start past its end.
    f.mm = d.size() > 5 ? d.mid(5, 2) : QString();
    f.jj = d.right(2);
    f.adresse1 = p.fadresse1;
    f.adresse2 = p.fadresse2;
    f.adresse3 = p.fadresse3;
    f.cp = p.fcp;
    f.ville = p.fville;
    f.ss = p.fsecu;
    return f;
}

void InfosPatientForm::applyTo(Patient& p) const {
    p.fprenom = conformerstring(prenom);
    p.fnom = conformerstring(nom);
    p.fdatenaissance = assembleDate(aaaa, mm, jj);
    p.fadresse1 = conformerstring(adresse1);
    p.fadresse2 = conformerstring(adresse2);
    p.fadresse3 = conformerstring(adresse3);
    p.fcp = cp;
    p.fville = ville;
    p.fsecu = ss;
}

QString InfosPatientForm::assembleDate(const QString& aaaa, const QString& mm, const QString& jj) {
    // Any empty part gives an empty date, never a date with a zero field.
    if (aaaa.isEmpty() || mm.isEmpty() || jj.isEmpty())
        return QString();
    return storedDate(numberValue(aaaa), numberValue(mm), numberValue(jj));
}

qint64 InfosPatientForm::numberValue(const QString& text) {
    return leadingNumber(text);
}
