#include "app/GuiApp.h"
#include "app/SuperListBox.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/Dialogs.h"
#include "platform/PlainTextArea.h"
#include "support/AddDocument.h"
#include "support/Program.h"
#include "support/TestEnv.h"
#include "ui/dossier/ActePrintLayout.h"
#include "ui/dossier/ActePrinter.h"
#include "ui/dossier/wActe.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/WBrisolt.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <optional>

namespace {

// One word of the PDF as pdftotext places it, in points from the page's top.
struct Word {
    int page;
    QString text;
    double xMin, yMin, xMax, yMax;
};

// A font may print "fi" and the like as one ligature, which pdftotext reads as
// one character ("ﬁ"): the letters it stands for.
QString unligated(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06
                   ? QString(c).normalized(QString::NormalizationForm_KC)
                   : QString(c);
    return out;
}

QByteArray run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return p.readAllStandardOutput();
}

int pageCount(const QString& pdf) {
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const auto m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                      QRegularExpression::MultilineOption)
                       .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pageSize(const QString& pdf) {
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    const auto m = QRegularExpression(QStringLiteral("^Page size:\\s+(\\S+) x (\\S+) pts"),
                                      QRegularExpression::MultilineOption)
                       .match(info);
    return m.hasMatch() ? m.captured(1) + 'x' + m.captured(2) : QString();
}

// The text of each page, as laid out.
QStringList pageTexts(const QString& pdf) {
    QString all =
        unligated(QString::fromUtf8(run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"})));
    QStringList pages = all.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QList<Word> words(const QString& pdf) {
    QList<Word> out;
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"}));
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page"))
            ++page;
        else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            Word w{page,
                   {},
                   a.value("xMin").toDouble(),
                   a.value("yMin").toDouble(),
                   a.value("xMax").toDouble(),
                   a.value("yMax").toDouble()};
            w.text = unligated(xml.readElementText());
            out.append(w);
        }
    }
    return out;
}

Patient jeanne() {
    Patient p;
    p.fprenom = "Jeanne";
    p.fnom = "D'Arc";
    p.fadresse1 = "1 rue Haute";
    p.fadresse3 = "Bâtiment B";
    p.fcp = "45000";
    p.fville = "Orléans";
    return p;
}

QFont courier() {
    QFont f(QStringLiteral("Courier"), 12);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

// How pdftotext reads a word printed in font (without one, in the surface's own
// font, as the header is): the top and the bottom of the word's box from its
// baseline, in points. It reads a font's ascent and descent from what the PDF
// file says of the font, which need not be the font's metrics in Qt.
struct Reading {
    double top = qQNaN();
    double bottom = qQNaN();
};
Reading reading(const QString& pdf, const std::optional<QFont>& font = {}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setFullPage(true);
    const qreal k = printer.resolution() / 72.0;
    QPainter painter;
    if (!painter.begin(&printer))
        return {};
    if (font)
        painter.setFont(*font);
    painter.drawText(QPointF(100 * k, 100 * k), QStringLiteral("Ligne"));
    painter.end();
    const QList<Word> all = words(pdf);
    if (all.size() != 1)
        return {};
    return {all[0].yMin - 100, all[0].yMax - 100};
}

// The body's lines printed in font on printer: the distance from one to the
// next, and the top of one from the top of a word's box on it as pdftotext read
// it; in points.
double lineStep(const QFont& font, const QPrinter& printer) {
    return QFontMetricsF(font, &printer).lineSpacing() / (printer.resolution() / 72.0);
}
double lineTop(double yMin, const QFont& font, const QPrinter& printer, const Reading& read) {
    return yMin - read.top - QFontMetricsF(font, &printer).ascent() / (printer.resolution() / 72.0);
}

QString numberedBody(int n) {
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("Ligne%1 fin%1").arg(i, 4, 10, QLatin1Char('0'));
    return lines.join(QLatin1Char('\n'));
}

// The printable area of printer's page setup, in points from the paper's corner.
QRectF printableArea(const QPrinter& printer) {
    const QPageLayout page = printer.pageLayout();
    return QRectF(page.fullRectPoints()).marginsRemoved(page.margins(QPageLayout::Point));
}

// The words that are not inside area, with where they are.
QStringList outside(const QList<Word>& all, const QRectF& area) {
    QStringList out;
    for (const Word& w : all)
        // The file's numbers are rounded to a thousandth of a point or so.
        if (w.xMin < area.left() - 0.01 || w.yMin < area.top() - 0.01 ||
            w.xMax > area.right() + 0.01 || w.yMax > area.bottom() + 0.01)
            out << QStringLiteral("page %1 \"%2\" %3,%4-%5,%6")
                       .arg(w.page)
                       .arg(w.text)
                       .arg(w.xMin)
                       .arg(w.yMin)
                       .arg(w.xMax)
                       .arg(w.yMax);
    return out;
}

const Word* find(const QList<Word>& all, const QString& text) {
    auto w = std::find_if(all.begin(), all.end(), [&](const Word& w) { return w.text == text; });
    return w == all.end() ? nullptr : &*w;
}

} // namespace

class TestActePrinter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void headerOnFirstPage();
    void longBodyEveryLineOnce();
    void emptyBodyNoPage();
    void blankBodyPrintsTheHeader_data();
    void blankBodyPrintsTheHeader();
    void sizeInPixelsPrintsInPoints();
    void smallPages_data();
    void smallPages();
    void wrapsToThePaper();
    void landscape();
    void insideTheMargins_data();
    void insideTheMargins();
    void printCommand();
    void pageSetupMargins();
    void printCommandCancelled();

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QPrinter> printer;
    QString pdf;
};

