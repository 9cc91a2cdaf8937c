#include "ui/dossier/ActeTransfer.h"

#include "data/Acte.h"
#include "data/GestionDossier.h"

QString ActeTransfer::question(Action action, qint64 sourcePatient, qint64 targetPatient) {
    if (action == Copy)
        return QStringLiteral("Voulez-vous réellement copier (Dupliquer) ces actes en provenance "
                              "du dossier patient ") +
               QString::number(sourcePatient) + QStringLiteral(" dans le dossier patient ") +
               QString::number(targetPatient) + QStringLiteral(" ?");
    return QStringLiteral("Voulez-vous réellement transférer (Déplacer) ces actes en provenance "
                          "du dossier patient ") +
           QString::number(sourcePatient) + QStringLiteral(" vers le dossier patient ") +
           QString::number(targetPatient) + QStringLiteral(" ?");
}

QList<ActeTransfer::Step> ActeTransfer::run(const QString& text, Action action,
                                            const Dossier& source, const Dossier& target,
                                            Prompter& prompter) {
    QList<Step> steps;
    if (!source.window || !source.store || !target.store)
        return steps;
    const qint64 from = source.store->fPatientID;
    const qint64 to = target.store->fPatientID;
    bool asked = false;
    bool yes = false;
    for (const ActeDragPayload::Piece& piece : ActeDragPayload::pieces(text)) {
        Step step;
        step.piece = piece;
        if (piece.patient == to) {
            step.outcome = SameDossier;
        } else if (piece.patient != from) {
            step.outcome = OtherPatient;
        } else {
            if (!asked) {
                asked = true;
                yes = prompter.message(question(action, from, to), Prompter::YesNo) ==
                      Prompter::AnswerYes;
            }
            if (!yes)
                step.outcome = Declined;
            else if (!source.window) // the store went with its window
                step.outcome = SourceGone;
            else {
                // Open windows of the document save it before it is read.
                source.window->closeActeWindows(piece.acte);
                Acte a;
                if (!source.window)
                    step.outcome = SourceGone;
                else if (!source.store->GetActe(piece.acte, a))
                    step.outcome = Missing;
                else if ((step.newNumero = target.store->AddActe(a)) <= 0) {
                    step.newNumero = -1;
                    step.outcome = NotStored;
                } else {
                    step.outcome = Done;
                    if (action == Move) {
                        if (!source.store->DelActe(piece.acte))
                            step.outcome = NotRemoved;
                        if (source.reloadlisteActes)
                            source.reloadlisteActes(-1);
                    }
                    if (target.reloadlisteActes)
                        target.reloadlisteActes(step.newNumero);
                }
            }
        }
        steps.append(step);
    }
    const QString failed = report(steps, from, to);
    if (!failed.isEmpty())
        prompter.message(failed);
    return steps;
}

QString ActeTransfer::report(const QList<Step>& steps, qint64 sourcePatient, qint64 targetPatient) {
    QStringList notStored, notRemoved;
    for (const Step& s : steps) {
        if (s.outcome == NotStored)
            notStored.append(QString::number(s.piece.acte));
        else if (s.outcome == NotRemoved)
            notRemoved.append(QString::number(s.piece.acte));
    }
    const QString to = QString::number(targetPatient);
    const QString from = QString::number(sourcePatient);
    QStringList lines;
    if (notStored.size() == 1)
        lines << QStringLiteral("Le document ") + notStored[0] +
                     QStringLiteral(" n'a pas pu être copié dans le dossier patient ") + to +
                     QStringLiteral(".");
    else if (notStored.size() > 1)
        lines << QStringLiteral("Les documents ") + notStored.join(QStringLiteral(", ")) +
                     QStringLiteral(" n'ont pas pu être copiés dans le dossier patient ") + to +
                     QStringLiteral(".");
    if (notRemoved.size() == 1)
        lines << QStringLiteral("Le document ") + notRemoved[0] +
                     QStringLiteral(" a été copié dans le dossier patient ") + to +
                     QStringLiteral(", mais n'a pas pu être retiré du dossier patient ") + from +
                     QStringLiteral(" : il s'y trouve encore.");
    else if (notRemoved.size() > 1)
        lines << QStringLiteral("Les documents ") + notRemoved.join(QStringLiteral(", ")) +
                     QStringLiteral(" ont été copiés dans le dossier patient ") + to +
                     QStringLiteral(", mais n'ont pas pu être retirés du dossier patient ") + from +
                     QStringLiteral(" : ils s'y trouvent encore.");
    return lines.join(QLatin1Char('\n'));
}
