#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The controls the windows make again and again, each named for the menu
// dispatch and the tests.
class Controls {
public:
    // A label that shows its text as it is: text from files, records or the
    // user is never markup. The default alignment is QLabel's own.
    static QLabel* label(QWidget* parent, const char* name, const QString& text = QString(),
                         Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // A push button that Return never presses unless it is the dialog's default,
    // whichever button has the focus.
    static QPushButton* button(QWidget* parent, const char* name, const QString& caption,
                               const QString& tip = QString());
    // A flat command button that never takes the focus, so the field or list
    // the user works in keeps it.
    static QPushButton* bevel(QWidget* parent, const char* name, const QString& caption,
                              const QString& tip);
    // Lifts a text field's length limit (32,767 characters in QLineEdit): no
    // field of the program cuts what it is given.
    static void noLengthLimit(QLineEdit* field);
    // font at a size in points, bold or not.
    static QFont sized(QFont font, int points, bool bold = false);
    // Shows a window, or brings it to the front (restored) when it is open.
    static void bringToFront(QWidget* window);
};