void TestActePrinter::init() {
    env = std::make_unique<TestEnv>();
    pdf = env->path("out.pdf");
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Point);
}

void TestActePrinter::cleanup() {
    GuiFixture::deleteWindows();
    printer.reset();
    env.reset();
}

void TestActePrinter::headerOnFirstPage() {
    QCOMPARE(ActePrinter::print(*printer, "2024-03-05", jeanne(), "Bonjour docteur", courier()), 1);
    QCOMPARE(pageCount(pdf), 1);
    QCOMPARE(pageSize(pdf), QString("595x842"));
    // Expected baselines from the corner of the area inside the 20-point
    // margins, 555 by 802 points: the name column starts at 555 / 2.
    const QPointF origin(20, 20);
    const QList<std::tuple<QString, double, double>> expected = {{"2024-03-05", 0, 12},
                                                                 {"Jeanne", 277.5, 24},
                                                                 {"1", 277.5, 36},
                                                                 {"Bâtiment", 277.5, 48},
                                                                 {"45000", 277.5, 60}};
    const QList<Word> all = words(pdf);
    // Where pdftotext puts a word's box around its baseline, in either font.
    const Reading header = reading(env->path("header.pdf"));
    const Reading body = reading(env->path("body.pdf"), courier());
    for (const auto& [text, areaX, areaBaseline] : expected) {
        const double x = origin.x() + areaX;
        const double baseline = origin.y() + areaBaseline;
        auto w =
            std::find_if(all.begin(), all.end(), [&](const Word& w) { return w.text == text; });
        QVERIFY2(w != all.end(), qPrintable(text));
        QVERIFY2(qAbs(w->xMin - x) < 1.5, qPrintable(text + ": x " + QString::number(w->xMin)));
        // The glyphs sit on the baseline.
        QVERIFY2(
            qAbs(w->yMin - (baseline + header.top)) < 0.5 &&
                qAbs(w->yMax - (baseline + header.bottom)) < 0.5,
            qPrintable(text + ": y " + QString::number(w->yMin) + "-" + QString::number(w->yMax)));
    }
    // The body's first line has its top at 120 in the area.
    auto first =
        std::find_if(all.begin(), all.end(), [](const Word& w) { return w.text == "Bonjour"; });
    QVERIFY(first != all.end());
    QVERIFY(qAbs(first->xMin - origin.x()) < 1.5);
    const double top = lineTop(first->yMin, courier(), *printer, body);
    QVERIFY2(qAbs(top - (origin.y() + 120)) < 0.5, qPrintable(QString::number(top)));
    const QString text = pageTexts(pdf).value(0);
    for (const char* s : {"D'Arc", "Orléans", "Bonjour docteur"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
}

void TestActePrinter::longBodyEveryLineOnce() {
    const int n = 300;
    const int pages =
        ActePrinter::print(*printer, "2024-03-05", jeanne(), numberedBody(n), courier());
    QVERIFY(pages >= 4);
    QCOMPARE(pageCount(pdf), pages);
    const QStringList texts = pageTexts(pdf);
    QCOMPARE(texts.size(), pages);

    // Every line exactly once, whole, in order; the header on page 1 only.
    int next = 1;
    QList<int> perPage;
    for (int p = 0; p < texts.size(); ++p) {
        QVERIFY(texts[p].contains("Jeanne") == (p == 0));
        int count = 0;
        for (const QString& line : texts[p].split('\n')) {
            const QString t = line.trimmed();
            if (!t.startsWith("Ligne"))
                continue;
            QCOMPARE(t, QStringLiteral("Ligne%1 fin%1").arg(next, 4, 10, QLatin1Char('0')));
            ++next;
            ++count;
        }
        QVERIFY(count > 0);
        perPage << count;
    }
    QCOMPARE(next, n + 1);
    // Later pages hold more lines than page 1, under its header.
    QVERIFY(perPage[1] > perPage[0]);
    QCOMPARE(perPage[2], perPage[1]);

    // No body line crosses the usable height of the area inside the 20-point
    // margins; page 1's body starts at 120 in it.
    const ActePrintLayout layout(12, 555, 802);
    const Reading body = reading(env->path("body.pdf"), courier());
    const double step = lineStep(courier(), *printer);
    for (const Word& w : words(pdf)) {
        if (!w.text.startsWith("Ligne"))
            continue;
        const double top = lineTop(w.yMin, courier(), *printer, body) - 20;
        QVERIFY2(top + step <= layout.usableHeight() + 0.5,
                 qPrintable(w.text + " " + QString::number(top)));
        if (w.page == 1)
            QVERIFY2(top >= 119.5, qPrintable(w.text + " " + QString::number(top)));
    }
}

void TestActePrinter::emptyBodyNoPage() {
    QCOMPARE(ActePrinter::print(*printer, "2024-03-05", jeanne(), "", courier()), 0);
    QVERIFY(!QFileInfo::exists(pdf)); // no job started
    QVERIFY(printer->fullPage() == false);
}

void TestActePrinter::blankBodyPrintsTheHeader_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("line ends only") << "\n\n";
    QTest::newRow("blanks") << "  \n\t\n ";
}

void TestActePrinter::blankBodyPrintsTheHeader() {
    QFETCH(QString, body);
    QCOMPARE(ActePrinter::print(*printer, "2024-03-05", jeanne(), body, courier()), 1);
    QCOMPARE(pageCount(pdf), 1);
    const QStringList pages = pageTexts(pdf);
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages[0].contains("2024-03-05") && pages[0].contains("Jeanne D'Arc") &&
                 pages[0].contains("45000 Orléans"),
             qPrintable(pages[0]));
    QVERIFY(printer->fullPage() == false);
}

