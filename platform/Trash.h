#pragma once

#include <QString>

// The freedesktop trash. QFile::moveToTrash alone may "succeed" by moving the item
// under the working directory when ~/.local/share is missing; this makes
// sure the trash exists first and that the item really lies in a trash folder.
class Trash {
public:
    // Moves the file or folder at path to the trash. On success trashedPath (when
    // given) receives where it went. On failure the item stays at path.
    static bool moveToTrash(const QString& path, QString* trashedPath = nullptr);
    // The user's trash folder (holding "files" and "info").
    static QString userTrashFolder();
    // True when path lies in the "files" folder of the user's trash or of the
    // trash at the top of another disk.
    static bool liesInTrash(const QString& path);
};
