/*
 * Tests a patient for a surname and copies in the hprim header fields that the shared field table
 * maps to a patient.
 */
#include "data/Patient.h"

#include "data/hprim.h"

bool Patient::pasvide() const {
    return !fnom.isEmpty();
}

void Patient::loadfromhprim(const hprim& h) {
    for (const hprim::Field& f : hprim::fields())
        if (f.patient)
            this->*f.patient = h.*f.value;
}
