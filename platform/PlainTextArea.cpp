/*
 * Keeps very long lines in a QPlainTextEdit as several blocks: setText and pasting go through
 * insertCut, which splits text at the LongLines cuts and starts each later piece with a block
 * marked kJoined. A joined block continues the line before it, so textBetween and text rebuild the
 * plain text with no line end at joins, and lineStart counts only unjoined blocks as lines.
 * keyPressEvent makes deletion and single-character moves step over a join as if it were not
 * there, and clears the mark from a block made by a typed line end. Copying uses textBetween, so
 * copied text carries no join breaks.
 */
#include "platform/PlainTextArea.h"

#include "platform/LongLines.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

namespace {

// The block property that marks a piece joined to the block before it.
constexpr int kJoined = QTextFormat::UserProperty + 1;

QTextBlockFormat joinedFormat() {
    QTextBlockFormat f;
    f.setProperty(kJoined, true);
    return f;
}

// Inserts a piece that has no cut; its first line end starts a real line
// even where the cursor stands in a joined piece.
void insertPiece(QTextCursor& c, const QString& piece) {
    // end becomes the index of the first line end, or the piece's size when it has none.
    qsizetype end = 0;
    while (end < piece.size() && !LongLines::isLineEnd(piece.at(end)))
        ++end;
    // A piece with no line end, or a cursor outside a joined block, takes a plain insert.
    // Otherwise the text before the first line end stays in the joined block and the rest follows
    // a block with an empty format, so the new line is not marked joined.
    if (end == piece.size() || !c.blockFormat().hasProperty(kJoined)) {
        c.insertText(piece);
        return;
    }
    c.insertText(piece.left(end));
    // "\r\n" counts as a single line end: for "ab\r\ncd", end moves from 2 to 3, and the remainder
    // is "cd".
    if (piece.at(end) == u'\r' && end + 1 < piece.size() && piece.at(end + 1) == u'\n')
        ++end;
    c.insertBlock(QTextBlockFormat());
    c.insertText(piece.mid(end + 1));
}

} // namespace

PlainTextArea::PlainTextArea(QWidget* parent) : QPlainTextEdit(parent) {}

bool PlainTextArea::joined(const QTextBlock& block) {
    // The first block never counts as joined, since it has no previous block to continue.
    return block.isValid() && block.previous().isValid() &&
           block.blockFormat().hasProperty(kJoined);
}

void PlainTextArea::insertCut(QTextCursor& c, const QString& text) {
    qsizetype from = 0;
    // A 10,000-character run with no blanks and a 4096 piece cuts at 4096 and 8192: three pieces,
    // two of them in joined blocks.
    for (qsizetype cut : LongLines::cuts(text)) {
        insertPiece(c, text.mid(from, cut - from));
        // Every cut ends its piece with a new block that carries the join mark.
        c.insertBlock(joinedFormat());
        from = cut;
    }
    insertPiece(c, text.mid(from));
}

void PlainTextArea::setText(const QString& text) {
    setPlainText(QString());
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    // Undo is switched off during the load, so loading is not an undoable step; the earlier
    // setting is restored afterwards.
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();
    insertCut(c, text);
    c.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    // The cursor goes to the start, and the document counts as unmodified, so the load does not
    // look like an edit.
    setTextCursor(QTextCursor(doc));
    doc->setModified(false);
}

QString PlainTextArea::textBetween(int from, int to) const {
    QString out;
    if (to <= from)
        return out;
    out.reserve(to - from);
    // Walks from the block that holds from until a block starts past to.
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() <= to;
         b = b.next()) {
        const int start = b.position();
        // A line end goes between blocks only where the later block is not joined; the first block
        // never gets a leading one.
        if (start > from && !joined(b))
            out += QLatin1Char('\n');
        const int first = qMax(from, start) - start;
        // The minus one leaves out the block separator: a block at 10 of length 6 with from 12 and
        // to 20 gives first 2, last 5, so three characters.
        const int last = qMin(to, start + b.length() - 1) - start;
        out += QStringView(b.text()).mid(first, last - first);
    }
    // As toPlainText gives them.
    for (QChar& ch : out) {
        if (ch == QChar::LineSeparator)
            ch = QLatin1Char('\n');
        else if (ch == QChar::Nbsp)
            ch = QLatin1Char(' ');
    }
    return out;
}

