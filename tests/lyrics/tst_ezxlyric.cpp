// The lyric widget: reading LRC files, choosing the current line, painting.

#include "lyrics/ezxlyric.h"
#include "lyricreference.h"

#include "common/hostilefiles.h"
#include "common/testutil.h"
#include "settings/keys.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The blank entries at time 0 and at the far end that go with timed lyrics, in the form entries()
// prints them. Lines with a negative time sort before Begin, so it isn't necessarily the first
// entry.
const QString Begin = QStringLiteral("0|");
const QString End = QStringLiteral("268435455|");

// Options as "key=value" pairs separated by ";".
void setOptions(const QString &options)
{
    OptionConfig config;
    // Empty parts must be skipped, because sameAsReference() can pass ";textcodec=1" when it picks
    // no length limit. Only the named keys are written, so a second call in the same test adds to
    // the first; paintSmallWidget() relies on that.
    for (const QString &pair : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The split is at the first "=", so "Clength=" stores an empty value, which is a different
        // case from not writing the key.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        config.writeEntry(pair.left(eq), pair.mid(eq + 1));
    }
}

// Seventeen significant digits tell any two doubles apart, so comparing these strings compares the
// times exactly. Times that binary holds exactly, such as 12.5, still print short, and the
// expected lists are written with such times for that reason.
QStringList entries(const LyricList &list)
{
    QStringList out;
    for (const LyricLine &line : list)
        out << QString::number(line.time, 'g', 17) + QLatin1Char('|') + line.text;
    return out;
}

QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// Writes the file and loads it into a fresh widget built after the options.
std::unique_ptr<ezxLyricWidget> loaded(const QByteArray &bytes, const QString &options = {})
{
    setOptions(options);
    testutil::writeFile("song.lrc", bytes);
    auto widget = std::make_unique<ezxLyricWidget>();
    // A failed load comes back as null, so callers have to check the pointer before they use the
    // widget.
    if (widget->load("song.lrc") != 0)
        return nullptr;
    return widget;
}

// Silences the loader's diagnostics while random files are read.
class QuietWarnings
{
public:
    // While this handler is installed, messages don't reach QtTest's own one, so the
    // failOnWarning() set in init() has no effect on them. The destructor puts the earlier handler
    // back, which ties the silence to the scope of the object.
    QuietWarnings()
        : m_previous(qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                               const QString &) {}))
    {
    }
    ~QuietWarnings() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous;
};

// Pixels of a band of rows, by the colour they lean to (text is antialiased,
// so only the dominant channel is asked for).
using PixelTest = std::function<bool(QColor)>;
// The lead of 100 counts the inside of a letter and the stronger part of its soft edge: on white,
// a half-covered red pixel of about (255, 128, 128) passes and a faint (255, 200, 200) doesn't.
// White and grey pass none of the three colour tests.
const PixelTest Reddish = [](QColor c) { return c.red() - c.green() > 100 && c.red() - c.blue() > 100; };
const PixelTest Greenish = [](QColor c) { return c.green() - c.red() > 100 && c.green() - c.blue() > 100; };
const PixelTest Bluish = [](QColor c) { return c.blue() - c.red() > 100 && c.blue() - c.green() > 100; };
// The brightest channel has to be low, so pure red or blue text isn't taken for dark text.
const PixelTest Dark = [](QColor c) { return qMax(c.red(), qMax(c.green(), c.blue())) < 100; };

// Both ends of the rows and columns are included, and a right edge of -1 means the last column.
// Rows outside the image are cut off, so a band that lies wholly outside counts 0. The left edge
// isn't clamped and has to be 0 or more.
int countIn(const QImage &image, int top, int bottom, const PixelTest &test, int left = 0,
            int right = -1)
{
    top = qMax(top, 0);
    bottom = qMin(bottom, image.height() - 1);
    right = right < 0 ? image.width() - 1 : qMin(right, image.width() - 1);
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// A time tag with seconds of random digits, a decimal point anywhere (or
// none), now and then a sign, an exponent or blanks.
QString randomTimeTag(QRandomGenerator &rng)
{
    QString seconds;
    // Between 0 and 18 digits, so the seconds can also be empty.
    for (int i = rng.bounded(19); i > 0; --i)
        seconds += QChar('0' + rng.bounded(10));
    // Three times out of four a point goes in; the extra 1 in the bound lets it land behind the
    // last digit as well as before the first.
    if (rng.bounded(4))
        seconds.insert(rng.bounded(int(seconds.size()) + 1), '.');
    // The repeated empty strings are weights: four picks in nine leave the number as it is. Signs
    // and the blank go in front and exponents behind, so "1.25" with "e2" reads as 125 seconds.
    const QStringList odd = {"", "", "", "", "-", "+", " ", "e2", "e-3"};
    const QString extra = odd.at(rng.bounded(int(odd.size())));
    if (extra.startsWith('e'))
        seconds += extra;
    else
        seconds.prepend(extra);
    return QString("[%1:%2]").arg(rng.bounded(3)).arg(seconds);
}

// The T colour is the current line's and the B colour that of the other lines, so red ink marks
// the current line in the paint tests and blue ink its neighbours.
const QString RedAndBlue = QStringLiteral(
    "TColorR=255;TColorG=0;TColorB=0;BColorR=0;BColorG=0;BColorB=255");

} // namespace

// QtTest calls init() and cleanup() around every data row, so a row doesn't see the settings or
// files of the row before. Most cases go through loaded() or painted(), which write the options,
// load a file and hand back the widget; the rest build the widget themselves, because they load no
// file, expect the load to fail or compare it with the reference.
class TestEzxLyric : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parse_data();
    void parse();
    void codec_data();
    void codec();
    void encodings_data();
    void encodings();
    void missingFile();
    void hostileFiles_data();
    void hostileFiles();
    void tagText_data();
    void tagText();
    void tagTimed_data();
    void tagTimed();
    void seekTo_data();
    void seekTo();
    void sameAsReference();
    void fontSize_data();
    void fontSize();
    void paintColumn();
    void paintSmallWidget();
    void paintMissingColours();
    void paintCut();
    void paintColoursLive();
    void paintStatic();

