/*
 * Builds the text of the search dialog's identity panes by joining chosen fields into lines
 * through joinLines. One pane is for the received document's patient (hprim) and one is for a
 * registered Patient.
 */
#include "ui/patient/PatientPanes.h"

#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/Helpers.h"

#include <initializer_list>

namespace {

const QLatin1Char kBlank(' ');

// The lines in order, each ended, an empty one left out.
QString joinLines(std::initializer_list<QString> lines) {
    QString s;
    for (const QString& line : lines)
        AppendLineToChaine(line, s);
    return s;
}

} // namespace

QString PatientPanes::documentIdentity(const hprim& h) {
    // The name line and the postcode/town line each join two fields with a blank. The document
    // gives two address lines, where a candidate gives three.
    return joinLines({h.fprenom + kBlank + h.fnom, h.fadresseligne1, h.fadresseligne2,
                      h.fcodepostal + kBlank + h.fville});
}

QString PatientPanes::documentBirth(const hprim& h) {
    return joinLines({h.fnaissance, h.fsecu});
}

QString PatientPanes::candidateIdentity(const Patient& p) {
    return joinLines({p.fprenom + kBlank + p.fnom, p.fadresse1, p.fadresse2, p.fadresse3,
                      p.fcp + kBlank + p.fville});
}

QString PatientPanes::candidateBirth(const Patient& p) {
    return joinLines({p.fdatenaissance, p.fsecu});
}
