/*
 * Shortens a list of names for a message: cut keeps the first cap names and adds a French count of
 * the rest; paths turns native paths into shown names first.
 */
#include "platform/CappedList.h"

#include "platform/FileItem.h"

QStringList CappedList::cut(const QStringList& names, int cap) {
    if (cap < 0)
        cap = 0;
    if (names.size() <= cap)
        return names;
    // Five names with cap 3: out is 2, giving a, b, c, "… et 2 autres".
    const qsizetype out = names.size() - cap;
    QStringList shown = names.first(cap);
    shown.append(QStringLiteral("… et ") + QString::number(out) +
                 (out == 1 ? QStringLiteral(" autre") : QStringLiteral(" autres")));
    return shown;
}

QString CappedList::paths(const QList<QByteArray>& paths, int cap) {
    QStringList names;
    for (const QByteArray& path : paths)
        names.append(FileItem::display(path));
    return cut(names, cap).join(QStringLiteral(", "));
}
