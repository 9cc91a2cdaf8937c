#pragma once

#include <QLineEdit>

// A single-line text field that holds a text of any length and, while it has
// not the focus, shows the start of its text (QLineEdit would show its end,
// the cursor being put there). Taking the focus, it is a line edit again: by
// Tab, Backtab or a shortcut its whole text is selected, by a click the
// cursor goes where the user clicked, and when it is given the focus (its
// window opens or comes to the front with the focus in it) the cursor goes to
// the end, where typing adds to the text.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);
    explicit TextField(const QString& text, QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showStart();
    // The cursor was put at 0 to show the start: it is not where the user left it.
    bool fShowsStart = true;
};
