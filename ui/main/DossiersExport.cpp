#include "ui/main/DossiersExport.h"

#include "app/WindowLinks.h"
#include "data/GestionPatients.h"
#include "platform/Prompter.h"

DossiersExport::DossiersExport(MainWindowLink& main, GestionPatients& register_, Prompter& prompter,
                               QString documentsFolder)
    : fMain(main), fRegister(register_), fPrompter(prompter),
      fDocumentsFolder(std::move(documentsFolder)) {}

QString DossiersExport::chooserTitle() {
    return QStringLiteral("Choisir un dossier d'exportation");
}

bool DossiersExport::run(const QList<qint64>& patients, QString& report, QString& folder) {
    report.clear();
    const QString chosen =
        fPrompter.chooseFolder(chooserTitle(), QString(), QStringLiteral("OK"), fDocumentsFolder);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    fCount = 0;

    fRegister.beginExport();
    for (const qint64 n : patients) {
        if (DossierWindowLink* open = fMain.dossierWindowOf(n)) {
            open->exporterdossier();
            ++fCount;
            continue;
        }
        // A window of its own in a free slot, closed right after: the slot
        // serves the next patient.
        const WindowRef<DossierWindowLink> w = fMain.openDossierForExport(n);
        if (!w) {
            report += QStringLiteral("Problème d'exportation patient ") + QString::number(n) +
                      QStringLiteral(" fermez les dossiers patients avant d'exporter\n");
            continue;
        }
        w->exporterdossier();
        ++fCount;
        if (w)
            w->closeWindow();
    }
    // What could not be put in place once all was written.
    for (const QString& line : fRegister.endExport())
        report += line + QLatin1Char('\n');

    if (report.isEmpty())
        report = QStringLiteral("Exportation terminée. Nombre de dossiers-patient exportés : ") +
                 QString::number(fCount);
    else
        report += QStringLiteral("\nL'exportation n'est pas complète !");
    return true;
}