private:
    // A widget of the given size with white background, loaded and sought.
    std::unique_ptr<ezxLyricWidget> painted(const QString &lrc, QSize size, int seconds,
                                            const QString &options = RedAndBlue);
    // The rows where capital letters drawn on this baseline leave ink.
    QPair<int, int> band(const ezxLyricWidget &w, int baseline) const
    {
        // Capitals have no part below the baseline, so the band ends one row above it. With
        // baseline 60 and a cap height of 10 the rows are 51 to 59, which keeps clear of the lines
        // above and below.
        return {baseline - QFontMetrics(w.font()).capHeight() + 1, baseline - 1};
    }

    std::unique_ptr<testutil::TempAppDir> m_dir;
};

void TestEzxLyric::init()
{
    m_dir = std::make_unique<testutil::TempAppDir>();
    // Any warning that a test hasn't announced with ignoreMessage() fails it. The setting lasts
    // for one test function only, which is why it is made here and not once for the whole class.
    QTest::failOnWarning(QRegularExpression(".*"));
}

void TestEzxLyric::cleanup()
{
    // Dropped here because the assignment in init() would build the next directory before
    // destroying the old one.
    m_dir.reset();
}

void TestEzxLyric::parse_data()
{
    // The expected entries are in the form of entries(), the warnings are the full message texts
    // in order with their line feeds, and the tags are title, artist, album and author joined by
    // bars, so "|||" means that all four are empty.
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("lrc");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("tags");

    // The odd length of 25 shows how a half is rounded when the line is split: 12 characters and
    // then 13.
    const QString wide = QString::fromUtf8("我们一起唱首歌吧").repeated(4).left(25);
    const QString narrow = QStringLiteral("abcdefghij").repeated(9);   // 90 characters
    const QString nineteen = narrow.left(19);
    const QString none;

    QTest::newRow("two tags on a line") << none << "[00:12.50][01:05.00]Hello\n"
        << QStringList{Begin, "12.5|Hello", "65|Hello", End} << QStringList() << "|||";
    QTest::newRow("no fraction") << none << "[01:02]Hi"
        << QStringList{Begin, "62|Hi", End} << QStringList() << "|||";
    // The third field is ignored and not read as a fraction: 1 * 60 + 2 = 62.
    QTest::newRow("three fields") << none << "[01:02:03]Hi"
        << QStringList{Begin, "62|Hi", End} << QStringList() << "|||";
    QTest::newRow("text tags") << none << "[ti:Song]\n[ar:Singer]\n[al:Album]\n[by:Me]\n[ti:Last]"
        << QStringList{Begin, End} << QStringList() << "Last|Singer|Album|Me";
    // Tag names are matched with their case, so this one is reported as unknown and leaves the
    // title empty.
    QTest::newRow("upper-case tag") << none << "[TI:Song]"
        << QStringList{Begin, End} << QStringList{"unKnown section: TI -- Song\n"} << "|||";
    // A positive offset shows every line earlier, wherever the tag stands.
    QTest::newRow("offset at the start") << none << "[offset:500]\n[00:01.00]A\n[00:02]B"
        << QStringList{Begin, "0.5|A", "1.5|B", End} << QStringList() << "|||";
    // A negative offset shows lines later: 1 + 1.5 = 2.5 and 3 + 1.5 = 4.5. The tag comes last, so
    // no line can get its final time before the whole file is read.
    QTest::newRow("offset at the end") << none << "[00:01.00]A\n[00:03]B\n[offset:-1500]\n"
        << QStringList{Begin, "2.5|A", "4.5|B", End} << QStringList() << "|||";
    // The offset tag between two time tags neither ends the run of tags nor applies only to the
    // tags after it: 1 - 0.25 = 0.75 and 2 - 0.25 = 1.75.
    QTest::newRow("offset on a timed line") << none << "[00:01.00][offset:+250][00:02]A"
        << QStringList{Begin, "0.75|A", "1.75|A", End} << QStringList() << "|||";
    // Moved before the start, lines show from the start, in file order;
    // a time before the start in the file itself moves on as well.
    QTest::newRow("offset before zero") << none << "[offset:2000]\n[00:01]A\n[00:00]Z\n[-1:00]N"
        << QStringList{"-62|N", Begin, "0|A", "0|Z", End} << QStringList() << "|||";
    QTest::newRow("last offset counts") << none << "[offset:100]\n[00:01]A\n[offset: 500 ]"
        << QStringList{Begin, "0.5|A", End} << QStringList() << "|||";
    // None of these values changes the offset, so the line stays at 1. The last one has 17 digits
    // and would still fit a 64-bit integer; it is refused for its length.
    QTest::newRow("offset unreadable") << none
        << "[offset:abc]\n[offset:1.5]\n[offset:]\n[offset:99999999999999999]\n[00:01.00]A"
        << QStringList{Begin, "1|A", End}
        << QStringList{"unKnown section: offset -- abc\n", "unKnown section: offset -- 1.5\n",
                       "unKnown section: offset -- \n",
                       "unKnown section: offset -- 99999999999999999\n"}
        << "|||";
    QTest::newRow("bad tag before a time") << none << "[xx:yy][00:03]Text"
        << QStringList{Begin, "3|Text", End} << QStringList{"unKnown section: xx -- yy\n"}
        << "|||";
    // "nan" and "inf" can be read as numbers, so a successful conversion isn't enough. NaN
    // compares false with every time and would have no place in a sorted list; 1e400 is beyond the
    // range of a double.
    QTest::newRow("seconds not finite") << none << "[00:nan]A\n[00:inf]B\n[00:1e400]C"
        << QStringList{Begin, End}
        << QStringList{"unKnown section: 00 -- nan\n", "unKnown section: 00 -- inf\n",
                       "unKnown section: 00 -- 1e400\n"}
        << "|||";
    QTest::newRow("no tag, tag after text") << none << "Just text\nText [00:01.00]\n"
        << QStringList{Begin, End} << QStringList() << "|||";
    QTest::newRow("tag inside text") << none << "[00:01.00]Hi[00:02.00]"
        << QStringList{Begin, "1|Hi[00:02.00]", End} << QStringList() << "|||";
    QTest::newRow("bare tag") << none << "[00:10.00]"
        << QStringList{Begin, "10|", End} << QStringList() << "|||";
    // The empty brackets vanish but end the reading of tags, so the valid tag behind them is shown
    // as text.
    QTest::newRow("empty tag ends the tags") << none << "[00:01][][00:02]X"
        << QStringList{Begin, "1|[00:02]X", End} << QStringList() << "|||";
    // Blanks around the whole line are dropped before the tags are read; those between the last
    // tag and the words are kept.
    QTest::newRow("leading blanks") << none << "   [00:01.00]  Hi  "
        << QStringList{Begin, "1|  Hi", End} << QStringList() << "|||";
    QTest::newRow("equal times in file order") << none
        << "[00:05.00]First\n[00:00.00]Zero\n[00:05.00]Second\n"
        << QStringList{Begin, "0|Zero", "5|First", "5|Second", End} << QStringList() << "|||";
    // The seconds are added to the negative minutes: -60 + 30 = -30, which sorts before the blank
    // start entry.
    QTest::newRow("negative minutes") << none << "[-1:30]Early"
        << QStringList{"-30|Early", Begin, End} << QStringList() << "|||";
    // A line whose only bracket never closes has no time and gives no entry. Behind a valid tag
    // the same open bracket is ordinary text.
    QTest::newRow("open bracket without close") << none
        << "[00:01\n[00:04.00][abc\n[00:05]After"
        << QStringList{Begin, "4|[abc", "5|After", End} << QStringList() << "|||";
    QTest::newRow("crlf line ends") << none << "[00:01.00]One\r\n\r\n[00:02.00]Two\r\n"
        << QStringList{Begin, "1|One", "2|Two", End} << QStringList() << "|||";
    QTest::newRow("empty file") << none << ""
        << QStringList{Begin, End} << QStringList() << "|||";
    QTest::newRow("blank lines only") << none << "\n  \n\t\r\n"
        << QStringList{Begin, End} << QStringList() << "|||";

    // A wide text splits once it reaches the limit: 25 is past 10, and 25 / 2 gives 12 characters,
    // then the other 13.
    QTest::newRow("Clength 10, wide 25") << "Clength=10" << "[00:01]" + wide
        << QStringList{Begin, "1|" + wide.left(12), "1|" + wide.mid(12), End}
        << QStringList() << "|||";
    // Exactly at the limit the line is split already; it would need 9 characters to stay whole.
    QTest::newRow("Clength 10, wide 10") << "Clength=10" << "[00:01]" + wide.left(10)
        << QStringList{Begin, "1|" + wide.left(5), "1|" + wide.mid(5, 5), End}
        << QStringList() << "|||";
    // Narrow text gets twice the limit, so 19 characters are still below 20 and stay on one line.
    QTest::newRow("Clength 10, narrow 19") << "Clength=10" << "[00:01]" + nineteen
        << QStringList{Begin, "1|" + nineteen, End} << QStringList() << "|||";
    // The first half has no cap but the second one holds at most 30 characters: of 90, the first
    // 45 and the next 30 are kept and the last 15 are dropped.
    QTest::newRow("Clength 10, narrow 90") << "Clength=10" << "[00:01]" + narrow
        << QStringList{Begin, "1|" + narrow.left(45), "1|" + narrow.mid(45, 30), End}
        << QStringList() << "|||";
    // Both halves carry the same time, so their order rests on ties keeping the order of
    // insertion. The times themselves are sorted although the tags stand the other way round.
    QTest::newRow("Clength 10, two tags, split") << "Clength=10" << "[00:02][00:01]" + wide
        << QStringList{Begin, "1|" + wide.left(12), "1|" + wide.mid(12),
                       "2|" + wide.left(12), "2|" + wide.mid(12), End}
        << QStringList() << "|||";
    QTest::newRow("Clength absent") << none << "[00:01]" + narrow + "\n[00:02]" + wide
        << QStringList{Begin, "1|" + narrow, "2|" + wide, End} << QStringList() << "|||";
    // An empty value counts as no limit, like an absent key, whereas text that is no number counts
    // as 0 in the last row.
    QTest::newRow("Clength empty") << "Clength=" << "[00:01]" + narrow
        << QStringList{Begin, "1|" + narrow, End} << QStringList() << "|||";
    // With limit 0 every length reaches the threshold, so even the blank line is split, into two
    // blank entries.
    QTest::newRow("Clength 0") << "Clength=0" << "[00:01]Hi\n[00:02]"
        << QStringList{Begin, "1|H", "1|i", "2|", "2|", End} << QStringList() << "|||";
    QTest::newRow("Clength not a number") << "Clength=abc" << "[00:01]Hi"
        << QStringList{Begin, "1|H", "1|i", End} << QStringList() << "|||";
}

