/*
 * Qt Test cases for the program's plain text area and its one-line fields. Most cases give the
 * same text to a PlainTextArea and a QPlainTextEdit, apply the same edits to both, and expect the
 * same text back. The area cuts long lines into extra blocks at the offsets LongLines::cuts gives,
 * so helpers translate text offsets into document positions that skip those joins before placing
 * cursors. Other cases open real windows through Program to check the columns shown, where a
 * received text starts, and how fields show their start as they gain and lose the focus.
 */
#include "app/SuperEditField.h"
#include "data/Acte.h"
#include "platform/LongLines.h"
#include "platform/PlainTextArea.h"
#include "platform/TextField.h"
#include "support/AddDocument.h"
#include "support/HprimText.h"
#include "support/Program.h"
#include "support/TestEnv.h"
#include "ui/dossier/wActe.h"
#include "ui/dossier/wDossierPatient.h"
#include "ui/main/WBrisolt.h"
#include "ui/patient/WInfosPatient.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <functional>

namespace {

// A line of n columns with blanks, as a laboratory report has.
QString reportLine(int n) {
    QString line;
    while (line.size() < n)
        line += QStringLiteral("Hémoglobine 13,3 g/dl ");
    // The loop can overshoot by up to one copy of the phrase; truncate brings the line back to
    // exactly n characters, so it may end mid-word and widths stay exact.
    line.truncate(n);
    return line;
}

// The same text in a plain text area of the toolkit, as reference.
struct Pair {
    PlainTextArea area;
    // The toolkit widget is the reference: comparisons use its toPlainText, so any line-end
    // conversion it makes is expected from the area too.
    QPlainTextEdit plain;
    explicit Pair(const QString& text) {
        area.setText(text);
        plain.setPlainText(text);
    }
};

// The document position of a character of the text (joins are no characters).
int positionOf(const PlainTextArea& area, int offset) {
    // Consumes each block's characters, its length minus the block separator. A following block
    // carrying UserProperty + 1 continues the same line, so no text character lies between them;
    // any other following block stands for a one-character line end. Example: with "abc" and "def"
    // joined, offset 3 gives position 3, the end of "abc" rather than 4, the start of "def"; with
    // "ab\ncd" unjoined, offset 3 becomes 3 - 2 - 1 = 0 in the second block, position 3.
    for (QTextBlock b = area.document()->firstBlock(); b.isValid(); b = b.next()) {
        if (offset <= b.length() - 1)
            return b.position() + offset;
        offset -= b.length() - 1;
        const QTextBlock next = b.next();
        if (next.isValid() && !next.blockFormat().hasProperty(QTextFormat::UserProperty + 1))
            --offset; // the line end
    }
    // Offsets past the text fall back to the last position of the document.
    return area.document()->characterCount() - 1;
}

// With an anchor, selects from anchor to position and leaves the cursor at position, where keys
// act; with a negative anchor it only moves the cursor.
void place(QPlainTextEdit& edit, int position, int anchor = -1) {
    QTextCursor c = edit.textCursor();
    c.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0)
        c.setPosition(position, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
}

} // namespace

class TestTextAreas : public QObject {
    Q_OBJECT
private slots:
    void columnsHeld_data();
    void columnsHeld();
    void receivedTextFromItsTwelfthLine();
    void textGivenBack_data();
    void textGivenBack();
    void editingAcrossAJoin_data();
    void editingAcrossAJoin();
    void copyAndPasteAcrossAJoin();
    void fieldsShowTheStart_data();
    void fieldsShowTheStart();
    void typingAsTheFieldTakesTheFocus_data();
    void typingAsTheFieldTakesTheFocus();
};

void TestTextAreas::columnsHeld_data() {
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("columns");
    // Each width is the line the named area is expected to show without wrapping.
    QTest::newRow("received text") << "hprimcorps" << 100;
    QTest::newRow("document text") << "CorpsActe" << 78;
}

