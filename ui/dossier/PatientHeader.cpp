/*
 * Builds the texts that head a dossier or document window from a patient record, and the attending
 * doctor's caption with each name wrapped in Unicode isolates.
 */
#include "ui/dossier/PatientHeader.h"

#include "data/Patient.h"
#include "platform/Helpers.h"

PatientHeader PatientHeader::of(const Patient& p) {
    PatientHeader h;
    // The title joins the parts with no check for empty ones, e.g. first name A, last name B and
    // birth date D give "A B / D".
    h.title = p.fprenom + QLatin1Char(' ') + p.fnom + QStringLiteral(" / ") + p.fdatenaissance;
    ::AppendLineToChaine(p.fprenom + QLatin1Char(' ') + p.fnom, h.header1);
    ::AppendLineToChaine(p.fadresse1, h.header1);
    ::AppendLineToChaine(p.fadresse2, h.header1);
    ::AppendLineToChaine(p.fadresse3, h.header1);
    ::AppendLineToChaine(p.fcp + QLatin1Char(' ') + p.fville, h.header1);
    ::AppendLineToChaine(p.fdatenaissance, h.header2);
    ::AppendLineToChaine(p.fsecu, h.header2);
    return h;
}

QString PatientHeader::doctorCaption(const QString& prenom, const QString& nom) {
    auto isolated = [](const QString& name) {
        // An empty name gets no isolate pair, so two empty names give just the blank.
        return name.isEmpty() ? name : QChar(0x2068) + name + QChar(0x2069); // FSI ... PDI
    };
    return isolated(prenom) + QLatin1Char(' ') + isolated(nom);
}