void TestActePrinter::sizeInPixelsPrintsInPoints() {
    // The document window's font is sized in pixels of a 72-per-inch screen:
    // on paper it prints as that many points.
    QFont pixels(QStringLiteral("Courier"));
    pixels.setStyleHint(QFont::TypeWriter);
    pixels.setPixelSize(12);
    const QString body = numberedBody(70);
    const int pages = ActePrinter::print(*printer, "d", jeanne(), body, courier());
    QVERIFY(pages >= 2); // across a page break
    const QList<Word> inPoints = words(pdf);
    QVERIFY(QFile::remove(pdf));
    QCOMPARE(ActePrinter::print(*printer, "d", jeanne(), body, pixels), pages);
    const QList<Word> inPixels = words(pdf);
    QCOMPARE(inPixels.size(), inPoints.size());
    for (qsizetype i = 0; i < inPoints.size(); ++i) {
        QCOMPARE(inPixels[i].text, inPoints[i].text);
        QCOMPARE(inPixels[i].page, inPoints[i].page);
        QVERIFY(qAbs(inPixels[i].yMax - inPoints[i].yMax) < 0.5);
        QVERIFY(qAbs(inPixels[i].xMax - inPoints[i].xMax) < 0.5);
    }
}

void TestActePrinter::smallPages_data() {
    // The room the layout leaves the body on pages after the first, in lines
    // of the body's font (below zero: a page shorter than what the layout
    // keeps free under the body).
    QTest::addColumn<double>("room");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    QTest::newRow("two lines a page") << 2.5 << 9 << 6;
    QTest::newRow("no room at all") << -1.0 << 5 << 6;
}