// A line as wide as the area holds stays on one display line, its scroll bar
// shown; a longer one wraps.
void TestTextAreas::columnsHeld() {
    QFETCH(QString, area);
    QFETCH(int, columns);
    Program p;
    QStringList lines;
    // Forty full-width lines make the text taller than the area, which the scroll bar check relies
    // on; the last line, eight columns wider, is the one expected to wrap.
    for (int i = 0; i < 40; ++i)
        lines << reportLine(columns);
    lines << reportLine(columns + 8);
    const QString text = lines.join(QLatin1Char('\n'));
    PlainTextArea* shown = nullptr;
    if (area == "hprimcorps") {
        // The report follows the header bytes HprimText produces and is stored as Latin-1, which
        // can hold the accented letter of the report line.
        TestEnv::writeFile(p.in(QStringLiteral("B.txt")), HprimText{}.bytes() + text.toLatin1());
        p.showInbox();
        p.selectFiles({QStringLiteral("B.txt")});
        shown = p.w->hprimcorps;
    } else {
        const qint64 id = p.add(QStringLiteral("Jean"), QStringLiteral("Dupont"));
        Acte a;
        a.ftexte = text;
        const qint64 numero = addDocument(p.reg(), id, a);
        QVERIFY(numero > 0);
        p.voir(id);
        wDossierPatient* d = p.w->fwDossier.at(0);
        QVERIFY(d);
        d->OpenWActe(0, numero);
        QVERIFY(d->fwActes.at(0));
        shown = d->fwActes.at(0)->CorpsActe;
    }
    QVERIFY(QTest::qWaitForWindowExposed(shown->window()));
    // The column counts hold only at this font size, so it is checked first.
    QCOMPARE(shown->font().pixelSize(), 12);
    QVERIFY(shown->verticalScrollBar()->isVisible());
    // For received text the first report line is expected at index 12, after the header written
    // before it; document text starts at index 0.
    const QTextBlock first = shown->lineStart(12 * (area == "hprimcorps"));
    QCOMPARE(first.text(), reportLine(columns));
    QTextCursor c(first);
    // A block that does not wrap has its start and end on one display line, so both cursor
    // rectangles share their top.
    const int top = shown->cursorRect(c).top();
    c.movePosition(QTextCursor::EndOfBlock);
    QCOMPARE(shown->cursorRect(c).top(), top);
    const QTextBlock longer = shown->document()->lastBlock();
    QTextCursor l(longer);
    const int longerTop = shown->cursorRect(l).top();
    l.movePosition(QTextCursor::EndOfBlock);
    // Here the end must lie on a lower display line than the start.
    QVERIFY(shown->cursorRect(l).top() > longerTop);
}

void TestTextAreas::receivedTextFromItsTwelfthLine() {
    Program p;
    // A header line longer than a piece of the text area.
    const QByteArray address(LongLines::kPiece + 500, 'r');
    // The header line is 500 bytes longer than a piece, so the area must cut it, yet the text must
    // still come back byte for byte.
    const QByteArray bytes =
        HprimText{.adresse1 = address, .corps = HprimText::numbered("ligne ", 13, 77)}.bytes();
    TestEnv::writeFile(p.in(QStringLiteral("B.txt")), bytes);
    p.showInbox();
    p.selectFiles({QStringLiteral("B.txt")});
    PlainTextArea* area = p.w->hprimcorps;
    QCOMPARE(area->text(), QString::fromLatin1(bytes));
    QVERIFY(area->document()->blockCount() > 90);
    // The block drawn at the viewport's top-left corner tells which line the area shows first once
    // opened.
    QCOMPARE(area->cursorForPosition(QPoint(5, 5)).block().text(), QStringLiteral("Dr Ormelin"));
}

void TestTextAreas::textGivenBack_data() {
    QTest::addColumn<QString>("text");
    const qsizetype piece = LongLines::kPiece;
    // Ten digits repeated piece / 4 times give about two and a half pieces with no blank to cut
    // at.
    const QString digits = QStringLiteral("0123456789").repeated(piece / 4);
    QTest::newRow("empty") << QString();
    QTest::newRow("short lines") << QStringLiteral("a\nb\r\nc\rd\n\n");
    QTest::newRow("one long line with blanks") << reportLine(int(piece) * 5 + 17);
    QTest::newRow("one long line without blanks") << digits;
    QTest::newRow("long lines among short ones, line ends of every kind")
        << QStringLiteral("x\r\n") + digits + QStringLiteral("\r\n") + reportLine(int(piece) * 2) +
               QStringLiteral("\ry\u2029z\n") + digits;
    QTest::newRow("a long line ending with a line end") << digits + QStringLiteral("\n");
    // Both halves use two UTF-16 units per visible character, so this row checks the text comes
    // back whole when cuts fall among surrogate pairs and combining marks.
    QTest::newRow("pairs and marks at the limit")
        << QStringLiteral("\U0001F600").repeated(piece) + QStringLiteral("e\u0301").repeated(piece);
    QTest::newRow("non-breaking spaces and line separators")
        << QStringLiteral("a\u00A0b\u2028c ").repeated(piece);
}