void TestEzxLyric::parse()
{
    QFETCH(QString, options);
    QFETCH(QString, lrc);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, warnings);
    QFETCH(QString, tags);

    // The announcements must come before the load, and QtTest also fails the test if an announced
    // message never arrives. The list therefore checks for missing warnings as well as for extra
    // ones.
    for (const QString &warning : std::as_const(warnings))
        QTest::ignoreMessage(QtWarningMsg, warning.toUtf8().constData());
    const auto w = loaded(gbk(lrc), options);
    QVERIFY(w);
    QCOMPARE(entries(w->lyrics()), expected);
    const LyricTags &t = w->tags();
    QCOMPARE(QStringList({t.title, t.artist, t.album, t.author}).join('|'), tags);
}

void TestEzxLyric::codec_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("readable");

    // "你好世界" as the encoders of the two code pages write it.
    const QByteArray gbkBytes = QByteArray::fromHex("c4e3bac3cac0bde7");
    const QByteArray big5Bytes = QByteArray::fromHex("a741a66ea540acc9");
    QTest::newRow("GBK by default") << gbkBytes << QString() << true;
    QTest::newRow("GBK, textcodec off") << gbkBytes << "textcodec=0" << true;
    QTest::newRow("Big5, textcodec on") << big5Bytes << "textcodec=1" << true;
    QTest::newRow("Big5, textcodec off: told by its bytes") << big5Bytes << "textcodec=0" << true;
    QTest::newRow("GBK, textcodec on: told by its bytes") << gbkBytes << "textcodec=1" << true;
}

