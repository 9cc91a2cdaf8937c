#pragma once

#include "data/GestionDossier.h"
#include "platform/FileItem.h"
#include "platform/Prompter.h"
#include "platform/RecordFile.h"
#include "ui/main/ReceivedRemoval.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class GestionPatients;
class Vouching;

// What a move of a document between dossiers puts on record, in both dossier
// folders, from just before its new row is committed to the move's end: the
// document in the first dossier, its new row in the second, and the
// attachment folder that goes along. A kill between leaves it there; the next
// opening of either dossier, or the next move between them, then undoes the
// move or completes it, and tells which: a document is never left in both
// dossiers untold.
//
// Undone while nothing has left the first dossier (its row is there, its
// attachment folder still under its name, or it has none): the copy of the
// attachments goes from the second dossier, then the new row. Completed once
// something has left: the first dossier's row goes, and what of the
// attachments' original stays hidden there is judged again
// (ReceivedRemoval::giveBack).
class MoveRecord {
public:
    struct Entry {
        qint64 sourcePatient = -1;
        GestionDossier::Added sourceRow; // the document in the first dossier
        qint64 targetPatient = -1;
        GestionDossier::Added targetRow; // its new row in the second
        QByteArray digest;               // GestionDossier::digest of what was stored
        // The first dossier's attachment folder of the document; invalid
        // when it had none.
        FileItem::Identity attachments;
    };

    // The record of a drop's moves, in both dossier folders (RecordFile):
    // one file in each, written over by each move and emptied as it ends.
    // Paths are native.
    MoveRecord(const QByteArray& sourceFolder, const QByteArray& targetFolder);
    // Puts entry on record in both folders, whole or not at all (a kill
    // while it is written leaves a record that reads as none: no row is
    // committed before both are whole). False when it could not be written.
    bool put(const Entry& entry);
    // The move ended, settled: off record.
    void clear();
    // The drop is over: each file goes, when nothing is left on it, while
    // its folder is held; one whose folder another program holds now stays,
    // empty, for a later settling to remove.
    void end();
    // A record's private name in a dossier folder.
    static bool isRecordName(const QByteArray& name);

    enum Outcome {
        Undone,       // the document stayed in the first dossier
        Completed,    // the document is in the second dossier
        NotUndone,    // in both dossiers: the new row or its copy could not go
        NotCompleted, // in both dossiers: the first dossier's row could not go
    };
    struct Settled {
        Outcome outcome = Undone;
        Entry entry;
        // NotUndone: what stays of the copy of the attachments in the second
        // dossier folder (its name there).
        QByteArray copyLeft = {};
    };
    // What settling found and did, to be told.
    struct Told {
        QList<Settled> settled;
        // Records not this user's, or that another user could have written,
        // left as they are (paths); each told once a run.
        QList<QByteArray> foreign;
        // What came back into view in a first dossier's folder, by patient,
        // as ReceivedRemoval::giveBack tells it.
        QMap<qint64, ReceivedRemoval::GivenBack> givenBack;
        // The patients whose documents changed.
        QSet<qint64> dossiers;
        // A record was left for later: another program held a folder it
        // names, or a dossier could not be read.
        bool left = false;
        bool isEmpty() const;
    };

    // Settles the moves on record in the dossier folders of patients, with
    // the register: each under the locks of both its dossier folders, taken
    // without waiting (a record whose folders another program holds is left
    // for later; so is one whose dossier cannot be read now). Reads one
    // folder listing a patient, and nothing more when it holds no record.
    static void settle(const QList<qint64>& patients, const GestionPatients& register_,
                       const Vouching& vouching, Told& told);
    // What the user is told of told, at most cap names or paths a list.
    static QString message(const Told& told, int cap = Prompter::kUncut);
    // What is told of what came back into view in patient's dossier folder
    // from an earlier move out of it (ReceivedRemoval::giveBack): attachments
    // added or changed since they were copied, and what nothing shows to be
    // the same as its copy; nothing when nothing came back.
    static QStringList earlierLines(qint64 patient, const ReceivedRemoval::GivenBack& back,
                                    int cap);

private:
    QByteArray fSourceFolder;
    QByteArray fTargetFolder;
    RecordFile fSource;
    RecordFile fTarget;
};
