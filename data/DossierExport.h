#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class ExportFiles;
class GestionPatients;

// What an export writes where: the running export's destination folder and
// the export preferences.
struct ExportOptions {
    QString destination; // empty: none
    QString extension = QStringLiteral(".txt");
    qint64 encoding = 0; // see convertText
    qint64 eol = 0;
};

// Writes one patient's dossier as files into the export's destination: a
// folder for the patient, a text file per document with a text and a copy of
// every attachment. Problems become lines of the export report. The files go
// through files, which puts them under their final names (see ExportFiles);
// attachments keep their names as the file system gives them (bytes).
class DossierExport {
public:
    DossierExport(GestionPatients& patients, ExportOptions options, ExportFiles& files);

    // The report lines of the problems met (none when all went well).
    QStringList exportDossier(qint64 numero);

    // A document's text as written: line ends made single CRs, then the chosen
    // line end (0 CR, 1 CR LF, 2 LF) and character set (0 UTF-8, 1 Mac OS Roman,
    // 2 ISO-8859-1; "?" for what the set cannot hold).
    static QByteArray convertText(const QString& text, qint64 encoding, qint64 eol);

private:
    void report(const QString& line);
    void writeText(const QString& folder, const QString& prefix, const QString& text);
    void copyAttachments(const QString& folder, const QString& prefix, const QString& source);

    GestionPatients& fPatients;
    ExportOptions fOptions;
    ExportFiles& fFiles;
    QStringList fReport;
    // The attachment names of the running dossier already taken by a copy.
    QSet<QByteArray> fTaken;
};
