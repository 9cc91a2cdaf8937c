#include "data/Patient.h"

#include "data/hprim.h"

bool Patient::pasvide() const {
    return !fnom.isEmpty();
}

void Patient::loadfromhprim(const hprim& h) {
    fprenom = h.fprenom;
    fnom = h.fnom;
    fadresse1 = h.fadresseligne1;
    fadresse2 = h.fadresseligne2;
    fcp = h.fcodepostal;
    fdatenaissance = h.fnaissance;
    fville = h.fville;
    fsecu = h.fsecu;
}
