/*
 * Builds the running program for window tests and reads its main window back. The constructor
 * binds the register, makes the import folder, hands it to the app and its watch, then fills the
 * patient list. The register helpers go through reg(). The list and inbox helpers read and select
 * rows through the main window's two lists. Selecting by number or name first finds the row with
 * rowOf.
 */
#include "support/Program.h"

#include "app/SuperEditField.h"
#include "app/SuperListBox.h"
#include "app/WJournal.h"
#include "data/GestionPatients.h"
#include "platform/FolderWatch.h"
#include "platform/Helpers.h"
#include "platform/TabPanel.h"
#include "support/HprimText.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/InboxScan.h"
#include "ui/main/PatientListQuery.h"
#include "ui/main/WBrisolt.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

Program::Program() {
    openProgram();
    QDir().mkpath(import);
    app.fImportFolder = import;
    // The watch is started here by hand because no Open step runs in tests; without it, files
    // written into import would not be seen.
    app.importWatch().watch(QFile::encodeName(import)); // as the Open step does
    w = WBrisolt::instance();
    // Fills the patient list from the fresh register before any test reads it.
    w->reloadlistepatient(-1);
}

Program::~Program() {
    quit();
}

qint64 Program::add(const QString& prenom, const QString& nom, const QString& date, qint64 mtid) {
    Patient p;
    p.fprenom = prenom;
    p.fnom = nom;
    p.fdatenaissance = date;
    p.fmtid = mtid;
    return reg().AddPatient(p);
}

qint64 Program::addIn(const QString& prenom, const QString& nom, const QString& ville) {
    Patient p;
    p.fprenom = prenom;
    p.fnom = nom;
    p.fville = ville;
    p.fdatenaissance = QStringLiteral("1970-01-01");
    return reg().AddPatient(p);
}

Patient Program::get(qint64 numero) {
    Patient p;
    reg().GetPatient(numero, p);
    return p;
}

void Program::refuseInsertions() {
    // The trigger aborts every insert into Patients with the message 'refused'. QVERIFY records a
    // failed test and returns from here if the trigger cannot be made.
    QVERIFY(reg().fpatients.exec("create trigger refuse before insert on Patients "
                                 "begin select raise(abort, 'refused'); end;"));
}

QList<qint64> Program::listed() const {
    QList<qint64> n;
    for (int r = 0; r < w->ListePatients->rowCountList(); ++r) {
        // The number at the head of the Dossier cell is compared with the row's key: a row keyed
        // 12 that shows 12 gives 12, and one keyed 12 that shows 13 gives -1.
        const qint64 shown = leadingNumber(w->ListePatients->cell(r, PatientListQuery::Dossier));
        n.append(w->ListePatients->numberKey(r) == shown ? shown : -1);
    }
    return n;
}

int Program::rowOf(qint64 numero) const {
    for (int r = 0; r < w->ListePatients->rowCountList(); ++r)
        if (leadingNumber(w->ListePatients->cell(r, PatientListQuery::Dossier)) == numero)
            return r;
    return -1;
}

void Program::selectPatients(const QList<qint64>& numbers) {
    w->ListePatients->clearSelection();
    for (qint64 n : numbers)
        w->ListePatients->setSelected(rowOf(n), true);
}

void Program::voir(qint64 numero) {
    selectPatients({numero});
    w->VoirDossier();
}

QList<qint64> Program::slotPatients() const {
    QList<qint64> s;
    for (int i = 0; i < kWindowSlots; ++i)
        s.append(w->fwDossier.at(i) ? w->fwDossier.at(i)->fID : -1);
    return s;
}

QStringList Program::journalLines() const {
    auto* j = qobject_cast<WJournal*>(app.fjournal.object());
    // Gives an empty list when the journal is not open or is not a WJournal.
    return j ? j->EditField1->toPlainText().split(QLatin1Char('\n')) : QStringList();
}

bool Program::selectionButtons(bool enabled) const {
    return w->BevelButtonmodifier->isEnabled() == enabled &&
           w->BevelButtonsupprimer->isEnabled() == enabled &&
           w->BevelButtonVoirDossier->isEnabled() == enabled &&
           w->BevelButtonExporterDosiers->isEnabled() == enabled;
}

QString Program::writeHprim(const QString& name, const QByteArray& prenom, const QByteArray& nom,
                            const QByteArray& naissance) {
    return HprimText::crlf(prenom, nom, naissance).write(in(name));
}

void Program::showInbox() {
    w->TabPanel1->setCurrentIndex(1);
}

QStringList Program::names() const {
    QStringList n;
    for (int r = 0; r < w->ListeRecus->rowCountList(); ++r)
        n.append(w->ListeRecus->cell(r, InboxScan::Fichier));
    // Sorted, so the result does not depend on the list's row order.
    n.sort();
    return n;
}

int Program::rowOf(const QString& name) const {
    // The name must match the Fichier cell exactly.
    for (int r = 0; r < w->ListeRecus->rowCountList(); ++r)
        if (w->ListeRecus->cell(r, InboxScan::Fichier) == name)
            return r;
    return -1;
}

void Program::selectFiles(const QStringList& names) {
    w->ListeRecus->clearSelection();
    for (const QString& name : names)
        w->ListeRecus->setSelected(rowOf(name), true);
}

bool Program::pjShown() const {
    return w->TabPanel1->isShown(w->pjbutton);
}
