#pragma once

#include <QByteArray>
#include <QString>

// The identity header and the text of one received HPRIM file.
class hprim {
public:
    QString fcodepatient;
    QString fprenom;
    QString fnom;
    QString fadresseligne1;
    QString fadresseligne2;
    QString fcodepostal;
    QString fville;
    QString fnaissance;
    QString fsecu;
    QString fdatedossier;
    QString femetteur;
    QString fdestinataire;
    QString fTexte;

    // -1: not a readable regular file (nothing changed); 0: an HPRIM file;
    // 1: read, but not HPRIM. Bytes are Windows-1252. Two-digit years of the
    // dates take their century from currentYear.
    qint64 LoadFromFile(const QString& path, int currentYear);
    // The same reading from bytes in memory (0 or 1).
    qint64 LoadFromBytes(const QByteArray& bytes, int currentYear);
};
