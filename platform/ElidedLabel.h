#pragma once

#include <QLabel>
#include <QStringList>

// A plain-text label that draws only the whole lines its height holds, each
// within its width. When the text does not all fit, the last line drawn ends
// with "…", so the user sees that more exists. text() stays the whole text.
// With word wrap the text wraps at word boundaries (anywhere in a word wider
// than the label); without it, each line of the text is one line drawn.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The lines drawn at the label's present size and font, top to bottom.
    QStringList shownLines() const;
    // Never more than its largest size: it draws what fits, whatever the text.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
};
