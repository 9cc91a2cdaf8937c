#include "platform/SymLink.h"

#include <QFile>

#include <unistd.h>

bool SymLink::target(const QString& path, QByteArray& target) {
    const QByteArray native = QFile::encodeName(path);
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(native.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return false;
        // A full buffer may hold a cut target: try again with more room.
        if (n < buffer.size()) {
            target = buffer.left(n);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool SymLink::copy(const QString& from, const QString& to) {
    QByteArray text;
    return target(from, text) &&
           ::symlink(text.constData(), QFile::encodeName(to).constData()) == 0;
}
