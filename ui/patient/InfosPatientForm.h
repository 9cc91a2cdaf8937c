#pragma once

#include <QString>

class Patient;

// The eleven field texts of the patient details dialog, and their passage to
// and from a Patient record.
class InfosPatientForm {
public:
    QString prenom;
    QString nom;
    QString jj;   // day
    QString mm;   // month
    QString aaaa; // year
    QString adresse1;
    QString adresse2;
    QString adresse3;
    QString cp;
    QString ville;
    QString ss;

    // The fields as the dialog shows p: texts unchanged, the birth date cut
    // by character positions (year = first 4, month = characters 6 and 7,
    // day = last 2), whatever its form.
    static InfosPatientForm fromPatient(const Patient& p);
    // Writes the fields into p: names and address lines in title case, the
    // birth date assembled from the three date fields, postcode, town and
    // social-security number as typed. The attending doctor is not touched.
    void applyTo(Patient& p) const;

    // YYYY-MM-DD from the three fields (zeros added on the left, nothing cut);
    // the empty text when one of them is empty.
    static QString assembleDate(const QString& aaaa, const QString& mm, const QString& jj);
    // The leading decimal number of text (blanks before it ignored, fraction
    // dropped toward zero); 0 when it starts with no number.
    static qint64 numberValue(const QString& text);
};