void TestActePrinter::smallPages() {
    QFETCH(double, room);
    QFETCH(int, lines);
    QFETCH(int, pages);
    // Pages 300 points wide, as high as gives that room in the font's lines.
    const double step = lineStep(courier(), *printer);
    int height = 1;
    while (ActePrintLayout(12, 300, height).blockHeight(2) < room * step)
        ++height;
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    printer->setPageSize(
        QPageSize(QSizeF(300, height), QPageSize::Point, "small", QPageSize::ExactMatch));
    QCOMPARE(ActePrinter::print(*printer, "d", jeanne(), numberedBody(lines), courier()), pages);
    QCOMPARE(pageCount(pdf), pages);
    // Page 1 has no room under its header: it carries the header alone, and
    // every later page one line at least; all lines come once, in order.
    const QStringList texts = pageTexts(pdf);
    QCOMPARE(texts.size(), pages);
    QString all;
    for (const QString& t : texts)
        all += t;
    int from = 0;
    for (int i = 1; i <= lines; ++i) {
        const QString line = QStringLiteral("Ligne%1").arg(i, 4, 10, QLatin1Char('0'));
        QCOMPARE(all.count(line), 1);
        const int at = all.indexOf(line);
        QVERIFY(at > from || i == 1);
        from = at;
    }
    QVERIFY(texts[0].contains("Jeanne"));
    QVERIFY(!texts[0].contains("Ligne"));
    QVERIFY(texts[1].contains("Ligne0001"));
}

