#pragma once

#include "platform/FileItem.h"

#include <QByteArray>

// A record of work a kill may interrupt, kept in a folder other programs
// and other users may write to (the import folder, a dossier folder): one
// file under a private name (prefix, then prefix-2, prefix-3...), written
// over by each piece of work and emptied as it ends, so that a piece costs
// no folder entry made and removed. The file goes once the work is over and
// nothing is left on it. Only this user may write to it: a record is acted
// on only when it is this user's own (read), never when another could have
// written it. Paths are native.
class RecordFile {
public:
    RecordFile(QByteArray folder, QByteArray prefix);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Puts bytes on record, whole or not at all: a kill while it is written
    // leaves a part that no reader takes for a record. False when it could
    // not be written; error then tells why (errno).
    bool put(const QByteArray& bytes, int* error = nullptr);
    // The work ended, settled: off record.
    void clear();
    // What is on record stays for a later reader to settle: the next piece
    // of work goes into a file of its own.
    void keep();
    // The work is over: the file goes, when nothing is left on it.
    void end();
    // The file written now; empty before the first put and after keep.
    const QByteArray& path() const { return fPath; }
    // Whether the file under path is the one written now.
    bool isWrittenNow(const QByteArray& path) const;

    // Whether name is one of the record's names in its folder.
    static bool isName(const QByteArray& prefix, const QByteArray& name);

    enum Trust {
        Own,     // this user's, and no other user can have written it
        Foreign, // anything else under the name: acted on by nobody
        Gone,
    };
    // Reads the record at path, never through a link: its bytes (and its
    // identity) only when it is Own.
    static Trust read(const QByteArray& path, QByteArray& bytes,
                      FileItem::Identity* identity = nullptr);
    // Whether a record acted on by nobody (Foreign) is to be told now: once a
    // run of the program for each file under each name, not at every look.
    static bool toldOnce(const QByteArray& path);
    // Removes the record at path when it is still the file of identity.
    static void remove(const QByteArray& path, const FileItem::Identity& identity);

private:
    QByteArray fFolder;
    QByteArray fPrefix;
    QByteArray fPath;
    int fFd = -1;
    FileItem::Identity fIdentity; // of the file made, which alone is removed
};
