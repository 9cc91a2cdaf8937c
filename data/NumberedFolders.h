#pragma once

#include <QString>

// Children of a folder named by a number (dossier and attachment folders). A
// new number skips every number still used by such a child, so a new patient or
// document never inherits a folder left on disk.
class NumberedFolders {
public:
    // The largest number among the children of folder whose names are ASCII
    // digits only and fit a signed 64-bit number; 0 when there are none.
    static qint64 highest(const QString& folder);
    // max(a, b) + 1, or -1 when that would not fit.
    static qint64 next(qint64 a, qint64 b);
    // The value of a name made of ASCII digits only that fits a signed 64-bit
    // number, or -1.
    static qint64 numberOf(const QString& name);
};
