#pragma once

#include "platform/ListRows.h"

#include <QString>
#include <QStringList>

class SqlDatabase;
class SqlStatement;

// The rows of the main patient list: every patient of the register, newest
// first, or those whose first name, last name or town begins with the search
// text. Filled straight from the statement so a long register refills fast.
class PatientListQuery {
public:
    // The columns of the main list and of the search dialog's, in their order.
    enum Column { Dossier, Prenom, Nom, Naissance, CP, Ville, ColumnCount };
    static QStringList headings();

    // Six cells a row: number (padded to five), first name, last name, birth
    // date ("0-00-00" shown empty), postcode, town.
    static ListRows load(SqlDatabase& db, const QString& search);
    // "0 patient trouvé", "1 patient trouvé", "2 patients trouvés", ...
    static QString countLabel(qint64 n);

    enum LegacyDate { LegacyDateEmpty, LegacyDateShown };
    // The six cells of each row of a select on Patients; the stored birth date
    // "0-00-00" shows empty or as stored. Each row's key is its patient number.
    static ListRows rowsOf(SqlStatement& st, LegacyDate legacy);
};
