/*
 * Builds and parses the drag text, one "patient:acte" piece per row, each followed by a tab. For
 * example, text(7, {3, 5}) gives "7:3\t7:5\t", and pieces reads that back as {7,3} and {7,5},
 * skipping the empty piece after the last tab.
 */
#include "ui/dossier/ActeDragPayload.h"

QString ActeDragPayload::text(qint64 patient, const QList<qint64>& actes) {
    QString t;
    for (qint64 acte : actes)
        t +=
            QString::number(patient) + QLatin1Char(':') + QString::number(acte) + QLatin1Char('\t');
    return t;
}

QByteArray ActeDragPayload::privateData(int topRow) {
    return QByteArray::number(topRow);
}

QList<ActeDragPayload::Piece> ActeDragPayload::pieces(const QString& text) {
    QList<Piece> out;
    for (QStringView piece : QStringView(text).split(QLatin1Char('\t'))) {
        if (piece.isEmpty())
            continue;
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        Piece p;
        // A piece with no colon gives only the patient, with acte left at 0. In "7:3:9" the acte
        // reads as 3 and everything after the second colon is ignored.
        if (colon < 0) {
            p.patient = number(piece);
        } else {
            p.patient = number(piece.left(colon));
            QStringView rest = piece.mid(colon + 1);
            const qsizetype second = rest.indexOf(QLatin1Char(':'));
            p.acte = number(second < 0 ? rest : rest.left(second));
        }
        out.append(p);
    }
    return out;
}

qint64 ActeDragPayload::number(QStringView field) {
    // A field of more than 18 digits reads as 0, which keeps n * 10 plus a digit within qint64. A
    // sign, a space or any other non-digit also gives 0.
    if (field.isEmpty() || field.size() > 18)
        return 0;
    qint64 n = 0;
    for (QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}