// A text comes back as the toolkit's own text area gives it back, however
// its lines are cut inside; opening it leaves nothing modified and nothing to
// undo.
void TestTextAreas::textGivenBack() {
    QFETCH(QString, text);
    Pair pair(text);
    QCOMPARE(pair.area.text(), pair.plain.toPlainText());
    // Setting the text, cuts included, must count neither as a modification nor as an undoable
    // step.
    QVERIFY(!pair.area.document()->isModified());
    QVERIFY(!pair.area.document()->isUndoAvailable());
    QCOMPARE(pair.area.textCursor().position(), 0);
    // Each cut adds exactly one block to those the toolkit widget makes for the same text.
    QCOMPARE(pair.area.document()->blockCount(),
             pair.plain.document()->blockCount() + LongLines::cuts(text).size());
}

void TestTextAreas::editingAcrossAJoin_data() {
    using Keys = std::function<void(QWidget*)>;
    QTest::addColumn<int>("offset");   // from the join
    QTest::addColumn<int>("selected"); // characters selected before the cursor
    QTest::addColumn<Keys>("keys");
    // key sends one key press; then chains two actions so a row can send a sequence.
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return Keys([k, m](QWidget* w) { QTest::keyClick(w, k, m); });
    };
    auto then = [](Keys a, Keys b) {
        return Keys([a, b](QWidget* w) {
            a(w);
            b(w);
        });
    };
    // Typing "#" after the keys marks where the cursor ended, so a misplaced cursor shows up in
    // the compared text.
    const Keys hash = [](QWidget* w) { QTest::keyClicks(w, "#"); };
    QTest::newRow("Return at the join") << 0 << 0 << then(key(Qt::Key_Return), hash);
    QTest::newRow("Return before it") << -1 << 0 << then(key(Qt::Key_Return), hash);
    QTest::newRow("Return after it") << 1 << 0 << then(key(Qt::Key_Return), hash);
    QTest::newRow("Backspace after it") << 0 << 0 << then(key(Qt::Key_Backspace), hash);
    QTest::newRow("Delete before it") << 0 << 0 << then(key(Qt::Key_Delete), hash);
    QTest::newRow("word deleted backward")
        << 0 << 0 << then(key(Qt::Key_Backspace, Qt::ControlModifier), hash);
    QTest::newRow("word deleted forward")
        << 0 << 0 << then(key(Qt::Key_Delete, Qt::ControlModifier), hash);
    QTest::newRow("right over it")
        << -1 << 0 << then(then(key(Qt::Key_Right), key(Qt::Key_Right)), hash);
    QTest::newRow("left over it") << 1 << 0
                                  << then(then(key(Qt::Key_Left), key(Qt::Key_Left)), hash);
    // Cursor two after the join and anchor four back, so the selection runs from join - 2 to join
    // + 2, across it.
    QTest::newRow("selection over it, typed over") << 2 << 4 << hash;
    QTest::newRow("selection over it, deleted") << 2 << 4 << key(Qt::Key_Backspace);
    QTest::newRow("selection extended over it")
        << -1 << 0
        << then(then(key(Qt::Key_Right, Qt::ShiftModifier), key(Qt::Key_Right, Qt::ShiftModifier)),
                hash);
}

