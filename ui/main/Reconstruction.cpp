#include "ui/main/Reconstruction.h"

#include "app/App.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/NumberedFolders.h"
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/Charset.h"

#include <QDir>

Reconstruction::Reconstruction(Journal journal) : fJournal(std::move(journal)) {}

QString Reconstruction::confirmationText() {
    return QStringLiteral(
        "Cet utilitaire va parcourir l'arborescence du dossier Ormelin pour trouver "
        "d'\u00E9ventuels patients manquant dans la liste (suite \u00E0 un accident disque dur "
        "par exemple), et recr\u00E9\u00E9er \u00E0 partir des ent\u00EAtes hprim, les "
        "\u00E9ventuels "
        "patients manquants. Cette fonction ne supprime aucun patient.");
}

bool Reconstruction::numerique(const QString& s) {
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

void Reconstruction::run() {
    fJournal(QStringLiteral("Parcours des dossiers ormelin..."));
    fMissing = 0;
    fRecreated = 0;

    App& app = App::get();
    const QString folder =
        app.fGestionPatients ? app.fGestionPatients->fDossiersPatients : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        app.prompter().message(QStringLiteral("Aucun dossier Ormelin trouv\u00E9 !"));
        return;
    }

    // One pass over the register and one list refill for the whole run: the
    // outcome is the same, and a register of many thousand patients stays quick.
    GestionPatients& store = *app.fGestionPatients;
    store.beginBatch();

    // The listing is taken once: binding a dossier store may add folders while
    // the run goes on, and they must not shift the items still to visit.
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // All digits, and short enough for a number: longer names are never
        // dossiers of the program.
        const qint64 numero = NumberedFolders::numberOf(name);
        if (numero < 0)
            continue;
        if (store.RowExists(numero))
            continue;
        rebuild(numero);
    }
    store.endBatch();

    const qint64 notRecreated = fMissing - fRecreated;
    if (fRecreated > 1)
        fJournal(QString::number(fRecreated) + QStringLiteral(" patients recr\u00E9\u00E9s"));
    else if (fRecreated == 1)
        fJournal(QString::number(fRecreated) + QStringLiteral(" patient recr\u00E9\u00E9"));
    else
        fJournal(QStringLiteral("Aucun patient recr\u00E9\u00E9"));
    if (notRecreated == 1)
        fJournal(QStringLiteral("Un dossier trouv\u00E9 n'a pas pu \u00EAtre recr\u00E9\u00E9, "
                                "voir listing ci-dessus"));
    else if (notRecreated > 1)
        fJournal(QString::number(notRecreated) +
                 QStringLiteral(" dossiers trouv\u00E9s n'ont pas pu \u00EAtre recr\u00E9\u00E9s, "
                                "voir listing ci-dessus"));
}

void Reconstruction::rebuild(qint64 numero) {
    const QString n = QString::number(numero);
    fJournal(QStringLiteral("Dossier ") + n + QStringLiteral(" manquant"));
    ++fMissing;

    GestionPatients& store = *App::get().fGestionPatients;
    GestionDossier dossier(store);
    dossier.InitCreate(numero);
    Acte a;
    if (!dossier.GetLastActe(a))
        return;

    // The header is read from the stored text in memory, as a received file
    // would be read: Windows-1252 bytes.
    hprim h;
    h.LoadFromBytes(Charset::encode(a.ftexte, Charset::Windows1252), App::get().currentYear());
    Patient p;
    p.loadfromhprim(h);

    const QString identity = QStringLiteral(" (") + h.fprenom + QLatin1Char(' ') + h.fnom +
                             QLatin1Char(' ') + h.fnaissance + QLatin1Char(')');
    if (store.RecreatePatient(p, numero)) {
        ++fRecreated;
        fJournal(QStringLiteral("Dossier ") + n + QStringLiteral(" recr\u00E9\u00E9") + identity);
    } else {
        fJournal(QStringLiteral("Erreur recr\u00E9ation Dossier ") + n + identity);
    }
}
