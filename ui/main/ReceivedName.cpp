/*
 * Tests the names of received items byte by byte, without any locale: lower folds only ASCII
 * capitals, and isTxtAt matches ".txt" in any letter case.
 */
#include "ui/main/ReceivedName.h"

#include "platform/ChildName.h"

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool isTxtAt(const char* p) {
    return p[0] == '.' && lower(p[1]) == 't' && lower(p[2]) == 'x' && lower(p[3]) == 't';
}

} // namespace

bool ReceivedName::isReceivedText(const QByteArray& name) {
    const char* p = name.constData();
    // The bound i + 4 <= size keeps each four-byte look inside the name, so a name shorter than
    // four bytes gives false; "a.TXT.pdf" matches at i = 1.
    for (qsizetype i = 0; i + 4 <= name.size(); ++i)
        if (isTxtAt(p + i))
            return true;
    return false;
}

bool ReceivedName::isReceivedText(const QString& name) {
    return name.contains(QLatin1String(".txt"), Qt::CaseInsensitive);
}

QByteArray ReceivedName::attachmentFolderName(const QByteArray& name) {
    // Only the last four bytes are tested, so "B.txt.pdf" names no attachment folder.
    if (name.size() < 4 || !isTxtAt(name.constData() + name.size() - 4))
        return QByteArray();
    const QByteArray base = name.chopped(4);
    return ChildName::isValid(base) ? base : QByteArray();
}

bool ReceivedName::isIgnoredEntry(const QByteArray& name) {
    return name == "." || name == ".." || name == ".DS_Store";
}
