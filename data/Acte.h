#pragma once

#include <QString>

class Clock;

// One document of a dossier (without its number).
class Acte {
public:
    QString fdateacte; // YYYY-MM-DD
    QString fde;       // sender or author
    QString fsujet;
    QString ftexte;

    // fdateacte = today, YYYY-MM-DD.
    void SetDefaultDate(const Clock& clock);
};
