#include "ui/main/ReceivedName.h"

#include "platform/ChildName.h"

namespace {
const QLatin1String kTxt(".txt");
}

bool ReceivedName::isReceivedText(const QString& name) {
    return name.contains(kTxt, Qt::CaseInsensitive);
}

QString ReceivedName::attachmentFolderName(const QString& name) {
    const qsizetype at = name.indexOf(kTxt, 0, Qt::CaseInsensitive);
    const QString base = at < 0 ? name : name.left(at);
    return ChildName::isValid(base) ? base : QString();
}

bool ReceivedName::isIgnoredEntry(const QString& name) {
    return name == QLatin1String(".") || name == QLatin1String("..") ||
           name == QLatin1String(".DS_Store");
}
