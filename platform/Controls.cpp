#include "platform/Controls.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

QLabel* Controls::label(QWidget* parent, const char* name, const QString& text,
                        Qt::Alignment alignment) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setAlignment(alignment);
    return l;
}

QPushButton* Controls::button(QWidget* parent, const char* name, const QString& caption,
                              const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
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
    content->setMaximumSize(32000, 32000);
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
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}
