#include "ui/patient/DestructionWarning.h"

namespace {
QString warning(qint64 n, const QString& plural, const QString& singular) {
    const QString start =
        QStringLiteral("Attention, op\u00E9ration irrerversible : voulez-vous r\u00E9ellement "
                       "d\u00E9truire ");
    if (n > 1)
        return start + QStringLiteral("les ") + QString::number(n) + plural;
    return start + singular;
}

QString kept(qint64 n, const QString& plural, const QString& singular) {
    if (n > 1)
        return QString::number(n) + plural;
    return singular;
}
} // namespace

QString DestructionWarning::dossiers(qint64 n) {
    return warning(n, QStringLiteral(" dossiers s\u00E9lectionn\u00E9s ?"),
                   QStringLiteral("le dossier s\u00E9lectionn\u00E9 ?"));
}

QString DestructionWarning::documents(qint64 n) {
    return warning(n, QStringLiteral(" documents s\u00E9lectionn\u00E9s ?"),
                   QStringLiteral("le document s\u00E9lectionn\u00E9 ?"));
}

QString DestructionWarning::patientsKept(qint64 n) {
    return kept(n, QStringLiteral(" patients n'ont pas pu \u00EAtre supprim\u00E9s !"),
                QStringLiteral("Un patient n'a pas pu \u00EAtre supprim\u00E9 !"));
}

QString DestructionWarning::documentsKept(qint64 n) {
    return kept(n, QStringLiteral(" documents n'ont pas pu \u00EAtre supprim\u00E9s !"),
                QStringLiteral("Un document n'a pas pu \u00EAtre supprim\u00E9 !"));
}
