#pragma once

#include "support/TestEnv.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A received HPRIM file: the twelve lines of the identity header, then the
// report's lines, each ended by eol. Fields are the file's bytes, in the
// character set the test wants ("CAF\xC9" is Windows-1252). Every field has a
// value, so a test names only what it varies:
//   HprimText{.nom = "MARTIN", .prenom = "ANNE", .corps = {"texte"}}.bytes()
struct HprimText {
    QByteArray code = "4711";
    QByteArray nom = "DUPONT";
    QByteArray prenom = "JEAN";
    QByteArray adresse1 = "3 rue";
    QByteArray adresse2 = {};
    QByteArray ville = "75011 PARIS"; // postcode and town
    QByteArray naissance = "01/02/1960";
    QByteArray secu = "1600275";
    // The ninth line is empty.
    QByteArray date = "15/03/2024";
    QByteArray emetteur = "Dr Martin";
    QByteArray destinataire = "Dr Ormelin";
    QList<QByteArray> corps = {};
    QByteArray eol = "\n";

    QByteArray bytes() const {
        QByteArray b;
        for (const QByteArray& line : {code, nom, prenom, adresse1, adresse2, ville, naissance,
                                       secu, QByteArray(), date, emetteur, destinataire})
            b += line + eol;
        for (const QByteArray& line : corps)
            b += line + eol;
        return b;
    }
    // The text of the file read as Latin-1 (a document's text, say).
    QString text() const { return QString::fromLatin1(bytes()); }
    // Writes bytes() at path, making its folder first; gives path back.
    QString write(const QString& path) const {
        TestEnv::writeFile(path, bytes());
        return path;
    }

    // count report lines "<prefix><n>", n from first on.
    static QList<QByteArray> numbered(const QByteArray& prefix, int first, int count) {
        QList<QByteArray> lines;
        for (int n = first; n < first + count; ++n)
            lines.append(prefix + QByteArray::number(n));
        return lines;
    }

    // A report from "Dr Who" with CRLF line ends, as the patient search reads
    // its identity.
    static HprimText crlf(const QByteArray& prenom, const QByteArray& nom,
                          const QByteArray& naissance) {
        return {.code = "12345",
                .nom = nom,
                .prenom = prenom,
                .adresse1 = "1 rue Haute",
                .ville = "75001 PARIS",
                .naissance = naissance,
                .secu = "185077",
                .date = "01/02/2024",
                .emetteur = "Dr Who",
                .destinataire = "Dr Me",
                .corps = {"Texte"},
                .eol = "\r\n"};
    }
};
