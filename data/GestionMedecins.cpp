#include "data/GestionMedecins.h"

qint64 GestionMedecins::InitCreate(const QString&) { return -1; }
bool GestionMedecins::zephylexists(const QString&, const QString&, const QString&) { return false; }
void GestionMedecins::add(const QString&, const QString&, const QString&, const QString&,
                          const QString&, const QString&, const QString&, const QString&) {}
qint64 GestionMedecins::GetNewNumero() { return 1; }
void GestionMedecins::Delete(qint64) {}
bool GestionMedecins::getdatafor(qint64, QString&, QString&, QString&, QString&, QString&,
                                 QString&, QString&, QString&) { return false; }
void GestionMedecins::modify(qint64, const QString&, const QString&, const QString&,
                             const QString&, const QString&, const QString&, const QString&,
                             const QString&) {}
QString GestionMedecins::GetDisplayForID(qint64) { return QString(); }
