#include "platform/TextField.h"

#include <QFocusEvent>
#include <limits>

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
    // No field cuts what it is given (QLineEdit stops at 32,767 characters).
    setMaxLength(std::numeric_limits<int>::max());
    // A text set by the program leaves nothing modified and nothing to undo
    // or redo; a typed one, or one undone back to it, does not.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!isModified() && !isUndoAvailable() && !isRedoAvailable())
            showStart();
    });
}

TextField::TextField(const QString& text, QWidget* parent) : TextField(parent) {
    setText(text);
}

void TextField::showStart() {
    setCursorPosition(0);
    fShowsStart = true;
}

void TextField::focusInEvent(QFocusEvent* event) {
    // By Tab, Backtab or a shortcut QLineEdit selects the whole text; a click
    // puts the cursor where it falls. Given the focus otherwise, the cursor
    // left at 0 to show the start would make typing go before the text.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::MouseFocusReason:
        break;
    default:
        if (fShowsStart && !hasSelectedText())
            end(false);
    }
    fShowsStart = false;
    QLineEdit::focusInEvent(event);
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Where QLineEdit keeps its selection (another window in front, a context
    // menu open), the cursor stays too: the user comes back to it.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        showStart();
}
