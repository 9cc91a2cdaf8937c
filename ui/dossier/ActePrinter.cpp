#include "ui/dossier/ActePrinter.h"

#include "app/GuiApp.h"
#include "data/Acte.h"
#include "data/GestionDossier.h"
#include "data/GestionPatients.h"
#include "data/Patient.h"
#include "platform/Dialogs.h"
#include "ui/dossier/ActePrintLayout.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <QTextOption>
#include <memory>
#include <vector>

namespace {

// The body cut into the lines it prints as, each kept with its layout.
struct BodyLines {
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    struct Line {
        QTextLayout* layout;
        int index;
    };
    std::vector<Line> lines;
    QStringList texts;
};

void wrap(const QString& body, const QFont& font, QPaintDevice* device, qreal width,
          BodyLines& out) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(8 * QFontMetricsF(font, device).horizontalAdvance(QLatin1Char(' ')));
    const QStringList paragraphs = body.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font, device);
        layout->setTextOption(option);
        layout->beginLayout();
        for (int start = 0;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            // A line too narrow for one character still takes one.
            if (line.textLength() == 0 && start < paragraph.size())
                line.setNumColumns(1);
            line.setPosition(QPointF(0, 0));
            out.lines.push_back({layout.get(), line.lineNumber()});
            out.texts << paragraph.mid(line.textStart(), line.textLength());
            start = line.textStart() + line.textLength();
        }
        layout->endLayout();
        out.layouts.push_back(std::move(layout));
    }
}

} // namespace

int ActePrinter::print(QPrinter& printer, const QString& date, const Patient& patient,
                       const QString& body, const QFont& bodyFont) {
    const QRect paper = printer.pageLayout().fullRectPoints();
    // A size in pixels is one of the design's 72-per-inch screen: as many points.
    QFont font = bodyFont;
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize());
    qreal size = font.pointSizeF();
    if (size <= 0)
        size = QFontInfo(font).pointSizeF();
    const ActePrintLayout layout(size, paper.width(), paper.height());

    const bool fullPage = printer.fullPage();
    printer.setFullPage(true);                   // the origin at the paper's corner
    const qreal k = printer.resolution() / 72.0; // device units per point

    BodyLines wrapped;
    if (!body.isEmpty())
        wrap(body, font, &printer, layout.pageWidth() * k, wrapped);
    const qreal step = QFontMetricsF(font, &printer).lineSpacing() / k;
    const QList<ActePrintLayout::Page> pages = layout.pages(wrapped.texts, step);

    int printed = 0;
    QPainter painter;
    if (!pages.isEmpty() && painter.begin(&printer)) {
        for (qsizetype n = 0; n < pages.size(); ++n) {
            const int page = int(n) + 1;
            if (page > 1)
                printer.newPage();
            if (page == 1)
                for (const ActePrintLayout::Text& t : layout.header(date, patient))
                    painter.drawText(QPointF(t.x * k, t.y * k), t.text);
            for (qsizetype i = 0; i < pages[n].count; ++i) {
                const BodyLines::Line& line = wrapped.lines[size_t(pages[n].first + i)];
                const qreal top = layout.bodyTop(page) + qreal(i) * step;
                line.layout->lineAt(line.index).draw(&painter, QPointF(0, top * k));
            }
            ++printed;
        }
        painter.end();
    }
    printer.setFullPage(fullPage);
    return printed;
}

void ActePrinter::printCommand(qint64 patient, GestionDossier* store, qint64 numero,
                               const QString& body, const QFont& bodyFont) {
    GuiApp& app = GuiApp::get();
    if (!app.fsetupdone)
        app.dopagesetup();
    if (!app.fsetupdone)
        return;
    if (!app.dialogs().printDialog(app.printer()))
        return;
    Patient p;
    if (app.fGestionPatients)
        app.fGestionPatients->GetPatient(patient, p);
    Acte a;
    if (store)
        store->GetActe(numero, a);
    print(app.printer(), a.fdateacte, p, body, bodyFont);
}
