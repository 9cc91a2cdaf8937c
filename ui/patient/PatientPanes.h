#pragma once

#include <QString>

class Patient;
class hprim;

// The identity panes of the patient search dialog: the received document's
// patient and the highlighted candidate. Each is a run of lines, an empty line
// left out.
class PatientPanes {
public:
    // Name, address lines, postcode and town written in the document.
    static QString documentIdentity(const hprim& h);
    // Birth date and social-security number written in the document.
    static QString documentBirth(const hprim& h);
    // Name, three address lines, postcode and town of a registered patient.
    static QString candidateIdentity(const Patient& p);
    // Birth date and social-security number of a registered patient.
    static QString candidateBirth(const Patient& p);
};
