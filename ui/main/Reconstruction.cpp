#include "ui/main/Reconstruction.h"

#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/NumberedFolders.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/Charset.h"
#include "platform/Progress.h"
#include "platform/Prompter.h"

#include <QDir>

Reconstruction::Reconstruction(GestionPatients& register_, Prompter& prompter, int currentYear,
                               Journal journal)
    : fRegister(register_), fPrompter(prompter), fCurrentYear(currentYear),
      fJournal(std::move(journal)) {}

QString Reconstruction::confirmationText() {
    return QStringLiteral(
        "Cet utilitaire va parcourir l'arborescence du dossier Ormelin pour trouver "
        "d'éventuels patients manquant dans la liste (suite à un accident disque dur "
        "par exemple), et recrééer à partir des entêtes hprim, les "
        "éventuels "
        "patients manquants. Cette fonction ne supprime aucun patient.");
}

bool Reconstruction::numerique(const QString& s) {
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

void Reconstruction::run(Progress* progress) {
    fMissing = 0;
    fRecreated = 0;
    fStopped = false;
    fLines.clear();
    note(QStringLiteral("Parcours des dossiers ormelin..."));

    const QString folder = fRegister.fDossiersPatients;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        flush();
        fPrompter.message(QStringLiteral("Aucun dossier Ormelin trouvé !"));
        return;
    }

    // One transaction, one pass over the register and one list refill for the
    // whole run: the outcome is the same, and a register of many thousand
    // patients stays quick.
    fRegister.beginBatch();
    fInBatch = true;

    // The listing is taken once: binding a dossier store may add folders while
    // the run goes on, and they must not shift the items still to visit.
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // All digits, and short enough for a number: longer names are never
    // dossiers of the program.
    QList<qint64> numbers;
    for (const QString& name : names)
        if (const qint64 numero = NumberedFolders::numberOf(name); numero >= 0)
            numbers.append(numero);
    const qint64 count = numbers.size();
    for (qint64 visited = 0; visited < count; ++visited) {
        // Between dossiers: what was recreated so far is committed below.
        if (progress &&
            !progress->step(QStringLiteral("Dossier %1 sur %2").arg(visited + 1).arg(count),
                            visited, count)) {
            fStopped = true;
            note(QStringLiteral("Reconstruction arrêtée à votre demande : %1 dossiers parcourus "
                                "sur %2.")
                     .arg(visited)
                     .arg(count));
            break;
        }
        const qint64 numero = numbers.at(visited);
        if (fRegister.RowExists(numero))
            continue;
        rebuild(numero);
    }
    // The lines go out before the list is refilled: the windows get control
    // there (the journal may be closed meanwhile).
    flush();
    fInBatch = false;
    if (progress)
        progress->step(QStringLiteral("Mise à jour de la liste des patients…"), count, count);
    journalLost(fRegister.endBatch());

    const qint64 notRecreated = fMissing - fRecreated;
    if (fRecreated > 1)
        note(QString::number(fRecreated) + QStringLiteral(" patients recréés"));
    else if (fRecreated == 1)
        note(QString::number(fRecreated) + QStringLiteral(" patient recréé"));
    else
        note(QStringLiteral("Aucun patient recréé"));
    if (notRecreated == 1)
        note(QStringLiteral("Un dossier trouvé n'a pas pu être recréé, "
                            "voir listing ci-dessus"));
    else if (notRecreated > 1)
        note(QString::number(notRecreated) +
             QStringLiteral(" dossiers trouvés n'ont pas pu être recréés, "
                            "voir listing ci-dessus"));
    flush();
}

void Reconstruction::rebuild(qint64 numero) {
    const QString n = QString::number(numero);
    note(QStringLiteral("Dossier ") + n + QStringLiteral(" manquant"));
    ++fMissing;

    GestionDossier dossier(fRegister);
    if (!dossier.openReadOnly(numero)) {
        // Binding makes what is missing and may show its message: the rows so
        // far are committed and journalled first.
        flush();
        dossier.InitCreate(numero);
    }
    QString header;
    if (!dossier.GetLastActeHeader(header))
        return;

    // The header is read from the stored text in memory, as a received file
    // would be read: Windows-1252 bytes.
    hprim h;
    h.LoadFromBytes(Charset::encode(header, Charset::Windows1252), fCurrentYear);
    Patient p;
    p.loadfromhprim(h);

    const QString identity = QStringLiteral(" (") + h.fprenom + QLatin1Char(' ') + h.fnom +
                             QLatin1Char(' ') + h.fnaissance + QLatin1Char(')');
    if (fRegister.RecreatePatient(p, numero)) {
        ++fRecreated;
        note(QStringLiteral("Dossier ") + n + QStringLiteral(" recréé") + identity, numero,
             identity);
    } else {
        note(QStringLiteral("Erreur recréation Dossier ") + n + identity);
    }
}

void Reconstruction::note(const QString& line, qint64 recreated, const QString& identity) {
    fLines.append({line, recreated, identity});
}

void Reconstruction::journalLost(const QList<qint64>& lost) {
    for (Line& line : fLines) {
        if (line.recreated == 0 || !lost.contains(line.recreated))
            continue;
        line.text = QStringLiteral("Erreur recréation Dossier ") + QString::number(line.recreated) +
                    line.identity;
        line.recreated = 0;
        --fRecreated;
    }
}

void Reconstruction::flush() {
    if (fInBatch)
        journalLost(fRegister.commitBatch());
    if (fLines.isEmpty())
        return;
    QStringList lines;
    lines.reserve(fLines.size());
    for (const Line& line : std::as_const(fLines))
        lines.append(line.text);
    fLines.clear();
    fJournal(lines);
}
