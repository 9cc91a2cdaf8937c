#include "ui/main/InboxScan.h"

#include "data/hprim.h"
#include "platform/FileItem.h"
#include "ui/main/FilingRecord.h"
#include "ui/main/ReceivedName.h"
#include "ui/main/ReceivedRemoval.h"

#include <QSet>

namespace {

// The bytes of the first lines lines, ends included: the rest of a report
// is not needed to list it.
QByteArray firstLines(const QByteArray& data, int lines) {
    const char* p = data.constData();
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '\n' && p[i] != '\r')
            continue;
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        if (--lines == 0)
            return data.left(i + 1);
    }
    return data;
}

} // namespace

InboxItem InboxScan::itemFor(const QByteArray& folder, const QByteArray& name, int currentYear) {
    InboxItem item;
    item.name = name;
    item.receivedText = ReceivedName::isReceivedText(name);
    if (!item.receivedText)
        return item;
    QByteArray header;
    if (!FileItem::readRegular(FileItem::child(folder, name), header, hprim::kHeaderLines))
        return item;
    hprim h;
    h.LoadFromBytes(firstLines(header, hprim::kHeaderLines), currentYear);
    item.setHeader(h);
    return item;
}

QList<InboxItem> InboxScan::items(const QString& importFolder, int currentYear,
                                  ReceivedRemoval::GivenBack* givenBack, const Vouching& vouching,
                                  GestionPatients* patients) {
    QList<InboxItem> items;
    if (importFolder.isEmpty())
        return items;
    const QByteArray folder = FileItem::native(importFolder);
    QList<QByteArray> names = FileItem::rawNames(folder);
    // First the rows a kill interrupted: a received file it had taken away
    // is theirs to remove, not to give back.
    if (patients && FilingRecord::settle(folder, names, *patients, vouching, givenBack))
        names = FileItem::rawNames(folder);
    // Nothing a kill left under a private name stays out of view.
    if (ReceivedRemoval::giveBack(folder, names, vouching, givenBack))
        names = FileItem::rawNames(folder);
    // B for every item named B.txt.
    QSet<QByteArray> partners;
    for (const QByteArray& name : names) {
        const QByteArray b = ReceivedName::attachmentFolderName(name);
        if (!b.isEmpty())
            partners.insert(b);
    }
    items.reserve(names.size());
    for (const QByteArray& name : names) {
        // What could not be given back stays out of view: filing it would
        // store it a second time.
        if (ReceivedName::isIgnoredEntry(name) || ReceivedRemoval::isPrivateName(name))
            continue;
        // Only a folder is an attachment folder; a plain file B stays in view.
        if (partners.contains(name) &&
            FileItem::kind(FileItem::child(folder, name)) == FileItem::Folder)
            continue;
        items.append(itemFor(folder, name, currentYear));
    }
    return items;
}

QStringList InboxScan::headings() {
    return ListRows::byColumn(ColumnCount, {{Prenom, QStringLiteral("Prénom")},
                                            {Nom, QStringLiteral("Nom")},
                                            {Naissance, QStringLiteral("Naissance")},
                                            {CP, QStringLiteral("CP")},
                                            {Ville, QStringLiteral("Ville")},
                                            {Date, QStringLiteral("Date")},
                                            {De, QStringLiteral("De")},
                                            {Sujet, QStringLiteral("Sujet")},
                                            {Fichier, QStringLiteral("Fichier")}});
}

ListRows InboxScan::rows(const QList<InboxItem>& items) {
    ListRows rows;
    rows.reserve(items.size());
    for (const InboxItem& i : items) {
        const hprim& h = i.header;
        rows.append(ColumnCount,
                    {{Prenom, h.fprenom},
                     {Nom, h.fnom},
                     {Naissance, h.fnaissance},
                     {CP, h.fcodepostal},
                     {Ville, h.fville},
                     {Date, h.fdatedossier},
                     {De, h.femetteur},
                     {Sujet, QString()},
                     {Fichier, i.fichier()}},
                    QVariant::fromValue(i));
    }
    return rows;
}
