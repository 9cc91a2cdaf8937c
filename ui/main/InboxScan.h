#pragma once

#include "platform/ListRows.h"

#include <QString>

// The rows of the inbox: one per received document or other item of the
// import folder, with the identity read from each received file's header.
class InboxScan {
public:
    enum Column { Prenom, Nom, Naissance, CP, Ville, Date, De, Sujet, Fichier, ColumnCount };

    // The rows for the items of importFolder, in the folder's own order. Left
    // out: ".", "..", ".DS_Store" and each folder B beside a received file
    // B.txt (its attachment folder). Every name holding ".txt" is a received
    // document; only regular files are read. An empty importFolder gives no row.
    // currentYear dates the headers' two-digit years.
    static ListRows list(const QString& importFolder, int currentYear);

    // The cells of one listed item (name in the import folder at path).
    static QStringList rowFor(const QString& path, const QString& name, int currentYear);
};
