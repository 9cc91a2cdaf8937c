/*
 * Turns child names made only of ASCII digits into numbers and finds the largest among a folder's
 * entries. The result of highest goes to next, which picks the number after two candidates and
 * answers -1 rather than overflow.
 */
#include "data/NumberedFolders.h"

#include <QDir>

#include <limits>

qint64 NumberedFolders::numberOf(const QString& name) {
    if (name.isEmpty())
        return -1;
    qint64 value = 0;
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        const int d = c.unicode() - '0';
        // Checked before value * 10 + d: any value above (max - d) / 10 would pass the 64-bit
        // limit, so such a long name counts as no number.
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            return -1;
        value = value * 10 + d;
    }
    return value;
}

qint64 NumberedFolders::highest(const QString& folder) {
    if (folder.isEmpty())
        return 0;
    qint64 best = 0;
    // Any item counts, folder or not: whatever holds the name blocks the folder.
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names)
        best = qMax(best, numberOf(name));
    return best;
}

qint64 NumberedFolders::next(qint64 a, qint64 b) {
    const qint64 m = qMax(qMax(a, b), qint64(0));
    return m == std::numeric_limits<qint64>::max() ? -1 : m + 1;
}
