#include "ui/patient/DestructionWarning.h"

namespace {
QString warning(qint64 n, const QString& plural, const QString& singular) {
    const QString start =
        QStringLiteral("Attention, opération irrerversible : voulez-vous réellement "
                       "détruire ");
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
    return warning(n, QStringLiteral(" dossiers sélectionnés ?"),
                   QStringLiteral("le dossier sélectionné ?"));
}

QString DestructionWarning::documents(qint64 n) {
    return warning(n, QStringLiteral(" documents sélectionnés ?"),
                   QStringLiteral("le document sélectionné ?"));
}

QString DestructionWarning::patientsKept(qint64 n) {
    return kept(n, QStringLiteral(" patients n'ont pas pu être supprimés !"),
                QStringLiteral("Un patient n'a pas pu être supprimé !"));
}

QString DestructionWarning::documentsKept(qint64 n) {
    return kept(n, QStringLiteral(" documents n'ont pas pu être supprimés !"),
                QStringLiteral("Un document n'a pas pu être supprimé !"));
}