void TestActePrinter::wrapsToThePaper() {
    // A line wider than the printable area goes on over the next lines, cut
    // between words.
    QStringList longLine;
    for (int i = 1; i <= 60; ++i)
        longLine << QStringLiteral("mot%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString unbroken(200, QLatin1Char('x'));
    QCOMPARE(ActePrinter::print(*printer, "", Patient(), longLine.join(' ') + "\n" + unbroken,
                                courier()),
             1);
    const QList<Word> all = words(pdf);
    int xs = 0;
    for (int i = 1; i <= 60; ++i) {
        const QString w = QStringLiteral("mot%1").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(std::count_if(all.begin(), all.end(), [&](const Word& x) { return x.text == w; }),
                 qsizetype(1));
    }
    for (const Word& w : all) {
        QVERIFY2(w.xMax <= 575, qPrintable(w.text)); // the right margin
        if (w.text.startsWith('x'))
            xs += w.text.size();
    }
    QCOMPARE(xs, 200);
}

void TestActePrinter::landscape() {
    printer->setPageOrientation(QPageLayout::Landscape);
    QCOMPARE(ActePrinter::print(*printer, "2024-03-05", jeanne(), "x", courier()), 1);
    const QList<Word> all = words(pdf);
    auto w = std::find_if(all.begin(), all.end(), [](const Word& w) { return w.text == "Jeanne"; });
    QVERIFY(w != all.end());
    QVERIFY(qAbs(w->xMin - 421) < 1.5); // 20 + half of the 802 points inside the margins
}

void TestActePrinter::insideTheMargins_data() {
    QTest::addColumn<bool>("ownMargins");   // as the printer comes, untouched
    QTest::addColumn<QMarginsF>("margins"); // left, top, right, bottom in mm
    QTest::addColumn<QPageSize::PageSizeId>("size");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<QPrinter::PrinterMode>("mode");
    // The program's printer has the screen's resolution: its own origin
    // inside the margins is rounded to those pixels.
    QTest::newRow("the printer's own") << true << QMarginsF() << QPageSize::A4
                                       << QPageLayout::Portrait << QPrinter::ScreenResolution;
    QTest::newRow("2 cm") << false << QMarginsF(20, 20, 20, 20) << QPageSize::A4
                          << QPageLayout::Portrait << QPrinter::HighResolution;
    QTest::newRow("uneven") << false << QMarginsF(25, 15, 10, 30) << QPageSize::A4
                            << QPageLayout::Portrait << QPrinter::ScreenResolution;
    QTest::newRow("uneven, landscape") << false << QMarginsF(25, 15, 10, 30) << QPageSize::A4
                                       << QPageLayout::Landscape << QPrinter::HighResolution;
    QTest::newRow("Letter") << false << QMarginsF(12.7, 12.7, 12.7, 12.7) << QPageSize::Letter
                            << QPageLayout::Portrait << QPrinter::ScreenResolution;
}

void TestActePrinter::insideTheMargins() {
    QFETCH(bool, ownMargins);
    QFETCH(QMarginsF, margins);
    QFETCH(QPageSize::PageSizeId, size);
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(QPrinter::PrinterMode, mode);
    QPrinter printer(mode);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(size));
    printer.setPageOrientation(orientation);
    if (!ownMargins)
        QVERIFY(printer.setPageMargins(margins, QPageLayout::Millimeter));
    const QRectF area = printableArea(printer);
    const QMarginsF own = printer.pageLayout().margins(QPageLayout::Point);
    QVERIFY2(own.left() > 0 && own.top() > 0 && own.right() > 0 && own.bottom() > 0,
             "no margin at the paper's edge");

    // A name and an address wider than their column, an unbroken line wider
    // than the area, a line of words, and pages of lines.
    Patient p;
    p.fprenom = "Marie-Thérèse Eulalie Bernadette Philomène";
    p.fnom = "de La Tour d'Auvergne-Lauraguais Montmorency-Laval";
    p.fadresse1 = "Résidence Les Jardins de la Vallée, bâtiment C, escalier 4, appartement 1207";
    p.fadresse2 = QString(60, QLatin1Char('Z'));
    p.fcp = "91000";
    p.fville = "Évry-Courcouronnes Cedex 12 Centre Commercial Régional";
    QStringList mots;
    for (int i = 1; i <= 60; ++i)
        mots << QStringLiteral("mot%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString body =
        mots.join(' ') + "\n" + QString(250, QLatin1Char('W')) + "\n" + numberedBody(150);
    const int pages = ActePrinter::print(printer, "2024-03-05", p, body, courier());
    QVERIFY(pages >= 3);
    QCOMPARE(pageCount(pdf), pages);
    const QList<Word> all = words(pdf);

    // No word of any page outside the margins.
    const QStringList out = outside(all, area);
    QVERIFY2(out.isEmpty(), qPrintable(out.join('\n')));

    // The layout's own places, from the area's corner: the date at its left,
    // on the first line; the name at half its width.
    const Word* date = find(all, "2024-03-05");
    QVERIFY(date);
    QVERIFY2(qAbs(date->xMin - area.left()) < 0.5, qPrintable(QString::number(date->xMin)));
    QVERIFY(date->yMin < area.top() + 12 && date->yMax > area.top() + 11);
    const Word* name = find(all, QString::fromUtf8("Marie-Thérèse"));
    QVERIFY(name);
    QVERIFY2(qAbs(name->xMin - (area.left() + std::floor(area.width()) / 2)) < 0.5,
             qPrintable(QString::number(name->xMin)));
    // Page 2's body at the area's top-left corner.
    double top = 1e9, left = 1e9;
    for (const Word& w : all)
        if (w.page == 2) {
            top = std::min(top, w.yMin);
            left = std::min(left, w.xMin);
        }
    const double lineTopAt =
        lineTop(top, courier(), printer, reading(env->path("body.pdf"), courier()));
    QVERIFY2(qAbs(lineTopAt - area.top()) < 0.5, qPrintable(QString::number(lineTopAt)));
    QVERIFY2(qAbs(left - area.left()) < 0.5, qPrintable(QString::number(left)));

    // Nothing lost: every word once, the unbroken texts whole; the header
    // above the body.
    const auto count = [&](const QString& text) {
        return std::count_if(all.begin(), all.end(), [&](const Word& w) { return w.text == text; });
    };
    // A header line may also end after a hyphen: names are compared in the
    // pieces such breaks give.
    static const QRegularExpression afterHyphen(QStringLiteral("(?<=-)"));
    QStringList headerPieces, printedPieces;
    for (const QString& word :
         QStringList{p.fprenom, p.fnom, p.fadresse1, p.fville}.join(' ').split(' '))
        headerPieces << word.split(afterHyphen, Qt::SkipEmptyParts);
    for (const Word& w : all)
        printedPieces << w.text.split(afterHyphen, Qt::SkipEmptyParts);
    for (const QString& piece : std::as_const(headerPieces))
        QVERIFY2(printedPieces.count(piece) == headerPieces.count(piece), qPrintable(piece));
    for (const QString& mot : std::as_const(mots))
        QVERIFY2(count(mot) == 1, qPrintable(mot));
    for (int i = 1; i <= 150; ++i)
        QCOMPARE(count(QStringLiteral("Ligne%1").arg(i, 4, 10, QLatin1Char('0'))), qsizetype(1));
    qsizetype zs = 0, ws = 0;
    double headerBottom = 0, bodyTop = 1e9;
    for (const Word& w : all) {
        zs += w.text.count(QLatin1Char('Z'));
        ws += w.text.count(QLatin1Char('W'));
        if (w.page != 1)
            continue;
        if (w.text.startsWith("mot") || w.text.startsWith('W') || w.text.startsWith("Ligne") ||
            w.text.startsWith("fin"))
            bodyTop = std::min(bodyTop, w.yMin);
        else
            headerBottom = std::max(headerBottom, w.yMax);
    }
    QCOMPARE(zs, qsizetype(60));
    QCOMPARE(ws, qsizetype(250));
    QVERIFY2(headerBottom < bodyTop,
             qPrintable(QString::number(headerBottom) + " " + QString::number(bodyTop)));
}

namespace {

// The program with one patient, one document and its window open; the
// application's printer writes a PDF file.
struct OneDocument : Program {
    wDossierPatient* dossier = nullptr;
    wActe* acte = nullptr;
    QString pdf = env.path("print.pdf");

    OneDocument() {
        QCOMPARE(reg().AddPatient(jeanne()), qint64(1));
        Acte a;
        a.fdateacte = "2024-03-05";
        a.fde = "Labo";
        a.fsujet = "NFS";
        a.ftexte = "Texte enregistré";
        QCOMPARE(addDocument(reg(), 1, a), qint64(1));
        WBrisolt::instance()->CreateNewWDossier(0, 1);
        dossier = WBrisolt::instance()->fwDossier.at(0);
        dossier->ListeActes->setListIndex(0);
        dossier->VoirActe();
        acte = dossier->fwActes.at(0);
        app.printer().setOutputFormat(QPrinter::PdfFormat);
        app.printer().setOutputFileName(pdf);
    }
    // Ctrl+P in the document window's text.
    void print() {
        acte->show();
        QApplication::setActiveWindow(acte);
        acte->CorpsActe->setFocus();
        QTest::keyClick(acte->CorpsActe, Qt::Key_P, Qt::ControlModifier);
    }
};

} // namespace

void TestActePrinter::printCommand() {
    OneDocument p;
    QVERIFY(p.acte);
    p.acte->CorpsActe->setReadOnly(false);
    p.acte->CorpsActe->selectAll();
    p.acte->CorpsActe->insertPlainText("Texte tapé, pas encore enregistré");

    // The first print of the run asks for the page setup first.
    p.dialogs.script.expectPageSetup(true);
    p.dialogs.script.expectPrint(true);
    p.print();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(p.app.fsetupdone);
    QCOMPARE(pageCount(p.pdf), 1);
    const QString text = pageTexts(p.pdf).value(0);
    for (const char* s : {"2024-03-05", "Jeanne D'Arc", "1 rue Haute", "Bâtiment B",
                          "45000 Orléans", "Texte tapé, pas encore enregistré"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    // Inside the margins the program's page setup comes with.
    const QStringList out = outside(words(p.pdf), printableArea(p.app.printer()));
    QVERIFY2(out.isEmpty(), qPrintable(out.join('\n')));
    // Subject and sender are not printed; printing stores nothing.
    QVERIFY(!text.contains("NFS") && !text.contains("Labo"));
    Acte stored;
    QVERIFY(p.dossier->fGestionDossier->GetActe(1, stored));
    QCOMPARE(stored.ftexte, QString("Texte enregistré"));
    QVERIFY(!p.acte->isClosed());

    // Later prints go straight to the print dialog.
    QFile::remove(p.pdf);
    p.dialogs.script.expectPrint(true);
    p.print();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(pageCount(p.pdf), 1);
}

void TestActePrinter::printCommandCancelled() {
    OneDocument p;
    QVERIFY(p.acte);
    // Page setup cancelled: no print dialog, and the next print asks again.
    p.dialogs.script.expectPageSetup(false);
    p.print();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(!p.app.fsetupdone);
    // Print dialog cancelled: nothing printed.
    p.dialogs.script.expectPageSetup(true);
    p.dialogs.script.expectPrint(false);
    p.print();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(!QFileInfo::exists(p.pdf));
    // An empty body prints no page.
    p.acte->CorpsActe->setPlainText("");
    p.dialogs.script.expectPrint(true);
    p.print();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QVERIFY(!QFileInfo::exists(p.pdf));
    // Blank lines only: page 1 with its header.
    p.acte->CorpsActe->setText("\n  \n");
    p.dialogs.script.expectPrint(true);
    p.print();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    QCOMPARE(pageCount(p.pdf), 1);
}

void TestActePrinter::pageSetupMargins() {
    // What "Format d'impression…" shows and edits is where the document goes.
    OneDocument p;
    QVERIFY(p.acte);
    QPrinter& printer = p.app.printer();
    QMarginsF own, shown;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* unit = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("unitCombo")) : nullptr;
        if (!unit) {
            // Not the dialog looked for: closed, so that the test fails instead of waiting.
            if (dialog)
                dialog->reject();
            return;
        }
        seen = true;
        const auto spin = [dialog](const char* name) {
            auto* box = dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
            return box ? box : new QDoubleSpinBox(dialog);
        };
        const auto margins = [&] {
            return QMarginsF(spin("leftMargin")->value(), spin("topMargin")->value(),
                             spin("rightMargin")->value(), spin("bottomMargin")->value());
        };
        // The page setup's margins, in the unit the dialog shows.
        own = printer.pageLayout().margins(unit->currentData().value<QPageLayout::Unit>());
        shown = margins();
        // The user picks points and types new margins.
        const int points = unit->findData(QVariant::fromValue(QPageLayout::Point));
        unit->setCurrentIndex(points);
        emit unit->activated(points);
        spin("leftMargin")->setValue(72);
        spin("topMargin")->setValue(50);
        spin("rightMargin")->setValue(60);
        spin("bottomMargin")->setValue(100);
        dialog->accept();
    });
    ProductionDialogs production;
    QVERIFY(production.pageSetup(printer));
    QVERIFY(seen);
    QCOMPARE(shown, own);
    QVERIFY(own.left() > 0 && own.top() > 0 && own.right() > 0 && own.bottom() > 0);
    QCOMPARE(printer.pageLayout().margins(QPageLayout::Point), QMarginsF(72, 50, 60, 100));

    p.dialogs.script.expectPageSetup(true);
    p.dialogs.script.expectPrint(true);
    p.print();
    VERIFY_SCRIPT_USED(p.dialogs.script);
    const QList<Word> all = words(p.pdf);
    const QStringList out = outside(all, printableArea(printer));
    QVERIFY2(out.isEmpty(), qPrintable(out.join('\n')));
    const Word* date = find(all, "2024-03-05");
    QVERIFY(date);
    QVERIFY2(qAbs(date->xMin - 72) < 0.5, qPrintable(QString::number(date->xMin)));
    QVERIFY(date->yMin < 62 && date->yMax > 61);
    const Word* name = find(all, "Jeanne");
    QVERIFY(name);
    QVERIFY(qAbs(name->xMin - (72 + (595 - 72 - 60) / 2.0)) < 0.5);
}

QTEST_MAIN(TestActePrinter)
#include "tst_acteprinter.moc"
