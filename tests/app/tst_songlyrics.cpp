// Lyrics at play time: a lyric file beside the song, or else the lyrics kept
// in the song's own tags (synchronised, LRC text, plain text), shown, lit and
// stripped in mini mode alike; and lyric files that are no lyric file.

#include "appfixture.h"

#include "app/songlyrics.h"
#include "common/hostilefiles.h"
#include "files/myplaylist.h"
#include "files/songtags.h"
#include "lyrics/ezxlyric.h"
#include "panels/picview.h"

#include <QProcess>

#include <cstdio>
#include <QStandardPaths>
#include <QtTest>

using appfixture::App;

namespace {

// Flattens each line to "seconds|text" so a whole lyric list compares, and fails, as readable
// strings. With 17 significant digits 0.5 and 1.25 stay as they are and 268435455 prints in full;
// the default six digits would turn it into 2.68435e+08.
QStringList entries(const LyricList &list)
{
    QStringList out;
    for (const LyricLine &line : list)
        out << QString::number(line.time, 'g', 17) + QLatin1Char('|') + line.text;
    return out;
}

// A one-second song made by ffmpeg, with the given tags written into it.
bool makeSong(const QString &path, const songtags::Tags &tags)
{
    // ffmpeg does not create missing folders, so the one for the song has to be there first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList args{"-v", "quiet", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
    if (path.endsWith(".ogg"))
        args << "-c:a" << "libvorbis";
    // The path goes last, as the output, and its suffix picks the container. A program that cannot
    // start or crashes gives a negative result, so the test against 0 catches that as well as a
    // failed encoding.
    if (QProcess::execute("ffmpeg", args << path) != 0)
        return false;
    // Tags come after the encoding, since "-y" lets ffmpeg replace the whole file.
    return songtags::write(path, tags);
}

// The empty lines expected before and after timed lyrics, from a file or from tags. Plain text
// gets neither.
const QString Begin = QStringLiteral("0|");
const QString End = QStringLiteral("268435455|");

} // namespace

class TestSongLyrics : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so every window
    // opens on the same fixed date.
    void init() { MainWindow::today = [] { return QDate(2026, 3, 14); }; }
    void tagLyrics_data();
    void tagLyrics();
    void tagLyricsInMiniMode();
    void gbkNamedSongFindsItsLyrics();
    void notALyricFile_data();
    void notALyricFile();
};

void TestSongLyrics::tagLyrics_data()
{
    QTest::addColumn<QString>("song");
    QTest::addColumn<QStringList>("timed");     // "seconds|text" for SYLT
    QTest::addColumn<QString>("text");          // unsynchronised lyrics
    QTest::addColumn<QByteArray>("lyricFile");  // a file beside the song, when not null
    QTest::addColumn<QString>("showlrc");
    QTest::addColumn<bool>("still");
    QTest::addColumn<QStringList>("expected");  // empty: no lyric view

    // The "[ti:...]" line gives no entry of its own; "[00:01.25]" becomes 1.25 seconds.
    const QString lrc = QString::fromUtf8("[ti:Tagged]\n[00:00.50]first\n[00:01.25]第二\n");
    const QStringList timedEntries{Begin, "0.5|first", QString::fromUtf8("1.25|第二"), End};
    QTest::newRow("mp3, SYLT") << "song.mp3" << QStringList{"0.5|first", QString::fromUtf8("1.25|第二")}
        << QString() << QByteArray() << "1" << false << timedEntries;
    QTest::newRow("mp3, USLT holding LRC text") << "song.mp3" << QStringList() << lrc << QByteArray()
        << "1" << false << timedEntries;
    QTest::newRow("ogg, LYRICS holding LRC text") << "song.ogg" << QStringList() << lrc
        << QByteArray() << "1" << false << timedEntries;
    QTest::newRow("m4a, lyr holding LRC text") << "song.m4a" << QStringList() << lrc
        << QByteArray() << "1" << false << timedEntries;
    QTest::newRow("mp3, USLT plain text") << "song.mp3" << QStringList()
        << QString::fromUtf8("Plain words\n月亮代表我的心\n") << QByteArray() << "1" << true
        << QStringList{"0|Plain words", QString::fromUtf8("0|月亮代表我的心")};
    // CRLF counts as one line break, and the blank line between the two words is kept as an entry
    // with empty text.
    QTest::newRow("ogg, plain text") << "song.ogg" << QStringList() << "One\r\n\r\nTwo" << QByteArray()
        << "1" << true << QStringList{"0|One", "0|", "0|Two"};
    // Both sources hold a line here, but only the file's may show up: the lists are not merged.
    QTest::newRow("a lyric file beside wins") << "song.mp3" << QStringList{"0.5|from the tags"}
        << QString() << QByteArray("[00:02]from the file\n") << "1" << false
        << QStringList{Begin, "2|from the file", End};
    QTest::newRow("no lyrics in the tags") << "song.mp3" << QStringList() << QString() << QByteArray()
        << "1" << false << QStringList();
    // Unlike the row above, the tags do hold lyrics; the option alone keeps the view away.
    QTest::newRow("lyrics off") << "song.mp3" << QStringList{"0.5|first"} << QString() << QByteArray()
        << "0" << false << QStringList();
}

