/*
 * Data-driven Qt Test cases for the app's free text, number and date helpers and for
 * App::ExtractXMLBlock. Each `*_data` slot declares named columns and rows, and QtTest then runs
 * the slot of the same name without the suffix once per row, with QFETCH reading that row's values
 * by column name. Only the date test builds a CoreFixture: it sets the fixture clock before asking
 * the app for the current year, so the two-digit-year pivot follows the row's clock year. The
 * other tests call the helpers directly and need no fixture.
 */
#include "app/App.h"
#include "platform/Helpers.h"
#include "support/CoreFixture.h"

#include <QTest>

// QtTest pairs each slot with the `_data` slot of the same base name. appendLineToChaine and
// extractXMLBlockBelowOneLeavesValue have no table and run once.
class TestAppHelpers : public QObject {
    Q_OBJECT
private slots:
    void apostrophes_data();
    void apostrophes();
    void spacendigits_data();
    void spacendigits();
    void strNDigits_data();
    void strNDigits();
    void leadingNumbers_data();
    void leadingNumbers();
    void dates_data();
    void dates();
    void titleCase_data();
    void titleCase();
    void appendLineToChaine();
    void extractXMLBlock_data();
    void extractXMLBlock();
    void extractXMLBlockBelowOneLeavesValue();
};

void TestAppHelpers::apostrophes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("readBack");
    // Each apostrophe is stored as ¬, and reading back restores it, so ordinary text survives a
    // round trip unchanged.
    QTest::newRow("two apostrophes")
        << QStringLiteral("l'été d'une femme") << QStringLiteral("l¬été d¬une femme")
        << QStringLiteral("l'été d'une femme");
    // A ¬ already present in the text is stored as is, so reading back turns it into an
    // apostrophe. The round trip is not exact for text that already contains ¬.
    QTest::newRow("stored sign of its own")
        << QStringLiteral("a¬b") << QStringLiteral("a¬b") << QStringLiteral("a'b");
    QTest::newRow("empty") << QString() << QString() << QString();
    // Quotes, semicolons, dashes, percent, underscore and backslash all pass through both
    // directions untouched; only the apostrophe is swapped.
    QTest::newRow("nothing else escaped")
        << QStringLiteral("\"x\" ; -- %_\\") << QStringLiteral("\"x\" ; -- %_\\")
        << QStringLiteral("\"x\" ; -- %_\\");
}

void TestAppHelpers::apostrophes() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, readBack);
    // sqltotext is applied to the expected stored column rather than to texttosql's output, so
    // each direction is checked on its own.
    QCOMPARE(::texttosql(text), stored);
    QCOMPARE(::sqltotext(stored), readBack);
}

void TestAppHelpers::spacendigits_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // The rows right-align to five characters by prepending spaces: "7" gets four, "1234" gets
    // one. Longer input is returned whole, not cut.
    QTest::newRow("one digit") << "7"
                               << "    7";
    QTest::newRow("four") << "1234"
                          << " 1234";
    QTest::newRow("five") << "12345"
                          << "12345";
    QTest::newRow("six, not cut") << "123456"
                                  << "123456";
    QTest::newRow("empty") << ""
                           << "     ";
    // Width is counted in QChars, so "éé" (two characters) gets three spaces.
    QTest::newRow("counts characters") << QStringLiteral("éé") << QStringLiteral("   éé");
}

void TestAppHelpers::spacendigits() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(::spacendigits(in), out);
}

void TestAppHelpers::strNDigits_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<qint64>("w");
    QTest::addColumn<QString>("out");
    // Zeros are prepended until the text reaches width w, and nothing is ever truncated: 123 at
    // width 2 stays "123".
    QTest::newRow("5,2") << qint64(5) << qint64(2) << "05";
    QTest::newRow("2026,4") << qint64(2026) << qint64(4) << "2026";
    QTest::newRow("123,2 not cut") << qint64(123) << qint64(2) << "123";
    QTest::newRow("0,4") << qint64(0) << qint64(4) << "0000";
    // The zeros go in front of the whole text, sign included: -5 at width 3 gives "0-5", not
    // "-05".
    QTest::newRow("-5,3 zeros before the sign") << qint64(-5) << qint64(3) << "0-5";
    // Padding stops at fourteen zeros, so 7 at width 20 gives fifteen characters instead of
    // twenty.
    QTest::newRow("7,20 at most fourteen zeros") << qint64(7) << qint64(20) << "000000000000007";
    QTest::newRow("width 0") << qint64(42) << qint64(0) << "42";
    QTest::newRow("negative width") << qint64(42) << qint64(-3) << "42";
}

