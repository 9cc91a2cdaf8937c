#pragma once

#include <QString>

// Moves received items into a dossier in one step, never replacing or merging
// into what is already there, and never following a link.
class AttachmentMove {
public:
    // Moves the item at source to the new path target. Fails when something is
    // at target already. Across file systems the item is copied, the copy
    // checked, then the source removed; a failed copy leaves nothing behind.
    static bool moveItem(const QString& source, const QString& target);
    // The cross-device road of moveItem.
    static bool copyThenRemove(const QString& source, const QString& target);
    // Renames the item at path to a free name beside it that is not a number
    // ("<name>-ancien-<ticks>", then "-2", "-3"...). The new path, or the empty
    // text when it could not be renamed.
    static QString setAside(const QString& path, qint64 ticks);
};
