/*
 * Runs the export of a list of patients' dossiers. It asks the user for a destination folder, then
 * has a dossier window write each dossier: an already open window, or one opened just for the
 * export and closed after. The register's beginExport comes before the loop and endExport after
 * it, even when the user stops, because endExport puts the written files in place together and
 * returns the lines of what it could not place. A closing summary is then built into the report.
 */
#include "ui/main/DossiersExport.h"

#include "app/WindowLinks.h"
#include "data/GestionPatients.h"
#include "platform/Progress.h"
#include "platform/Prompter.h"

DossiersExport::DossiersExport(MainWindowLink& main, GestionPatients& register_, Prompter& prompter,
                               QString documentsFolder)
    : fMain(main), fRegister(register_), fPrompter(prompter),
      fDocumentsFolder(std::move(documentsFolder)) {}

QString DossiersExport::chooserTitle() {
    return QStringLiteral("Choisir un dossier d'exportation");
}

bool DossiersExport::run(const QList<qint64>& patients, QString& report, QString& folder,
                         Progress* progress) {
    report.clear();
    const QString chosen =
        fPrompter.chooseFolder(chooserTitle(), QString(), QStringLiteral("OK"), fDocumentsFolder);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    fCount = 0;

    const qint64 total = patients.size();
    qint64 index = 0;
    QString label;
    // The callback captures label and index by reference, so steps told while a dossier is being
    // written show that dossier's label and position.
    fRegister.beginExport([&] {
        if (progress)
            progress->step(label, index, total);
    });
    bool stopped = false;
    for (; index < total; ++index) {
        const qint64 n = patients.at(index);
        label =
            QStringLiteral("Dossier %1 sur %2 : patient n° %3").arg(index + 1).arg(total).arg(n);
        // Between dossiers: what was written so far is put in place below.
        if (progress && !progress->step(label, index, total)) {
            stopped = true;
            break;
        }
        // A dossier already open in a window exports through it, and that window is left open.
        if (DossierWindowLink* open = fMain.dossierWindowOf(n)) {
            open->exporterdossier();
            ++fCount;
            continue;
        }
        // A window of its own in a free slot, closed right after: the slot
        // serves the next patient.
        const WindowRef<DossierWindowLink> w = fMain.openDossierForExport(n);
        // When no window could be opened, the patient is skipped and named in the report, and
        // fCount does not count it.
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
    // After the loop, index is the number of dossiers reached: total, or fewer when stopped.
    label = QStringLiteral("Écriture des fichiers sur le disque…");
    if (progress)
        progress->step(label, index, total);
    // What could not be put in place once all was written.
    for (const QString& line : fRegister.endExport())
        report += line + QLatin1Char('\n');

    const QString stop = QStringLiteral("Exportation arrêtée à votre demande. Nombre de "
                                        "dossiers-patient exportés : %1 sur %2")
                             .arg(fCount)
                             .arg(total);
    // For example, 3 patients with a stop after 2 and no problem line gives only the stop text, "2
    // sur 3". With problem lines, those stay, followed by the incomplete notice and, if stopped,
    // the stop text.
    if (report.isEmpty()) {
        report = stopped ? stop
                         : QStringLiteral("Exportation terminée. Nombre de dossiers-patient "
                                          "exportés : ") +
                               QString::number(fCount);
    } else {
        report += QStringLiteral("\nL'exportation n'est pas complète !");
        if (stopped)
            report += QLatin1Char('\n') + stop;
    }
    return true;
}