void TestEzxLyric::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QStringList>("expected");   // the title, then the entries

    // One song in Chinese and Latin: in traditional characters for Big5 and
    // the UTF forms, in simplified ones for GBK.
    const QStringList traditional = {
        "月亮代表我的心", "你問我愛你有多深 love", "我愛你有幾分 (part 2)",
        "我的情也真 我的愛也真", "Moon 月亮代表我的心"};
    const QStringList simplified = {
        "月亮代表我的心", "你问我爱你有多深 love", "我爱你有几分 (part 2)",
        "我的情也真 我的爱也真", "Moon 月亮代表我的心"};
    // Characters GBK lacks: extension A and B ideographs (four bytes each
    // in GB18030) and the euro sign.
    const QStringList rare = {"一二三", "㐀 and 𠀀 in one line", "价格 5 €, 一二三四五",
                              "后来 𠀁𠀂 我总算学会了", "end"};
    const QStringList western = {"Café", "Déjà vu, très bien", "l’œuvre “quoted”",
                                 "naïve € 5", "fin"};
    // The first string becomes the title and string i a line at 4 * i + 0.5 seconds, so five
    // strings give a title and lines at 4.5, 8.5, 12.5 and 16.5.
    const auto song = [](const QStringList &lines, const char *lineEnd) {
        QString text = "[ti:" + lines.first() + "]" + lineEnd;
        for (int i = 1; i < lines.size(); ++i)
            text += QString::asprintf("[00:%02d.50]", i * 4) + lines.at(i) + lineEnd;
        return text;
    };
    // Builds what song() should load as, with the title in front because encodings() takes it off
    // again. Inside this function the name hides the entries() above. The times have to follow the
    // same formula as in song().
    const auto entries = [](const QStringList &lines) {
        QStringList out{lines.first(), Begin};
        for (int i = 1; i < lines.size(); ++i)
            out << QString::number(i * 4 + 0.5) + "|" + lines.at(i);
        return out << End;
    };
    const auto encode = [](const char *codec, const QString &text, const char *mark = "") {
        // IgnoreHeader keeps the codec from writing a byte order mark of its own, so a mark is
        // present only in the rows that pass one.
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        return QByteArray(mark)
            + QTextCodec::codecForName(codec)->fromUnicode(text.constData(), int(text.size()), &state);
    };

    QTest::newRow("UTF-8") << encode("UTF-8", song(traditional, "\n")) << QString()
        << QByteArray("UTF-8") << entries(traditional);
    QTest::newRow("UTF-8, mark, CRLF") << encode("UTF-8", song(traditional, "\r\n"), "\xEF\xBB\xBF")
        << QString() << QByteArray("UTF-8") << entries(traditional);
    QTest::newRow("UTF-8, mark, textcodec on") << encode("UTF-8", song(simplified, "\n"), "\xEF\xBB\xBF")
        << "textcodec=1" << QByteArray("UTF-8") << entries(simplified);
    QTest::newRow("UTF-16LE, mark, CRLF") << encode("UTF-16LE", song(traditional, "\r\n"), "\xFF\xFE")
        << QString() << QByteArray("UTF-16LE") << entries(traditional);
    QTest::newRow("UTF-16BE, mark") << encode("UTF-16BE", song(traditional, "\n"), "\xFE\xFF")
        << QString() << QByteArray("UTF-16BE") << entries(traditional);
    // GB18030 contains GBK, so files in either are reported under the wider name.
    QTest::newRow("GBK, CRLF") << encode("GBK", song(simplified, "\r\n")) << QString()
        << QByteArray("GB18030") << entries(simplified);
    QTest::newRow("GBK, textcodec on") << encode("GBK", song(simplified, "\n")) << "textcodec=1"
        << QByteArray("GB18030") << entries(simplified);
    QTest::newRow("GB18030 only characters") << encode("GB18030", song(rare, "\r\n")) << QString()
        << QByteArray("GB18030") << entries(rare);
    QTest::newRow("Big5, default settings") << encode("Big5", song(traditional, "\r\n")) << QString()
        << QByteArray("BIG5") << entries(traditional);
    QTest::newRow("Big5, textcodec on") << encode("Big5", song(traditional, "\n")) << "textcodec=1"
        << QByteArray("BIG5") << entries(traditional);
    QTest::newRow("Windows-1252") << encode("windows-1252", song(western, "\r\n")) << QString()
        << QByteArray("WINDOWS-1252") << entries(western);
    // The two code pages differ only in the bytes 0x80 to 0x9F. All the accented letters here lie
    // above that range, so they read the same in both.
    QTest::newRow("ISO-8859-1 read as Windows-1252") << encode("ISO-8859-1", song({"Café", "Déjà vu, très bien", "À bientôt, garçon", "naïve", "fin"}, "\n"))
        << QString() << QByteArray("WINDOWS-1252")
        << entries({"Café", "Déjà vu, très bien", "À bientôt, garçon", "naïve", "fin"});
    // Bytes that are no text in any code page: the user's choice decides,
    // and the times are read all the same.
    const QByteArray noise = QByteArray::fromHex("80ff81fe8aff");
    for (const auto &[options, encoding] : {qMakePair(QString(), QByteArray("GB18030")),
                                            qMakePair(QString("textcodec=1"), QByteArray("BIG5"))}) {
        // The expected text is taken from the codec itself, as the noise has no reading of its
        // own. What the row checks is which code page was chosen and that the tags around the
        // noise survive.
        const QByteArray bytes = "[ti:x]\n[00:04.50]" + noise + "\n[00:08.50]" + noise + "\n";
        const QString text = QTextCodec::codecForName(encoding)->toUnicode(noise);
        QTest::addRow("neither, %s", encoding.constData())
            << bytes << options << encoding << QStringList{"x", Begin, "4.5|" + text, "8.5|" + text, End};
    }
}

void TestEzxLyric::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, options);
    QFETCH(QByteArray, encoding);
    QFETCH(QStringList, expected);

    const auto w = loaded(bytes, options);
    QVERIFY(w);
    QCOMPARE(w->encoding(), encoding);
    QCOMPARE(w->tags().title, expected.first());
    QCOMPARE(entries(w->lyrics()), expected.mid(1));
}

void TestEzxLyric::codec()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, options);
    QFETCH(bool, readable);

    const auto w = loaded("[ti:" + bytes + "]\r\n[00:01.50]" + bytes + "\r\n", options);
    QVERIFY(w);
    // Start entry, the one line and end entry. A wrong size returns here, before at(1) could reach
    // past the list.
    QCOMPARE(w->lyrics().size(), 3);
    const QString hello = QString::fromUtf8("你好世界");
    QCOMPARE(w->lyrics().at(1).text == hello, readable);
    QCOMPARE(w->tags().title == hello, readable);
}

