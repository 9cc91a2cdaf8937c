#pragma once

#include "data/SqlDatabase.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class Clock;
class Patient;
class Prompter;
class StoreEvents;
struct ExportOptions;

// The patient register "Patients.rsdb" and the folder tree "DossiersPatients".
// It shows its one message through prompter, dates the trash names of deleted
// dossiers with clock and tells the windows of its changes through events
// (none when null).
class GestionPatients {
public:
    GestionPatients(Prompter& prompter, const Clock& clock, StoreEvents* events = nullptr);
    GestionPatients(const GestionPatients&) = delete;
    GestionPatients& operator=(const GestionPatients&) = delete;

    SqlDatabase fpatients;
    QString fBrisoltFolder;    // the database folder given to InitCreate
    QString fDossiersPatients; // its "DossiersPatients"; empty until bound

    // The new number, or 0 when not stored.
    [[nodiscard]] qint64 AddPatient(const Patient& p);
    qint64 Search(const Patient& p);          // exact identity; number or -1
    qint64 InitCreate(const QString& folder); // 0 open, -1 failed (after its message)
    qint64 GetNewNumero();
    void GetPatient(qint64 numero, Patient& p);
    // False when nothing was stored (a failed write, or no row with that number).
    [[nodiscard]] bool UpdatePatient(qint64 numero, const Patient& p);
    // False when the row could not be deleted; the dossier folder then stays.
    [[nodiscard]] bool DelPatient(qint64 numero);
    [[nodiscard]] bool RecreatePatient(const Patient& p, qint64 numero);
    // Patients whose attending doctor was id get none; false when that failed.
    [[nodiscard]] bool deletemt(qint64 id);
    // Writes patient numero's dossier as files (see DossierExport); the lines
    // of the export report it gives.
    QStringList exporter(qint64 numero, const ExportOptions& options);
    static void filtrernom(QString& s);

    // True when the register has a row with that number.
    bool RowExists(qint64 numero);
    // A run of many register operations (the rebuild of missing patients):
    // the numbers that have a row are read once instead of one pass over the
    // register per question, and the main patient list is refilled once at the
    // end instead of after every row written. Batches nest.
    void beginBatch();
    void endBatch();
    // The dossier folder of patient numero; empty when the store is not bound.
    QString dossierFolder(qint64 numero) const;

    // What the document stores of the dossiers share with the register.
    Prompter& prompter() const { return fPrompter; }
    StoreEvents* events() const { return fEvents; }

private:
    void reloadList(qint64 numero);
    Prompter& fPrompter;
    const Clock& fClock;
    StoreEvents* fEvents;
    int fBatch = 0;
    bool fReloadPending = false;
    std::optional<QSet<qint64>> fNumbers; // known during a batch
    // The number after the hyphen of the next trash name: each deletion of the
    // run takes its own, so dossiers deleted within one tick never share a name.
    qint64 fTrashNumber = 6;
};