void TestAppHelpers::strNDigits() {
    QFETCH(qint64, n);
    QFETCH(qint64, w);
    QFETCH(QString, out);
    QCOMPARE(::strNDigits(n, w), out);
}

void TestAppHelpers::leadingNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    // leadingNumber reads a decimal number at the start of the text and returns 0 when none is
    // found.
    QTest::newRow("digits") << "2026" << qint64(2026);
    QTest::newRow("leading zeros") << "007" << qint64(7);
    // Leading tabs, spaces and the no-break space U+00A0 are skipped before the number.
    QTest::newRow("blanks before") << QStringLiteral(" \t\u00A07x") << qint64(7);
    QTest::newRow("signs") << "-5/3" << qint64(-5);
    QTest::newRow("plus") << "+12" << qint64(12);
    QTest::newRow("minus zero") << "-0" << qint64(0);
    // Only one sign is accepted, so "+-1" reads 0.
    QTest::newRow("two signs") << "+-1" << qint64(0);
    QTest::newRow("sign alone") << "-" << qint64(0);
    // The fraction is truncated toward zero, so 3.9 gives 3 and -3.9 gives -3.
    QTest::newRow("fraction dropped") << "3.9" << qint64(3);
    QTest::newRow("negative fraction") << "-3.9" << qint64(-3);
    QTest::newRow("fraction only") << ".5" << qint64(0);
    QTest::newRow("point without fraction") << "5." << qint64(5);
    // Twenty nines after the point round up to 1 before truncation, which means the text is read
    // as a double first.
    QTest::newRow("fraction rounding up") << "0.99999999999999999999" << qint64(1);
    QTest::newRow("exponent") << "1e3" << qint64(1000);
    QTest::newRow("exponent with fraction") << "1.5E2/" << qint64(150);
    // Exponents apply before truncation: 25e-1 is 2.5, which gives 2. An exponent with no digits
    // is ignored and leaves the mantissa.
    QTest::newRow("negative exponent") << "25e-1" << qint64(2);
    QTest::newRow("exponent without digits") << "4e" << qint64(4);
    QTest::newRow("exponent sign without digits") << "4e+x" << qint64(4);
    QTest::newRow("fifteen digits") << "123456789012345" << qint64(123456789012345);
    QTest::newRow("sixteen digits") << "1234567890123456" << qint64(1234567890123456);
    // Magnitudes are capped at 2^53 = 9007199254740992. 9007199254740993 lands there, and so do
    // twenty nines and 1e400, with the sign kept for negatives.
    QTest::newRow("past 2^53") << "9007199254740993" << qint64(9007199254740992);
    QTest::newRow("twenty digits") << "99999999999999999999" << qint64(9007199254740992);
    QTest::newRow("twenty digits negative") << "-99999999999999999999" << qint64(-9007199254740992);
    QTest::newRow("overflowing exponent") << "1e400" << qint64(9007199254740992);
    // Reading stops at the first character that cannot continue the number. "1 000" gives 1,
    // "0x10" gives 0, and fullwidth or Arabic-Indic digits are not read at all.
    QTest::newRow("blank inside") << "1 000" << qint64(1);
    QTest::newRow("hexadecimal") << "0x10" << qint64(0);
    QTest::newRow("other digits") << QStringLiteral("\uFF11\u0663") << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("blanks") << "   " << qint64(0);
    QTest::newRow("letters") << "abc" << qint64(0);
}

void TestAppHelpers::leadingNumbers() {
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(leadingNumber(text), value);
}

