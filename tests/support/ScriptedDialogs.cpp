#include "support/ScriptedDialogs.h"

#include "platform/CloseStep.h"

#include <QPointer>

void ScriptedDialogs::runModal(QWidget& window) {
    QPointer<QWidget> guard(&window);
    script.runModalScript(&window);
    if (!guard)
        return;
    auto* step = dynamic_cast<CloseStep*>(&window);
    if (!step || !step->isClosed())
        window.close(); // the close box
}
