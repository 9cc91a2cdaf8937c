#pragma once

#include <QByteArray>
#include <QString>

class Prompter;

// The attachments of one document: the folder named by its number inside the
// patient's dossier folder.
class ActeAttachments {
public:
    struct State {
        bool buttonVisible = false;
        QString names; // what the window shows beside the button
    };
    // What the document window shows when it opens, the text being read-only
    // or not. The button shows when anything lies at folder or the text is
    // editable; the names are those of a real folder's items, ".DS_Store" left out.
    static State of(const QString& folder, bool readOnly);

    // Makes folder when nothing lies there; true when a real folder is there
    // then. A file or a link in its place is never to be opened.
    static bool prepareToOpen(const QString& folder);
    // Prepares folder and hands it to the desktop's file manager; when it
    // cannot be made or no launcher takes it, tells the user where it is.
    // True when a launcher took it.
    static bool open(const QString& folder, Prompter& prompter);
    // Hands the real folder at path (native, its own bytes) to the desktop's
    // file manager, or tells the user where it is when it is not a folder or
    // no launcher takes it. True when a launcher took it.
    static bool openFolder(const QByteArray& path, Prompter& prompter);
    // What the user is told then, the folder named on a line of its own; the
    // inbox's button tells the same of a received attachment folder.
    static QString notOpenedMessage(const QString& folder);
};