void TestEzxLyric::missingFile()
{
    ezxLyricWidget w;
    QTest::ignoreMessage(QtWarningMsg, "Can't open no/such.lrc\n");
    QCOMPARE(w.load("no/such.lrc"), -1);
    // A failed load leaves no entries at all, not even the blank start and end that an empty file
    // gives.
    QVERIFY(w.lyrics().isEmpty());

    // Nothing to show: seeking and painting touch no entry.
    w.seekTo(0, 5);
    QCOMPARE(w.currentIndex(), 0);
    QCOMPARE(w.scrollOffset(), 0.0);
    w.resize(234, 120);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    w.setPalette(palette);
    const QImage image = w.grab().toImage();
    // On the white background any text drawn would leave dark pixels, as no colours are set.
    QCOMPARE(countIn(image, 0, 119, Dark), 0);
}

void TestEzxLyric::hostileFiles_data()
{
    hostilefiles::addRows();
}

// Named like a lyric file but none: refused at once as a file that cannot be
// opened, never waited on or read to its end.
void TestEzxLyric::hostileFiles()
{
    QFETCH(int, kind);
    QVERIFY(hostilefiles::make(hostilefiles::Kind(kind), "song.lrc"));
    // It has to exist before the load, since opening a FIFO to read waits until some writer
    // appears; whether it fired is asked afterwards.
    const hostilefiles::Watchdog watchdog("song.lrc");
    ezxLyricWidget w;
    QTest::ignoreMessage(QtWarningMsg, "Can't open song.lrc\n");
    QCOMPARE(w.load("song.lrc"), -1);
    QVERIFY2(!watchdog.fired(), "the load waited for a writer");
    QVERIFY(w.lyrics().isEmpty());
}

void TestEzxLyric::tagText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("still");
    // Timed text comes back between Begin and End. Plain text has neither, and all its lines stand
    // at 0.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("LRC text") << "[ti:Tagged]\r\n[00:01.00]A\r\n[offset:500]\n[00:03]B\n" << QString()
        << false << QStringList{Begin, "0.5|A", "2.5|B", End};
    // One time tag anywhere is enough to make the text timed, and then lines without a time are
    // left out.
    QTest::newRow("LRC text after plain lines") << "Some words\n[00:02]Timed\n" << QString()
        << false << QStringList{Begin, "2|Timed", End};
    // Plain text from the top, the gaps between verses kept, the blank
    // lines around the text dropped.
    QTest::newRow("plain text") << "\n\n  First line \r\nSecond line\n\nThird\rFourth\n\n" << QString()
        << true << QStringList{"0|First line", "0|Second line", "0|", "0|Third", "0|Fourth"};
    // Bracketed words are no time tags: plain text, and nothing said.
    QTest::newRow("bracketed words") << "[Chorus]\nLa la [x]\n[00:xx]" << QString() << true
        << QStringList{"0|[Chorus]", "0|La la [x]", "0|[00:xx]"};
    // Plain lines obey the same limit as timed ones: 26 narrow characters reach 2 * 10, so they
    // become two lines of 13.
    QTest::newRow("plain text, long lines split") << "abcdefghijklmnopqrstuvwxyz\n" << "Clength=10"
        << true << QStringList{"0|abcdefghijklm", "0|nopqrstuvwxyz"};
}

void TestEzxLyric::tagText()
{
    QFETCH(QString, text);
    QFETCH(QString, options);
    QFETCH(bool, still);
    QFETCH(QStringList, expected);
    setOptions(options);
    ezxLyricWidget w;
    w.loadText(text);
    QCOMPARE(w.isStatic(), still);
    QCOMPARE(entries(w.lyrics()), expected);
    // The text arrives already decoded, so there is no encoding to report.
    QVERIFY(w.encoding().isEmpty());
    // Static lines stay where they are whatever the time; timed ones move.
    w.seekTo(0, 2);
    // At 2 seconds the timed rows have reached their first line, at 0.5 or at 2, so their index is
    // 1 and the comparison is false. For plain text both values must still be zero.
    QCOMPARE(w.currentIndex() == 0 && w.scrollOffset() == 0.0, still);
}

void TestEzxLyric::tagTimed_data()
{
    QTest::addColumn<QStringList>("timed");   // "seconds|text" as stored
    QTest::addColumn<QStringList>("expected");

    // The text is trimmed, and an entry without words stays as a blank line at its time.
    QTest::newRow("a line per entry") << QStringList{"1|First", "2.5| Second ", "4|"}
        << QStringList{Begin, "1|First", "2.5|Second", "4|", End};
    QTest::newRow("out of order") << QStringList{"3|C", "1|A", "0|Zero"}
        << QStringList{Begin, "0|Zero", "1|A", "3|C", End};
    // Words with a line break before each line's first: one line each, at
    // its first word's time.
    QTest::newRow("words of lines") << QStringList{"1|Hel", "1.5|lo ", "2|you", "3|\nSec", "3.5|ond", "4|\r\nEnd"}
        << QStringList{Begin, "1|Hello you", "3|Second", "4|End", End};
    // Only a break at the start of an entry begins a new line. One inside the text becomes a
    // blank, so the entry remains a single line.
    QTest::newRow("line breaks inside a line") << QStringList{"1|one\ntwo"}
        << QStringList{Begin, "1|one two", End};
    QTest::newRow("nothing") << QStringList() << QStringList{Begin, End};
}

void TestEzxLyric::tagTimed()
{
    QFETCH(QStringList, timed);
    QFETCH(QStringList, expected);
    LyricList lines;
    for (const QString &entry : std::as_const(timed)) {
        // Cut at the first bar, and the text is passed on with its blanks and line breaks, since
        // handling those is what loadTimed() is tested for.
        const qsizetype bar = entry.indexOf('|');
        lines.append({entry.left(bar).toDouble(), entry.mid(bar + 1)});
    }
    ezxLyricWidget w;
    w.loadTimed(lines);
    // Holds for the empty list too: timed lyrics with no entries still count as timed.
    QVERIFY(!w.isStatic());
    QCOMPARE(entries(w.lyrics()), expected);
}

