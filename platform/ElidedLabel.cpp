/*
 * Draws a label's plain text as the whole lines its area holds, ending with "…" where text is left
 * out. shownLines lays each paragraph out at the area's width, stops when the height's lines are
 * used or, without word wrap, after a paragraph's first line, and has withEllipsis shorten the cut
 * lines; paintEvent draws them one per row with the label's alignment.
 */
#include "platform/ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {

const QChar kEllipsis(0x2026);

// The longest start of text, in whole characters as the reader sees them,
// that fits width with "…" after it; then "…". Empty where not even "…" fits.
QString withEllipsis(const QString& text, const QFont& font, const QPaintDevice* device,
                     int width) {
    const QFontMetrics metrics(font, device);
    // The width left for text once "…" is reserved; negative when "…" alone overflows.
    const int room = width - metrics.horizontalAdvance(kEllipsis);
    if (room < 0)
        return QString();
    // One line broken anywhere gives the length to start from, without
    // measuring a text that may be far longer than the line.
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qsizetype length = 0;
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(room);
        length = line.textLength();
    }
    layout.endLayout();
    // The layout's length may fall inside one character made of several code units, such as a
    // surrogate pair; stepping back to a grapheme boundary keeps it whole.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(length);
    if (!characters.isAtBoundary())
        length = characters.toPreviousBoundary();
    // The layout measured the start alone; with "…" appended, shaping can widen it, so whole
    // characters go until it fits.
    while (length > 0 && metrics.horizontalAdvance(text.left(length) + kEllipsis) > width) {
        characters.setPosition(length);
        length = characters.toPreviousBoundary();
    }
    return text.left(qMax<qsizetype>(0, length)) + kEllipsis;
}

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QSize ElidedLabel::sizeHint() const {
    return QLabel::sizeHint().boundedTo(maximumSize());
}

QRect ElidedLabel::textArea() const {
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QStringList ElidedLabel::shownLines() const {
    const QRect area = textArea();
    const QFontMetrics metrics(font(), this);
    if (text().isEmpty() || area.width() <= 0 || area.height() < metrics.height())
        return {};
    // The first line takes the font's height, each further one the line spacing: area 50 high,
    // height 14, spacing 16 gives 1 + 36/16 = 3 lines.
    const qsizetype room = 1 + (area.height() - metrics.height()) / qMax(1, metrics.lineSpacing());

    struct Line {
        qsizetype paragraph, start, length;
        bool cut = false; // its paragraph goes on where no line shows it
    };
    QList<Line> lines;
    const QStringList paragraphs = text().split(QLatin1Char('\n'));
    bool more = false;
    for (qsizetype p = 0; p < paragraphs.size() && !more; ++p) {
        QTextLayout layout(paragraphs[p], font(), this);
        QTextOption option;
        option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                      : QTextOption::WrapAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(area.width());
            // Without word wrap a second line means the paragraph is wider than the area: only the
            // first is kept, marked cut.
            if (!wordWrap() && line.lineNumber() > 0) {
                lines.last().cut = true;
                break;
            }
            // One line more than fits: the last kept line is marked cut so it ends with "…".
            if (lines.size() == room) {
                more = true;
                break;
            }
            lines.append({p, line.textStart(), line.textLength()});
        }
        layout.endLayout();
    }
    if (more)
        lines.last().cut = true;

    QStringList shown;
    for (const Line& line : std::as_const(lines)) {
        const QString& paragraph = paragraphs[line.paragraph];
        if (line.cut) {
            // Shortened from its start through the whole rest of the paragraph, so "…" stands for
            // everything after it.
            shown.append(withEllipsis(paragraph.mid(line.start), font(), this, area.width()));
        } else {
            // Blanks where a line wraps hang past its end and draw nothing.
            QString t = paragraph.mid(line.start, line.length);
            while (!t.isEmpty() && t.back().isSpace())
                t.chop(1);
            shown.append(t);
        }
    }
    return shown;
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QStringList lines = shownLines();
    if (lines.isEmpty())
        return;
    const QRect area = textArea();
    const QFontMetrics metrics(font(), this);
    const int spacing = qMax(1, metrics.lineSpacing());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    // The lines' total height, e.g. 3 lines, height 14, spacing 16: 14 + 2*16 = 46, for bottom or
    // centred placing.
    const int block = metrics.height() + int(lines.size() - 1) * spacing;
    int top = area.top();
    if (align & Qt::AlignBottom)
        top = area.bottom() + 1 - block;
    else if (align & Qt::AlignVCenter)
        top = area.top() + (area.height() - block) / 2;
    // Each line is drawn alone at its own top, so the style never wraps it again.
    const int flags = int(align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect line(area.left(), top + int(i) * spacing, area.width(), metrics.height());
        style()->drawItemText(&painter, line, flags, palette(), isEnabled(), lines[i],
                              foregroundRole());
    }
}
