#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Moves received items, and a moved document's attachment folder, into a
// dossier in one step, never replacing or merging into what is already there,
// and never following a link. Paths are native.
class AttachmentMove {
public:
    // Moves the item at source to the new path target. Fails when something is
    // at target already. Across file systems (or always, with copyRoad) the item
    // is copied as copyThenRemove does; whileRemoving is handed on.
    static bool moveItem(const QByteArray& source, const QByteArray& target, bool copyRoad = false,
                         const std::function<void()>& whileRemoving = {});
    static bool moveItem(const QString& source, const QString& target);
    // The road across file systems: it first checks that the whole source can
    // be removed, copies it, flushes the copy to disk, compares it with the
    // source, puts it at target in one step, and only then removes the source,
    // once it has left its name (whileRemoving runs then; tests act there). A
    // failure before that leaves the source whole and nothing at target. The
    // copies a kill left beside a numbered target ("<n>-copie") are removed
    // first.
    static bool copyThenRemove(const QByteArray& source, const QByteArray& target,
                               const std::function<void()>& whileRemoving = {});
    static bool copyThenRemove(const QString& source, const QString& target);
    // Renames the item at path to a free name beside it that is not a number
    // ("<name>-ancien-<ticks>", then "-2", "-3"...). The new path, or the empty
    // path when it could not be renamed.
    static QByteArray setAside(const QByteArray& path, qint64 ticks);
    static QString setAside(const QString& path, qint64 ticks);
};
