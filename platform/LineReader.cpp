#include "platform/LineReader.h"

bool LineReader::next(QByteArrayView& line) {
    const qsizetype n = fData.size();
    if (fPos >= n)
        return false;
    qsizetype end = fPos;
    while (end < n && fData[end] != '\n' && fData[end] != '\r')
        ++end;
    line = fData.sliced(fPos, end - fPos);
    if (end < n && fData[end] == '\r' && end + 1 < n && fData[end + 1] == '\n')
        fPos = end + 2;
    else
        fPos = end + 1;
    return true;
}
