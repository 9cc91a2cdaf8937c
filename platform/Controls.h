#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class ElidedLabel;
class QLabel;
class QMainWindow;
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
    // The same for a text that may not fit: only whole lines are drawn, the
    // last ending with "…" when the text goes on (a list of names).
    static ElidedLabel* elidedLabel(QWidget* parent, const char* name,
                                    const QString& text = QString(),
                                    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // A push button that Return never presses unless it is the dialog's default,
    // whichever button has the focus.
    static QPushButton* button(QWidget* parent, const char* name, const QString& caption,
                               const QString& tip = QString());
    // A command button that never takes the focus, so the field or list the
    // user works in keeps it. It shows its bevel whatever its caption: an
    // empty one (no attending doctor yet) is still something to click.
    static QPushButton* bevel(QWidget* parent, const char* name, const QString& caption,
                              const QString& tip);
    // The central widget of a main window: its content area, of size (the
    // window adds its menu bar), never smaller than minimum.
    static QWidget* content(QMainWindow* window, QSize size, QSize minimum);
    // font at a size, bold or not. The design's sizes are those of a 72-per-inch
    // screen: a size is read as pixels, whatever the screen's resolution.
    static QFont sized(QFont font, int size, bool bold = false);
    // Courier (or the typewriter font standing in for it) at a size.
    static QFont courier(int size);
    // Shows a window, or brings it to the front (restored) when it is open.
    static void bringToFront(QWidget* window);

private:
    static void setUpLabel(QLabel* label, const char* name, const QString& text,
                           Qt::Alignment alignment);
};
