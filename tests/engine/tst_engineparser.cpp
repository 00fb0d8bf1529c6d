// Framing and recognition of the player's output.

#include "engine/engineparser.h"

#include <QtTest>

// Feeds pieces of player output to LineFramer and finished lines to classifyLine, the two steps
// that turn raw text into a recognised answer. The framing tests check which lines come back from
// feed() and what stays in pending(), since a piece may end in the middle of a line. The classify
// tests take one whole line and check its kind together with the length or position read from it.
// The table-driven tests get their rows from the function of the same name ending in _data.
class TestEngineParser : public QObject
{
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void boundedLine();
    void classify_data();
    void classify();
    void positionAnswer_data();
    void positionAnswer();
};

void TestEngineParser::framing_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("pending");

    // The second piece ends no line, so "Starting pla" and "yback..." have to wait in the framer
    // until the lone line feed of the third piece completes them.
    QTest::newRow("split start line")
        << QStringList{"Playing a.mp3\nStarting pla", "yback...", "\n"}
        << QStringList{"Playing a.mp3", "Starting playback..."} << "";
    QTest::newRow("three lines and an unfinished fourth")
        << QStringList{"one\ntwo\nthree\nfou"} << QStringList{"one", "two", "three"} << "fou";
    QTest::newRow("carriage return is no line end")
        << QStringList{"A: 1.0\rA: 2.0\rANS_LENGTH=3.00\r\n"} << QStringList{"A: 1.0\rA: 2.0\rANS_LENGTH=3.00\r"} << "";
    QTest::newRow("empty lines kept") << QStringList{"\n\nx\n"} << QStringList{"", "", "x"} << "";
    QTest::newRow("nothing ended") << QStringList{"abc", "def"} << QStringList{} << "abcdef";
    QTest::newRow("line feed alone ends the pending line")
        << QStringList{"abc", "\n"} << QStringList{"abc"} << "";
}

void TestEngineParser::framing()
{
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, lines);
    QFETCH(QString, pending);
    LineFramer f;
    QStringList got;
    // The lists from all pieces are joined, so a row fixes the order of the lines but not which
    // feed() returned them.
    for (const QString &c : chunks)
        got += f.feed(c);
    QCOMPARE(got, lines);
    QCOMPARE(f.pending(), pending);
}

void TestEngineParser::boundedLine()
{
    // Output without line feeds keeps only the head of the line; the line
    // still ends, and is still recognised, at the next line feed.
    LineFramer f;
    QVERIFY(f.feed("Starting playback...").isEmpty());
    // About ten million characters without a line feed, far more than the framer may hold; no call
    // may return a line meanwhile.
    for (int i = 0; i < 10000; ++i)
        QVERIFY(f.feed(QString(1023, 'x')).isEmpty());
    QVERIFY(f.pending().size() <= LineFramer::MaxPending);
    const QStringList lines = f.feed("tail\nOK!\n");
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("Starting playback...xxx"));
    // The cast gives both sides the same type, which QCOMPARE needs. The length is exactly
    // MaxPending, so "tail" was dropped and not put on the end.
    QCOMPARE(lines[0].size(), int(LineFramer::MaxPending));
    QCOMPARE(lines[1], QString("OK!"));
    QCOMPARE(f.pending(), QString());

    // A full buffer takes no more, and the next line starts clean.
    QVERIFY(f.feed(QString(LineFramer::MaxPending + 10, 'y')).isEmpty());
    QCOMPARE(f.pending().size(), int(LineFramer::MaxPending));
    // value(1) gives an empty string when there is no second line, so a framer that lost "next"
    // fails the comparison instead of stopping the program on a bad index.
    QCOMPARE(f.feed("zz\nnext\n").value(1), QString("next"));
}

void TestEngineParser::classify_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("length");

    // The kinds travel through the table as int, which QtTest can store and print without the enum
    // being registered as a metatype.
    const int other = int(LineKind::Other);
    const int start = int(LineKind::StartingPlayback);
    const int ok = int(LineKind::Ok);
    const int len = int(LineKind::Length);
    QTest::newRow("start") << "Starting playback..." << start << 0;
    QTest::newRow("start with more") << "Starting playback...   now" << start << 0;
    QTest::newRow("start not at line start") << " Starting playback..." << other << 0;
    QTest::newRow("start wrong case") << "starting playback..." << other << 0;
    QTest::newRow("start cut") << "Starting playback.." << other << 0;
    QTest::newRow("ok") << "OK!" << ok << 0;
    QTest::newRow("ok lower") << "ok!" << other << 0;
    QTest::newRow("length") << "ANS_LENGTH=215.35" << len << 215;
    QTest::newRow("length zero") << "ANS_LENGTH=0.00" << len << 0;
    QTest::newRow("length hours") << "ANS_LENGTH=3723.50" << len << 3723;
    QTest::newRow("length short answer") << "ANS_LENGTH=12" << len << 0;
    QTest::newRow("length empty") << "ANS_LENGTH=" << len << 0;
    QTest::newRow("length not a number") << "ANS_LENGTH=abc.de" << len << 0;
    // The length is expected with two decimals, and the results fit cutting the last three
    // characters: "215.35" leaves 215, "42.5" leaves 4, and "215.35\r" leaves "215.", which is no
    // whole number and counts as 0.
    QTest::newRow("length one decimal") << "ANS_LENGTH=42.5" << len << 4;
    QTest::newRow("length with carriage return") << "ANS_LENGTH=215.35\r" << len << 0;
    QTest::newRow("other answer") << "ANS_volume=50.000000" << other << 0;
    // The length 6 is given because the text begins with a zero byte, where a plain C string would
    // end. The "OK!" inside must not count, as it is not at the line start.
    QTest::newRow("binary") << QString::fromLatin1("\x00\xff\x80OK!", 6) << other << 0;
}

void TestEngineParser::classify()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(int, length);
    const LineInfo info = classifyLine(line);
    QCOMPARE(int(info.kind), kind);
    QCOMPARE(info.length, length);
}

void TestEngineParser::positionAnswer_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("seconds");
    // The player prints one decimal; the whole seconds played count.
    QTest::newRow("one decimal") << "ANS_TIME_POSITION=81.9" << 81;
    QTest::newRow("start") << "ANS_TIME_POSITION=0.0" << 0;
    QTest::newRow("hours") << "ANS_TIME_POSITION=3723.5" << 3723;
    // Unlike the length, a position survives a trailing carriage return.
    QTest::newRow("carriage return") << "ANS_TIME_POSITION=12.0\r" << 12;
    QTest::newRow("not a number") << "ANS_TIME_POSITION=abc" << 0;
    // A position before the start counts as 0, not as -1.
    QTest::newRow("negative") << "ANS_TIME_POSITION=-1.5" << 0;
}

void TestEngineParser::positionAnswer()
{
    QFETCH(QString, line);
    QFETCH(int, seconds);
    const LineInfo info = classifyLine(line);
    QCOMPARE(int(info.kind), int(LineKind::Position));
    QCOMPARE(info.position, seconds);
    // A position line must leave the length at 0, so that the two numbers can't be taken for each
    // other.
    QCOMPARE(info.length, 0);
}

QTEST_GUILESS_MAIN(TestEngineParser)
#include "tst_engineparser.moc"
