/*
 * Tests ActePrintLayout's geometry: line and usable heights from text size and page height, the
 * header texts and where they go, and how lines are cut into pages. Each _data function lists rows
 * that the test of the same name fetches. Rows with degenerate sizes are checked only for covering
 * every line in order, which shows that the cutting ends.
 */
#include "data/Patient.h"
#include "ui/dossier/ActePrintLayout.h"

#include <QTest>
#include <limits>

using Page = ActePrintLayout::Page;
using Text = ActePrintLayout::Text;

namespace {

// The lines are distinct and none is blank, so the trailing-blank rule never shortens a row.
QStringList numbered(int n) {
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("ligne %1").arg(i);
    return lines;
}

// The pages cover the lines in order, each once, each page after the first
// with one at least.
bool coversInOrder(const QList<Page>& pages, qsizetype lines) {
    qsizetype next = 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Page 0 may be empty and hold only its header; any later page must take a line. Starting
        // at 0 and ending at lines means no gap, no overlap and no lost line.
        if (pages[i].first != next || pages[i].count < (i == 0 ? 0 : 1))
            return false;
        next += pages[i].count;
    }
    return next == lines;
}

} // namespace

class TestActePrintLayout : public QObject {
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void header_data();
    void header();
    void headerWraps_data();
    void headerWraps();
    void pages_data();
    void pages();
    void blankLinesAtTheEnd();
    void alwaysEnds_data();
    void alwaysEnds();
};

void TestActePrintLayout::geometry_data() {
    QTest::addColumn<double>("textSize");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("L");
    QTest::addColumn<int>("H");
    // Rows give the expected line height L and usable height H. An A4 page, 842 points high, at
    // size 12 expects L 12 and H 770.
    QTest::newRow("A4") << 12.0 << 842 << 12 << 770;
    QTest::newRow("Letter") << 12.0 << 792 << 12 << 720;
    QTest::newRow("200") << 12.0 << 200 << 12 << 128;
    QTest::newRow("101 gives one less") << 12.0 << 101 << 12 << 28;
    QTest::newRow("size truncated") << 12.9 << 842 << 12 << 770;
    QTest::newRow("size 10") << 10.0 << 842 << 10 << 792;
    // A size of zero or NaN expects a line height of 1, not 0.
    QTest::newRow("no size") << 0.0 << 842 << 1 << 841;
    QTest::newRow("size not a number")
        << std::numeric_limits<double>::quiet_NaN() << 842 << 1 << 841;
    QTest::newRow("no height") << 12.0 << 0 << 12 << -72;
}

void TestActePrintLayout::geometry() {
    QFETCH(double, textSize);
    QFETCH(int, height);
    QFETCH(int, L);
    QFETCH(int, H);
    const ActePrintLayout layout(textSize, 595, height);
    QCOMPARE(layout.lineHeight(), L);
    QCOMPARE(layout.usableHeight(), H);
    QCOMPARE(layout.pageWidth(), 595);
    QCOMPARE(layout.pageHeight(), height);
    // Page 1 keeps ten lines of L for its header. At A4 and size 12 its body starts at 120 and has
    // 770 - 120 = 650 points; later pages have no header and use all of H.
    QCOMPARE(layout.bodyTop(1), 10.0 * L);
    QCOMPARE(layout.blockHeight(1), double(H - 10 * L));
    for (int page : {2, 3}) {
        QCOMPARE(layout.bodyTop(page), 0.0);
        QCOMPARE(layout.blockHeight(page), double(H));
    }
}

void TestActePrintLayout::header_data() {
    QTest::addColumn<Patient>("patient");
    QTest::addColumn<QList<Text>>("texts");
    Patient full;
    full.fprenom = "Jeanne";
    full.fnom = "D'Arc";
    full.fadresse1 = "1 rue Haute";
    full.fadresse2 = "";
    full.fadresse3 = "Bât. B";
    full.fcp = "45000";
    full.fville = "Orléans";
    full.fdatenaissance = "1912-01-06";
    full.fsecu = "2120145000000";
    // The name column starts at half the width, 297.5 of 595, and each text is 12 points below the
    // one before. The empty second address line gets no text.
    QTest::newRow("two address lines") << full
                                       << QList<Text>{{"2024-03-05", 0, 12},
                                                      {"Jeanne D'Arc", 297.5, 24},
                                                      {"1 rue Haute", 297.5, 36},
                                                      {"Bât. B", 297.5, 48},
                                                      {"45000 Orléans", 297.5, 60}};
    Patient three = full;
    // A second address line of one space is kept, so every text after it moves down by 12.
    three.fadresse2 = " ";
    QTest::newRow("three address lines")
        << three << QList<Text>{{"2024-03-05", 0, 12},      {"Jeanne D'Arc", 297.5, 24},
                                {"1 rue Haute", 297.5, 36}, {" ", 297.5, 48},
                                {"Bât. B", 297.5, 60},      {"45000 Orléans", 297.5, 72}};
    Patient none = full;
    none.fadresse1 = none.fadresse3 = "";
    QTest::newRow("no address line")
        << none
        << QList<Text>{
               {"2024-03-05", 0, 12}, {"Jeanne D'Arc", 297.5, 24}, {"45000 Orléans", 297.5, 36}};
    QTest::newRow("missing patient")
        << Patient() << QList<Text>{{"2024-03-05", 0, 12}, {" ", 297.5, 24}, {" ", 297.5, 36}};
}

