/*
 * Builds the destruction confirmation dialog: a red heading, a word-wrapped warning, and the
 * Détruire and Annuler buttons. InitCreate sets the warning for dossiers and initcreate2 sets it
 * for documents, each from a count. Each button records its answer in fOKPressed and closes the
 * dialog. keyPressEvent sends Return, Enter and Escape to Annuler, so the keyboard shortcuts can
 * never confirm.
 */
#include "ui/patient/wConfirmerDestructionDossiers.h"

#include "platform/Controls.h"
#include "ui/patient/DestructionWarning.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

wConfirmerDestructionDossiers::wConfirmerDestructionDossiers(QWidget* parent) : ODialog(parent) {
    setObjectName(QStringLiteral("wConfirmerDestructionDossiers"));
    setWindowTitle(QStringLiteral("Supression..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(503, 161);
    CreateControls();
    Event_Open();
}

void wConfirmerDestructionDossiers::CreateControls() {
    StaticText1 = Controls::label(this, "StaticText1", QStringLiteral("SUPRESSION :"));
    QPalette red = StaticText1->palette();
    // The heading is set red. The warning below is set explicitly to black rather than left to the
    // inherited palette.
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    StaticText1->setPalette(red);
    StaticText1->setGeometry(20, 14, 88, 18);

    commentaire = Controls::label(this, "commentaire", QString(), Qt::AlignLeft | Qt::AlignTop);
    commentaire->setWordWrap(true);
    QPalette black = commentaire->palette();
    black.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x00));
    commentaire->setPalette(black);
    commentaire->setGeometry(39, 44, 444, 44);

    // Neither default nor auto-default: Return must never reach it.
    PushButtonDetruire = Controls::button(this, "PushButtonDetruire", QStringLiteral("Détruire"));
    PushButtonDetruire->setGeometry(414, 121, 69, 20);

    PushButtonAnnuler = Controls::button(this, "PushButtonAnnuler", QStringLiteral("Annuler"));
    // The default goes to Annuler, the answer that destroys nothing.
    PushButtonAnnuler->setDefault(true);
    PushButtonAnnuler->setGeometry(333, 121, 69, 20);

    // Détruire comes before Annuler in tab order, although Annuler stands to its left on screen.
    setTabOrder(PushButtonDetruire, PushButtonAnnuler);

    connect(PushButtonDetruire, &QPushButton::clicked, this,
            &wConfirmerDestructionDossiers::PushButtonDetruire_Action);
    connect(PushButtonAnnuler, &QPushButton::clicked, this,
            &wConfirmerDestructionDossiers::PushButtonAnnuler_Action);
}

void wConfirmerDestructionDossiers::Event_Open() {
    // Starts unconfirmed, so closing by the close box counts as a refusal.
    fOKPressed = false;
}

void wConfirmerDestructionDossiers::PushButtonDetruire_Action() {
    fOKPressed = true;
    close();
}

void wConfirmerDestructionDossiers::PushButtonAnnuler_Action() {
    // Set false explicitly, undoing an earlier Détruire if the same dialog is shown again.
    fOKPressed = false;
    close();
}

void wConfirmerDestructionDossiers::InitCreate(qint64 n) {
    commentaire->setText(DestructionWarning::dossiers(n));
}

void wConfirmerDestructionDossiers::initcreate2(qint64 n) {
    commentaire->setText(DestructionWarning::documents(n));
}

void wConfirmerDestructionDossiers::keyPressEvent(QKeyEvent* e) {
    // "Annuler" is both the default and the cancel button.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Consumed here, so ODialog's own handler never sees these three keys.
        e->accept();
        PushButtonAnnuler->click();
        return;
    default:
        // Every other key keeps the base dialog's handling.
        ODialog::keyPressEvent(e);
    }
}
