/*
 * Tests the platform layer's text helpers with fixed cases. Charset decodes and encodes bytes in
 * four character sets, and LineReader splits a byte buffer on CR, LF or CRLF. ChildName checks a
 * single name, and LongLines gives the positions where long lines are cut. Translations picks a
 * French locale from a given locale. Most tests are data-driven: a _data slot lists the cases, and
 * the matching slot fetches one row and compares a single call's result.
 */
#include "platform/Charset.h"
#include "platform/ChildName.h"
#include "platform/LineReader.h"
#include "platform/LongLines.h"
#include "platform/Translations.h"

#include <QTest>

class TestPlatformText : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void encodeReplacesWhatTheSetCannotHold_data();
    void encodeReplacesWhatTheSetCannotHold();
    void windows1252RoundTripsEveryByte();
    void lines_data();
    void lines();
    void childNames_data();
    void childNames();
    void longLineCuts_data();
    void longLineCuts();
    void frenchOfTheMachine_data();
    void frenchOfTheMachine();
};

void TestPlatformText::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("text");
    QTest::newRow("1252 e-acute and euro")
        << QByteArray("\xE9\x80") << int(Charset::Windows1252) << QStringLiteral("é€");
    // A byte that has no character in Windows-1252 still decodes to a code point, which is what
    // lets the round trip below keep all 256 bytes.
    QTest::newRow("1252 undefined byte")
        << QByteArray("\x81") << int(Charset::Windows1252) << QStringLiteral("\u0081");
    QTest::newRow("macroman e-acute")
        << QByteArray("\x8E") << int(Charset::MacRoman) << QStringLiteral("é");
    QTest::newRow("latin1") << QByteArray("\xE9") << int(Charset::Latin1) << QStringLiteral("é");
    QTest::newRow("utf8") << QByteArray("\xC3\xA9") << int(Charset::Utf8) << QStringLiteral("é");
}

void TestPlatformText::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, set);
    QFETCH(QString, text);
    QCOMPARE(Charset::decode(bytes, Charset::Id(set)), text);
}

void TestPlatformText::encodeReplacesWhatTheSetCannotHold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("set");
    QTest::addColumn<QByteArray>("bytes");
    // Latin-1 has no euro sign, so it is replaced by '?' while the other letters pass through.
    QTest::newRow("latin1 euro") << QStringLiteral("a€b") << int(Charset::Latin1)
                                 << QByteArray("a?b");
    QTest::newRow("macroman e-acute, tilde-n")
        << QStringLiteral("éñ") << int(Charset::MacRoman) << QByteArray("\x8E\x96");
    QTest::newRow("macroman CJK") << QStringLiteral("\u4E2D") << int(Charset::MacRoman)
                                  << QByteArray("?");
    // The emoji takes two UTF-16 units in QString but yields a single '?', so replacement counts
    // characters, not units.
    QTest::newRow("emoji is one character")
        << QStringLiteral("x\U0001F600y") << int(Charset::Windows1252) << QByteArray("x?y");
}

void TestPlatformText::encodeReplacesWhatTheSetCannotHold() {
    QFETCH(QString, text);
    QFETCH(int, set);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Charset::encode(text, Charset::Id(set)), bytes);
}

void TestPlatformText::windows1252RoundTripsEveryByte() {
    QByteArray all;
    // Every byte value from 0 to 255, in order.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Decoding and then encoding must give back the same bytes, including the undefined ones.
    QCOMPARE(Charset::encode(Charset::decode(all, Charset::Windows1252), Charset::Windows1252),
             all);
}

