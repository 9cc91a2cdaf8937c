#pragma once

#include <QApplication>
#include <QList>
#include <QProgressDialog>

// The progress dialogs long work shows on screen now.
inline QList<QProgressDialog*> shownProgressDialogs() {
    QList<QProgressDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
            out.append(d);
    return out;
}

// The one shown, or null.
inline QProgressDialog* shownProgressDialog() {
    const QList<QProgressDialog*> shown = shownProgressDialogs();
    return shown.isEmpty() ? nullptr : shown.first();
}