void TestSongLyrics::tagLyrics()
{
    QFETCH(QString, song);
    QFETCH(QStringList, timed);
    QFETCH(QString, text);
    QFETCH(QByteArray, lyricFile);
    QFETCH(QString, showlrc);
    QFETCH(bool, still);
    QFETCH(QStringList, expected);
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("needs ffmpeg to make the songs (tools/setup.sh installs it)");

    App app({{"PATH", "media"}, {"showlrc", showlrc}, {"Light", "0"}});
    songtags::Tags tags;
    tags.title = "A song";
    tags.lyrics = text;
    // The first section is the time, the second everything after the first bar, so "0.5|first"
    // gives 0.5 and "first", and a text may itself contain bars.
    for (const QString &entry : std::as_const(timed))
        tags.timedLyrics.append({entry.section('|', 0, 0).toDouble(), entry.section('|', 1)});
    QVERIFY(makeSong(app.dir.file("media/" + song), tags));
    // Null rather than empty is the test, so a row could also ask for an empty lyric file.
    if (!lyricFile.isNull())
        QVERIFY(testutil::writeFile(app.dir.file("media/song.lrc"), lyricFile));
    app.setPlayer(appfixture::playingPlayer);
    // Each call appends its arguments as one line, so the log shows how often and in what order
    // the program was called.
    app.setProgram("lcdsleep", "#!/bin/sh\necho \"$@\" >> lcdsleep.log\n");
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    w->sltPlay();

    // The checks follow sltPlay() without waiting, so the lyrics must be loaded and the panels
    // swapped by the time it returns.
    const bool shown = !expected.isEmpty();
    QCOMPARE(w->lyricShown, shown);
    QCOMPARE(w->equalizerPanel->isVisible(), !shown);
    // The back-light stays on for lyrics from tags as for a lyric file.
    QCOMPARE(testutil::readFile(app.dir.file("lcdsleep.log")), QByteArray(shown ? "0\n" : ""));
    if (shown) {
        // QVERIFY leaves the function on failure, which keeps the lines below from using a null
        // view.
        QVERIFY(w->lyricView);
        QCOMPARE(entries(w->lyricView->lyrics()), expected);
        QCOMPARE(w->lyricView->isStatic(), still);
        QCOMPARE(w->lyricView->geometry(), QRect(3, 22, 234, 128));
        QVERIFY(w->lyricView->isVisible());
    }
    w->sltStop();
    QVERIFY(!w->lyricShown);
    QVERIFY(w->equalizerPanel->isVisible());
    // The whole log is compared: one "0" at the start and one "-r" at the stop, and no call at all
    // for a song without lyrics.
    QCOMPARE(testutil::readFile(app.dir.file("lcdsleep.log")), QByteArray(shown ? "0\n-r\n" : ""));
}

void TestSongLyrics::gbkNamedSongFindsItsLyrics()
{
    // A song from an old card, named in GBK, with its lyric file beside it.
    App app({{"PATH", "media"}, {"showlrc", "1"}, {"Light", "1"}});
    QVERIFY(QDir().mkpath(app.dir.file("media")));
    // The name is joined as bytes: B8 E8 is not valid UTF-8, so a detour through QString could
    // change it.
    const QByteArray stem = QFile::encodeName(app.dir.file("media")) + "/\xb8\xe8";
    for (const auto &[name, bytes] : {std::pair<QByteArray, QByteArray>{stem + ".mp3", "x"},
                                      {stem + ".lrc", "[00:01.00]la\n"}}) {
        // fopen() takes the bytes as they are, with no file name encoding in between.
        FILE *f = std::fopen(name.constData(), "wb");
        QVERIFY(f);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fclose(f);
    }
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QVERIFY(w->lyricShown);
    QCOMPARE(entries(w->lyricView->lyrics()), (QStringList{Begin, "1|la", End}));
    w->sltStop();
}

void TestSongLyrics::tagLyricsInMiniMode()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("needs ffmpeg to make the songs (tools/setup.sh installs it)");
    App app({{"PATH", "media"}, {"showlrc", "1"}, {"Light", "1"}});
    songtags::Tags tags;
    tags.timedLyrics = {{0.5, "first"}};
    QVERIFY(makeSong(app.dir.file("media/song.mp3"), tags));
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();
    w->enterMiniMode();
    QVERIFY(w->miniMode);
    QCOMPARE(w->mask().boundingRect(), QRect(0, 0, 240, 20));
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QVERIFY(w->lyricShown);
    // The view sits right under the 20 pixel bar and is 24 high, so the window's mask must grow to
    // 44 or the lyrics would be cut off; the stop brings it back to 20.
    QCOMPARE(w->lyricView->geometry(), QRect(0, 20, 240, 24));
    QCOMPARE(w->mask().boundingRect(), QRect(0, 0, 240, 44));
    w->sltStop();
    QCOMPARE(w->mask().boundingRect(), QRect(0, 0, 240, 20));
}

void TestSongLyrics::notALyricFile_data()
{
    hostilefiles::addRows();
}

// A lyric file beside the song that is none: found, refused at once with the
// usual message, the view left empty, and the song plays on.
void TestSongLyrics::notALyricFile()
{
    QFETCH(int, kind);
    App app({{"PATH", "media"}, {"showlrc", "1"}, {"Light", "1"}});
    app.addMedia({"song.mp3"});
    const QString lrc = app.dir.file("media/song.lrc");
    QVERIFY(hostilefiles::make(hostilefiles::Kind(kind), lrc));
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    // Must exist before sltPlay(), the call that opens the lyric file and could block there.
    const hostilefiles::Watchdog watchdog(lrc);
    // This is a check too: Qt Test fails the function if the warning never comes. It has to be
    // announced before the call, and the text must match exactly, line break included.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("Can't open " + lrc + "\n"));
    w->sltPlay();
    QVERIFY2(!watchdog.fired(), "the window waited for a writer");
    // A file that was found still brings up the view, though it is empty; a song with no lyrics at
    // all leaves the equalizer in place.
    QVERIFY(w->lyricShown);
    QVERIFY(w->lyricView->lyrics().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(w->secondTimer->isActive(), 10000);
    w->sltStop();
}

QTEST_MAIN(TestSongLyrics)
#include "tst_songlyrics.moc"
