#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What a drag of documents between dossier windows carries: one text piece
// "patient:document<TAB>" per dragged row, and the private type "ormelin".
class ActeDragPayload {
public:
    // The private type; its content is never read.
    static QString privateType() { return QStringLiteral("ormelin"); }

    struct Piece {
        qint64 patient = 0;
        qint64 acte = 0;
        bool operator==(const Piece&) const = default;
    };

    // The text for the given documents of patient, in the order given (the
    // drag passes the selected rows from the bottom of the list up).
    static QString text(qint64 patient, const QList<qint64>& actes);
    // The private type's content: the index of the topmost selected row.
    static QByteArray privateData(int topRow);
    // The pieces of a dropped text, empty ones left out. Numbers are read
    // strictly: a field that is not a plain decimal number reads as 0.
    static QList<Piece> pieces(const QString& text);
    static qint64 number(QStringView field);
};