void TestEzxLyric::seekTo_data()
{
    QTest::addColumn<QString>("lrc");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("lines");   // the offset in line heights

    // Entries: 0 blank at 0, 1 Ten, 2 TwentyA, 3 TwentyB, 4 Thirty, 5 end.
    const QString song = "[00:10.00]Ten\n[00:20.00]TwentyA\n[00:20]TwentyB\n[00:30.00]Thirty\n";
    QTest::newRow("at the start") << song << 0 << 0 << 0 << 0.0;
    // The shift is the share of the way to the next entry, counted upwards as negative: 5 of the
    // 10 seconds between 0 and 10 give -0.5.
    QTest::newRow("before the first line") << song << 0 << 5 << 0 << -0.5;
    QTest::newRow("on a line's time") << song << 0 << 10 << 1 << 0.0;
    QTest::newRow("between two lines") << song << 0 << 15 << 1 << -0.5;
    QTest::newRow("on a tie: the later one") << song << 0 << 20 << 3 << 0.0;
    QTest::newRow("after a tie") << song << 0 << 25 << 3 << -0.5;
    // The next entry is the end marker, so the column goes on creeping by a tiny share of a line.
    QTest::newRow("after the last line") << song << 1 << 0 << 4 << -30.0 / (lyric::EndTime - 30.0);
    QTest::newRow("long after the last line") << song << 1000000 << 0 << 4
        << -(60000000.0 - 30.0) / (lyric::EndTime - 30.0);
    // Before the first entry the index stays 0 and the shift turns positive: 5 seconds early out
    // of a span of 10 puts the column half a line lower.
    QTest::newRow("negative seconds") << song << 0 << -5 << 0 << 0.5;
    // Both parts are negative and add up to -90 seconds, nine spans of 10 before the start.
    QTest::newRow("negative minutes") << song << -1 << -30 << 0 << 9.0;

    // A line at zero shares its time with the blank start entry.
    const QString zero = "[00:00.00]Zero\n[00:05]Five\n";
    // The first two entries share time 0, so the span is zero and there is nothing to divide by;
    // the shift has to be 0.
    QTest::newRow("negative, tie at zero") << zero << 0 << -3 << 0 << 0.0;
    QTest::newRow("zero, tie at zero") << zero << 0 << 0 << 1 << 0.0;
    QTest::newRow("after a line at zero") << zero << 0 << 2 << 1 << -0.4;
    // The first entry is Early at -60 and the next one the blank start at 0. At -120 the time is a
    // whole span of 60 too early, hence one line down.
    QTest::newRow("before a negative line") << "[-1:00]Early\n" << -2 << 0 << 0 << 1.0;
}

void TestEzxLyric::seekTo()
{
    QFETCH(QString, lrc);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, index);
    QFETCH(double, lines);

    const auto w = loaded(gbk(lrc));
    QVERIFY(w);
    w->seekTo(minutes, seconds);
    QCOMPARE(w->currentIndex(), index);
    // A tolerance is needed because the expected value multiplies by the line height last, which
    // can round differently.
    QVERIFY2(qAbs(w->scrollOffset() - lines * w->lineHeight()) < 1e-9,
             qPrintable(QString::number(w->scrollOffset())));
}

