/*
 * Checks the HPRIM header reader by loading the same bytes three ways: from a file, from memory,
 * and from the header prefix that headerLength cuts off. All three must give the same result code
 * and the same twelve fields, and the file load must also give the whole text decoded as
 * Windows-1252. A result of 0 means the text was read as HPRIM, 1 means it was read but is not
 * HPRIM, and -1 means it was not read. The data rows cover line-end styles, short files, postcode
 * and city splitting, birth dates and bytes outside ASCII. Other slots check unreadable paths, the
 * copy into a Patient, and how two-digit years depend on the year passed in.
 */
#include "data/Patient.h"
#include "data/hprim.h"
#include "platform/Charset.h"
#include "support/TestEnv.h"

#include <QTest>

#include <sys/stat.h>

namespace {

// The twelve identity fields, in file order of the record's meaning.
QStringList fields(const hprim& h) {
    // Position i in this list matches column i of kStandard and kNotHprim, which with() and every
    // data row rely on.
    return {h.fcodepatient,   h.fnom,         h.fprenom,   h.fadresseligne1,
            h.fadresseligne2, h.fcodepostal,  h.fville,    h.fnaissance,
            h.fsecu,          h.fdatedossier, h.femetteur, h.fdestinataire};
}

QByteArray joinLines(const QList<QByteArray>& lines, const QByteArray& end) {
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + end;
    return out;
}

QList<QByteArray> standardLines() {
    return {"C42",      "DUPONT", "jean-pierre", "12 rue Haute", "Bat B",         "75001 PARIS",
            "25/11/67", "16711",  "x",           "03/04/2024",   "  Dr Martin  ", " Dr Dest ",
            "Body"};
}

// Names are recapitalised, dates become yyyy-MM-dd, the sender is trimmed and the addressee keeps
// its blanks; for example, "25/11/67" read with kYear 2026 becomes "1967-11-25" because 67 is
// above 26.
const QStringList kStandard = {"C42",   "Dupont",     "Jean-Pierre", "12 rue Haute",
                               "Bat B", "75001",      "Paris",       "1967-11-25",
                               "16711", "2024-04-03", "Dr Martin",   " Dr Dest "};

QStringList with(QStringList l, int i, const QString& v) {
    l[i] = v;
    return l;
}

QList<QByteArray> withLine(QList<QByteArray> l, int i, const QByteArray& v) {
    l[i] = v;
    return l;
}

const QStringList kNotHprim = {"????", "????", "????", "", "", "", "", "", "", "", "", ""};

} // namespace

class TestHprim : public QObject {
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void unreadableItemsGiveMinusOne_data();
    void unreadableItemsGiveMinusOne();
    void loadfromhprimKeepsAddress3AndDoctor();
    void twoDigitYearsFollowTheGivenYear();

private:
    // The reader needs no application object: a temporary tree and the year.
    TestEnv env;
    // Two-digit years are resolved against this value rather than the clock, so the expected dates
    // in the data rows never shift.
    static constexpr int kYear = 2026;
};

