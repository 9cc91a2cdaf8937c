#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class GestionPatients;
class Progress;
class Prompter;

// The rebuild of missing patients: every all-digit item of the dossier folder
// whose number has no register row gets its row back from the HPRIM header of
// the dossier's last document. It never deletes anything and never changes a
// row that exists. Lines go to the journal through the callback, several at a
// time.
//
// The rows of a run are written in one transaction, committed at its end and
// before anything waits for the user; an interrupted run leaves the register
// as it was, and running it again recreates every row once. Dossiers are read
// without being written to; one whose database is missing or empty is bound
// as the document store binds it (made, or its message shown).
class Reconstruction {
public:
    // Lines to append to the journal, in order.
    using Journal = std::function<void(const QStringList& lines)>;

    // register_ is the patient register whose dossiers are visited, prompter
    // shows the run's message, currentYear reads two-digit years of headers.
    Reconstruction(GestionPatients& register_, Prompter& prompter, int currentYear,
                   Journal journal);

    // The question asked before a run (OK or Cancel).
    static QString confirmationText();
    // True when every character of s is a digit "0" to "9" (also for "").
    static bool numerique(const QString& s);

    // progress, when given, is told of each dossier visited and asked whether
    // the user stopped the run: it then stops before the next dossier, keeps
    // the rows recreated so far and says so in the journal.
    void run(Progress* progress = nullptr);

    // The last run was stopped by the user.
    bool stopped() const { return fStopped; }
    qint64 missingCount() const { return fMissing; }
    qint64 recreatedCount() const { return fRecreated; }

private:
    void rebuild(qint64 numero);
    void note(const QString& line, qint64 recreated = 0, const QString& identity = QString());
    // Commits the register's rows written so far, then hands the lines held
    // back to the journal: a row the commit lost is journalled as not recreated.
    void flush();
    void journalLost(const QList<qint64>& lost);

    GestionPatients& fRegister;
    Prompter& fPrompter;
    int fCurrentYear;
    Journal fJournal;
    qint64 fMissing = 0;
    qint64 fRecreated = 0;
    bool fStopped = false;
    bool fInBatch = false;
    struct Line {
        QString text;
        qint64 recreated; // the row the line tells of as recreated, 0 for none
        QString identity;
    };
    QList<Line> fLines; // not yet handed to the journal
};
