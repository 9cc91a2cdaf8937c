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
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A text (the body, a header text) cut into the lines it prints as, each kept
// with its layout.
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
    // The printable area: the paper inside the margins the page setup shows
    // and edits. A printer cuts what is drawn at the paper's very edge.
    const QPageLayout page = printer.pageLayout();
    const QRectF area =
        QRectF(page.fullRectPoints()).marginsRemoved(page.margins(QPageLayout::Point));
    // A size in pixels is one of the design's 72-per-inch screen: as many points.
    QFont font = bodyFont;
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize());
    qreal size = font.pointSizeF();
    if (size <= 0)
        size = QFontInfo(font).pointSizeF();
    ActePrintLayout layout(size, int(std::floor(area.width())), int(std::floor(area.height())));

    // The origin at the paper's corner, then moved onto the area's corner:
    // the printer's own origin inside the margins is rounded to its pixels,
    // which can put it a little into the margin.
    const bool fullPage = printer.fullPage();
    printer.setFullPage(true);
    const qreal k = printer.resolution() / 72.0; // device units per point

    BodyLines wrapped;
    if (!body.isEmpty())
        wrap(body, font, &printer, layout.pageWidth() * k, wrapped);
    const qreal step = QFontMetricsF(font, &printer).lineSpacing() / k;

    int printed = 0;
    QPainter painter;
    if (!wrapped.texts.isEmpty() && painter.begin(&printer)) {
        painter.translate(area.left() * k, area.top() * k);
        // The header's texts in the surface's own font, wrapped as the body is.
        const QFont headerFont = painter.font();
        const QList<ActePrintLayout::Text> header =
            layout.header(date, patient, [&](const QString& text, double width) {
                BodyLines lines;
                wrap(text, headerFont, &printer, width * k, lines);
                return lines.texts;
            });
        const QList<ActePrintLayout::Page> pages = layout.pages(wrapped.texts, step);
        for (qsizetype n = 0; n < pages.size(); ++n) {
            const int number = int(n) + 1;
            if (number > 1)
                printer.newPage();
            if (number == 1)
                for (const ActePrintLayout::Text& t : header)
                    painter.drawText(QPointF(t.x * k, t.y * k), t.text);
            for (qsizetype i = 0; i < pages[n].count; ++i) {
                const BodyLines::Line& line = wrapped.lines[size_t(pages[n].first + i)];
                const qreal top = layout.bodyTop(number) + qreal(i) * step;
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