void TestHprim::reading_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<QStringList>("expected");

    const auto std = standardLines();
    QTest::newRow("crlf") << joinLines(std, "\r\n") << qint64(0) << kStandard;
    QTest::newRow("lf") << joinLines(std, "\n") << qint64(0) << kStandard;
    QTest::newRow("cr") << joinLines(std, "\r") << qint64(0) << kStandard;
    // The three line-end styles are mixed in one file and the last line has no end, yet the reader
    // still finds all twelve fields.
    QTest::newRow("mixed, no end after last") << QByteArray("C42\r\nDUPONT\nJEAN-PIERRE\r12 rue "
                                                            "Haute\nBat B\n75001 PARIS\n25/11/67\n"
                                                            "16711\nx\n03/04/2024\n  Dr Martin  \n"
                                                            " Dr Dest ")
                                              << qint64(0) << kStandard;
    // Fewer than ten lines means not HPRIM (result 1), and every field is still reset to
    // kNotHprim.
    QTest::newRow("empty file") << QByteArray() << qint64(1) << kNotHprim;
    QTest::newRow("nine lines") << joinLines(std.mid(0, 9), "\n") << qint64(1) << kNotHprim;
    QStringList ten = kStandard;
    ten[10] = ten[11] = QString();
    // Ten lines are enough: the sender and addressee lines are absent, so those two fields stay
    // empty and the result is still 0.
    QTest::newRow("ten lines") << joinLines(std.mid(0, 10), "\n") << qint64(0) << ten;
    QTest::newRow("empty lines count") << joinLines(withLine(withLine(std, 3, ""), 4, ""), "\n")
                                       << qint64(0) << with(with(kStandard, 3, ""), 4, "");
    // The expected values show the postcode ending at the first blank, or taking the whole line
    // when there is none, while the city always starts at the seventh character; for example,
    // "7500 PARIS" gives "7500" and "Aris".
    QTest::newRow("four-digit postcode")
        << joinLines(withLine(std, 5, "7500 PARIS"), "\n") << qint64(0)
        << with(with(kStandard, 5, "7500"), 6, "Aris");
    QTest::newRow("line 6 without blank")
        << joinLines(withLine(std, 5, "75001PARIS"), "\n") << qint64(0)
        << with(with(kStandard, 5, "75001PARIS"), 6, "Aris");
    QTest::newRow("line 6 of six characters")
        << joinLines(withLine(std, 5, "75001 "), "\n") << qint64(0)
        << with(with(kStandard, 5, "75001"), 6, "");
    // A two-digit year needs a two-digit day and month, so "1/2/90" is dropped while "01/02/90"
    // and "1/2/1990" both give 1990-02-01; a dropped birth date still leaves the result at 0.
    QTest::newRow("birth 1/2/90 is too short")
        << joinLines(withLine(std, 6, "1/2/90"), "\n") << qint64(0) << with(kStandard, 7, "");
    QTest::newRow("birth 01/02/90") << joinLines(withLine(std, 6, "01/02/90"), "\n") << qint64(0)
                                    << with(kStandard, 7, "1990-02-01");
    QTest::newRow("birth 1/2/1990") << joinLines(withLine(std, 6, "1/2/1990"), "\n") << qint64(0)
                                    << with(kStandard, 7, "1990-02-01");
    // A year of 26 equals the last two digits of kYear and still counts as this century.
    QTest::newRow("birth 3/4/26 is this century") << joinLines(withLine(std, 6, "03/04/26"), "\n")
                                                  << qint64(0) << with(kStandard, 7, "2026-04-03");
    // Not HPRIM: line 10 stays as read, the sender and addressee too.
    const auto notHprim = [](const QString& line10) {
        return with(with(with(kNotHprim, 9, line10), 10, "Dr Martin"), 11, " Dr Dest ");
    };
    QTest::newRow("birth without slash")
        << joinLines(withLine(std, 6, "25-11-67"), "\n") << qint64(1) << notHprim("03/04/2024");
    QTest::newRow("date without slash")
        << joinLines(withLine(std, 9, "2024-04-03"), "\n") << qint64(1) << notHprim("2024-04-03");
    QTest::newRow("bytes 0x80 and 0xE9")
        << joinLines(withLine(withLine(std, 2, "\xE9LODIE"), 10, "\t\x80 Labo "), "\n") << qint64(0)
        << with(with(kStandard, 2, QStringLiteral("Élodie")), 10, QStringLiteral("€ Labo"));
}

