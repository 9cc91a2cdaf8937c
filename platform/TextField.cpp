#include "platform/TextField.h"

#include <limits>

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
    // No field cuts what it is given (QLineEdit stops at 32,767 characters).
    setMaxLength(std::numeric_limits<int>::max());
    // A text set by the program leaves nothing modified and nothing to undo
    // or redo; a typed one, or one undone back to it, does not.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!isModified() && !isUndoAvailable() && !isRedoAvailable())
            setCursorPosition(0);
    });
}

TextField::TextField(const QString& text, QWidget* parent) : TextField(parent) {
    setText(text);
}
