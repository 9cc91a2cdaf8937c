#pragma once

#include <QString>

// The one rule for the names of received items, shared by the inbox, filing
// and the patient search dialog: ".txt" anywhere in a name, in any letter case,
// marks a received text file.
class ReceivedName {
public:
    static bool isReceivedText(const QString& name);
    // The part of name before its first ".txt" (the whole name when it holds
    // none). The empty text when that part cannot name an item of the import
    // folder ("", ".", "..", or holding "/"), so no attachment folder is used.
    static QString attachmentFolderName(const QString& name);
    // Entries the inbox never lists: ".", ".." and ".DS_Store".
    static bool isIgnoredEntry(const QString& name);
};