void TestActePrintLayout::header() {
    QFETCH(Patient, patient);
    QFETCH(QList<Text>, texts);
    QCOMPARE(ActePrintLayout(12, 595, 842).header("2024-03-05", patient), texts);
}

void TestActePrintLayout::headerWraps_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<Patient>("patient");
    QTest::addColumn<QList<Text>>("texts");
    QTest::addColumn<double>("bodyTop");
    // A 121-point wide area: the date has 121 points, the name column 60.5
    // from 60.5; a text takes a line per 6 points (10 characters in the column).
    Patient p;
    p.fprenom = "Jeanne";
    p.fnom = "D'Arc";
    p.fadresse1 = "1 rue Haute";
    p.fcp = "45000";
    p.fville = "Tours";
    QTest::newRow("name and address wider than the column")
        << "2024-03-05" << p
        << QList<Text>{{"2024-03-05", 0, 12},    {"Jeanne D'A", 60.5, 24}, {"rc", 60.5, 36},
                       {"1 rue Haut", 60.5, 48}, {"e", 60.5, 60},          {"45000 Tour", 60.5, 72},
                       {"s", 60.5, 84}}
        << 120.0;
    QTest::newRow("a long date") << "2024-03-05 et encore du texte" << Patient()
                                 << QList<Text>{{"2024-03-05 et encore", 0, 12},
                                                {" du texte", 0, 24},
                                                {" ", 60.5, 36},
                                                {" ", 60.5, 48}}
                                 << 120.0;
    Patient nine;
    nine.fprenom = QString(69, QLatin1Char('n'));
    // 69 letters plus the space before an empty last name make 70 characters: seven lines of ten.
    const QString name = nine.fprenom + ' '; // 7 lines
    QList<Text> nineTexts{{"d", 0, 12}};
    for (int i = 0; i < 7; ++i)
        nineTexts.append({name.mid(10 * i, 10), 60.5, 24.0 + 12 * i});
    nineTexts.append({" ", 60.5, 108});
    // The date, seven name lines and the town line end at 108, inside the ten lines kept for the
    // header, so the body still starts at 120.
    QTest::newRow("9 lines: the body where it was") << "d" << nine << nineTexts << 120.0;
    Patient twelve = nine;
    twelve.fadresse1 = QString(25, QLatin1Char('a'));
    QList<Text> twelveTexts = nineTexts.mid(0, 8);
    // 25 letters of address take three lines of 10, 10 and 5. The last text is at 144, so the body
    // moves down to 156.
    twelveTexts.append({{QString(10, QLatin1Char('a')), 60.5, 108},
                        {QString(10, QLatin1Char('a')), 60.5, 120},
                        {QString(5, QLatin1Char('a')), 60.5, 132},
                        {" ", 60.5, 144}});
    QTest::newRow("12 lines: the body under them") << "d" << twelve << twelveTexts << 156.0;
}

void TestActePrintLayout::headerWraps() {
    QFETCH(QString, date);
    QFETCH(Patient, patient);
    QFETCH(QList<Text>, texts);
    QFETCH(double, bodyTop);
    ActePrintLayout layout(12, 121, 842);
    // Cuts a text every width / 6 characters: 121 points give 20 characters for the date, and the
    // column's 60.5 give 10.
    const auto split = [](const QString& text, double width) {
        const qsizetype n = qsizetype(width / 6);
        QStringList lines;
        for (qsizetype i = 0; i < text.size(); i += n)
            lines << text.mid(i, n);
        return lines;
    };
    QCOMPARE(layout.header(date, patient, split), texts);
    QCOMPARE(layout.bodyTop(1), bodyTop);
    QCOMPARE(layout.blockHeight(1), 770 - bodyTop);
    QCOMPARE(layout.bodyTop(2), 0.0);
    QCOMPARE(layout.blockHeight(2), 770.0);
    // Page 1 takes the lines that fit under the header.
    const qsizetype first = qsizetype((770 - bodyTop) / 12);
    // At a body top of 120, page 1 takes 650 / 12 = 54 lines; at 156 it takes 614 / 12 = 51. The
    // rest of the 100 go on page 2.
    QCOMPARE(layout.pages(numbered(100), 12), (QList<Page>{{0, first}, {first, 100 - first}}));
}

