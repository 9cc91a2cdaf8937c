#pragma once

#include <QString>

// Folders the program looks things up in. Tests point them at a temporary tree.
class Locations {
public:
    QString programFolder;   // holds the executable; relative names resolve here
    QString documentsFolder; // the user's Documents folder
    QString tempFolder;      // the system's temporary folder

    static Locations system();
    // An absolute path for name: itself when absolute, else inside programFolder.
    QString resolve(const QString& name) const;
};
