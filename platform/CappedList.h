#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// A list of names in a message that must fit the screen (Prompter::CutText).
class CappedList {
public:
    // The first cap names, then "… et 52 autres" ("… et 1 autre") for those
    // left out; names as they are when no more than cap.
    static QStringList cut(const QStringList& names, int cap);
    // The native paths as shown, at most cap of them, joined: "a, b, … et 3 autres".
    static QString paths(const QList<QByteArray>& paths, int cap);
};
