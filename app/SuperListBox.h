#pragma once

#include "platform/ListBox.h"

// A multi-column list answering "Tout Sélectionner" by selecting every row.
class SuperListBox : public ListBox {
    Q_OBJECT
public:
    explicit SuperListBox(QWidget* parent = nullptr);
    // Selects every row (those already selected stay so); true: handled.
    bool _ToutSelectionner_Action(qint64 index);
};
