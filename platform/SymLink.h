#pragma once

#include <QByteArray>
#include <QString>

// Symbolic links taken as they are: their target text is never resolved.
class SymLink {
public:
    // The target text of the link at path; false when path is no link.
    static bool target(const QByteArray& path, QByteArray& target);
    static bool target(const QString& path, QByteArray& target);
    // Makes a link at to with the target text of the link at from.
    static bool copy(const QByteArray& from, const QByteArray& to);
    static bool copy(const QString& from, const QString& to);
};
