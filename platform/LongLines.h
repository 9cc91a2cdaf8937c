#pragma once

#include <QList>
#include <QString>

// Where a text area cuts a long line into pieces: the toolkit lays out a
// line as one block, in time that grows faster than its length, so a line
// longer than a piece is held as several blocks, each starting a display
// line of its own. A cut follows a blank near the limit when there is one;
// it never splits a character or a line end.
class LongLines {
public:
    static constexpr qsizetype kPiece = 4096;

    // The positions in text where a piece starts, in increasing order.
    static QList<qsizetype> cuts(const QString& text, qsizetype piece = kPiece);
    // What the text area takes for a line end ("\r\n" counts as one).
    static bool isLineEnd(QChar c);
};
