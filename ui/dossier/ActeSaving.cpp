#include "ui/dossier/ActeSaving.h"

ActeSaving::Plan ActeSaving::plan(const Acte& loaded, const Acte& shown, bool texteTouched,
                                  bool sujetTouched) {
    Plan p;
    p.record = shown;
    if (!texteTouched)
        p.record.ftexte = loaded.ftexte;
    if (!sujetTouched)
        p.record.fsujet = loaded.fsujet;
    p.write = texteTouched || sujetTouched;
    p.relist = sujetTouched;
    if (texteTouched != sujetTouched)
        p.fields = texteTouched ? GestionDossier::Texte : GestionDossier::Sujet;
    return p;
}

ActeSaving::Failure ActeSaving::failure(const QString& recoveryFile, bool closedByProgram) {
    Failure f;
    f.message = QStringLiteral("Le document n'a pas pu \u00EAtre enregistr\u00E9 !\n");
    if (!recoveryFile.isEmpty())
        f.message += QStringLiteral(
                         "Le sujet et le texte ont \u00E9t\u00E9 copi\u00E9s dans le fichier :\n") +
                     recoveryFile;
    else if (closedByProgram)
        f.message +=
            QStringLiteral("Le sujet et le texte n'ont pu \u00EAtre copi\u00E9s dans aucun "
                           "fichier : la fen\u00EAtre se ferme et les modifications sont "
                           "perdues.");
    else
        f.message +=
            QStringLiteral("Le sujet et le texte n'ont pu \u00EAtre copi\u00E9s dans aucun "
                           "fichier : la fen\u00EAtre reste ouverte pour que vous "
                           "puissiez les copier.");
    f.keepOpen = recoveryFile.isEmpty() && !closedByProgram;
    return f;
}

QString ActeSaving::unreadableMessage() {
    return QStringLiteral(
        "Le document n'a pas pu \u00EAtre lu : la fen\u00EAtre ne montre pas son contenu "
        "(son dossier est peut-\u00EAtre utilis\u00E9 par un autre programme).\nCe que vous "
        "y \u00E9crirez ne le remplacera pas : cela sera copi\u00E9 dans un fichier \u00E0 la "
        "fermeture de la fen\u00EAtre.");
}

QString ActeSaving::unreadableMark() {
    return QStringLiteral("Document illisible : son contenu n'est pas affich\u00E9");
}
