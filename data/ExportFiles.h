#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The items an export writes, put under their final names together. Each is
// written (or copied) under a temporary name beside its final one
// (".ormelin-export-<process>-<n>", in the same folder); finish() flushes them
// all to disk with one flush per file system, then puts each under its final
// name and flushes the names. So a final name only ever holds a whole item,
// the earlier one or the new one: a crash before finish() has returned leaves
// at worst temporary items beside them, and once it has returned every item is
// on disk. Where an earlier item is moved aside (a file system that cannot swap
// two names), a note beside it (its temporary name and ".nom"), on disk before
// it moves, holds its final name. The first item a run writes into a folder
// removes what ended runs left there under such names (a zombie's run has
// ended), but an earlier item with its note goes back under its final name
// while that name is empty. Paths are bytes, as the file system spells them.
class ExportFiles {
public:
    ExportFiles() = default;
    // Removes the temporary items of a run that was never finished.
    ~ExportFiles();
    ExportFiles(const ExportFiles&) = delete;
    ExportFiles& operator=(const ExportFiles&) = delete;

    // Starts the items of one dossier: a copy whose final name the file system
    // does not tell apart from that of an earlier copy of the same dossier (on
    // a disk that ignores letter case, say) leaves that earlier one in place.
    void startDossier();
    // Writes bytes, to be put at path. False when they could not be written
    // (nothing is left then).
    bool write(const QByteArray& path, const QByteArray& bytes);
    // Copies the item at from (links as links, folders with their contents),
    // to be put at path; source is the item's name in the report. False when
    // the copy failed (nothing is left then).
    bool copy(const QByteArray& from, const QByteArray& path, const QString& source);

    // Puts every item in place: a copy replaces whatever holds its final name,
    // a written file replaces a file or a link, never a folder. A folder is
    // never emptied where it lies: where a folder is put or replaced, the new
    // item and the earlier one swap names in one step (where the file system
    // cannot swap, the earlier one is first moved aside in one rename), and
    // the earlier one is removed under its temporary name. Gives the report
    // lines of the items that could not be put in place.
    QStringList finish();

    // The moments of finish(), for tests that stop a run there: the contents
    // flushed; an earlier item swapped with the new one, or its note written,
    // the item moved aside and the new one renamed into place; the earlier one
    // removed; every item under its final name (before the names are flushed).
    enum class Step {
        Flushed,
        Swapped,
        NoteWritten,
        MovedAside,
        PutInPlace,
        EarlierRemoved,
        AllPlaced
    };
    void setStepHook(std::function<void(Step)> hook) { fStepHook = std::move(hook); }
    // Runs after each file written or copied (and every few MB of a large
    // one), and after each item put in place: long work tells how it goes.
    void setEachFile(std::function<void()> eachFile) { fEachFile = std::move(eachFile); }
    // False: earlier items are moved aside, as where the file system cannot
    // swap two names.
    void setSwapping(bool on) { fSwapping = on; }

    // True when name has the form of a temporary item's name.
    static bool isTemporaryName(const QByteArray& name);

private:
    struct Item {
        QByteArray temporary;
        QByteArray path;
        QString source; // empty for a written file
        int dossier;
        bool failed = false;
    };
    // The next temporary name beside path; another item may hold it, but no
    // note names it. The first in a folder clears what ended runs left there.
    QByteArray temporaryName(const QByteArray& path);
    // Removes the temporary items in folder whose run has ended; puts an
    // earlier item moved aside back under its final name while that is empty.
    // Notes that stay there (of live runs, or unreadable) are kept in fNotes.
    void clearLeftovers(const QByteArray& folder);
    // One flush of each file system that holds items; marks the items of a
    // file system whose flush failed.
    void flushAll();
    // Puts item under its final name; false when it could not.
    bool place(const Item& item);
    void step(Step s) const {
        if (fStepHook)
            fStepHook(s);
    }

    QList<Item> fItems;
    int fDossier = 0;
    QSet<QByteArray> fCleared; // folders whose leftovers are gone
    QSet<QByteArray> fNotes;   // notes of other runs left in them, as paths
    std::function<void(Step)> fStepHook;
    std::function<void()> fEachFile;
    bool fSwapping = true;
};
