/*
 * Runs a window's close step at most once: owned CloseStep windows close, then Event_Close, then
 * the listeners.
 */
#include "platform/CloseStep.h"

#include <QPointer>
#include <QWidget>

void CloseStep::runCloseStep(QWidget* self) {
    if (fClosed)
        return;
    fClosed = true;
    // Owned windows end with their owner.
    const auto children = self->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isWindow() && dynamic_cast<CloseStep*>(child))
            child->close();
    }
    Event_Close();
    // Moved out first, so each listener runs once and any added meanwhile is kept for no later
    // run.
    const auto listeners = std::move(fListeners);
    for (const auto& f : listeners)
        f();
}
