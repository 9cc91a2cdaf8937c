#pragma once

#include <QByteArray>

// Splits bytes into lines ended by CR LF, LF or a lone CR; the ends are not part
// of the lines. QTextStream::readLine would not end a line at a lone CR.
class LineReader {
public:
    explicit LineReader(QByteArrayView data) : fData(data) {}

    // The next line, or false once the data is exhausted. Text after the last
    // line end is a line of its own; data ending with a line end has no empty
    // line after it.
    bool next(QByteArrayView& line);
    // How much of the data the lines read so far take, their ends included.
    qsizetype position() const { return qMin(fPos, fData.size()); }

private:
    QByteArrayView fData;
    qsizetype fPos = 0;
    qsizetype fNextLf = -1; // the first LF at or after fPos once looked for
};
