/*
 * Each field registers its own ToutSelectionner handler with MenuDispatch as soon as it is built.
 */
#include "app/SuperEditField.h"

#include "platform/MenuDispatch.h"

SuperEditField::SuperEditField(QWidget* parent) : TextField(parent) {
    MenuDispatch::instance().addControlHandler(
        this, QStringLiteral("ToutSelectionner"),
        [this](qint64 index) { return _ToutSelectionner_Action(index); });
}

bool SuperEditField::_ToutSelectionner_Action(qint64) {
    setSelection(0, int(text().size()));
    return false;
}
