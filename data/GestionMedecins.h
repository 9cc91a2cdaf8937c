#pragma once

#include "data/SqlDatabase.h"

#include <QString>

class Prompter;
class StoreEvents;

// The doctors directory "Medecins.rsdb". It shows its one message through
// prompter and tells the doctors list of a new doctor through events (none
// when null).
class GestionMedecins {
public:
    explicit GestionMedecins(Prompter& prompter, StoreEvents* events = nullptr);
    GestionMedecins(const GestionMedecins&) = delete;
    GestionMedecins& operator=(const GestionMedecins&) = delete;

    SqlDatabase fmedecins;
    QString fBrisoltFolder;

    // 0 open, -1 failed (after its message): also for a directory whose table
    // lacks a column the program uses, which stays untouched.
    qint64 InitCreate(const QString& folder);
    bool zephylexists(const QString& prenom, const QString& nom, const QString& zephmail);
    // The writes answer false when nothing was stored.
    [[nodiscard]] bool add(const QString& prenom, const QString& nom, const QString& adresse1,
                           const QString& adresse2, const QString& cp, const QString& ville,
                           const QString& rpps, const QString& zephmail);
    qint64 GetNewNumero();
    // The directory's "delete" ("delete" is a C++ keyword).
    [[nodiscard]] bool Delete(qint64 numero);
    bool getdatafor(qint64 numero, QString& prenom, QString& nom, QString& adresse1,
                    QString& adresse2, QString& cp, QString& ville, QString& rpps,
                    QString& zephmail);
    [[nodiscard]] bool modify(qint64 numero, const QString& prenom, const QString& nom,
                              const QString& adresse1, const QString& adresse2, const QString& cp,
                              const QString& ville, const QString& rpps, const QString& zephmail);
    // The doctor's first and last names as join puts them together (by
    // default with a blank between); empty when no row has that number.
    using NameJoin = QString (*)(const QString& prenom, const QString& nom);
    QString GetDisplayForID(qint64 numero, NameJoin join = nullptr);

private:
    Prompter& fPrompter;
    StoreEvents* fEvents;
    [[nodiscard]] bool insertRow(qint64 numero, const QString& prenom, const QString& nom,
                                 const QString& adresse1, const QString& adresse2,
                                 const QString& cp, const QString& ville, const QString& rpps,
                                 const QString& zephmail);
};
