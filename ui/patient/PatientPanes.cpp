#include "ui/patient/PatientPanes.h"

#include "app/App.h"
#include "data/Patient.h"
#include "data/hprim.h"

namespace {
const QLatin1Char kBlank(' ');
}

QString PatientPanes::documentIdentity(const hprim& h) {
    QString s;
    App::AppendLineToChaine(h.fprenom + kBlank + h.fnom, s);
    App::AppendLineToChaine(h.fadresseligne1, s);
    App::AppendLineToChaine(h.fadresseligne2, s);
    App::AppendLineToChaine(h.fcodepostal + kBlank + h.fville, s);
    return s;
}

QString PatientPanes::documentBirth(const hprim& h) {
    QString s;
    App::AppendLineToChaine(h.fnaissance, s);
    App::AppendLineToChaine(h.fsecu, s);
    return s;
}

QString PatientPanes::candidateIdentity(const Patient& p) {
    QString s;
    App::AppendLineToChaine(p.fprenom + kBlank + p.fnom, s);
    App::AppendLineToChaine(p.fadresse1, s);
    App::AppendLineToChaine(p.fadresse2, s);
    App::AppendLineToChaine(p.fadresse3, s);
    App::AppendLineToChaine(p.fcp + kBlank + p.fville, s);
    return s;
}

QString PatientPanes::candidateBirth(const Patient& p) {
    QString s;
    App::AppendLineToChaine(p.fdatenaissance, s);
    App::AppendLineToChaine(p.fsecu, s);
    return s;
}
