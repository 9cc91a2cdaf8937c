#pragma once

#include <QString>

class hprim;

// A patient's identity, as one row of the register holds it (without its number).
class Patient {
public:
    QString fprenom;
    QString fnom;
    QString fdatenaissance; // YYYY-MM-DD, or empty
    QString fadresse1;
    QString fadresse2;
    QString fadresse3;
    QString fcp;
    QString fville;
    QString fsecu;
    qint64 fmtid = 0; // attending doctor, 0 = none

    bool pasvide() const;
    void loadfromhprim(const hprim& h);
};