// Keys typed at a join do what they do anywhere else in a line.
void TestTextAreas::editingAcrossAJoin() {
    using Keys = std::function<void(QWidget*)>;
    QFETCH(int, offset);
    QFETCH(int, selected);
    QFETCH(Keys, keys);
    // Words that run over the join.
    const QString text = QStringLiteral("abcdefghi ").repeated(LongLines::kPiece / 5);
    // About two pieces of words should give a cut; value(0) yields 0 when the list is empty, which
    // the next check rejects.
    const int join = int(LongLines::cuts(text).value(0));
    QVERIFY(join > 0);
    Pair pair(text);
    const int at = join + offset;
    // Only the area needs positionOf: the text has no line ends, so the toolkit widget holds it in
    // one block and its offsets are already positions.
    place(pair.area, positionOf(pair.area, at),
          selected ? positionOf(pair.area, at - selected) : -1);
    place(pair.plain, at, selected ? at - selected : -1);
    keys(&pair.area);
    keys(&pair.plain);
    QCOMPARE(pair.area.text(), pair.plain.toPlainText());
    // Undone, it is the text as opened.
    while (pair.area.document()->isUndoAvailable())
        pair.area.undo();
    QCOMPARE(pair.area.text(), text);
}

void TestTextAreas::copyAndPasteAcrossAJoin() {
    const qsizetype piece = LongLines::kPiece;
    // About two pieces of digits, with no blank to cut at.
    const QString text = QStringLiteral("0123456789").repeated(piece / 5);
    Pair pair(text);
    const int at = int(piece);
    // Anchor three characters before offset piece, cursor three after, selecting six characters
    // around it.
    place(pair.area, positionOf(pair.area, at + 3), positionOf(pair.area, at - 3));
    pair.area.copy();
    // Any join inside the selection adds nothing to the copied text.
    QCOMPARE(QApplication::clipboard()->text(), text.mid(at - 3, 6));
    pair.area.selectAll();
    pair.area.copy();
    QCOMPARE(QApplication::clipboard()->text(), text);
    // Pasted inside a joined piece: its line ends stay line ends.
    QApplication::clipboard()->setText(QStringLiteral("x\ny\r\nz"));
    place(pair.area, positionOf(pair.area, at + 5));
    place(pair.plain, at + 5);
    pair.area.paste();
    pair.plain.paste();
    QCOMPARE(pair.area.text(), pair.plain.toPlainText());
    // A long line pasted is cut too.
    const int blocks = pair.area.document()->blockCount();
    QApplication::clipboard()->setText(text);
    // Each widget pastes at the cursor its previous paste left.
    pair.area.paste();
    pair.plain.paste();
    QCOMPARE(pair.area.text(), pair.plain.toPlainText());
    QCOMPARE(pair.area.document()->blockCount(), blocks + LongLines::cuts(text).size());
}

void TestTextAreas::fieldsShowTheStart_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("a field") << "TextField";
    QTest::newRow("a select-all field") << "SuperEditField";
    QTest::newRow("the document's sender") << "DeActe";
    QTest::newRow("the patient's town") << "EditFieldville";
}

// A field given a text longer than itself shows its start while it has not
// the focus; typing and undoing do not move the cursor back there.
void TestTextAreas::fieldsShowTheStart() {
    QFETCH(QString, field);
    const QString sender = QStringLiteral("labo.fake Institut factice de biologie médicale");
    const QString town = QStringLiteral("Vieux-Villeuil Sire Berthoult-sur-Marne");
    Program p;
    QLineEdit* shown = nullptr;
    // The town is expected unless the sender row replaces it.
    QString expected = town;
    std::unique_ptr<QLineEdit> alone;
    std::unique_ptr<WInfosPatient> infos;
    if (field == "TextField" || field == "SuperEditField") {
        // Standalone fields are made narrower than their text and given it after being shown.
        alone.reset(field == "TextField" ? new TextField : new SuperEditField);
        alone->resize(80, 22);
        alone->show();
        alone->setText(town);
        shown = alone.get();
    } else if (field == "DeActe") {
        const qint64 id = p.add(QStringLiteral("Jean"), QStringLiteral("Dupont"));
        Acte a;
        a.fde = sender;
        a.ftexte = QStringLiteral("texte");
        const qint64 numero = addDocument(p.reg(), id, a);
        QVERIFY(numero > 0);
        p.voir(id);
        p.w->fwDossier.at(0)->OpenWActe(0, numero);
        shown = p.w->fwDossier.at(0)->fwActes.at(0)->DeActe;
        expected = sender;
    } else {
        Patient patient;
        patient.fprenom = QStringLiteral("Jean");
        patient.fnom = QStringLiteral("Dupont");
        patient.fville = town;
        infos = std::make_unique<WInfosPatient>();
        infos->InitCreate(patient);
        infos->show();
        shown = infos->EditFieldville;
    }
    QVERIFY(QTest::qWaitForWindowExposed(shown->window()));
    QCOMPARE(shown->text(), expected);
    // The text must be wider than the field, else showing its start could not be told from showing
    // its end.
    QVERIFY(shown->fontMetrics().horizontalAdvance(expected) > shown->width());
    QVERIFY(!shown->hasFocus());
    QCOMPARE(shown->cursorPosition(), 0);
    // A disabled field takes no typing, so only the display of its start is checked.
    if (!shown->isEnabled())
        return;
    // end(false) moves the cursor to the end without selecting, where the typed x goes.
    shown->end(false);
    QTest::keyClicks(shown, "x");
    QCOMPARE(shown->cursorPosition(), expected.size() + 1);
    shown->undo();
    QCOMPARE(shown->text(), expected);
    // After undo the cursor must not jump back to 0, the start shown while unfocused.
    QVERIFY(shown->cursorPosition() > 0);
}

