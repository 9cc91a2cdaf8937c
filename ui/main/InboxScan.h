#pragma once

#include "platform/ListRows.h"
#include "ui/main/InboxItem.h"
#include "ui/main/ReceivedRemoval.h"

#include <QList>
#include <QString>
#include <QStringList>

class GestionPatients;

// The rows of the inbox: one per received document or other item of the
// import folder, with the identity read from each received file's header.
class InboxScan {
public:
    // The list's columns, in their order; every cell is written and read by its name.
    enum Column { Prenom, Nom, Naissance, CP, Ville, Date, De, Sujet, Fichier, ColumnCount };
    static QStringList headings();

    // The items of importFolder, in the folder's own order, names as the folder
    // gives them. Left out: ".", "..", ".DS_Store" and each folder B beside an
    // item B.txt (".txt" in any letter case): its attachment folder. Every name
    // holding ".txt" is a received document; only regular files are read. An
    // empty importFolder gives no item. currentYear dates the headers'
    // two-digit years. What filing left under a private name when it was
    // killed, or could not finish removing, is given back first, or removed
    // where vouching vouches for it again (ReceivedRemoval::giveBack; what
    // came back from a removal is added to givenBack), unless another
    // program holds the folder's lock (FolderLock): then it waits for a later
    // listing. What stays under a private name is never listed.
    // With the register patients, the rows of filing a kill interrupted are
    // settled first (FilingRecord): made whole or undone, and told in givenBack.
    static QList<InboxItem> items(const QString& importFolder, int currentYear,
                                  ReceivedRemoval::GivenBack* givenBack = nullptr,
                                  const Vouching& vouching = Vouching::plain(),
                                  GestionPatients* patients = nullptr);
    // The item named name in the folder at the native path folder.
    static InboxItem itemFor(const QByteArray& folder, const QByteArray& name, int currentYear);
    // The list's rows for items, in their order, each carrying its item as key.
    static ListRows rows(const QList<InboxItem>& items);
    static ListRows list(const QString& importFolder, int currentYear,
                         ReceivedRemoval::GivenBack* givenBack = nullptr,
                         const Vouching& vouching = Vouching::plain(),
                         GestionPatients* patients = nullptr) {
        return rows(items(importFolder, currentYear, givenBack, vouching, patients));
    }
};
