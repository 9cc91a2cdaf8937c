#pragma once

#include <QByteArray>
#include <QString>

#include <span>

class Patient;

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

    // The lines that make the header: all that is read of a file to know whose
    // it is (the inbox reads no more of a received file to list it).
    static constexpr int kHeaderLines = 12;

    // A header field that leaves the file: where a patient keeps it (null:
    // not kept) and whether the inbox lists it (and checks it again before
    // filing).
    struct Field {
        QString hprim::*value;
        QString Patient::*patient;
        bool listed;
    };
    // Every such field, each once: a new header field is added here.
    static std::span<const Field> fields();

    // -1: not a readable regular file (nothing changed); 0: an HPRIM file;
    // 1: read, but not HPRIM. Bytes are Windows-1252. Two-digit years of the
    // dates take their century from currentYear.
    qint64 LoadFromFile(const QString& path, int currentYear);
    // The same reading from bytes in memory (0 or 1).
    qint64 LoadFromBytes(const QByteArray& bytes, int currentYear);
    // How much of bytes holds the header's lines with their ends, split as
    // LoadFromBytes splits them: what follows changes no header field. Line
    // ends are the same bytes in UTF-8 and in Windows-1252.
    static qsizetype headerLength(QByteArrayView bytes);
};
