/*
 * Checks that a message box built from a function of a cap, the number of names to list, shows the
 * largest cap whose box still fits on the screen, both when built directly and when raised through
 * the production dialogs. storedNotRemoved builds the list of leftover files, and tooManyNames
 * sizes it past twice the screen's height so that cutting is forced. shownCap reads the cap back
 * from the shown text by taking the counted remainder from the total. The production test reads
 * the box from a zero-delay timer, which fires once the dialog's own event loop runs.
 */
#include "platform/Dialogs.h"
#include "platform/FittedMessageBox.h"
#include "ui/main/InboxFiling.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// The sentence shownCap expects at the very end of a cut message; the pattern escapes it and
// anchors it with $.
const QString kClosing =
    QStringLiteral("Les ranger de nouveau les enregistrerait une seconde fois.");

// A filing run that left count stored files in the import folder.
InboxFiling::Left storedNotRemoved(int count) {
    InboxFiling::Left left;
    for (int i = 1; i <= count; ++i)
        left.storedNotRemoved << QStringLiteral("Résultat %1.txt").arg(i);
    return left;
}

// More names than twice the screen's height holds lines of the box's font.
int tooManyNames() {
    const int height = QGuiApplication::primaryScreen()->availableGeometry().height();
    // Worked: with 1000 px of available height and 20 px line spacing this gives 101 names, which
    // no box on that screen can list one per line.
    return 2 * height / QFontMetrics(QApplication::font()).lineSpacing() + 1;
}

// The cap box shows of left: the names it leaves out are counted on its last
// name line, right before the closing sentence; -1 when it names them all.
int shownCap(const QString& shown, const InboxFiling::Left& left) {
    const QRegularExpression counted(QStringLiteral("\n… et (\\d+) autres?\n\n") +
                                     QRegularExpression::escape(kClosing) + QLatin1Char('$'));
    const QRegularExpressionMatch m = counted.match(shown);
    if (!m.hasMatch())
        return -1;
    // Worked: with 101 names and a last line counting 60 more, the cap is 41.
    return int(left.storedNotRemoved.size()) - m.captured(1).toInt();
}

} // namespace

class TestFittedMessageBox : public QObject {
    Q_OBJECT
private slots:
    void longListIsCutToFit();
    void shortMessageIsWhole();
    void productionDialogsFit();
};

void TestFittedMessageBox::longListIsCutToFit() {
    const InboxFiling::Left left = storedNotRemoved(tooManyNames());
    // The box calls this with the caps it tries, so text(cap) must give exactly what the box shows
    // for the comparison below to hold.
    const Prompter::CutText text = [&left](int cap) {
        return InboxFiling::endOfRunMessage(left, cap);
    };
    FittedMessageBox box(text, Prompter::Ok);
    box.show();
    const QRect available = box.screen()->availableGeometry();
    QVERIFY2(available.contains(box.frameGeometry()),
             qPrintable(QStringLiteral("box %1 px high, screen %2")
                            .arg(box.frameGeometry().height())
                            .arg(available.height())));
    const int cap = shownCap(box.text(), left);
    // A positive cap means the count line was found and at least one name kept; on failure the
    // message shows the tail where the count should be.
    QVERIFY2(cap > 0, qPrintable(box.text().right(200)));
    QCOMPARE(box.text(), text(cap));
    QCOMPARE(box.textFormat(), Qt::PlainText);
    // The largest cap that fits: one name more does not.
    box.setText(text(cap + 1));
    QVERIFY(box.frameGeometry().height() > available.height());
    box.close();
}

void TestFittedMessageBox::shortMessageIsWhole() {
    const InboxFiling::Left left = storedNotRemoved(3);
    FittedMessageBox box([&left](int cap) { return InboxFiling::endOfRunMessage(left, cap); },
                         Prompter::Ok);
    box.show();
    // With three names nothing is cut, so the box shows the message from the call without a cap.
    QCOMPARE(box.text(), InboxFiling::endOfRunMessage(left));
    QVERIFY(box.screen()->availableGeometry().contains(box.frameGeometry()));
    box.close();
}

void TestFittedMessageBox::productionDialogsFit() {
    const InboxFiling::Left left = storedNotRemoved(tooManyNames());
    QString shown;
    bool fits = false;
    // The timer fires inside the modal loop that dialogs.message starts, so the box is read while
    // it is up and closed with done(0) to let message return; without a QMessageBox, shown stays
    // empty and the check below fails instead of blocking.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        fits = box->screen()->availableGeometry().contains(box->frameGeometry());
        box->done(0);
    });
    ProductionDialogs dialogs;
    dialogs.message([&left](int cap) { return InboxFiling::endOfRunMessage(left, cap); },
                    Prompter::Ok);
    QVERIFY2(!shown.isEmpty(), "no message box came up");
    QVERIFY(fits);
    QVERIFY2(shownCap(shown, left) > 0, qPrintable(shown.right(200)));
}

QTEST_MAIN(TestFittedMessageBox)
#include "tst_fitted_message_box.moc"
