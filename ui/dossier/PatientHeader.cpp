#include "ui/dossier/PatientHeader.h"

#include "app/App.h"
#include "data/Patient.h"

PatientHeader PatientHeader::of(const Patient& p) {
    PatientHeader h;
    h.title = p.fprenom + QLatin1Char(' ') + p.fnom + QStringLiteral(" / ") + p.fdatenaissance;
    App::AppendLineToChaine(p.fprenom + QLatin1Char(' ') + p.fnom, h.header1);
    App::AppendLineToChaine(p.fadresse1, h.header1);
    App::AppendLineToChaine(p.fadresse2, h.header1);
    App::AppendLineToChaine(p.fadresse3, h.header1);
    App::AppendLineToChaine(p.fcp + QLatin1Char(' ') + p.fville, h.header1);
    App::AppendLineToChaine(p.fdatenaissance, h.header2);
    App::AppendLineToChaine(p.fsecu, h.header2);
    return h;
}
