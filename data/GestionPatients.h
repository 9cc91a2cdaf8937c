#pragma once

#include "data/SqlDatabase.h"
#include "platform/FolderLock.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ExportFiles;
class Patient;
class Progress;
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
    ~GestionPatients();
    GestionPatients(const GestionPatients&) = delete;
    GestionPatients& operator=(const GestionPatients&) = delete;

    SqlDatabase fpatients;
    QString fBrisoltFolder;    // the databases' folder given to InitCreate
    QString fDossiersPatients; // its "DossiersPatients"; empty until bound

    // The new number, or 0 when not stored. It is chosen in the transaction
    // that inserts the row: no two rows share it, whichever copy wrote them.
    [[nodiscard]] qint64 AddPatient(const Patient& p);
    qint64 Search(const Patient& p); // exact identity; number or -1
    // 0 open, -1 failed (after its message): also for a register whose table
    // lacks a column the program uses, which stays untouched (a register
    // without mtid gets it).
    qint64 InitCreate(const QString& folder);
    qint64 GetNewNumero();
    void GetPatient(qint64 numero, Patient& p);
    // False when nothing was stored (a failed write, or no row with that number).
    [[nodiscard]] bool UpdatePatient(qint64 numero, const Patient& p);
    // False when the row could not be deleted; the dossier folder then stays.
    // Its dossier folder's lock (FolderLock) is taken first, waiting at most
    // fLockWait, told to progress (none: nothing shown, nothing stops it):
    // while another program files into or moves documents of that dossier,
    // nothing is deleted (false), and what holds it is added to busy; nor
    // while that lock cannot be taken (FolderLock::Blocked), whose lock
    // file's path, as shown, is added to blocked.
    [[nodiscard]] bool DelPatient(qint64 numero, Progress* progress = nullptr,
                                  QList<FolderLock::Holder>* busy = nullptr,
                                  QStringList* blocked = nullptr);
    std::chrono::milliseconds fLockWait = FolderLock::kWait; // tests shorten it
    [[nodiscard]] bool RecreatePatient(const Patient& p, qint64 numero);
    // Patients whose attending doctor was id get none; false when that failed.
    [[nodiscard]] bool deletemt(qint64 id);
    // Writes patient numero's dossier as files (see DossierExport); the lines
    // of the export report it gives. Its files are on disk under their final
    // names when it returns, or, within an export run, when the run ends.
    QStringList exporter(qint64 numero, const ExportOptions& options);
    // An export run (the export of selected dossiers): the files of all its
    // dossiers are flushed to disk together when it ends, instead of one by
    // one. endExport gives the report lines of the files that could not be put
    // under their final names then. eachFile runs after each file written or
    // copied, and after each put in place (ExportFiles::setEachFile).
    void beginExport(std::function<void()> eachFile = {});
    QStringList endExport();
    static void filtrernom(QString& s);

    // True when the register has a row with that number.
    bool RowExists(qint64 numero);
    // A run of many register operations (the rebuild of missing patients):
    // its rows are written in one transaction, the numbers that have a row are
    // read once, and the main patient list is refilled once at the end instead
    // of after every row written. Batches nest. A run that is interrupted
    // leaves the register as it was before it.
    void beginBatch();
    // Commits what the batch wrote so far and goes on in a new transaction:
    // called before anything waits for the user, so that no transaction stays
    // open meanwhile. Gives the numbers of the rows the batch wrote since its
    // last commit that are not stored after all (the commit failed, or SQLite
    // rolled the transaction back by itself on an error); empty when all are.
    QList<qint64> commitBatch();
    // Ends the batch; the outermost one commits as commitBatch does.
    QList<qint64> endBatch();
    // The dossier folder of patient numero; empty when the store is not bound.
    QString dossierFolder(qint64 numero) const;

    // What the document stores of the dossiers share with the register.
    Prompter& prompter() const { return fPrompter; }
    StoreEvents* events() const { return fEvents; }

private:
    void reloadList(qint64 numero);
    // Inserts patient p under numero, unless a row has it already (fresh: the
    // number was just chosen, no row has it). True when a row was inserted.
    [[nodiscard]] bool insertRow(const Patient& p, qint64 numero, bool fresh);
    // What follows an insert under numero: its folder, the list refilled, and
    // the batch's bookkeeping when the row went in.
    void afterInsert(qint64 numero, bool inserted);
    // Makes patient numero's dossier folder, unless it is there.
    void makeFolder(qint64 numero) const;
    Prompter& fPrompter;
    const Clock& fClock;
    StoreEvents* fEvents;
    int fBatch = 0;
    bool fReloadPending = false;
    std::optional<QSet<qint64>> fNumbers; // known during a batch
    std::unique_ptr<ExportFiles> fExportRun;
    QList<qint64> fUncommitted; // rows the batch wrote since its last commit
    QList<qint64> fLost;        // rows of the batch rolled back on an error
    void loseUncommitted(QList<qint64>& into);
    QList<qint64> commitWritten();
    // The number after the hyphen of the next trash name: each deletion of the
    // run takes its own, so dossiers deleted within one tick never share a name.
    qint64 fTrashNumber = 6;
};
