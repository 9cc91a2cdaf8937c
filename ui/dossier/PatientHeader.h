#pragma once

#include <QString>

class Patient;

// The patient's identity as the dossier and document windows show it at
// their top: title, name and address lines, birth date and social-security
// lines. Every kept line ends with a line end; empty lines are left out.
class PatientHeader {
public:
    QString title;
    QString header1;
    QString header2;

    static PatientHeader of(const Patient& p);
};
