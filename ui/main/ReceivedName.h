#pragma once

#include <QByteArray>
#include <QString>

// The one rule for the names of received items, shared by the inbox, filing
// and the patient search dialog. Names are taken as the import folder gives
// them; ".txt" is plain ASCII, so looking for it in the bytes and in the text
// agree.
class ReceivedName {
public:
    // ".txt" anywhere in a name, in any letter case, marks a received text file.
    static bool isReceivedText(const QByteArray& name);
    static bool isReceivedText(const QString& name);
    // The attachment folder's name of the item named name: B for a name B
    // followed by ".txt" (in any letter case) and nothing else. The empty name
    // when name does not end so, or when B cannot name an item of the import
    // folder ("", ".", "..").
    static QByteArray attachmentFolderName(const QByteArray& name);
    // Entries the inbox never lists: ".", ".." and ".DS_Store".
    static bool isIgnoredEntry(const QByteArray& name);
};