QString PlainTextArea::text() const {
    // characterCount includes the final paragraph separator, so one is subtracted.
    return textBetween(0, document()->characterCount() - 1);
}

QTextBlock PlainTextArea::lineStart(int n) const {
    // Returns the block that starts real line n (0 is the first block), or an invalid block when
    // there are fewer lines.
    QTextBlock b = document()->firstBlock();
    for (int line = 0; b.isValid() && line < n;) {
        b = b.next();
        if (b.isValid() && !joined(b))
            ++line;
    }
    return b;
}

void PlainTextArea::keyPressEvent(QKeyEvent* e) {
    QTextCursor c = textCursor();
    // With a selection, deletion is left wholly to the base class.
    const bool editing = !isReadOnly() && !c.hasSelection();
    // Backspace counts only with no modifier other than Shift.
    const bool backward = e->matches(QKeySequence::DeleteStartOfWord) ||
                          (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier));
    const bool forward =
        e->matches(QKeySequence::Delete) || e->matches(QKeySequence::DeleteEndOfWord);
    // Deleting across a join deletes the character beyond it, not the join:
    // the join goes first.
    if (editing && backward && c.atBlockStart() && joined(c.block())) {
        c.beginEditBlock();
        // Each deletePreviousChar removes one join by merging blocks; the loop clears consecutive
        // joins, and the base class then deletes the real character.
        while (c.atBlockStart() && joined(c.block()))
            c.deletePreviousChar();
        c.endEditBlock();
        setTextCursor(c);
    } else if (editing && forward && c.atBlockEnd() && joined(c.block().next())) {
        c.beginEditBlock();
        while (c.atBlockEnd() && joined(c.block().next()))
            c.deleteChar();
        c.endEditBlock();
        setTextCursor(c);
    }
    // The position and block are taken before the base class moves the cursor, so the step can be
    // checked afterwards.
    const int before = c.position();
    const QTextBlock block = c.block();
    QPlainTextEdit::keyPressEvent(e);
    QTextCursor after = textCursor();
    // A split block inherits the joined format; joinPreviousEditBlock keeps the reset in the same
    // undo step as the typed line end.
    if (e->matches(QKeySequence::InsertParagraphSeparator)) {
        // The block made by a typed line end starts a line of its own.
        if (!isReadOnly() && joined(after.block())) {
            after.joinPreviousEditBlock();
            after.setBlockFormat(QTextBlockFormat());
            after.endEditBlock();
        }
        return;
    }
    // One step over a join passes one character, as anywhere else.
    const bool next =
        e->matches(QKeySequence::MoveToNextChar) || e->matches(QKeySequence::SelectNextChar);
    const bool previous = e->matches(QKeySequence::MoveToPreviousChar) ||
                          e->matches(QKeySequence::SelectPreviousChar);
    const QTextCursor::MoveMode mode =
        e->matches(QKeySequence::SelectNextChar) || e->matches(QKeySequence::SelectPreviousChar)
            ? QTextCursor::KeepAnchor
            : QTextCursor::MoveAnchor;
    // A right step that only crossed a join (one position, landing at a joined block's start)
    // passed no character, so the cursor moves one more.
    if (next && after.position() == before + 1 && after.atBlockStart() && joined(after.block()) &&
        after.block() != block) {
        after.movePosition(QTextCursor::NextCharacter, mode);
        setTextCursor(after);
    } else if (previous && after.position() == before - 1 && after.atBlockEnd() && joined(block) &&
               after.block() != block) {
        // The same for a left step that only crossed back out of the joined block it started in.
        after.movePosition(QTextCursor::PreviousCharacter, mode);
        setTextCursor(after);
    }
}

QMimeData* PlainTextArea::createMimeDataFromSelection() const {
    const QTextCursor c = textCursor();
    auto* data = new QMimeData;
    // The selection is copied without the joins' block breaks.
    data->setText(textBetween(c.selectionStart(), c.selectionEnd()));
    return data;
}

void PlainTextArea::insertFromMimeData(const QMimeData* source) {
    // Read-only areas and data without text are left to the base class.
    if (isReadOnly() || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor c = textCursor();
    c.beginEditBlock();
    // Removing the selection and inserting inside one edit block lets a single undo revert the
    // whole paste.
    c.removeSelectedText();
    insertCut(c, source->text());
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}
