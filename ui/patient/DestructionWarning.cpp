/*
 * Builds the French sentences shown before and after deleting patients' dossiers or documents. The
 * helper warning puts the irreversible-deletion question in front of a singular or plural ending,
 * and kept picks a count-bearing plural or a count-free singular. patientsKept starts from the
 * kept sentence, adds one sentence per group of busy holders and a retry advice, then one sentence
 * per blocked lock path and advice on removing the lock files. Busy sentences therefore always
 * come before lock sentences.
 */
#include "ui/patient/DestructionWarning.h"

#include "platform/GroupedInOrder.h"

#include <QStringList>

namespace {
QString warning(qint64 n, const QString& plural, const QString& singular) {
    const QString start =
        QStringLiteral("Attention, opération irrerversible : voulez-vous réellement "
                       "détruire ");
    // Only n > 1 takes the plural with its count, so n of 1, 0 or below all get the singular. For
    // n = 3 this gives "...détruire les 3 dossiers sélectionnés ?".
    if (n > 1)
        return start + QStringLiteral("les ") + QString::number(n) + plural;
    return start + singular;
}

QString kept(qint64 n, const QString& plural, const QString& singular) {
    // For n = 2 the result is "2 patients n'ont pas pu être supprimés !". Any n up to 1 gives the
    // singular sentence, which carries no number.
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

QString DestructionWarning::patientsKept(qint64 n, const QList<FolderLock::Holder>& busy,
                                         const QStringList& blocked) {
    QString text = kept(n, QStringLiteral(" patients n'ont pas pu être supprimés !"),
                        QStringLiteral("Un patient n'a pas pu être supprimé !"));
    // One sentence for each lock that cannot be taken: each dossier has its own.
    QString locks;
    // The subject depends only on n, not on how many paths are blocked. With n of 1 it is "Son
    // dossier", otherwise "Le dossier de l'un d'eux".
    for (const QString& lock : blocked)
        locks +=
            QLatin1Char(' ') +
            (n == 1 ? QStringLiteral("Son dossier") : QStringLiteral("Le dossier de l'un d'eux")) +
            QStringLiteral(" ne peut pas être verrouillé : ") + FolderLock::notTakable(lock) +
            QLatin1Char('.');
    // A single blocked path names the lock file through quotedName. Several paths get one generic
    // advice. An empty list adds nothing.
    if (blocked.size() == 1)
        locks += QStringLiteral(" Si aucun exemplaire d'Ormelin ne travaille dans ce dossier, "
                                "supprimez ") +
                 FolderLock::quotedName() +
                 QStringLiteral(", puis supprimez ce patient de nouveau.");
    else if (blocked.size() > 1)
        locks += QStringLiteral(" Si aucun exemplaire d'Ormelin ne travaille dans ces dossiers, "
                                "supprimez ces éléments, puis supprimez ces patients de nouveau.");
    // With no busy holders there is no retry advice. The text is then just the count sentence
    // followed by the lock sentences.
    if (busy.isEmpty())
        return text + locks;
    // One sentence for each holder, in the order met.
    QStringList phrases;
    for (const FolderLock::Holder& holder : busy)
        phrases.append(holder.phrase());
    // Each entry pairs a phrase with same, whose size chooses the subject. For n = 4, a group of 2
    // reads "Le dossier de 2 d'entre eux est occupé par …", and a group of 1 reads "Le dossier de
    // l'un d'eux …".
    for (const auto& [phrase, same] : groupedInOrder(phrases, phrases))
        text +=
            QLatin1Char(' ') +
            (n == 1             ? QStringLiteral("Son dossier")
             : same.size() == 1 ? QStringLiteral("Le dossier de l'un d'eux")
                                : QStringLiteral("Le dossier de ") + QString::number(same.size()) +
                                      QStringLiteral(" d'entre eux")) +
            QStringLiteral(" est occupé par ") + phrase + QLatin1Char('.');
    // The retry advice's pronoun follows busy.size(), not n.
    return text +
           (busy.size() == 1 ? QStringLiteral(" Supprimez-le de nouveau dans un moment.")
                             : QStringLiteral(" Supprimez-les de nouveau dans un moment.")) +
           locks;
}

// Only deleted > 1 takes the plural, so 0 and 1 both read "patient supprimé". For example, 1 of 5
// gives "… 1 patient supprimé sur 5.".
QString DestructionWarning::patientsStopped(qint64 deleted, qint64 total) {
    return QStringLiteral("Suppression arrêtée à votre demande : %1 %2 sur %3.")
        .arg(deleted)
        .arg(deleted > 1 ? QStringLiteral("patients supprimés")
                         : QStringLiteral("patient supprimé"))
        .arg(total);
}

QString DestructionWarning::documentsKept(qint64 n) {
    return kept(n, QStringLiteral(" documents n'ont pas pu être supprimés !"),
                QStringLiteral("Un document n'a pas pu être supprimé !"));
}
