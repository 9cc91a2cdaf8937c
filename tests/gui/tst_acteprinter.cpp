#include "app/GuiApp.h"
#include "app/SuperListBox.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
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
#include <QFileInfo>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One word of the PDF as pdftotext places it, in points from the page's top.
struct Word {
    int page;
    QString text;
    double xMin, yMin, xMax, yMax;
};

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
    QString all = QString::fromUtf8(run(QStringLiteral("pdftotext"), {"-layout", pdf, "-"}));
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
            w.text = xml.readElementText();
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

QString numberedBody(int n) {
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("Ligne%1 fin%1").arg(i, 4, 10, QLatin1Char('0'));
    return lines.join(QLatin1Char('\n'));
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
    void printCommand();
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
    // Expected baselines from the paper's corner, whatever the margins.
    const QList<std::tuple<QString, double, double>> expected = {{"2024-03-05", 0, 12},
                                                                 {"Jeanne", 297.5, 24},
                                                                 {"1", 297.5, 36},
                                                                 {"Bâtiment", 297.5, 48},
                                                                 {"45000", 297.5, 60}};
    const QList<Word> all = words(pdf);
    for (const auto& [text, x, baseline] : expected) {
        auto w =
            std::find_if(all.begin(), all.end(), [&](const Word& w) { return w.text == text; });
        QVERIFY2(w != all.end(), qPrintable(text));
        QVERIFY2(qAbs(w->xMin - x) < 1.5, qPrintable(text + ": x " + QString::number(w->xMin)));
        // The box holds the baseline, the glyphs sit on it.
        QVERIFY2(
            w->yMin < baseline && w->yMax > baseline - 1 && w->yMax < baseline + 5,
            qPrintable(text + ": y " + QString::number(w->yMin) + "-" + QString::number(w->yMax)));
    }
    // The body's first line has its top at 120.
    auto body =
        std::find_if(all.begin(), all.end(), [](const Word& w) { return w.text == "Bonjour"; });
    QVERIFY(body != all.end());
    QVERIFY(qAbs(body->xMin) < 1.5);
    QVERIFY(qAbs(body->yMin - 120) < 0.5);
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

    // No body line crosses the usable height; page 1's body starts at 120.
    const ActePrintLayout layout(12, 595, 842);
    for (const Word& w : words(pdf)) {
        if (!w.text.startsWith("Ligne"))
            continue;
        QVERIFY2(w.yMax <= layout.usableHeight() + 4, qPrintable(w.text));
        if (w.page == 1)
            QVERIFY2(w.yMin >= 119.5, qPrintable(w.text));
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
    QCOMPARE(ActePrinter::print(*printer, "d", jeanne(), body, courier()), 2);
    const QList<Word> inPoints = words(pdf);
    QVERIFY(QFile::remove(pdf));
    QCOMPARE(ActePrinter::print(*printer, "d", jeanne(), body, pixels), 2);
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
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    QTest::newRow("two lines a page") << QSizeF(300, 101) << 9 << 6;
    QTest::newRow("no room at all") << QSizeF(300, 30) << 5 << 6;
}

void TestActePrinter::smallPages() {
    QFETCH(QSizeF, size);
    QFETCH(int, lines);
    QFETCH(int, pages);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    printer->setPageSize(QPageSize(size, QPageSize::Point, "small", QPageSize::ExactMatch));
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
    // A line wider than the paper goes on over the next lines, cut between words.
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
        QVERIFY2(w.xMax <= 595.5, qPrintable(w.text));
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
    QVERIFY(qAbs(w->xMin - 421) < 1.5); // half of the paper's width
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

QTEST_MAIN(TestActePrinter)
#include "tst_acteprinter.moc"
