#include "ui/main/DossiersExport.h"

#include "app/WindowLinks.h"
#include "data/GestionPatients.h"
#include "platform/Prompter.h"
#include "ui/main/DossierWindowTable.h"

DossiersExport::DossiersExport(DossierWindowTable& table, GestionPatients& register_,
                               Prompter& prompter, QString documentsFolder)
    : fTable(table), fRegister(register_), fPrompter(prompter),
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
        int open = -1;
        for (int slot = 0; slot < kWindowSlots && open < 0; ++slot)
            if (fTable.showsPatient(slot, n))
                open = slot;
        if (open >= 0) {
            fTable.exportDossier(open);
            ++fCount;
            continue;
        }
        const int slot = fTable.freeSlot();
        if (slot < 0) {
            report += QStringLiteral("Probl\u00E8me d'exportation patient ") + QString::number(n) +
                      QStringLiteral(" fermez les dossiers patients avant d'exporter\n");
            continue;
        }
        fTable.openDossier(slot, n);
        fTable.exportDossier(slot);
        ++fCount;
        fTable.closeDossier(slot);
    }
    // What could not be put in place once all was written.
    for (const QString& line : fRegister.endExport())
        report += line + QLatin1Char('\n');

    if (report.isEmpty())
        report = QStringLiteral(
                     "Exportation termin\u00E9e. Nombre de dossiers-patient export\u00E9s : ") +
                 QString::number(fCount);
    else
        report += QStringLiteral("\nL'exportation n'est pas compl\u00E8te !");
    return true;
}
