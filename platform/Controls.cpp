/*
 * Makes the controls windows share, each given an object name for lookup: plain-text labels
 * through setUpLabel, buttons Return does not press, focus-free bevels built on button, a main
 * window's content area, pixel-sized fonts, and bringing a window forward.
 */
#include "platform/Controls.h"

#include "platform/ElidedLabel.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

void Controls::setUpLabel(QLabel* label, const char* name, const QString& text,
                          Qt::Alignment alignment) {
    label->setObjectName(QLatin1String(name));
    // Plain text, so a text holding "<" or other markup from files or the user is shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(alignment);
}

QLabel* Controls::label(QWidget* parent, const char* name, const QString& text,
                        Qt::Alignment alignment) {
    auto* l = new QLabel(parent);
    setUpLabel(l, name, text, alignment);
    return l;
}

ElidedLabel* Controls::elidedLabel(QWidget* parent, const char* name, const QString& text,
                                   Qt::Alignment alignment) {
    auto* l = new ElidedLabel(parent);
    setUpLabel(l, name, text, alignment);
    return l;
}

QPushButton* Controls::button(QWidget* parent, const char* name, const QString& caption,
                              const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Otherwise a push button with the focus in a dialog acts as default and Return presses it.
    b->setAutoDefault(false);
    b->setToolTip(tip);
    return b;
}

QPushButton* Controls::bevel(QWidget* parent, const char* name, const QString& caption,
                             const QString& tip) {
    QPushButton* b = button(parent, name, caption, tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QWidget* Controls::content(QMainWindow* window, QSize size, QSize minimum) {
    auto* content = new QWidget(window);
    content->setObjectName(QStringLiteral("content"));
    window->setCentralWidget(content);
    content->setMinimumSize(minimum);
    // Lifts any smaller maximum, so the content area grows as the window is resized.
    content->setMaximumSize(32000, 32000);
    // The menu bar's height is added so the content itself gets size: 600x400 with a 22-pixel bar
    // gives a 600x422 window.
    window->resize(size.width(), size.height() + window->menuBar()->sizeHint().height());
    return content;
}

QFont Controls::sized(QFont font, int size, bool bold) {
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

QFont Controls::courier(int size) {
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    return sized(font, size);
}

void Controls::bringToFront(QWidget* window) {
    if (!window)
        return;
    // A minimized window is restored first; show and raise alone would leave it minimized.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}
