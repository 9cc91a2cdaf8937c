#pragma once

#include <QString>
#include <functional>

class GestionPatients;

// Files received items into their patients' dossiers, one inbox row at a time.
// A received file leaves the import folder only once its document is stored
// and its attachments are in the dossier; otherwise the file and its
// attachment folder stay where they were.
class InboxFiling {
public:
    // The cells of one inbox row that filing reads.
    struct Row {
        QString prenom;
        QString nom;
        QString naissance;
        QString date;    // the document's date as listed; empty: today
        QString fichier; // the item's name in the import folder
    };

    enum Outcome {
        Filed,
        Missing,        // no item of that name in the import folder
        NoPatient,      // no exact match and no patient chosen
        StoreNotOpened, // the patient's document store did not open
        Unreadable,     // the received text could not be read
        NotStored,      // the database refused the document
        MoveFailed,     // the attachments could not be moved (document removed again)
    };

    struct Result {
        Outcome outcome = Missing;
        qint64 patient = -1;
        qint64 numero = -1; // the new document's number when filed
    };

    // Picks the patient of the received item at path when no exact match
    // exists: a patient number, or 0 or less for none.
    using ChoosePatient = std::function<qint64(const QString& path)>;

    InboxFiling(QString importFolder, GestionPatients* patients, ChoosePatient choose);

    Result fileRow(const Row& row);

private:
    bool moveAttachments(const QString& name, bool receivedText, const QString& dossier,
                         qint64 numero);

    QString fImportFolder;
    GestionPatients* fPatients;
    ChoosePatient fChoose;
};