// Generated files with random tags, ties, long lines and odd bracket lines:
// the widget's sorted collection and binary search against the reference.
void TestEzxLyric::sameAsReference()
{
    // Several tags write the same time in different ways: "[00:10]", "[00:10.00]", "[00:10:50]"
    // and "[00:1e1]" are all 10 seconds. Ties are therefore frequent, and a wrong order among them
    // shows up soon.
    const QStringList tags = {
        "[00:00]", "[00:05.5]", "[00:10]", "[00:10.00]", "[00:10:50]", "[01:00.25]",
        "[-1:30]", "[00:-3]", "[ 00:07]", "[00:1e1]", "[00:nan]", "[00:inf]",
        "[ti:T]", "[ar:A]", "[al:B]", "[by:C]", "[TI:x]", "[offset:500]", "[offset:-1500]",
        "[offset:+250]", "[offset: 30 ]", "[offset:x]", "[offset:1e3]", "[]", "[:]",
        "[abc]", "[00:08", "[x"};
    // The last text has 98 characters, so with limit 10 it is not only split but also loses the
    // part of its second half beyond 30.
    const QStringList texts = {
        "", "Hi", "  two blanks", "Hi[00:02.00]", "[00:09]late", QString::fromUtf8("你好"),
        QString::fromUtf8("我们一起唱首歌吧我们一起唱首歌吧"), "trailing \t",
        QString::fromUtf8("\u3000全角空格"), "a" + QString(97, 'b')};
    const QStringList limits = {"", "Clength=", "Clength=-1", "Clength=0", "Clength=3",
                                "Clength=10", "Clength=abc"};
    // The odd tags cause warnings that can't be announced one by one, and init() makes unannounced
    // warnings fail the test.
    QuietWarnings quiet;

    for (quint32 seed = 1; seed <= 150; ++seed) {
        // The seed fixes every random choice of the round, so a failure can be replayed from the
        // seed alone. Adding or removing a draw below changes all the files that follow from it.
        QRandomGenerator rng(seed);
        const auto pick = [&rng](const QStringList &from) {
            return from.at(rng.bounded(int(from.size())));
        };
        const bool big5 = rng.bounded(4) == 0;
        const QString options = pick(limits) + (big5 ? ";textcodec=1" : "");
        const textdecode::Fallback fallback = big5 ? textdecode::Fallback::Big5
                                                   : textdecode::Fallback::Gb18030;
        // Files in the user's code page, and now and then in a UTF form
        // (UTF-16 always with its mark, UTF-8 now with and now without).
        const QByteArray encoder = big5 ? "Big5" : pick({"GBK", "GBK", "UTF-8", "UTF-16LE"}).toLatin1();
        QTextCodec *codec = QTextCodec::codecForName(encoder);
        const QByteArray mark = encoder == "UTF-16LE" ? "\xFF\xFE"
                                : encoder == "UTF-8" && rng.bounded(2) ? "\xEF\xBB\xBF" : "";
        const testutil::TempAppDir dir;   // a settings file of its own
        setOptions(options);
        ezxLyricWidget w;
        LyricReference ref;
        // Read back through the settings, so this test needs no rule of its own for an empty or
        // unreadable value. The default of -1 means no limit.
        const int limit = OptionConfig().readNumEntry("Clength", -1);

        // Every third seed loads twice into the same widget and the same reference. The reference
        // adds the second file to the first, start and end entries included, so the widget has to
        // do that as well.
        for (int load = 0; load < 1 + int(seed % 3 == 0); ++load) {
            QString lrc;
            // Now and then a file long enough to be read in several pieces.
            const int lineCount = seed % 10 == 0 ? 2000 : rng.bounded(40);
            for (int l = 0; l < lineCount; ++l) {
                lrc += QString(rng.bounded(3), ' ');
                // Up to three tags a line, two in three of them from the list and the others with
                // random digits. None at all gives a line without a time.
                for (int t = rng.bounded(4); t > 0; --t)
                    lrc += rng.bounded(3) ? pick(tags) : randomTimeTag(rng);
                lrc += pick(texts) + (rng.bounded(2) ? "\n" : "\r\n");
                if (rng.bounded(8) == 0)
                    lrc += "\n";
            }
            // Broken files too: a lone first byte of a two-byte character
            // before some line feeds.
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            QByteArray bytes = mark + codec->fromUnicode(lrc.constData(), int(lrc.size()), &state);
            for (qsizetype at = bytes.indexOf('\n'); at >= 0; at = bytes.indexOf('\n', at + 2)) {
                // The byte lies between 0x81 and 0xfe. Inserting it pushes the line feed on by
                // one, and the index moves along, so the search continues behind that same line
                // feed.
                if (rng.bounded(6) == 0)
                    bytes.insert(at++, char(0x81 + rng.bounded(0x7e)));
            }
            QVERIFY(testutil::writeFile("song.lrc", bytes));
            QCOMPARE(w.load("song.lrc"), 0);
            // The reference decodes the whole file at once, in the encoding
            // the bytes show.
            const QByteArray encoding = textdecode::detect(bytes, fallback);
            // Compared before the reference loads, so a wrong guess of the encoding isn't mistaken
            // for a wrong list.
            QCOMPARE(w.encoding(), encoding);
            ref.load(textdecode::decodeAs(bytes, encoding), limit);
        }
        for (int i = rng.bounded(5); i > 0; --i) {
            // The times are 0, 5, 10 or 15, which also occur among the tags, so single insertions
            // are tested against ties too. They must go in behind equal entries already there.
            const double time = rng.bounded(4) * 5.0;
            w.insertData(time, QString::number(i));
            ref.insert(time, QString::number(i));
        }
        // The seed and the options in the failure message are what is needed to repeat the round.
        const QByteArray context = QByteArray::number(seed) + " " + options.toUtf8();
        QVERIFY2(entries(w.lyrics()) == entries(ref.list), context.constData());
        QCOMPARE(w.tags().title, ref.tags.title);
        QCOMPARE(w.tags().author, ref.tags.author);

        // Division and remainder both round towards zero, so -90 becomes -1 minute and -30
        // seconds, which add up to -90 again. The range starts before the earliest tags of the
        // list and ends beyond most of the times.
        for (int total = -200; total <= 200; total += 1 + rng.bounded(4)) {
            w.seekTo(total / 60, total % 60);
            ref.seek(total / 60 * 60.0 + total % 60, w.lineHeight());
            QVERIFY2(w.currentIndex() == ref.current, context.constData());
            // Compared without a tolerance, so both sides have to do the arithmetic in the same
            // order; regrouping the formula on one side could change the last bit.
            QVERIFY2(w.scrollOffset() == ref.offset, context.constData());
        }
    }
}

void TestEzxLyric::fontSize_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("pointSize");   // 0: the inherited size

    QTest::newRow("absent") << QString() << 0;
    QTest::newRow("zero") << "Fontsize=0" << 0;
    QTest::newRow("negative") << "Fontsize=-4" << 0;
    QTest::newRow("30 points") << "Fontsize=30" << 30;
}

void TestEzxLyric::fontSize()
{
    QFETCH(QString, options);
    QFETCH(int, pointSize);

    setOptions(options);
    // No file is loaded: the font size is taken from the options when the widget is built, so they
    // have to be stored first.
    const ezxLyricWidget w;
    const int expected = pointSize > 0 ? pointSize : QApplication::font().pointSize();
    QCOMPARE(w.font().pointSize(), expected);
    QCOMPARE(w.lineHeight(), QFontMetrics(w.font()).height());
}

std::unique_ptr<ezxLyricWidget> TestEzxLyric::painted(const QString &lrc, QSize size,
                                                      int seconds, const QString &options)
{
    auto w = loaded(gbk(lrc), options);
    if (!w)
        return nullptr;
    QPalette palette;
    // The pixel tests tell letters from the background by colour, which needs a plain light
    // background whatever the desktop's palette is.
    palette.setColor(QPalette::Window, Qt::white);
    w->setPalette(palette);
    w->resize(size);
    w->seekTo(seconds / 60, seconds % 60);
    return w;
}

void TestEzxLyric::paintColumn()
{
    // Index 0 holds a line of its own (before the blank start): it must not
    // appear above the current line even with room for it.
    const auto w = painted("[-1:00]HHHH\n[00:10]HHHH\n[00:20]HHHH\n[00:30]HHHH\n[00:40]HHHH\n",
                           QSize(234, 200), 30);
    QVERIFY(w);
    // In order of time: -60, the blank start at 0, 10, 20, 30, 40 and the end, so the line at 30
    // seconds has index 4.
    QCOMPARE(w->currentIndex(), 4);
    const int lh = w->lineHeight();
    // The current baseline is at 100, half the height. Four more lines must fit above it,
    // otherwise the missing line of index 0 would prove nothing.
    QVERIFY(4 * lh < 100);
    const QImage image = w->grab().toImage();
    const auto ink = [&](int baseline, const PixelTest &test) {
        const auto rows = band(*w, baseline);
        return countIn(image, rows.first, rows.second, test);
    };
    QVERIFY(ink(100, Reddish) > 0);
    QCOMPARE(ink(100, Bluish), 0);
    QVERIFY(ink(100 - lh, Bluish) > 0);       // index 3
    QCOMPARE(ink(100 - lh, Reddish), 0);
    QVERIFY(ink(100 - 2 * lh, Bluish) > 0);   // index 2
    QCOMPARE(ink(100 - 3 * lh, Bluish), 0);   // index 1, the blank start
    QCOMPARE(ink(100 - 4 * lh, Bluish), 0);   // index 0, never drawn above
    QVERIFY(ink(100 + lh, Bluish) > 0);       // index 5

    // Half-way to the next line the column has risen by half a line.
    w->seekTo(0, 35);
    const QImage risen = w->grab().toImage();
    const int shift = int(w->scrollOffset());
    // Both sides cut towards zero: with a line height of 17 the shift of -8.5 becomes -8, and -17
    // / 2 is -8 too.
    QCOMPARE(shift, -lh / 2);
    const auto rows = band(*w, 100 + shift);
    QVERIFY(countIn(risen, rows.first, rows.second, Reddish) > 0);
}

