#pragma once

#include <QByteArray>
#include <QString>

class Prompter;

// What the inbox shows for its one selected row: the text of the received
// file or a status text, and the attachment folder with the names it holds,
// which its button opens.
class InboxDisplay {
public:
    static const QString kIntrouvable;   // "Fichier introuvable !!!"
    static const QString kPJSeules;      // "Pièce(s) jointe(s) uniquement"
    static const QString kIllisible;     // "Illisible !"
    static const QString kNonImportable; // "Ormelin ne peut importer ce type de fichier !"

    QString text;
    bool isFileText = false; // text is the whole file (shown from its twelfth line)
    QByteArray pjFolderName; // the attachment folder in the import folder; empty: none
    QString pjNames;         // its items' names joined by ", "

    // The display of the item name (as the folder gives it) of importFolder.
    static InboxDisplay forItem(const QString& importFolder, const QByteArray& name);
    static InboxDisplay forItem(const QString& importFolder, const QString& name) {
        return forItem(importFolder, name.toUtf8());
    }
    // The names of the items of the folder at the native path folder,
    // ".DS_Store" left out, joined by ", ".
    static QString attachmentLine(const QByteArray& folder);
    static QString attachmentLine(const QString& folder);

    // Hands the attachment folder name of importFolder to the desktop's file
    // manager, by the name's own bytes (UTF-8 or not). Nothing is made: when
    // it is no longer a real folder (gone, or a file or a link in its place)
    // or no launcher takes it, the user is told where it is, as the document
    // window tells it (ActeAttachments::notOpenedMessage). True when a
    // launcher took it; false, and nothing told, when name is empty.
    static bool openAttachments(const QString& importFolder, const QByteArray& name,
                                Prompter& prompter);
};
