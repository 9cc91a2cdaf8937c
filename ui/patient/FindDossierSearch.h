#pragma once

#include "platform/ListRows.h"

#include <QString>

class GestionPatients;
class hprim;

// The candidate lists of the patient search dialog, read from the register.
// Each row: number (padded with blanks to 5 characters), first name, last
// name, birth date as stored, postcode, town. Rows come in the database's
// order; a statement that fails gives no rows.
class FindDossierSearch {
public:
    // The patients resembling the identity of the received item at path: the
    // file is read again (never through a link); for an HPRIM text file, those
    // whose first name, last name or birth date begins with the file's;
    // otherwise every patient. currentYear dates the file's two-digit years.
    static ListRows defaultCandidates(GestionPatients& register_, const QString& path,
                                      int currentYear);
    // The same for a header already read: header null when it held no HPRIM
    // identity (or the item is no received file).
    static ListRows defaultCandidates(GestionPatients& register_, const hprim* header);
    // Reads the item at path as the inbox does (a regular file, never through
    // a link) into h; true when it holds an HPRIM identity.
    static bool readHeader(const QString& path, int currentYear, hprim& h);
    // The patients whose first name, last name or town begins with text
    // ("%" and "_" act as wildcards); every patient for an empty text.
    static ListRows search(GestionPatients& register_, const QString& text);
    static ListRows everyPatient(GestionPatients& register_);
};