void TestEzxLyric::paintSmallWidget()
{
    // Written before painted(), which then sets only the colours and leaves this size in place for
    // the widget it builds.
    setOptions("Fontsize=10");
    const auto w = painted("[00:10]HHHH\n[00:20]HHHH\n[00:30]HHHH\n[00:40]HHHH\n",
                           QSize(234, 24), 20);
    QVERIFY(w);
    const int lh = w->lineHeight();
    // The current baseline is at 12 in a widget of 24 rows. Only from a line height of 12 do the
    // neighbours' baselines fall at 0 or above and at 24 or below, outside the rows 0 to 23.
    if (lh < 12)
        QSKIP("this machine's font is too small for the case");

    // On the line's time: the current line alone, its neighbours' baselines
    // are outside the widget.
    QImage image = w->grab().toImage();
    auto rows = band(*w, 12);
    QVERIFY(countIn(image, rows.first, rows.second, Reddish) > 0);
    QCOMPARE(countIn(image, 0, 23, Bluish), 0);

    // Half-way: the column has risen and the next line has come in below.
    w->seekTo(0, 25);
    image = w->grab().toImage();
    // With a line height of 16 the shift is -8, so the current baseline moves from 12 to 4 and the
    // next line's comes to 20, inside the widget.
    const int current = int(w->scrollOffset()) + 12;
    QVERIFY(countIn(image, 0, current - 1, Reddish) > 0);
    rows = band(*w, int(w->scrollOffset() + 12 + lh));
    QVERIFY(rows.second < 24);
    QVERIFY(countIn(image, rows.first, rows.second, Bluish) > 0);
    QCOMPARE(countIn(image, current + 1, 23, Reddish), 0);
}

void TestEzxLyric::paintMissingColours()
{
    const auto w = painted("[00:10]HHHH\n[00:20]HHHH\n[00:30]HHHH\n", QSize(234, 120), 20,
                           QString());
    QVERIFY(w);
    const QImage image = w->grab().toImage();
    const int lh = w->lineHeight();
    for (int baseline : {60 - lh, 60, 60 + lh}) {
        const auto rows = band(*w, baseline);
        // Without colour options the current line and its neighbours are both drawn dark, so
        // neither red nor blue may appear.
        QVERIFY(countIn(image, rows.first, rows.second, Dark) > 0);
        QCOMPARE(countIn(image, rows.first, rows.second, Reddish), 0);
        QCOMPARE(countIn(image, rows.first, rows.second, Bluish), 0);
    }
}

void TestEzxLyric::paintCut()
{
    const auto w = painted("[00:10]" + QString(40, 'H') + "\n[00:20]" + QString(40, 'H'),
                           QSize(600, 120), 10);
    QVERIFY(w);
    const QFontMetrics fm(w->font());
    const int shown = fm.horizontalAdvance(QString(ezxLyricWidget::ShownLength, 'H'));
    const int oneLess = fm.horizontalAdvance(QString(ezxLyricWidget::ShownLength - 1, 'H'));
    // The widget has to be clearly wider than the cut text, or its own edge could be what ends the
    // line.
    QVERIFY(shown + 20 < 600);
    const QImage image = w->grab().toImage();
    for (const auto &[baseline, test] : {qMakePair(60, Reddish),
                                         qMakePair(60 + w->lineHeight(), Bluish)}) {
        const auto rows = band(*w, baseline);
        // The columns between the two widths hold just the last letter that is shown. Ink there
        // proves that the text isn't cut too early, and the next check, two pixels on to spare
        // soft edges, that it isn't cut too late.
        QVERIFY(countIn(image, rows.first, rows.second, test, oneLess, shown) > 0);
        QCOMPARE(countIn(image, rows.first, rows.second, test, shown + 2), 0);
    }
}

void TestEzxLyric::paintColoursLive()
{
    const auto w = painted("[00:10]HHHH\n", QSize(234, 120), 10);
    QVERIFY(w);
    const auto rows = band(*w, 60);
    QVERIFY(countIn(w->grab().toImage(), rows.first, rows.second, Reddish) > 0);
    // The same widget is painted again without a reload or a new seek, so the new colour can only
    // come from reading the options at paint time.
    setOptions("TColorR=0;TColorG=255;TColorB=0");
    const QImage image = w->grab().toImage();
    QVERIFY(countIn(image, rows.first, rows.second, Greenish) > 0);
    QCOMPARE(countIn(image, rows.first, rows.second, Reddish), 0);
}

// Unsynchronised lyrics: line after line from the top in the second colour,
// whatever the time.
void TestEzxLyric::paintStatic()
{
    setOptions(RedAndBlue);
    ezxLyricWidget w;
    w.loadText("HHHH\nHHHH\n\nHHHH\n");
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    w.setPalette(palette);
    w.resize(234, 120);
    const int lh = w.lineHeight();
    const int ascent = QFontMetrics(w.font()).ascent();
    QVERIFY(4 * lh < 120);
    // Both times must give the same picture, with no line in the current line's red and nothing
    // below the fourth line.
    for (int seconds : {0, 30}) {
        w.seekTo(0, seconds);
        const QImage image = w.grab().toImage();
        const auto ink = [&](int line) {
            const auto rows = band(w, line * lh + ascent);
            return countIn(image, rows.first, rows.second, Bluish);
        };
        QVERIFY(ink(0) > 0);
        QVERIFY(ink(1) > 0);
        QCOMPARE(ink(2), 0);   // the gap between verses
        QVERIFY(ink(3) > 0);
        QCOMPARE(countIn(image, 0, 119, Reddish), 0);
        QCOMPARE(countIn(image, 4 * lh, 119, Bluish), 0);
    }
}

// Widgets and fonts need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestEzxLyric)
#include "tst_ezxlyric.moc"
