/*
 * Reads a symbolic link's target text with readlink, and copies a link by making a new one with
 * that same text, never resolving it. The QString forms encode their paths with QFile::encodeName
 * and call the byte forms.
 */
#include "platform/SymLink.h"

#include <QFile>

#include <unistd.h>

bool SymLink::target(const QByteArray& path, QByteArray& target) {
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return false;
        // A full buffer may hold a cut target: try again with more room.
        if (n < buffer.size()) {
            target = buffer.left(n);
            return true;
        }
        // The buffer starts at 4096 bytes, then goes to 8192 and so on, until a read leaves at
        // least one byte unused.
        buffer.resize(buffer.size() * 2);
    }
}

bool SymLink::target(const QString& path, QByteArray& target) {
    return SymLink::target(QFile::encodeName(path), target);
}

bool SymLink::copy(const QByteArray& from, const QByteArray& to) {
    QByteArray text;
    return target(from, text) && ::symlink(text.constData(), to.constData()) == 0;
}

bool SymLink::copy(const QString& from, const QString& to) {
    return copy(QFile::encodeName(from), QFile::encodeName(to));
}
