#include "data/GestionPatients.h"

#include "data/Patient.h"

qint64 GestionPatients::AddPatient(const Patient&) { return 0; }
qint64 GestionPatients::Search(const Patient&) { return -1; }
qint64 GestionPatients::InitCreate(const QString&) { return -1; }
qint64 GestionPatients::GetNewNumero() { return 1; }
void GestionPatients::GetPatient(qint64, Patient&) {}
void GestionPatients::UpdatePatient(qint64, const Patient&) {}
void GestionPatients::DelPatient(qint64) {}
bool GestionPatients::RecreatePatient(const Patient&, qint64) { return false; }
void GestionPatients::deletemt(qint64) {}
void GestionPatients::exporter(qint64) {}
void GestionPatients::filtrernom(QString&) {}
bool GestionPatients::RowExists(qint64) { return false; }
QString GestionPatients::dossierFolder(qint64) const { return QString(); }
