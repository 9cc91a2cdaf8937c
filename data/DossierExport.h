#pragma once

#include <QByteArray>
#include <QString>

class GestionPatients;
class MainWindowLink;

// Writes one patient's dossier as files into the running export's destination:
// a folder for the patient, a text file per document with a text and a copy of
// every attachment. Problems become lines of the export report.
class DossierExport {
public:
    DossierExport(GestionPatients& patients, MainWindowLink& main);

    void exportDossier(qint64 numero);

    // A document's text as written: line ends made single CRs, then the chosen
    // line end (0 CR, 1 CR LF, 2 LF) and character set (0 UTF-8, 1 Mac OS Roman,
    // 2 ISO-8859-1; "?" for what the set cannot hold).
    static QByteArray convertText(const QString& text, qint64 encoding, qint64 eol);

private:
    void report(const QString& line);
    void writeText(const QString& folder, const QString& prefix, const QString& text);
    void copyAttachments(const QString& folder, const QString& prefix, const QString& source);

    GestionPatients& fPatients;
    MainWindowLink& fMain;
};
