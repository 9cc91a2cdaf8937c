/*
 * Each list registers a ToutSelectionner handler when built, and returning true stops the command
 * at the list.
 */
#include "app/SuperListBox.h"

#include "platform/MenuDispatch.h"

SuperListBox::SuperListBox(QWidget* parent) : ListBox(parent) {
    MenuDispatch::instance().addControlHandler(
        this, QStringLiteral("ToutSelectionner"),
        [this](qint64 index) { return _ToutSelectionner_Action(index); });
}

bool SuperListBox::_ToutSelectionner_Action(qint64) {
    selectAllRows();
    return true;
}
