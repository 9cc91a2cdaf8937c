#pragma once

#include "platform/TextField.h"

// A single-line text field answering "Tout Sélectionner" by selecting its text.
// No length limit (QLineEdit would cut at 32767 characters).
class SuperEditField : public TextField {
    Q_OBJECT
public:
    explicit SuperEditField(QWidget* parent = nullptr);
    // Selects the whole text; false: the command goes on to the window.
    bool _ToutSelectionner_Action(qint64 index);
};
