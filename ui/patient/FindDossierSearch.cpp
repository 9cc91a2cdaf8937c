/*
 * Builds the patient search dialog's candidate lists from the register's Patients table. Every
 * list comes through PatientListQuery::rowsOf with LegacyDateShown. Queries either match column
 * prefixes with LIKE and bound parameters, or list every patient. The path overload lists everyone
 * for non-received names and otherwise reads and parses the file, falling back to everyone when
 * parsing fails.
 */
#include "ui/patient/FindDossierSearch.h"

#include "data/GestionPatients.h"
#include "data/SqlStatement.h"
#include "data/hprim.h"
#include "platform/FileItem.h"
#include "platform/Helpers.h"
#include "ui/main/PatientListQuery.h"
#include "ui/main/ReceivedName.h"

#include <QFileInfo>

ListRows FindDossierSearch::defaultCandidates(GestionPatients& register_, const QString& path,
                                              int currentYear) {
    if (!ReceivedName::isReceivedText(QFileInfo(path).fileName()))
        return everyPatient(register_);
    hprim h;
    // A file that cannot be read or parsed passes a null header, which lists every patient.
    return defaultCandidates(register_, readHeader(path, currentYear, h) ? &h : nullptr);
}

bool FindDossierSearch::readHeader(const QString& path, int currentYear, hprim& h) {
    QByteArray bytes;
    // A failed read short-circuits before parsing. Only a LoadFromBytes result of 0 counts as a
    // header.
    return FileItem::readRegular(path, bytes) && h.LoadFromBytes(bytes, currentYear) == 0;
}

ListRows FindDossierSearch::defaultCandidates(GestionPatients& register_, const hprim* header) {
    if (!header)
        return everyPatient(register_);
    const hprim& h = *header;
    // Appending '%' makes each test a prefix match. An empty header field becomes LIKE '%', which
    // matches every row with a non-null value in that column.
    SqlStatement st = register_.fpatients.prepare(
        "select * from Patients where prenom like ?1 || '%' or nom like ?2 || '%' or "
        "datenaissance like ?3 || '%'");
    st.bind(1, texttosql(h.fprenom)).bind(2, texttosql(h.fnom)).bind(3, h.fnaissance);
    return PatientListQuery::rowsOf(st, PatientListQuery::LegacyDateShown);
}

ListRows FindDossierSearch::search(GestionPatients& register_, const QString& text) {
    // An empty text skips the query entirely.
    if (text.isEmpty())
        return everyPatient(register_);
    const QString t = texttosql(text);
    // The single parameter ?1 is reused for all three columns.
    SqlStatement st = register_.fpatients.prepare(
        "select * from Patients where prenom like ?1 || '%' or nom like ?1 || '%' or "
        "ville like ?1 || '%'");
    st.bind(1, t);
    return PatientListQuery::rowsOf(st, PatientListQuery::LegacyDateShown);
}

ListRows FindDossierSearch::everyPatient(GestionPatients& register_) {
    SqlStatement st = register_.fpatients.prepare("select * from Patients");
    return PatientListQuery::rowsOf(st, PatientListQuery::LegacyDateShown);
}