void TestActePrintLayout::pages_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("step");
    QTest::addColumn<QList<Page>>("pages");
    // A4, L = 12: 650 points on page 1, 770 on the next ones.
    QTest::newRow("empty") << 0 << 12.0 << QList<Page>{};
    QTest::newRow("one line") << 1 << 12.0 << QList<Page>{{0, 1}};
    // 54 lines of 12 points fit in page 1's 650 (648 points). Later pages take 770 / 12, truncated
    // to 64, so 200 lines leave 18 for the fourth page.
    QTest::newRow("page 1 full") << 54 << 12.0 << QList<Page>{{0, 54}};
    QTest::newRow("one more") << 55 << 12.0 << QList<Page>{{0, 54}, {54, 1}};
    QTest::newRow("four pages") << 200 << 12.0
                                << QList<Page>{{0, 54}, {54, 64}, {118, 64}, {182, 18}};
    // At 13.6 points page 1 takes 650 / 13.6 ≈ 47.8, so 47, and page 2 holds the other 53.
    QTest::newRow("taller lines") << 100 << 13.6 << QList<Page>{{0, 47}, {47, 53}};
    QTest::newRow("no step: L") << 55 << 0.0 << QList<Page>{{0, 54}, {54, 1}};
    QTest::newRow("step not a number")
        << 55 << std::numeric_limits<double>::quiet_NaN() << QList<Page>{{0, 54}, {54, 1}};
    // An infinite step fits no line anywhere. Page 1 still comes out empty, and each later page
    // takes one line, so the list ends.
    QTest::newRow("endless step") << 3 << std::numeric_limits<double>::infinity()
                                  << QList<Page>{{0, 0}, {0, 1}, {1, 1}, {2, 1}};
    // A step near zero gives a line count far beyond int; the one page still holds exactly the
    // 100000 lines.
    QTest::newRow("tiny step") << 100000 << 1e-300 << QList<Page>{{0, 100000}};
}

void TestActePrintLayout::pages() {
    QFETCH(int, lines);
    QFETCH(double, step);
    QFETCH(QList<Page>, pages);
    QCOMPARE(ActePrintLayout(12, 595, 842).pages(numbered(lines), step), pages);
}

void TestActePrintLayout::blankLinesAtTheEnd() {
    const ActePrintLayout layout(12, 595, 842);
    // They would only make a blank page; blank lines inside the body stay.
    QStringList lines = numbered(54);
    lines << ""
          << "  "
          << "\t";
    QCOMPARE(layout.pages(lines, 12), QList<Page>({{0, 54}}));
    lines.insert(3, "");
    lines.insert(1, " ");
    // Blank lines inside the body count: 56 lines come before the trailing blanks, so two spill
    // onto page 2.
    QCOMPARE(layout.pages(lines, 12), QList<Page>({{0, 54}, {54, 2}}));
    // Blank lines only: page 1 alone, for its header.
    QCOMPARE(layout.pages({"", " ", ""}, 12), (QList<Page>{{0, 0}}));
    QCOMPARE(layout.pages({""}, 12), (QList<Page>{{0, 0}}));
}

void TestActePrintLayout::alwaysEnds_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("laterPages");
    // At 101 points the usable height is 28, less than the 120-point header, so page 1 takes
    // nothing and later pages take 28 / 12 = 2 lines.
    QTest::newRow("page 1 has no room") << 101 << 7 << 0 << 2;
    // Here even the later pages hold less than a line, yet each takes one so that every line is
    // placed.
    QTest::newRow("no room at all") << 50 << 5 << 0 << 1;
    QTest::newRow("no height") << 0 << 5 << 0 << 1;
    QTest::newRow("negative height") << -1000 << 3 << 0 << 1;
    QTest::newRow("one line on page 1") << 204 << 30 << 1 << 11;
    // At 200 the usable height is 128, leaving 8 points under the header: no line on page 1, and
    // 128 / 12 = 10 lines on each later page.
    QTest::newRow("less than a line under the header") << 200 << 20 << 0 << 10;
}

void TestActePrintLayout::alwaysEnds() {
    QFETCH(int, height);
    QFETCH(int, lines);
    QFETCH(int, firstPage);
    QFETCH(int, laterPages);
    const ActePrintLayout layout(12, 595, height);
    const QList<Page> pages = layout.pages(numbered(lines), 12);
    QVERIFY(coversInOrder(pages, lines));
    QCOMPARE(pages.value(0).count, firstPage);
    // The last page is left out because it may hold only a remainder.
    for (qsizetype i = 1; i + 1 < pages.size(); ++i)
        QCOMPARE(pages[i].count, laterPages);
}

QTEST_GUILESS_MAIN(TestActePrintLayout)
#include "tst_acteprintlayout.moc"
