#pragma once

#include "platform/FileItem.h"
#include "ui/main/InboxItem.h"

#include <QString>
#include <QStringList>
#include <functional>

class GestionPatients;
class hprim;

// Files received items into their patients' dossiers, one inbox row at a time.
//
// What it guarantees: a document is stored before anything leaves the import
// folder; a received file is read through one descriptor and removed only
// while its name still names that same, unchanged file; a file that changed
// since it was listed or while it was read is not filed at all; a refused
// document or a failed move leaves the file and its attachment folder where
// they were (the new row is removed again); what was stored but could not be
// removed is reported, never counted as filed.
class InboxFiling {
public:
    enum Outcome {
        Filed,
        Missing,          // no item of that name in the import folder
        Unreadable,       // not something the inbox can read: passed over, no dialog
        Changed,          // the file changed since it was listed, or while it was read
        NoPatient,        // no exact match and no patient chosen
        StoreNotOpened,   // the patient's document store did not open
        NotStored,        // the database refused the document
        MoveFailed,       // the attachments could not be moved (document removed again)
        StoredNotRemoved, // stored, but the received file is still in the import folder
    };

    // The moments between the steps of filing one row (tests act there).
    enum Step {
        Read,          // the file's bytes are in; its identity is not checked yet
        PatientChosen, // nothing stored yet
        Stored,        // the document is stored; the attachments are still in place
        Moved,         // the attachments are in the dossier; the file is not removed yet
    };

    struct Result {
        Outcome outcome = Missing;
        qint64 patient = -1;
        qint64 numero = -1; // the new document's number when stored
    };

    // Picks the patient of the received item at path (its name shown) when no
    // exact match exists: a patient number, or 0 or less for none. header is
    // what filing read of it (empty for an item that is no received file);
    // isHprim tells whether it held an HPRIM identity.
    using ChoosePatient =
        std::function<qint64(const QString& path, const hprim& header, bool isHprim)>;

    InboxFiling(QString importFolder, GestionPatients* patients, ChoosePatient choose);

    Result fileRow(const InboxItem& item);

    // The received files this run stored but could not remove, as shown.
    const QStringList& storedNotRemoved() const { return fStoredNotRemoved; }
    // The end-of-run message naming them.
    static QString storedNotRemovedMessage(const QStringList& names);

    // Seams for tests: runs at each step; always copy attachments as across disks.
    std::function<void(Step)> fBetweenSteps;
    bool fCopyRoad = false;

private:
    void step(Step s) const;
    bool moveAttachments(const QByteArray& name, bool receivedText, const QString& dossier,
                         qint64 numero);

    QString fImportFolder;
    QByteArray fImport; // the same, native
    GestionPatients* fPatients;
    ChoosePatient fChoose;
    QStringList fStoredNotRemoved;
};
