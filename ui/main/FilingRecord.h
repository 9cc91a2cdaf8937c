#pragma once

#include "data/GestionDossier.h"
#include "platform/FileItem.h"
#include "platform/RecordFile.h"
#include "ui/main/ReceivedRemoval.h"

#include <QByteArray>
#include <QList>

#include <functional>

class GestionPatients;
class Vouching;

// What a filing row puts on record in the import folder, from just before its
// document is committed to the row's end: the item, the document's row, and
// what of the received file was stored. A kill between leaves it there; the
// next listing then makes the row whole, or undoes it, and tells which: a
// report is never left stored and still in view, to be stored twice.
//
// Undone while nothing has left the import folder yet (the received file and
// what goes into the dossier still under their names): the row is removed,
// and a copy of the attachments made across disks goes. Made whole once
// something has left: the received file goes, vouched for as at filing (what
// the attachments' original left hidden, a later part of the same listing
// judges, ReceivedRemoval::giveBack).
class FilingRecord {
public:
    struct Entry {
        QByteArray name; // the item's name in the import folder
        bool receivedText = false;
        qint64 patient = -1;
        GestionDossier::Added row;
        QByteArray rowDigest; // GestionDossier::digest of what was stored
        // The received file as read, and a digest of the bytes stored from
        // it; invalid for an item filed alone.
        FileItem::Identity received;
        QByteArray receivedDigest;
        // What goes into the dossier (the attachment folder, or the item
        // filed alone); invalid when nothing does.
        QByteArray source;
        FileItem::Identity sourceIdentity;
    };

    // The record of a run's rows in folder (RecordFile): one file, written
    // over by each row and emptied as the row ends. The file goes with it.
    explicit FilingRecord(const QByteArray& folder);
    // Puts entry on record, whole or not at all (a kill while it is written
    // leaves a record that reads as none: no row is committed before it is
    // whole). False when it could not be written; error then tells why (errno).
    bool put(const Entry& entry, int* error = nullptr);
    // The row ended, settled: off record.
    void clear();
    // The row stays on record for a later listing to settle: the next row
    // is put on record in a file of its own.
    void keep();
    // The run's rows are over: the file goes, when no row is left on it.
    void end();
    // A record's private name: never a received item.
    static bool isRecordName(const QByteArray& name);
    // A digest of the received file's bytes, as on record.
    static QByteArray digestOf(const QByteArray& bytes);

    // Settles what the records among names (the entries of folder) tell of
    // rows a kill interrupted, with the register patients, adding to told
    // what was made whole (filed), undone, or could be neither. Undone while
    // nothing of the report has left the import folder nor changed there
    // (the copy of its attachments taken out of the dossier before the row);
    // made whole otherwise: the attachments still in the import folder go
    // into the document, the received file goes while it is what was stored,
    // and is named when it changed or another file took its name. Only this
    // user's own records are acted on; another's is left and told once.
    // Nothing is done while the folder's lock is not this program's (another
    // program holds it, or it cannot be taken), nor to a row whose dossier
    // folder's lock is not; running, when given, is the
    // record of a run at work, which is left alone. True when items of the
    // folder changed names.
    // The moments of an undo (tests act there): the copy of the attachments
    // has left its number's name, not removed yet; it is gone, the row not yet.
    enum UndoStep { CopyAside, CopyGone };
    static bool settle(const QByteArray& folder, const QList<QByteArray>& names,
                       GestionPatients& patients, const Vouching& vouching,
                       ReceivedRemoval::GivenBack* told, const FilingRecord* running = nullptr,
                       const std::function<void(UndoStep)>& undoSteps = {});

private:
    RecordFile fFile;
};
