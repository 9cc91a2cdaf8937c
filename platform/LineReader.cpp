#include "platform/LineReader.h"

#include <cstring>

bool LineReader::next(QByteArrayView& line) {
    const qsizetype n = fData.size();
    if (fPos >= n)
        return false;
    const char* data = fData.data();
    // The next LF is looked for once, not at every line: text ended by lone
    // CRs would otherwise be scanned to its end for each of its lines.
    if (fNextLf < fPos) {
        const void* lf = std::memchr(data + fPos, '\n', size_t(n - fPos));
        fNextLf = lf ? static_cast<const char*>(lf) - data : n;
    }
    const void* cr = std::memchr(data + fPos, '\r', size_t(fNextLf - fPos));
    const qsizetype end = cr ? static_cast<const char*>(cr) - data : fNextLf;
    line = fData.sliced(fPos, end - fPos);
    if (end < n && data[end] == '\r' && end + 1 < n && data[end + 1] == '\n')
        fPos = end + 2;
    else
        fPos = end + 1;
    return true;
}
