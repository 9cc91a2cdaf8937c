#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Patient;

// Where a printed document's texts go. Every measure is in points from the
// top-left corner of the page's printable area, the part of the paper inside
// the page setup's margins: the page header on page 1 (stored date, patient's
// name and address at half the width), then the body's lines over the pages.
class ActePrintLayout {
public:
    // textSize: the body's text size (truncated; at least 1); the page's
    // width and height are those of its printable area, not of the paper.
    ActePrintLayout(double textSize, int pageWidth, int pageHeight);

    // The lines page 1 keeps above the body for the page header, at the least.
    static constexpr int kPageHeaderLines = 10;

    int lineHeight() const { return fL; }
    int pageWidth() const { return fW; }
    int pageHeight() const { return fP; }
    // The height the body may fill on a page, measured from the top.
    int usableHeight() const { return fH; }

    // One header text; y is its baseline.
    struct Text {
        QString text;
        double x = 0;
        double y = 0;
        bool operator==(const Text&) const = default;
    };
    // Cuts a text into the lines it prints as within a width (in points).
    using Split = std::function<QStringList(const QString& text, double width)>;
    // Page 1's header, one line every L: the date at the left, the name and
    // address from half the width. A text wider than the room right of it
    // goes on over the next lines (each text whole when split is not given),
    // and the lines under it move down. A header of more than 9 lines moves
    // page 1's body down under it, so place the header before asking for pages.
    QList<Text> header(const QString& date, const Patient& p, const Split& split = {});

    // The body block of a page (counted from 1): its top and its height.
    double bodyTop(int page) const;
    double blockHeight(int page) const;

    // The body's lines page by page, lines lineStep apart. Page 1 takes the
    // lines that fit under its header, maybe none; every later page takes one
    // at least, so printing always ends. Blank lines at the end are left out;
    // blank lines only give page 1 alone, no lines at all no page.
    struct Page {
        qsizetype first = 0;
        qsizetype count = 0;
        bool operator==(const Page&) const = default;
    };
    QList<Page> pages(const QStringList& lines, double lineStep) const;

private:
    int fL;
    int fW;
    int fP;
    int fH;
    qsizetype fHeaderLines = 0; // lines the header placed takes
};
