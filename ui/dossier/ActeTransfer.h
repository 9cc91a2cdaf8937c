#pragma once

#include "app/WindowLinks.h"
#include "platform/Prompter.h"
#include "platform/WindowRef.h"
#include "ui/dossier/ActeDragPayload.h"

#include <QList>
#include <QString>
#include <functional>

class GestionDossier;

// A drop of documents dragged from one dossier window onto another's list:
// one question, then each document is copied, or moved, from the source
// dossier's store into the target's.
class ActeTransfer {
public:
    enum Action { Copy, Move };

    // One dossier window taking part: its store, and its document list reload.
    struct Dossier {
        WindowRef<DossierWindowLink> window;
        GestionDossier* store = nullptr;
        std::function<void(qint64)> reloadlisteActes;
    };

    enum Outcome {
        Done,         // stored in the target (and, for a move, removed from the source)
        SameDossier,  // the piece names the target patient
        OtherPatient, // the piece names neither dossier
        Declined,     // the user did not answer Yes
        Missing,      // the source has no such document
        NotStored,    // the target store did not take it; the source keeps it
        NotRemoved,   // a move stored in the target, but the source could not delete it
        SourceGone,   // the source window closed during the drop
    };
    struct Step {
        ActeDragPayload::Piece piece;
        Outcome outcome = Declined;
        qint64 newNumero = -1; // in the target dossier, when stored
    };

    static QString question(Action action, qint64 sourcePatient, qint64 targetPatient);
    // What the user is told of the documents not copied or not removed; empty
    // when every step went as asked.
    static QString report(const QList<Step>& steps, qint64 sourcePatient, qint64 targetPatient);

    // Runs a drop of text. source must be the window the drag was recorded
    // from; pieces naming another patient are left alone. Nothing is read or
    // written when either store is missing. The report, if any, is shown at the end.
    static QList<Step> run(const QString& text, Action action, const Dossier& source,
                           const Dossier& target, Prompter& prompter);
};