void TestAppHelpers::dates_data() {
    QTest::addColumn<int>("clockYear");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // conformerdate turns d/m/y into year-month-day. Two-digit years pivot on the current year:
    // with 2026, 26 gives 2026 and 27 gives 1927. With 2030, 30 gives 2030 and 31 gives 1931.
    QTest::newRow("2026 67") << 2026 << "25/11/67"
                             << "1967-11-25";
    QTest::newRow("2026 26") << 2026 << "3/4/26"
                             << "2026-04-03";
    QTest::newRow("2026 27") << 2026 << "3/4/27"
                             << "1927-04-03";
    QTest::newRow("2026 00") << 2026 << "1/1/00"
                             << "2000-01-01";
    QTest::newRow("2026 99") << 2026 << "1/1/99"
                             << "1999-01-01";
    QTest::newRow("2026 four digits") << 2026 << "01/02/1985"
                                      << "1985-02-01";
    // Years of three or more digits are kept as written and zero-padded to four: 123 gives 0123,
    // and 100 is not treated as two-digit.
    QTest::newRow("2026 year 123") << 2026 << "1/2/123"
                                   << "0123-02-01";
    QTest::newRow("2026 year 100 kept") << 2026 << "1/2/100"
                                        << "0100-02-01";
    // Day and month are not range-checked: month 13 passes through.
    QTest::newRow("2026 not validated") << 2026 << "31/13/2000"
                                        << "2000-13-31";
    // Missing or unreadable fields read as 0, and year 0 becomes 2000. So "12/05", "" and "x/y/z"
    // all give year 2000.
    QTest::newRow("2026 no year") << 2026 << "12/05"
                                  << "2000-05-12";
    QTest::newRow("2026 empty") << 2026 << ""
                                << "2000-00-00";
    QTest::newRow("2026 after third slash ignored") << 2026 << "1/2/1990/7"
                                                    << "1990-02-01";
    // Each field goes through the same leading-number reading, so blanks are skipped, 3.9 becomes
    // day 3 and 1e3 becomes year 1000.
    QTest::newRow("2026 fraction and blanks") << 2026 << " 3.9/ 4/ 1990"
                                              << "1990-04-03";
    QTest::newRow("2026 letters read 0") << 2026 << "x/y/z"
                                         << "2000-00-00";
    QTest::newRow("2026 blanks around fields") << 2026 << " 1 / 2 / 3 "
                                               << "2003-02-01";
    QTest::newRow("2026 empty fields") << 2026 << "//"
                                       << "2000-00-00";
    QTest::newRow("2026 trailing slash") << 2026 << "1/2/"
                                         << "2000-02-01";
    // A negative year is not rejected: -5 gives 1995. A negative day is printed with its sign,
    // giving "--1".
    QTest::newRow("2026 negative year") << 2026 << "1/2/-5"
                                        << "1995-02-01";
    QTest::newRow("2026 negative day") << 2026 << "-1/2/1990"
                                       << "1990-02--1";
    QTest::newRow("2026 exponent year") << 2026 << "1/2/1e3"
                                        << "1000-02-01";
    QTest::newRow("2026 huge year") << 2026 << "1/2/99999999999999999999"
                                    << "9007199254740992-02-01";
    // Without a slash the whole text is taken as the day, and month and year fall back to 00 and
    // 2000.
    QTest::newRow("2026 no slash") << 2026 << "25111967"
                                   << "2000-00-25111967";
    QTest::newRow("2030 30") << 2030 << "3/4/30"
                             << "2030-04-03";
    QTest::newRow("2030 31") << 2030 << "3/4/31"
                             << "1931-04-03";
    QTest::newRow("2030 27") << 2030 << "3/4/27"
                             << "2027-04-03";
}

void TestAppHelpers::dates() {
    QFETCH(int, clockYear);
    QFETCH(QString, in);
    QFETCH(QString, out);
    CoreFixture f;
    // The clock is set to noon on 15 June of the row's year, so currentYear() returns clockYear
    // and moves the pivot.
    f.clock.fNow = QDateTime(QDate(clockYear, 6, 15), QTime(12, 0));
    QCOMPARE(conformerdate(in, f.app.currentYear()), out);
}

void TestAppHelpers::titleCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("simple") << "jean"
                            << "Jean";
    QTest::newRow("accented") << QStringLiteral("élodie") << QStringLiteral("Élodie");
    QTest::newRow("inner accent") << QStringLiteral("hélène") << QStringLiteral("Hélène");
    QTest::newRow("hyphen") << "jean-pierre"
                            << "Jean-Pierre";
    // A capital follows a hyphen and an apostrophe as well as a blank. Runs of blanks are kept,
    // and digits are left alone.
    QTest::newRow("apostrophe") << "d'artagnan"
                                << "D'Artagnan";
    QTest::newRow("several words") << "de la fontaine"
                                   << "De La Fontaine";
    QTest::newRow("blanks kept") << "  marie  claire "
                                 << "  Marie  Claire ";
    QTest::newRow("digits") << "rue du 8 mai"
                            << "Rue Du 8 Mai";
    QTest::newRow("cedilla") << QStringLiteral("ça") << QStringLiteral("Ça");
    QTest::newRow("empty") << ""
                           << "";
}

void TestAppHelpers::titleCase() {
    QFETCH(QString, name);
    QFETCH(QString, canonical);
    // The name is tried in four spellings: as given, all upper, all lower, and first letter only
    // capitalised. Every spelling must map to the same canonical form.
    const QString initialCap = name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1);
    for (const QString& written : {name, name.toUpper(), name.toLower(), initialCap}) {
        QCOMPARE(::conformerstring(written), canonical);
        // conformerstring and MyUpperCase are expected to agree on every spelling.
        QCOMPARE(::MyUpperCase(written), canonical);
    }
    // The canonical form must map to itself, so applying either helper twice changes nothing.
    QCOMPARE(::conformerstring(canonical), canonical);
    QCOMPARE(::MyUpperCase(canonical), canonical);
}

