/*
 * A journal window holding a single text area, with each AppendToJournal call adding one line.
 * Closing the window deletes it and clears App::fjournal, so nothing keeps pointing at the deleted
 * window.
 */
#include "app/WJournal.h"

#include "app/App.h"
#include "platform/AnchorLayout.h"

#include <QPlainTextEdit>
#include <QTextCursor>

WJournal::WJournal() {
    setObjectName(QStringLiteral("WJournal"));
    // Closing destroys the window, which is why Event_Close has to drop the application's
    // reference to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Journal"));
    resize(637, 314);
    EditField1 = new QPlainTextEdit(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditField1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* layout = new AnchorLayout(this, 637, 314);
    layout->place(EditField1, 20, 14, 597, 280, AnchorLayout::All);
    // The window shows itself as soon as it is constructed.
    show();
}

void WJournal::AppendToJournal(const QString& s) {
    // Through a cursor at the end: appendPlainText would start a new paragraph.
    QTextCursor c(EditField1->document());
    c.movePosition(QTextCursor::End);
    // Each call adds exactly one newline, so an s that ends in '\n' leaves an empty line behind
    // it.
    c.insertText(s + QLatin1Char('\n'));
}

void WJournal::Event_Close() {
    App::get().fjournal.reset();
}
