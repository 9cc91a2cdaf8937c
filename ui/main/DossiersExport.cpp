#include "ui/main/DossiersExport.h"

#include "app/App.h"
#include "app/WindowLinks.h"
#include "ui/main/DossierWindowTable.h"

DossiersExport::DossiersExport(DossierWindowTable& table) : fTable(table) {}

QString DossiersExport::chooserTitle() {
    return QStringLiteral("Choisir un dossier d'exportation");
}

bool DossiersExport::run(const QList<qint64>& patients, QString& report, QString& folder) {
    App& app = App::get();
    report.clear();
    const QString chosen = app.prompter().chooseFolder(
        chooserTitle(), QString(), QStringLiteral("OK"), app.locations().documentsFolder);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    fCount = 0;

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

    if (report.isEmpty())
        report = QStringLiteral(
                     "Exportation termin\u00E9e. Nombre de dossiers-patient export\u00E9s : ") +
                 QString::number(fCount);
    else
        report += QStringLiteral("\nL'exportation n'est pas compl\u00E8te !");
    return true;
}