void TestAppHelpers::appendLineToChaine() {
    QString chaine;
    // Empty lines are dropped, and each non-empty line is appended with a trailing newline.
    for (const char* line : {"premier", "", "second", "", "troisième"})
        ::AppendLineToChaine(QString::fromUtf8(line), chaine);
    QCOMPARE(chaine, QStringLiteral("premier\nsecond\ntroisième\n"));

    // A line of blanks is not treated as empty: it is appended with its newline after the existing
    // text.
    QString blanks = QStringLiteral("a\n");
    ::AppendLineToChaine(QStringLiteral("  "), blanks);
    QCOMPARE(blanks, QStringLiteral("a\n  \n"));
}

void TestAppHelpers::extractXMLBlock_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    // The value is the text between the end of the n-th start tag and the next closing tag, with n
    // counted from 1.
    QTest::newRow("plain") << "<DATAFOLDER>/x/y</DATAFOLDER>" << 1 << true << "/x/y";
    QTest::newRow("surrounded") << "intro <a>1</a>\n<DATAFOLDER>/d</DATAFOLDER> rest" << 1 << true
                                << "/d";
    // Attributes in the start tag are skipped up to its '>'.
    QTest::newRow("attributes") << "<DATAFOLDER kind=\"disk\">/d</DATAFOLDER>" << 1 << true << "/d";
    // The start tag is matched by prefix only, so "<DATAFOLDERS>" is taken as a DATAFOLDER
    // element.
    QTest::newRow("prefix matches a longer tag")
        << "<DATAFOLDERS>/s</DATAFOLDER>" << 1 << true << "/s";
    // Blanks and line breaks inside the element are returned verbatim, not trimmed.
    QTest::newRow("blanks and line breaks kept")
        << "<DATAFOLDER> /d \n</DATAFOLDER>" << 1 << true << " /d \n";
    QTest::newRow("empty element") << "<DATAFOLDER></DATAFOLDER>" << 1 << true << "";
    QTest::newRow("first of several")
        << "<DATAFOLDER>/a</DATAFOLDER><DATAFOLDER>/b</DATAFOLDER>" << 1 << true << "/a";
    QTest::newRow("second of two")
        << "<DATAFOLDER>/a</DATAFOLDER><DATAFOLDER>/b</DATAFOLDER>" << 2 << true << "/b";
    // Asking for the second element when only one exists returns false.
    QTest::newRow("second of one") << "<DATAFOLDER>/a</DATAFOLDER>" << 2 << false << "";
    QTest::newRow("no closing tag") << "<DATAFOLDER>/a" << 1 << false << "";
    QTest::newRow("no start tag") << "/a</DATAFOLDER>" << 1 << false << "";
    QTest::newRow("start tag never ends") << "<DATAFOLDER /a</DATAFOLDER" << 1 << false << "";
    // When the closing tag appears before the start tag's '>', the row expects true with an empty
    // value.
    QTest::newRow("closing tag before the start tag's >")
        << "<DATAFOLDER </DATAFOLDER> tail>x" << 1 << true << "";
    // Tag names are matched case-sensitively.
    QTest::newRow("case matters") << "<datafolder>/a</datafolder>" << 1 << false << "";
    QTest::newRow("empty source") << "" << 1 << false << "";
}

void TestAppHelpers::extractXMLBlock() {
    QFETCH(QString, source);
    QFETCH(int, n);
    QFETCH(bool, found);
    QFETCH(QString, value);
    // out starts non-empty, so the rows show that a failed search with n of at least 1 still
    // resets out to the empty string.
    QString out = QStringLiteral("previous");
    QCOMPARE(App::ExtractXMLBlock(source, QStringLiteral("DATAFOLDER"), n, out), found);
    QCOMPARE(out, value);
}

void TestAppHelpers::extractXMLBlockBelowOneLeavesValue() {
    const QString source = QStringLiteral("<DATAFOLDER>/a</DATAFOLDER>");
    // For n of 0 or -1 the call returns false and leaves out exactly as it was, unlike the failing
    // rows above.
    for (qint64 n : {qint64(0), qint64(-1)}) {
        QString out = QStringLiteral("previous");
        QVERIFY(!App::ExtractXMLBlock(source, QStringLiteral("DATAFOLDER"), n, out));
        QCOMPARE(out, QStringLiteral("previous"));
    }
}

// The macro supplies main with a non-GUI application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAppHelpers)
#include "tst_app_helpers.moc"
