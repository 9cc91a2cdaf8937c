/*
 * Builds what the inbox shows for one item of the import folder: the text to show, whether that
 * text is the received file's own, and the item's attachment folder with its listed names. A
 * folder shows as attachments only. A file finds its attachment folder through the name
 * ReceivedName gives it. Only received-text names are read, decoded as Windows-1252; other files
 * get the not-importable message.
 */
#include "ui/main/InboxDisplay.h"

#include "platform/Charset.h"
#include "platform/ChildName.h"
#include "platform/FileItem.h"
#include "platform/Prompter.h"
#include "ui/dossier/ActeAttachments.h"
#include "ui/main/ReceivedName.h"

#include <QStringList>

const QString InboxDisplay::kIntrouvable = QStringLiteral("Fichier introuvable !!!");
const QString InboxDisplay::kPJSeules = QStringLiteral("Pièce(s) jointe(s) uniquement");
const QString InboxDisplay::kIllisible = QStringLiteral("Illisible !");
const QString InboxDisplay::kNonImportable =
    QStringLiteral("Ormelin ne peut importer ce type de fichier !");

InboxDisplay InboxDisplay::forItem(const QString& importFolder, const QByteArray& name) {
    InboxDisplay d;
    const QByteArray folder = FileItem::native(importFolder);
    const QByteArray path = FileItem::child(folder, name);
    // An empty import folder or an invalid name counts as missing without looking at the disk.
    const FileItem::Kind kind = importFolder.isEmpty() || !ChildName::isValid(name)
                                    ? FileItem::Missing
                                    : FileItem::kind(path);
    if (kind == FileItem::Missing) {
        d.text = kIntrouvable;
        return d;
    }
    if (kind == FileItem::Folder) {
        d.text = kPJSeules;
        d.pjFolderName = name;
    } else {
        const QByteArray attachments = ReceivedName::attachmentFolderName(name);
        // The attachment name counts only when a folder exists under it.
        if (!attachments.isEmpty() &&
            FileItem::kind(FileItem::child(folder, attachments)) == FileItem::Folder)
            d.pjFolderName = attachments;
        if (ReceivedName::isReceivedText(name)) {
            QByteArray bytes;
            // An unreadable file shows kIllisible, and isFileText stays false.
            if (FileItem::readRegular(path, bytes)) {
                d.text = Charset::decode(bytes, Charset::Windows1252);
                d.isFileText = true;
            } else {
                d.text = kIllisible;
            }
        } else {
            d.text = kNonImportable;
        }
    }
    if (!d.pjFolderName.isEmpty())
        d.pjNames = attachmentLine(FileItem::child(folder, d.pjFolderName));
    return d;
}

QString InboxDisplay::attachmentLine(const QByteArray& folder) {
    QStringList shown;
    // .DS_Store is skipped; the other names are joined with ", " in the order rawNames returns.
    for (const QByteArray& name : FileItem::rawNames(folder))
        if (name != ".DS_Store")
            shown.append(FileItem::display(name));
    return shown.join(QStringLiteral(", "));
}

QString InboxDisplay::attachmentLine(const QString& folder) {
    return attachmentLine(FileItem::native(folder));
}

bool InboxDisplay::openAttachments(const QString& importFolder, const QByteArray& name,
                                   Prompter& prompter) {
    // An empty name returns false before anything is asked.
    if (name.isEmpty())
        return false;
    QByteArray path;
    // With an empty folder or invalid name, path stays empty and is passed to openFolder as such.
    if (!importFolder.isEmpty() && ChildName::isValid(name))
        path = FileItem::child(FileItem::native(importFolder), name);
    return ActeAttachments::openFolder(path, prompter);
}
