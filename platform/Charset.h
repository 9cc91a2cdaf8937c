#pragma once

#include <QByteArray>
#include <QString>

// The character sets of received and exported files, both ways. Bytes that a set
// leaves undefined decode to the C1 control of the same value, so they come back
// unchanged; characters a set cannot hold encode as "?".
class Charset {
public:
    enum Id { Utf8, Windows1252, Latin1, MacRoman };

    static QString decode(QByteArrayView bytes, Id set);
    static QByteArray encode(QStringView text, Id set);
};
