#pragma once

#include <QList>
#include <QString>

class GestionPatients;
class MainWindowLink;
class Progress;
class Prompter;

// The export of the selected patients' dossiers: asks for the destination,
// has each dossier written through its dossier window (the open one, or one
// opened for the export and closed right after) and builds the report text.
// The files of all the dossiers are put on disk together at the end (see
// GestionPatients::beginExport).
class DossiersExport {
public:
    // main is the main window, whose dossier windows export; register_ the
    // register whose exporter the windows call, prompter asks for the
    // destination, starting in documentsFolder.
    DossiersExport(MainWindowLink& main, GestionPatients& register_, Prompter& prompter,
                   QString documentsFolder);

    // report and folder are the main window's report text and export
    // destination (the dossier exporter reads the one and appends to the
    // other). False when the folder chooser was cancelled: nothing was
    // exported and no report is to be shown; report is empty then.
    // progress, when given, is told of each dossier and file, and asked
    // whether the user stopped the run: it then stops before the next
    // dossier, what was written is put in place all the same, and the report
    // says so.
    bool run(const QList<qint64>& patients, QString& report, QString& folder,
             Progress* progress = nullptr);

    // The dossiers handed to the exporter by the last run.
    qint64 count() const { return fCount; }

    static QString chooserTitle();

private:
    MainWindowLink& fMain;
    GestionPatients& fRegister;
    Prompter& fPrompter;
    QString fDocumentsFolder;
    qint64 fCount = 0;
};
