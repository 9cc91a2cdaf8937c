#include "ui/dossier/ActePrintLayout.h"

#include "data/Patient.h"

#include <algorithm>
#include <cmath>

ActePrintLayout::ActePrintLayout(double textSize, int pageWidth, int pageHeight)
    : fL(textSize >= 1 ? int(std::min(textSize, 1.0e6)) : 1), fW(pageWidth), fP(pageHeight) {
    // In this order, in double precision: it is what gives P - 72 for L = 12.
    const double q = double(fP) / fL;
    const double m = 0.5 * fL;
    const double d = q - m;
    fH = int(std::trunc(d * fL));
}

QList<ActePrintLayout::Text> ActePrintLayout::header(const QString& date, const Patient& p,
                                                     const Split& split) {
    QList<Text> out;
    double y = fL;
    const auto put = [&](const QString& text, double x) {
        QStringList lines;
        if (split)
            lines = split(text, fW - x);
        if (lines.isEmpty())
            lines << text;
        for (const QString& line : std::as_const(lines)) {
            out.append({line, x, y});
            y += fL;
        }
    };
    put(date, 0);
    const double x = fW / 2.0;
    put(p.fprenom + QLatin1Char(' ') + p.fnom, x);
    for (const QString* line : {&p.fadresse1, &p.fadresse2, &p.fadresse3})
        if (!line->isEmpty())
            put(*line, x);
    put(p.fcp + QLatin1Char(' ') + p.fville, x);
    fHeaderLines = out.size();
    return out;
}

double ActePrintLayout::bodyTop(int page) const {
    if (page != 1)
        return 0.0;
    // The body starts a line under the header's last line at the least.
    return double(std::max<qsizetype>(kPageHeaderLines, fHeaderLines + 1)) * fL;
}

double ActePrintLayout::blockHeight(int page) const {
    return double(fH) - bodyTop(page);
}

QList<ActePrintLayout::Page> ActePrintLayout::pages(const QStringList& lines,
                                                    double lineStep) const {
    if (!(lineStep > 0))
        lineStep = fL;
    if (lines.isEmpty())
        return {};
    qsizetype n = lines.size();
    while (n > 0 && lines[n - 1].trimmed().isEmpty())
        --n;
    QList<Page> out;
    for (qsizetype first = 0; first < n;) {
        const qsizetype left = n - first;
        const bool firstPage = out.isEmpty();
        const double fits = std::floor(blockHeight(firstPage ? 1 : 2) / lineStep);
        // Page 1 has its header: with no room under it, the body starts on
        // page 2. Every later page takes a line at least, so printing ends.
        qsizetype count = firstPage ? 0 : 1;
        if (fits >= double(left))
            count = left;
        else if (fits >= 1)
            count = qsizetype(fits);
        out.append({first, count});
        first += count;
    }
    // Blank lines only: page 1 still carries the header.
    if (out.isEmpty())
        out.append({0, 0});
    return out;
}
