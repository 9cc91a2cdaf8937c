/*
 * Works out what a document window shows about an attachments folder, and opens that folder in the
 * desktop's file manager. of only reads what lies at the path. open first makes the folder when
 * nothing is there, then openFolder checks the native path again. When the item is not a folder or
 * no launcher takes it, the user gets a message naming where the folder is.
 */
#include "ui/dossier/ActeAttachments.h"

#include "platform/FileItem.h"
#include "platform/Prompter.h"

#include <QDir>
#include <QUrl>

// Read-only with nothing at folder: the button is hidden and the names are empty. Editable with an
// empty folder: the button shows and the names read "<< Aucune pièce jointe >>". A file at folder
// shows the button but lists no names.
ActeAttachments::State ActeAttachments::of(const QString& folder, bool readOnly) {
    State s;
    s.buttonVisible = !readOnly;
    const FileItem::Kind kind = FileItem::kind(folder);
    if (kind != FileItem::Missing)
        s.buttonVisible = true;
    if (kind == FileItem::Folder) {
        for (const QString& name : FileItem::names(folder)) {
            if (name == QLatin1String(".DS_Store"))
                continue;
            if (!s.names.isEmpty())
                s.names += QStringLiteral(", ");
            s.names += name;
        }
    }
    if (!readOnly && s.names.isEmpty())
        s.names = QStringLiteral("<< Aucune pièce jointe >>");
    return s;
}

bool ActeAttachments::prepareToOpen(const QString& folder) {
    if (folder.isEmpty())
        return false;
    if (FileItem::kind(folder) == FileItem::Missing)
        QDir().mkdir(folder);
    return FileItem::kind(folder) == FileItem::Folder;
}

bool ActeAttachments::open(const QString& folder, Prompter& prompter) {
    // prepareToOpen's result is not used. openFolder checks the kind again, so a failed mkdir
    // still ends in the message.
    prepareToOpen(folder);
    return openFolder(FileItem::native(folder), prompter);
}

bool ActeAttachments::openFolder(const QByteArray& path, Prompter& prompter) {
    // The address carries the name's own bytes: a QString path would name
    // another item when they are not UTF-8.
    if (!path.isEmpty() && FileItem::kind(path) == FileItem::Folder &&
        prompter.openUrl(QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))))
        return true;
    prompter.message(notOpenedMessage(FileItem::display(path)));
    return false;
}

QString ActeAttachments::notOpenedMessage(const QString& folder) {
    QString text = QStringLiteral("Le dossier des pièces jointes n'a pas pu être ouvert.");
    if (!folder.isEmpty())
        text += QStringLiteral("\nVous pouvez l'ouvrir vous-même, il se trouve ici :\n") + folder;
    return text;
}