void TestTextAreas::typingAsTheFieldTakesTheFocus_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored");
    // stored is the text after typing " sanguin": Tab and Backtab select "Bilan" so typing
    // replaces it, a click after "Bil" inserts there giving "Bil sanguinan", and the other ways
    // type at the end.
    QTest::newRow("Tab") << "Tab"
                         << " sanguin";
    QTest::newRow("Backtab") << "Backtab"
                             << " sanguin";
    QTest::newRow("click after Bil") << "click"
                                     << "Bil sanguinan";
    QTest::newRow("setFocus") << "setFocus"
                              << "Bilan sanguin";
    QTest::newRow("window opening") << "opening"
                                    << "Bilan sanguin";
    QTest::newRow("window back in front") << "activation"
                                          << "Bilan sanguin";
}

// A field showing the start of "Bilan" takes the focus as a line edit does:
// Tab and Backtab select the text, a click puts the cursor where it falls, a
// field given the focus or opening with it types at the end. Losing the focus
// again, it shows its start.
void TestTextAreas::typingAsTheFieldTakesTheFocus() {
    QFETCH(QString, how);
    QFETCH(QString, stored);
    QWidget window;
    // Created in this order, the fields follow each other in the window's focus chain, which Tab
    // from before and Backtab from after rely on.
    auto* before = new SuperEditField(&window);
    auto* field = new SuperEditField(&window);
    auto* after = new TextField(&window);
    before->setGeometry(10, 10, 200, 22);
    field->setGeometry(10, 40, 200, 22);
    after->setGeometry(10, 70, 200, 22);
    field->setText(QStringLiteral("Bilan"));
    QCOMPARE(field->cursorPosition(), 0);
    (how == "opening" ? field : before)->setFocus();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (how == "activation") {
        // The field gets its text while another window is in front.
        QWidget other;
        field->setFocus();
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The text is set again while the window is inactive, with the field already holding its
        // focus within that window.
        field->setText(QString());
        field->setText(QStringLiteral("Bilan"));
        QCOMPARE(field->cursorPosition(), 0);
        // Activating the window again hands the focus back to the field.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    } else if (how == "Tab") {
        QTest::keyClick(before, Qt::Key_Tab);
    } else if (how == "Backtab") {
        after->setFocus();
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (how == "click") {
        // The middle of the stretch where a click falls after "Bil".
        QList<int> xs;
        // Scans every x across the field's middle row for clicks that put the cursor at 3, right
        // after "Bil".
        for (int x = 0; x < field->width(); ++x)
            if (field->cursorPositionAt(QPoint(x, field->height() / 2)) == 3)
                xs.append(x);
        QVERIFY(!xs.isEmpty());
        // Clicking the middle of that stretch keeps rounding from landing on position 2 or 4.
        const QPoint at(xs.at(xs.size() / 2), field->height() / 2);
        QTest::mouseClick(field, Qt::LeftButton, {}, at);
    } else if (how == "setFocus") {
        field->setFocus();
    }
    // Whichever way was used, the field must own the application's focus before typing.
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, " sanguin");
    QCOMPARE(field->text(), stored);

    // Moving the focus away must bring the field back to its start with no selection left.
    after->setFocus();
    QCOMPARE(field->cursorPosition(), 0);
    QVERIFY(!field->hasSelectedText());
}

QTEST_MAIN(TestTextAreas)
#include "tst_text_areas.moc"
