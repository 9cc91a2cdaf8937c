#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Patient;

// Where a printed document's texts go. Every measure is in points from the
// paper's top-left corner: the page header on page 1 (stored date, patient's
// name and address at half the width), then the body's lines over the pages.
class ActePrintLayout {
public:
    // textSize: the body's text size (truncated; at least 1); the page's
    // width and height are the paper's, not its printable area.
    ActePrintLayout(double textSize, int pageWidth, int pageHeight);

    static constexpr int kHeaderLines = 10;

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
    QList<Text> header(const QString& date, const Patient& p) const;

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
};
