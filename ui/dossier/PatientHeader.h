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

    // The attending doctor's caption: first name, a blank, last name, each
    // name kept apart from the other (Unicode isolates), so that one written
    // right to left, or ending with a direction mark, never runs into it.
    static QString doctorCaption(const QString& prenom, const QString& nom);
};