void TestPlatformText::lines_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lf") << QByteArray("a\nb") << QStringList{"a", "b"};
    // A final line end adds no empty last line.
    QTest::newRow("lone cr") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("empty lines") << QByteArray("\n\r\n\rx") << QStringList{"", "", "", "x"};
    // Only CR followed by LF is one line end; LF followed by CR is two, with an empty line between
    // them.
    QTest::newRow("lf then cr is two ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("mixed ends") << QByteArray("a\rb\rc\nd\r\ne\r")
                                << QStringList{"a", "b", "c", "d", "e"};
    // Empty input gives no lines at all, not one empty line.
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestPlatformText::lines() {
    QFETCH(QByteArray, data);
    QFETCH(QStringList, lines);
    LineReader reader(data);
    QStringList got;
    // Filled by next() with each line, without its line end, until next() returns false.
    QByteArrayView line;
    while (reader.next(line))
        got.append(QString::fromLatin1(line));
    QCOMPARE(got, lines);
}

void TestPlatformText::childNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "B" << true;
    QTest::newRow("dots inside") << "a..b" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    // A name with an embedded NUL character is rejected.
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0)) << false;
}

void TestPlatformText::childNames() {
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(ChildName::isValid(name), valid);
}

void TestPlatformText::longLineCuts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QList<qsizetype>>("cuts");
    // Each kind of line end, including U+2029, starts the count again, so no line here exceeds 4
    // and nothing is cut.
    QTest::newRow("short lines") << "abcd\nabcd\r\nabcd\rabcd\u2029abcd" << 4 << QList<qsizetype>{};
    // With no blank, the cuts fall at the limit, at 4 and 8, leaving "abcd", "efgh" and "ij".
    QTest::newRow("no blank: at the limit") << "abcdefghij" << 4 << QList<qsizetype>{4, 8};
    // The blank sits at index 14, so the cut goes right after it at 15, inside the limit of 16.
    QTest::newRow("after a blank near the limit")
        << "abcdefghijklmn pqrstuvwxyz" << 16 << QList<qsizetype>{15};
    // The only blank, at index 9, is ignored and the cut falls at the limit of 16.
    QTest::newRow("a blank too far back")
        << "abcdefghi klmnopqrstuvwxyz" << 16 << QList<qsizetype>{16};
    // The newline at 10 starts a new line at 11, so the second cut is at 11 plus 8, which is 19.
    QTest::newRow("line ends start again")
        << "abcdefghij\nabcdefghij" << 8 << QList<qsizetype>{8, 19};
    // Each emoji takes two units; a cut at 3 would split the second pair, so the cuts fall at 2
    // and 4.
    QTest::newRow("never inside a pair")
        << "\U0001F600\U0001F600\U0001F600" << 3 << QList<qsizetype>{2, 4};
    QTest::newRow("never before a mark") << "abe\u0301fg" << 3 << QList<qsizetype>{2, 5};
}

// Where a text area cuts its long lines: every piece at most the limit long,
// a cut after a blank near it when there is one.
void TestPlatformText::longLineCuts() {
    QFETCH(QString, text);
    QFETCH(int, piece);
    QFETCH(QList<qsizetype>, cuts);
    QCOMPARE(LongLines::cuts(text, piece), cuts);
}

void TestPlatformText::frenchOfTheMachine_data() {
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("french");
    // French locales with a country keep their name; "fr" alone, any other language and C all give
    // fr_FR.
    QTest::newRow("Belgium") << "fr_BE"
                             << "fr_BE";
    QTest::newRow("Switzerland") << "fr_CH"
                                 << "fr_CH";
    QTest::newRow("Canada") << "fr_CA"
                            << "fr_CA";
    QTest::newRow("France") << "fr_FR"
                            << "fr_FR";
    QTest::newRow("French, no country") << "fr"
                                        << "fr_FR";
    QTest::newRow("English") << "en_US"
                             << "fr_FR";
    // German in Switzerland gives fr_FR, not fr_CH, so the language decides whether the country is
    // kept.
    QTest::newRow("German in Switzerland") << "de_CH"
                                           << "fr_FR";
    QTest::newRow("C") << "C"
                       << "fr_FR";
}

void TestPlatformText::frenchOfTheMachine() {
    QFETCH(QString, machine);
    QFETCH(QString, french);
    QCOMPARE(Translations::frenchLocale(QLocale(machine)).name(), french);
}

QTEST_GUILESS_MAIN(TestPlatformText)
#include "tst_platform_text.moc"
