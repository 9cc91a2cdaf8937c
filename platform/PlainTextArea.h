#pragma once

#include <QPlainTextEdit>
#include <QTextBlock>

// A plain text area that opens and edits a text in time in proportion to its
// size, whatever its line lengths: a line longer than a piece (LongLines) is
// held as several blocks, the later ones joined to the one before without a
// line end. Those joins never reach the text given back, copied or dragged;
// a line end typed or pasted is always a line end.
class PlainTextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextArea(QWidget* parent = nullptr);

    // Shows text, as setPlainText does: no undo step, not modified, the
    // cursor at the start.
    void setText(const QString& text);
    // The text as the area shows it (as toPlainText, less the joins).
    QString text() const;
    // The block where line n (from 0) starts; an invalid block past the end.
    QTextBlock lineStart(int n) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    static bool joined(const QTextBlock& block);
    QString textBetween(int from, int to) const;
    // Inserts text at c, cutting its long lines.
    static void insertCut(QTextCursor& c, const QString& text);
};
