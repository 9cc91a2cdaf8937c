#pragma once

#include <QString>
#include <QStringView>

// The text and date conventions every layer shares: the stored apostrophe,
// padded numbers, the stored date form YYYY-MM-DD, the canonical letter case
// of names and multi-line identity texts. Pure functions: no state, no clock
// (the caller gives the current year), nothing shown.

// "'" becomes the stored "¬"; nothing else changes.
QString texttosql(const QString& s);
// The inverse of texttosql: "¬" becomes "'".
QString sqltotext(const QString& s);
// s right-aligned in five characters (never cut), so a text sort is numeric.
QString spacendigits(const QString& s);
// n in decimal with zeros in front up to width w (at most fourteen; never cut).
QString strNDigits(qint64 n, qint64 w);

// The decimal number at the start of s, read leniently: blanks before it, a
// sign, a fraction and an exponent are accepted; the fraction is dropped
// toward zero; 0 when s starts with no number.
qint64 leadingNumber(QStringView s);
// The stored date form YYYY-MM-DD (zeros added, nothing cut or checked).
QString storedDate(qint64 year, qint64 month, qint64 day);
// A day/month/year date with slashes in the stored form. A year below 100
// takes its century from currentYear: 2000 + y up to currentYear - 2000, else 1900 + y.
QString conformerdate(const QString& s, int currentYear);

// Title case: the canonical case of names, the same for every mix of capitals
// and small letters; applying it again changes nothing.
QString conformerstring(const QString& s);
// The same conversion as conformerstring (the name is historical).
QString MyUpperCase(const QString& s);
// Appends line and a line end to chaine, unless line is empty.
void AppendLineToChaine(const QString& line, QString& chaine);