void TestHprim::reading() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, result);
    QFETCH(QStringList, expected);

    const QString path = env.path("in/x.txt");
    TestEnv::writeFile(path, bytes);
    hprim fromFile;
    QCOMPARE(fromFile.LoadFromFile(path, kYear), result);
    QCOMPARE(fields(fromFile), expected);
    // The whole text, line ends exactly as in the file.
    QCOMPARE(fromFile.fTexte, Charset::decode(bytes, Charset::Windows1252));

    // LoadFromBytes must match LoadFromFile on the result code, on every field and on fTexte.
    hprim fromBytes;
    QCOMPARE(fromBytes.LoadFromBytes(bytes, kYear), result);
    QCOMPARE(fields(fromBytes), fields(fromFile));
    QCOMPARE(fromBytes.fTexte, fromFile.fTexte);

    // The rebuild reads a stored text's header from its first lines only.
    const QByteArray header = bytes.first(hprim::headerLength(bytes));
    hprim fromHeader;
    QCOMPARE(fromHeader.LoadFromBytes(header, kYear), result);
    QCOMPARE(fields(fromHeader), fields(fromFile));
    QVERIFY(!header.contains("Body"));
}

void TestHprim::unreadableItemsGiveMinusOne_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("fifo") << "fifo";
}

void TestHprim::unreadableItemsGiveMinusOne() {
    QFETCH(QString, kind);
    const QString path = env.path("unreadable/" + kind + ".txt");
    TestEnv::makeFolder(env.path("unreadable"));
    // A missing file, a folder and a named pipe with no writer must all return -1, and for the
    // pipe this means the read cannot wait for a writer, or the test would never finish.
    if (kind == "folder")
        TestEnv::makeFolder(path);
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    hprim h;
    // A value set before a failed load is still there afterwards, so -1 leaves the object as it
    // was.
    h.fnom = "kept";
    QCOMPARE(h.LoadFromFile(path, kYear), qint64(-1));
    QCOMPARE(h.fnom, QString("kept"));
    QVERIFY(h.fTexte.isEmpty() && h.fprenom.isEmpty());
}

void TestHprim::loadfromhprimKeepsAddress3AndDoctor() {
    hprim h;
    QCOMPARE(h.LoadFromBytes(joinLines(withLine(standardLines(), 4, ""), "\n"), kYear), qint64(0));
    Patient p;
    p.fadresse2 = "old";
    p.fadresse3 = "kept";
    p.fmtid = 7;
    p.loadfromhprim(h);
    QCOMPARE(p.fnom, QString("Dupont"));
    QCOMPARE(p.fprenom, QString("Jean-Pierre"));
    QCOMPARE(p.fdatenaissance, QString("1967-11-25"));
    QCOMPARE(p.fcp, QString("75001"));
    QCOMPARE(p.fville, QString("Paris"));
    QCOMPARE(p.fsecu, QString("16711"));
    QCOMPARE(p.fadresse1, QString("12 rue Haute"));
    QCOMPARE(p.fadresse2, QString());
    QCOMPARE(p.fadresse3, QString("kept"));
    QCOMPARE(p.fmtid, qint64(7));
}

void TestHprim::twoDigitYearsFollowTheGivenYear() {
    // The birth year 27 and the file year 30 both exceed 26, so in 2026 they go to the 1900s; in
    // 2030 both are at most 30 and go to the 2000s, which shows the cut-off is inclusive of the
    // given year's last two digits.
    const QByteArray bytes =
        joinLines(withLine(withLine(standardLines(), 6, "25/11/27"), 9, "03/04/30"), "\n");
    hprim in2026, in2030;
    QCOMPARE(in2026.LoadFromBytes(bytes, 2026), qint64(0));
    QCOMPARE(in2030.LoadFromBytes(bytes, 2030), qint64(0));
    QCOMPARE(in2026.fnaissance, QString("1927-11-25"));
    QCOMPARE(in2026.fdatedossier, QString("1930-04-03"));
    QCOMPARE(in2030.fnaissance, QString("2027-11-25"));
    QCOMPARE(in2030.fdatedossier, QString("2030-04-03"));
}

QTEST_GUILESS_MAIN(TestHprim)
#include "tst_hprim.moc"
