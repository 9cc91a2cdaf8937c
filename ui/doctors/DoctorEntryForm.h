#pragma once

#include <QString>

// What receives the doctor typed in the entry dialog: the doctors list that
// opened it.
class DoctorEntryOwner {
public:
    virtual ~DoctorEntryOwner() = default;
    virtual void add(const QString& prenom, const QString& nom, const QString& adresse1,
                     const QString& adresse2, const QString& cp, const QString& ville,
                     const QString& rpps, const QString& zephmail) = 0;
    virtual void modify(qint64 numero, const QString& prenom, const QString& nom,
                        const QString& adresse1, const QString& adresse2, const QString& cp,
                        const QString& ville, const QString& rpps, const QString& zephmail) = 0;
};

// The eight texts of the doctor entry dialog, in the directory's order.
class DoctorEntryForm {
public:
    QString prenom;
    QString nom;
    QString adresse1;
    QString adresse2;
    QString cp;
    QString ville;
    QString rpps;
    QString zephmail;

    // OK needs both names; blanks count as a name (nothing is trimmed).
    static bool okEnabled(const QString& nom, const QString& prenom);
    // Hands the texts as typed to owner: a new doctor when fid is -1, else
    // the new values of doctor fid.
    void handTo(DoctorEntryOwner& owner, qint64 fid) const;
};
