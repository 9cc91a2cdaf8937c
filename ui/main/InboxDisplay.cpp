#include "ui/main/InboxDisplay.h"

#include "platform/Charset.h"
#include "platform/ChildName.h"
#include "platform/FileItem.h"
#include "ui/main/ReceivedName.h"

#include <QStringList>

const QString InboxDisplay::kIntrouvable = QStringLiteral("Fichier introuvable !!!");
const QString InboxDisplay::kPJSeules = QStringLiteral("Pi\u00E8ce(s) jointe(s) uniquement");
const QString InboxDisplay::kIllisible = QStringLiteral("Illisible !");
const QString InboxDisplay::kNonImportable =
    QStringLiteral("Ormelin ne peut importer ce type de fichier !");

InboxDisplay InboxDisplay::forItem(const QString& importFolder, const QString& name) {
    InboxDisplay d;
    const QString path = importFolder + QLatin1Char('/') + name;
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
        const QString attachments = ReceivedName::attachmentFolderName(name);
        if (!attachments.isEmpty() && FileItem::kind(importFolder + QLatin1Char('/') +
                                                         attachments) == FileItem::Folder)
            d.pjFolderName = attachments;
        if (ReceivedName::isReceivedText(name)) {
            QByteArray bytes;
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
        d.pjNames = attachmentLine(importFolder + QLatin1Char('/') + d.pjFolderName);
    return d;
}

QString InboxDisplay::attachmentLine(const QString& folder) {
    QStringList shown;
    for (const QString& name : FileItem::names(folder))
        if (name != QLatin1String(".DS_Store"))
            shown.append(name);
    return shown.join(QStringLiteral(", "));
}
