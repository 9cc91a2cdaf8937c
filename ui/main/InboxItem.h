#pragma once

#include "data/hprim.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

// One item of the import folder as the inbox listed it: its name as the folder
// gives it and, for a received file, the header fields read then. Filing takes
// its input from here, never from the cells shown.
class InboxItem {
public:
    QByteArray name;
    bool receivedText = false;
    // The fields the inbox lists (hprim::Field::listed) as read then; the
    // others stay empty. fdatedossier empty: the document has no date.
    hprim header;

    // The name as shown ("Fichier").
    QString fichier() const;
    void setHeader(const hprim& h);
    // The file still holds the header fields that were listed.
    bool sameHeader(const hprim& h) const;
};

Q_DECLARE_METATYPE(InboxItem)
