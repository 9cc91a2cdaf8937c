#pragma once

#include <QByteArray>
#include <QString>

// Names taken from files or records and used as one item inside a folder.
class ChildName {
public:
    // False for "", ".", ".." and names holding "/" or NUL: none of them names
    // an item inside the folder.
    static bool isValid(const QByteArray& name);
    static bool isValid(const QString& name) { return isValid(name.toUtf8()); }
    // Made of ASCII digits only: in a dossier folder, a document's folder.
    static bool isNumber(QByteArrayView name);
};
