#include "data/GestionDossier.h"

#include "data/Acte.h"

qint64 GestionDossier::InitCreate(qint64) { return -1; }
void GestionDossier::GetActeHeader(qint64, Acte&) {}
void GestionDossier::GetActe(qint64, Acte&) {}
qint64 GestionDossier::AddActe(const Acte&) { return -1; }
qint64 GestionDossier::GetNewNumero() { return 1; }
bool GestionDossier::UpdateActe(qint64, const Acte&) { return false; }
void GestionDossier::DelActe(DossierWindowLink*, qint64) {}
bool GestionDossier::GetLastActe(Acte&) { return false; }
QString GestionDossier::attachmentFolder(qint64) const { return QString(); }
