#pragma once

#include <QString>
#include <functional>

// The rebuild of missing patients: every all-digit item of the dossier folder
// whose number has no register row gets its row back from the HPRIM header of
// the dossier's last document. It never deletes anything and never changes a
// row that exists. Lines go to the journal through the callback.
class Reconstruction {
public:
    using Journal = std::function<void(const QString& line)>;

    explicit Reconstruction(Journal journal);

    // The question asked before a run (OK or Cancel).
    static QString confirmationText();
    // True when every character of s is a digit "0" to "9" (also for "").
    static bool numerique(const QString& s);

    // One run over the register of the application object.
    void run();

    qint64 missingCount() const { return fMissing; }
    qint64 recreatedCount() const { return fRecreated; }

private:
    void rebuild(qint64 numero);

    Journal fJournal;
    qint64 fMissing = 0;
    qint64 fRecreated = 0;
};
