#include "ui/main/InboxScan.h"

#include "data/hprim.h"
#include "platform/FileItem.h"
#include "ui/main/ReceivedName.h"

#include <QSet>

namespace {

const QLatin1String kTxt(".txt");

// Enough of a received file to read its twelve header lines.
constexpr int kHeaderLines = 12;

} // namespace

QStringList InboxScan::rowFor(const QString& path, const QString& name, int currentYear) {
    QStringList cells(ColumnCount);
    cells[Fichier] = name;
    if (!ReceivedName::isReceivedText(name))
        return cells;
    QByteArray header;
    if (!FileItem::readRegular(path, header, kHeaderLines))
        return cells;
    hprim h;
    h.LoadFromBytes(header, currentYear);
    cells[Prenom] = h.fprenom;
    cells[Nom] = h.fnom;
    cells[Naissance] = h.fnaissance;
    cells[CP] = h.fcodepostal;
    cells[Ville] = h.fville;
    cells[Date] = h.fdatedossier;
    cells[De] = h.femetteur;
    return cells;
}

ListRows InboxScan::list(const QString& importFolder, int currentYear) {
    ListRows rows;
    if (importFolder.isEmpty())
        return rows;
    const QStringList names = FileItem::names(importFolder);
    // B for every item named B.txt (".txt" in any case) at the end.
    QSet<QString> partners;
    for (const QString& name : names)
        if (name.endsWith(kTxt, Qt::CaseInsensitive))
            partners.insert(name.chopped(kTxt.size()));
    rows.reserve(names.size());
    for (const QString& name : names) {
        if (ReceivedName::isIgnoredEntry(name))
            continue;
        const QString path = importFolder + QLatin1Char('/') + name;
        // Only a folder is an attachment folder; a plain file B stays in view.
        if (!ReceivedName::isReceivedText(name) && partners.contains(name) &&
            FileItem::kind(path) == FileItem::Folder)
            continue;
        rows.append(rowFor(path, name, currentYear));
    }
    return rows;
}
