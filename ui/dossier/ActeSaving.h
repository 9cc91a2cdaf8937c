#pragma once

#include "data/Acte.h"
#include "data/GestionDossier.h"

#include <QString>

// What closing a document window writes back. A text area hands back CR and
// CR LF as LF and non-breaking spaces as spaces, so a field the user did not
// touch is never written: the row keeps its bytes. A touched one is written
// as the user sees it. A document with neither field touched is not written
// at all.
class ActeSaving {
public:
    struct Plan {
        bool write = false;  // the row needs the update
        bool relist = false; // the dossier list shows something new (the subject)
        GestionDossier::Fields fields = GestionDossier::SujetEtTexte; // what the update writes
        Acte record; // the document as it stands: touched fields as shown, others as loaded
    };
    static Plan plan(const Acte& loaded, const Acte& shown, bool texteTouched, bool sujetTouched);

    // What the user is told when the update failed, and whether the window
    // stays open. recoveryFile is where the subject and text were kept (empty:
    // nowhere). Only a close asked by the user is held back, and only when
    // the text was kept nowhere; a close the program makes goes ahead.
    struct Failure {
        QString message;
        bool keepOpen = false;
    };
    static Failure failure(const QString& recoveryFile, bool closedByProgram);

    // A document whose dossier could not be read as its window opened: the
    // fields do not hold it, and what is typed there never replaces it. What
    // the user is told then, and what its empty subject and text show.
    static QString unreadableMessage();
    static QString unreadableMark();
};
