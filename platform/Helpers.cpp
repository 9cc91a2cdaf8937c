/*
 * Pure helpers for stored text and dates. The apostrophe swap is one character in each direction,
 * and texttosql then sqltotext gives back the original text. conformerdate splits day/month/year
 * text and reads each field with leadingNumber. It settles the century from the year it is given,
 * then writes the result through storedDate, which pads its fields with strNDigits.
 * conformerstring works through the string once, treating ASCII and other scripts separately, and
 * MyUpperCase only forwards to it.
 */
#include "platform/Helpers.h"

#include <cmath>

namespace {

const QChar kApostrophe = QLatin1Char('\'');
const QChar kStoredApostrophe = QChar(0x00AC);

} // namespace

QString texttosql(const QString& s) {
    QString r = s;
    return r.replace(kApostrophe, kStoredApostrophe);
}

QString sqltotext(const QString& s) {
    QString r = s;
    return r.replace(kStoredApostrophe, kApostrophe);
}

// Pads with spaces in front only, so "42" becomes "   42" and "123456" stays whole.
QString spacendigits(const QString& s) {
    return s.size() < 5 ? QString(5 - s.size(), QLatin1Char(' ')) + s : s;
}

// For example, n = 7 with w = 3 gives "007"; at most fourteen zeros are ever added, however large
// w is.
QString strNDigits(qint64 n, qint64 w) {
    const QString t = QString::number(n);
    if (t.size() < w)
        return QString(qMin<qint64>(w - t.size(), 14), QLatin1Char('0')) + t;
    return t;
}

// The number is read once by hand, and converted through a double only when it has a fraction, an
// exponent or more than fifteen digits.
qint64 leadingNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    const bool negative = i < n && text[i] == QLatin1Char('-');
    if (i < n && (negative || text[i] == QLatin1Char('+')))
        ++i;
    const auto isDigit = [&](qsizetype k) {
        return k < n && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9');
    };
    qsizetype digits = 0;
    qint64 whole = 0;
    while (isDigit(i)) {
        // Digits past the fifteenth are still counted but not added, since that count sends the
        // value down the double path anyway.
        if (digits < 15)
            whole = whole * 10 + (text[i].unicode() - '0');
        ++i;
        ++digits;
    }
    // Plain digits (a date field, a number cell) need no conversion: below
    // sixteen digits the double read below gives this very value.
    const bool more = i < n && (text[i] == QLatin1Char('.') || text[i] == QLatin1Char('e') ||
                                text[i] == QLatin1Char('E'));
    // For example, " 12" gives 12 and "-7x" gives -7 without any conversion.
    if (!more && digits <= 15)
        return negative ? -whole : whole;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++digits;
        }
    }
    // A lone sign or a bare "." counts no digits, so the result is 0.
    if (digits == 0)
        return 0;
    // An exponent counts only when digits follow it.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        // For example, "2.5e1" reads as 25. In "3e" or "3e+" no exponent digit follows, so the
        // exponent is left out and the value read is 3.
        qsizetype k = i + 1;
        if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
            ++k;
        if (isDigit(k)) {
            while (isDigit(k))
                ++k;
            i = k;
        }
    }
    // trunc drops the fraction toward zero, so "-3.9" gives -3 and "3.9" gives 3.
    const double v = std::trunc(text.mid(start, i - start).toDouble());
    // Beyond what a double holds exactly the value has no meaning as a date part.
    constexpr double limit = 9007199254740992.0; // 2^53
    if (v >= limit)
        return qint64(limit);
    if (v <= -limit)
        return -qint64(limit);
    return qint64(v);
}

QString storedDate(qint64 year, qint64 month, qint64 day) {
    // For example, (1999, 3, 7) is written as "1999-03-07". Anything outside these ranges goes
    // through strNDigits, which pads but never cuts.
    if (year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99) {
        // The usual case, written in place.
        const char16_t text[10] = {char16_t(u'0' + year / 1000),
                                   char16_t(u'0' + year / 100 % 10),
                                   char16_t(u'0' + year / 10 % 10),
                                   char16_t(u'0' + year % 10),
                                   u'-',
                                   char16_t(u'0' + month / 10),
                                   char16_t(u'0' + month % 10),
                                   u'-',
                                   char16_t(u'0' + day / 10),
                                   char16_t(u'0' + day % 10)};
        return QString(reinterpret_cast<const QChar*>(text), 10);
    }
    return strNDigits(year, 4) + QLatin1Char('-') + strNDigits(month, 2) + QLatin1Char('-') +
           strNDigits(day, 2);
}

QString conformerdate(const QString& s, int currentYear) {
    // The first three fields between slashes; a missing one reads 0.
    qint64 parts[3] = {0, 0, 0};
    qsizetype from = 0;
    for (qint64& part : parts) {
        // Once the text runs out of slashes, from passes the end and every later field stays 0. So
        // "5/3" gives year 0, which becomes 2000.
        if (from > s.size())
            break;
        qsizetype to = s.indexOf(QLatin1Char('/'), from);
        if (to < 0)
            to = s.size();
        part = leadingNumber(QStringView(s).mid(from, to - from));
        from = to + 1;
    }
    const qint64 day = parts[0];
    const qint64 month = parts[1];
    qint64 year = parts[2];
    // For example, with currentYear 2025 the year 24 gives 2024 (25 < 24 is false), and 30 gives
    // 1930.
    if (year < 100)
        year = (currentYear - 2000 < year) ? 1900 + year : 2000 + year;
    return storedDate(year, month, day);
}

QString conformerstring(const QString& s) {
    // A letter starts a word after anything but a letter, a digit or a mark,
    // so "JEAN-PIERRE", "jean-pierre" and "Jean-pierre" all give "Jean-Pierre".
    QString out;
    out.reserve(s.size());
    bool inWord = false;
    for (qsizetype i = 0; i < s.size();) {
        char32_t c = s[i].unicode();
        if (c < 0x80) {
            // Most names are plain ASCII: no character table needed.
            const char32_t lower = c | 0x20;
            const bool letter = lower >= 'a' && lower <= 'z';
            if (letter)
                c = inWord ? lower : (c & ~char32_t(0x20));
            // An apostrophe or hyphen ends the word, so "o'neil" gives "O'Neil". A digit does not,
            // so "3d" gives "3d".
            inWord = letter || (c >= '0' && c <= '9');
            out.append(QChar(char16_t(c)));
            ++i;
            continue;
        }
        qsizetype len = 1;
        // A surrogate pair is read as one code point, so letters outside the BMP are cased too; a
        // lone surrogate is copied as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            len = 2;
        }
        char32_t m = c;
        if (QChar::isLetter(c))
            m = inWord ? QChar::toLower(c) : QChar::toTitleCase(c);
        // A combining mark keeps the word open, so the letter after an accent stays small.
        inWord = QChar::isLetterOrNumber(c) || QChar::isMark(c);
        // The cased code point may need a pair even when the input did not, so the output length
        // follows m, not len.
        if (QChar::requiresSurrogates(m)) {
            out.append(QChar(QChar::highSurrogate(m)));
            out.append(QChar(QChar::lowSurrogate(m)));
        } else {
            out.append(QChar(char16_t(m)));
        }
        i += len;
    }
    return out;
}

QString MyUpperCase(const QString& s) {
    return conformerstring(s);
}

void AppendLineToChaine(const QString& line, QString& chaine) {
    if (!line.isEmpty())
        chaine += line + QLatin1Char('\n');
}
