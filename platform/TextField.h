#pragma once

#include <QLineEdit>

// A single-line text field that shows the start of any text it is given
// (QLineEdit would show its end, the cursor being put there) and holds a text
// of any length.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);
    explicit TextField(const QString& text, QWidget* parent = nullptr);
};
