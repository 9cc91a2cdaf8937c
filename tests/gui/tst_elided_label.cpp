#include "platform/Controls.h"
#include "platform/ElidedLabel.h"

#include <QApplication>
#include <QTest>
#include <QTextLayout>
#include <QtMath>
#include <memory>

namespace {

// A names label as the windows make it, as wide as ruler drawn in its font (a
// pixel more, so that rounding never decides) and tall enough for that many
// whole lines and half of one more.
std::unique_ptr<ElidedLabel> labelFor(const QString& text, bool wrap, const QString& ruler,
                                      int lines) {
    std::unique_ptr<ElidedLabel> label(Controls::elidedLabel(nullptr, "PJnames", text));
    label->setWordWrap(wrap);
    const QFontMetrics metrics(label->font(), label.get());
    // Drawn, a last letter such as "f" reaches past its advance.
    QTextLayout layout(ruler, label->font(), label.get());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const int width =
        qCeil(qMax(layout.lineAt(0).naturalTextWidth(), qreal(metrics.horizontalAdvance(ruler))));
    const int height = lines > 0 ? metrics.height() + (lines - 1) * metrics.lineSpacing() +
                                       metrics.lineSpacing() / 2
                                 : metrics.height() / 2;
    label->resize(width + 1, height);
    return label;
}

} // namespace

class TestElidedLabel : public QObject {
    Q_OBJECT
private slots:
    void linesDrawn_data();
    void linesDrawn();
    void followsItsFontAndSize();
};

void TestElidedLabel::linesDrawn_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("ruler"); // the label's width
    QTest::addColumn<int>("lines");     // whole lines its height holds
    QTest::addColumn<QStringList>("drawn");
    QTest::newRow("fits") << "a.pdf, b.pdf" << false << "a.pdf, b.pdf" << 1
                          << QStringList{"a.pdf, b.pdf"};
    QTest::newRow("markup stays text") << "<b>a</b> &amp; b" << false << "<b>a</b> &amp; b" << 1
                                       << QStringList{"<b>a</b> &amp; b"};
    QTest::newRow("one line, cut")
        << "abcdefghij" << false << "abcde…" << 1 << QStringList{"abcde…"};
    QTest::newRow("wrapped, all fit")
        << "un, deux, trois" << true << "un, deux, " << 2 << QStringList{"un, deux,", "trois"};
    QTest::newRow("wrapped, half a line more not drawn")
        << "un, deux, trois, quatre" << true << "un, deux, …" << 1 << QStringList{"un, deux, …"};
    QTest::newRow("wrapped, cut on its last line")
        << "aaa, aaa, aaa, aaa, aaa" << true << "aaa, aaa, …" << 2
        << QStringList{"aaa, aaa,", "aaa, aaa, …"};
    QTest::newRow("one line, cut, filled to its end")
        << "aaaaaa bbbbbb" << false << "aaaaaa bb…" << 1 << QStringList{"aaaaaa bb…"};
    QTest::newRow("a name wider than the label")
        << "aaaaaaaaaaaa" << true << "aaaaaa" << 2 << QStringList{"aaaaaa", "aaaaaa"};
    QTest::newRow("a line end in a name")
        << "a.pdf, b\nc.pdf" << false << "a.pdf, b…" << 1 << QStringList{"a.pdf, b…"};
    QTest::newRow("a line end in a name, both lines held")
        << "a.pdf, b\nc.pdf" << false << "a.pdf, b…" << 2 << QStringList{"a.pdf, b", "c.pdf"};
    QTest::newRow("each line cut at the edge")
        << "abcdefghij\nk" << false << "abcde…" << 2 << QStringList{"abcde…", "k"};
    QTest::newRow("lower than a line") << "a.pdf" << false << "a.pdf" << 0 << QStringList();
}

// The label draws whole lines within its width, the last one that holds
// ending with "…" when the text goes on; its text stays the whole text.
void TestElidedLabel::linesDrawn() {
    QFETCH(QString, text);
    QFETCH(bool, wrap);
    QFETCH(QString, ruler);
    QFETCH(int, lines);
    QFETCH(QStringList, drawn);
    const auto label = labelFor(text, wrap, ruler, lines);
    QCOMPARE(label->shownLines(), drawn);
    QCOMPARE(label->text(), text);
}

// What is drawn follows the font and the size it is given.
void TestElidedLabel::followsItsFontAndSize() {
    const QString text = QStringLiteral("un, deux, trois, quatre, cinq");
    const auto label = labelFor(text, true, QStringLiteral("un, deux, trois, "), 2);
    QCOMPARE(label->shownLines().join(QLatin1Char(' ')), text);

    QFont larger = label->font();
    larger.setPixelSize(QFontInfo(larger).pixelSize() * 3 / 2);
    label->setFont(larger);
    QStringList lines = label->shownLines();
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.last().endsWith(QChar(0x2026)));

    label->resize(label->width() * 3, label->height() * 3);
    lines = label->shownLines();
    QCOMPARE(lines.join(QLatin1Char(' ')), text);
    const QFontMetrics metrics(larger, label.get());
    for (const QString& line : lines)
        QVERIFY(metrics.horizontalAdvance(line) <= label->width());
}

QTEST_MAIN(TestElidedLabel)
#include "tst_elided_label.moc"
