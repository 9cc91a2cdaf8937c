/*
 * Decides what closing a document window writes back and words what the user is told around
 * saving. plan() starts from the shown document and puts back each untouched field as loaded, then
 * sets which columns the update writes. failure() builds the failure message from where the text
 * was kept and decides whether the window stays open.
 */
#include "ui/dossier/ActeSaving.h"

ActeSaving::Plan ActeSaving::plan(const Acte& loaded, const Acte& shown, bool texteTouched,
                                  bool sujetTouched) {
    Plan p;
    p.record = shown;
    // An untouched field takes the loaded value, not the shown one, so line-end and space changes
    // made by the text area are not written.
    if (!texteTouched)
        p.record.ftexte = loaded.ftexte;
    if (!sujetTouched)
        p.record.fsujet = loaded.fsujet;
    p.write = texteTouched || sujetTouched;
    // Only the subject is shown in the dossier list, so only a touched subject asks for a reload.
    p.relist = sujetTouched;
    // With exactly one field touched, the update writes only that column; both touched keeps the
    // default, both columns. Example: only the text touched gives Texte.
    if (texteTouched != sujetTouched)
        p.fields = texteTouched ? GestionDossier::Texte : GestionDossier::Sujet;
    return p;
}

ActeSaving::Failure ActeSaving::failure(const QString& recoveryFile, bool closedByProgram) {
    Failure f;
    f.message = QStringLiteral("Le document n'a pas pu être enregistré !\n");
    if (!recoveryFile.isEmpty())
        f.message += QStringLiteral("Le sujet et le texte ont été copiés dans le fichier :\n") +
                     recoveryFile;
    else if (closedByProgram)
        f.message += QStringLiteral("Le sujet et le texte n'ont pu être copiés dans aucun "
                                    "fichier : la fenêtre se ferme et les modifications sont "
                                    "perdues.");
    else
        f.message += QStringLiteral("Le sujet et le texte n'ont pu être copiés dans aucun "
                                    "fichier : la fenêtre reste ouverte pour que vous "
                                    "puissiez les copier.");
    // Open only when nothing was kept and the user asked for the close, matching the third
    // message.
    f.keepOpen = recoveryFile.isEmpty() && !closedByProgram;
    return f;
}

QString ActeSaving::unreadableMessage() {
    return QStringLiteral(
        "Le document n'a pas pu être lu : la fenêtre ne montre pas son contenu "
        "(son dossier est peut-être utilisé par un autre programme).\nCe que vous "
        "y écrirez ne le remplacera pas : cela sera copié dans un fichier à la "
        "fermeture de la fenêtre.");
}

QString ActeSaving::unreadableMark() {
    return QStringLiteral("Document illisible : son contenu n'est pas affiché");
}
