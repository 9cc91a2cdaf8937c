#include "platform/LongLines.h"

namespace {

// How far back from the limit a blank is looked for.
qsizetype blankReach(qsizetype piece) {
    return qMax<qsizetype>(1, piece / 8);
}

// The cut for a piece that starts at start and is full at limit (> start).
qsizetype cutBefore(const QString& text, qsizetype start, qsizetype limit, qsizetype piece) {
    const qsizetype lowest = qMax(start + 1, limit - blankReach(piece));
    for (qsizetype i = limit; i >= lowest; --i) {
        const QChar before = text.at(i - 1);
        if (before == u' ' || before == u'\t')
            return i;
    }
    // No blank: anywhere, but not inside a character or before a mark that
    // belongs to the one before it.
    qsizetype cut = limit;
    while (cut > start + 1 && (text.at(cut).isLowSurrogate() || text.at(cut).isMark()))
        --cut;
    return cut;
}

} // namespace

bool LongLines::isLineEnd(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case QChar::ParagraphSeparator:
    case 0xFDD0: // the toolkit's frame marks end a block too
    case 0xFDD1:
        return true;
    default:
        return false;
    }
}

QList<qsizetype> LongLines::cuts(const QString& text, qsizetype piece) {
    QList<qsizetype> out;
    if (piece < 1)
        return out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineEnd(text.at(i)))
            start = i + 1;
        else if (i - start >= piece) {
            start = cutBefore(text, start, i, piece);
            out.append(start);
        }
    }
    return out;
}
