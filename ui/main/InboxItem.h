#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

class hprim;

// One item of the import folder as the inbox listed it: its name as the folder
// gives it and, for a received file, the header fields read then. Filing takes
// its input from here, never from the cells shown.
class InboxItem {
public:
    QByteArray name;
    bool receivedText = false;
    QString prenom;
    QString nom;
    QString naissance;
    QString codepostal;
    QString ville;
    QString date; // the document's date; empty: none
    QString emetteur;

    // The name as shown ("Fichier").
    QString fichier() const;
    void setHeader(const hprim& h);
    // The file still holds the header that was listed.
    bool sameHeader(const hprim& h) const;
};

Q_DECLARE_METATYPE(InboxItem)
