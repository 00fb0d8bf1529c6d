// Start, pause and resume, previous and next, the end of an item, the time
// text and the stop once no item of the play list can be started.

#include "appfixture.h"

#include "engine/engine.h"
#include "files/myplaylist.h"
#include "lyrics/ezxlyric.h"
#include "panels/mylock.h"
#include "panels/picview.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <QtTest>

using appfixture::App;

class TestTransport : public QObject
{
    Q_OBJECT

private slots:
    void init() { MainWindow::today = [] { return QDate(2026, 3, 14); }; }
    void elapsedText_data();
    void elapsedText();
    void counterKeptAcrossPauseAndResume();
    void previousOnFirstRowStops();
    void nextOnLastRowWraps();
    void progressDrawsTextAndKnob_data();
    void progressDrawsTextAndKnob();
    void delayedSeekMovesTheCounter();
    void gainChangeStopsAndRestoresVolume();
    void lyricFileSpellings_data();
    void lyricFileSpellings();
    void shuffleDrawsFromTheSeededGenerator();
    void plsItemStepsInsideThePlayer();
    void lockPanelAtFirstAudioStartOnly();
    void stopsOnceEveryRowFailed();
    void shortVideosAreNotFailures();
    void advancesAfterAnItemEnds();
    void xmmsStopWaitsOneAndAHalfSecondsInAll();
    void xmmsItemsFollowAtOnce();
    void xmmsStartedAtOnceReadsTheListing();
    void backLightStaysOnForNewLyrics();
    void earlierLyricsGoWithoutNewOnes();
};

void TestTransport::elapsedText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("text");
    QTest::newRow("5 of 215") << 5 << 215 << "00:5/3:35";
    QTest::newRow("65 of 215") << 65 << 215 << "1:5/3:35";
    QTest::newRow("59") << 59 << 215 << "00:59/3:35";
    QTest::newRow("60") << 60 << 215 << "1:0/3:35";
    QTest::newRow("xmms length") << 0 << 480 << "00:0/8:0";
    QTest::newRow("an hour") << 3600 << 3725 << "60:0/62:5";
}

void TestTransport::elapsedText()
{
    QFETCH(int, seconds);
    QFETCH(int, length);
    QFETCH(QString, text);
    QCOMPARE(MainWindow::elapsedText(seconds, length), text);
}

namespace {

// A window with three songs listed and the playing stand-in player.
struct Playing
{
    explicit Playing(const char *player = appfixture::playingPlayer)
        : app(appfixture::mediaOptions())
    {
        app.addMedia({"a.mp3", "b.mp3", "c.mp3"});
        app.setPlayer(player);
        w = app.open();
    }
    bool startRow(int row)
    {
        w->playList->setCurrentRow(row);
        w->sltPlay();
        return QTest::qWaitFor([&] { return w->secondTimer->isActive(); }, 10000);
    }
    App app;
    MainWindow *w = nullptr;
};

} // namespace

void TestTransport::counterKeptAcrossPauseAndResume()
{
    Playing p;
    QVERIFY(p.startRow(1));
    QCOMPARE(p.w->playingRow, 1);
    QVERIFY(p.w->playingNotPaused);
    p.w->elapsedSeconds = 7;

    p.w->sltbtn1();   // pause
    QVERIFY(!p.w->playingNotPaused);
    QVERIFY(!p.w->secondTimer->isActive());
    QCOMPARE(p.w->pausedElapsed, 7);
    p.w->elapsedSeconds = 99;   // whatever happened meanwhile

    p.w->sltbtn1();   // resume
    QVERIFY(p.w->playingNotPaused);
    QVERIFY(p.w->secondTimer->isActive());
    QCOMPARE(p.w->elapsedSeconds, 7);
    p.w->sltpts();
    QCOMPARE(p.w->elapsedSeconds, 8);
    QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().count("pause\n") == 2, 10000);

    // The play button shows the pause image after a full paint while the
    // player runs.
    p.w->repaintAll();
    QCOMPARE(p.app.shot().pixelColor(40, 310), testskin::colorOf("pause_up.png"));
    p.w->sltStop();
    QVERIFY(!p.w->engine->isRunning());
    QCOMPARE(p.app.shot().pixelColor(40, 310), testskin::colorOf("play_up.png"));
    QCOMPARE(p.w->elapsedSeconds, 0);
}

void TestTransport::previousOnFirstRowStops()
{
    Playing p;
    QVERIFY(p.startRow(0));
    const int startsBefore = p.app.starts();
    p.w->sltrew();
    QVERIFY(!p.w->engine->isRunning());
    QCOMPARE(p.w->currentRow, -1);
    p.w->sltrew();
    QCOMPARE(p.w->currentRow, -1);
    QTest::qWait(200);
    QCOMPARE(p.app.starts(), startsBefore);
    // Next from there starts the first row.
    p.w->sltfwd();
    QCOMPARE(p.w->currentRow, 0);
    QTRY_VERIFY_WITH_TIMEOUT(p.w->secondTimer->isActive(), 10000);
}

void TestTransport::nextOnLastRowWraps()
{
    Playing p;
    QVERIFY(p.startRow(2));
    p.w->sltfwd();
    QCOMPARE(p.w->playList->currentRow(), 0);
    QCOMPARE(p.w->currentRow, 0);
    QCOMPARE(p.w->playingRow, 0);
    QVERIFY(p.w->playList->pickedFile.endsWith("/a.mp3"));
    QTRY_VERIFY_WITH_TIMEOUT(p.w->secondTimer->isActive(), 10000);
}

void TestTransport::progressDrawsTextAndKnob_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("knobX");
    // A bar of 120 pixels: the knob travels 105 of them over 215 seconds.
    QTest::newRow("full, start") << false << 0 << 0;
    QTest::newRow("full, 100 s") << false << 100 << 48;
    QTest::newRow("full, past the end") << false << 300 << 0;
    QTest::newRow("windowed, 100 s") << true << 100 << 48;
}

void TestTransport::progressDrawsTextAndKnob()
{
    QFETCH(bool, windowed);
    QFETCH(int, seconds);
    QFETCH(int, knobX);
    Playing p;
    QVERIFY(p.startRow(0));
    QTRY_COMPARE_WITH_TIMEOUT(p.w->engine->getLength(), 215, 10000);
    p.w->secondTimer->stop();
    if (windowed)
        p.w->shownormal();
    p.w->sltProgress(seconds);
    QCOMPARE(p.w->trackLength, 215);
    const QImage shot = p.app.shot();
    const int barY = windowed ? 292 - 46 : 292;
    QCOMPARE(shot.pixelColor(knobX + 1, barY + 2), testskin::colorOf("play_position_0.png"));
    QCOMPARE(shot.pixelColor(knobX + 12, barY + 2), testskin::colorOf("play_position_bar.png"));
    // The time box in the top bar, never moved: green text over time.png.
    QCOMPARE(shot.pixelColor(101, 2), testskin::colorOf("time.png"));
    bool green = false;
    for (int x = 100; x < 150 && !green; ++x) {
        for (int y = 1; y < 21 && !green; ++y)
            green = shot.pixelColor(x, y) == QColor(0, 255, 0);
    }
    QVERIFY(green);
}

void TestTransport::delayedSeekMovesTheCounter()
{
    Playing p;
    QVERIFY(p.startRow(0));
    p.w->seekTarget = 100;
    p.w->seekPending = true;
    p.w->seekTimer->start(300);
    QTRY_VERIFY_WITH_TIMEOUT(!p.w->seekPending, 5000);
    QCOMPARE(p.w->elapsedSeconds, 100);
    p.w->seekBy(-10);
    QCOMPARE(p.w->elapsedSeconds, 90);
    QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().contains("seek -10 0\n"), 10000);
    QVERIFY(p.app.commands().contains("seek 100 2\n"));
    QCOMPARE(p.app.commands().count("seek 100 2\n"), 1);
}

// Another program changed the output gain: playback stops, and the stored
// volume is written again at the next start.
void TestTransport::gainChangeStopsAndRestoresVolume()
{
    Playing p;
    QVERIFY(p.startRow(0));
    QTRY_COMPARE_WITH_TIMEOUT(p.w->engine->getLength(), 215, 10000);
    {
        OptionConfig options;
        options.writeEntry("volume", 33);
    }
    appfixture::Mixer::gainDrift() = 7;
    p.w->sltProgress(3);
    QVERIFY(!p.w->engine->isRunning());
    QVERIFY(p.w->volumeRestorePending);
    appfixture::Mixer::gainDrift() = 0;
    QVERIFY(p.startRow(1));
    QVERIFY(!p.w->volumeRestorePending);
    QCOMPARE(def_volume, 33);
}

void TestTransport::lyricFileSpellings_data()
{
    QTest::addColumn<QString>("song");
    QTest::addColumn<QString>("lyric");
    QTest::addColumn<bool>("showlrc");
    QTest::addColumn<bool>("shown");
    QTest::newRow("lrc") << "song.mp3" << "song.lrc" << true << true;
    QTest::newRow("upper LRC only") << "song.mp3" << "song.LRC" << true << true;
    QTest::newRow("lRc, ogg") << "song.ogg" << "song.lRc" << true << true;
    QTest::newRow("option off") << "song.mp3" << "song.lrc" << false << false;
    QTest::newRow("not a lyric type") << "song.wav" << "song.lrc" << true << false;
    QTest::newRow("spelling not tried") << "song.mp3" << "song.lrC2" << true << false;
}

void TestTransport::lyricFileSpellings()
{
    QFETCH(QString, song);
    QFETCH(QString, lyric);
    QFETCH(bool, showlrc);
    QFETCH(bool, shown);
    App app({{"PATH", "media"}, {"showlrc", showlrc ? "1" : "0"}, {"Light", "1"}});
    app.addMedia({song});
    testutil::writeFile(app.dir.file("media/" + lyric), "[00:01.00]first line\n[00:03.00]second\n");
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QCOMPARE(w->lyricShown, shown);
    QCOMPARE(w->lyricView != nullptr, shown);
    QCOMPARE(w->equalizerPanel->isVisible(), !shown);
    if (shown) {
        QCOMPARE(w->lyricView->lyrics().size(), 4);   // two lines and the two blank ends
        QCOMPARE(w->lyricView->geometry(), QRect(3, 22, 234, 128));
    }
    w->sltStop();
    QVERIFY(!w->lyricShown);
    QVERIFY(!w->lyricView);
    QVERIFY(w->equalizerPanel->isVisible());
    QCOMPARE(w->equalizerPanel->geometry(), QRect(3, 22, 234, 128));
}

void TestTransport::shuffleDrawsFromTheSeededGenerator()
{
    App app({{"PATH", "media"}, {"shuffle", "1"}});
    app.addMedia({"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"});
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();
    for (unsigned seed : {1u, 7u, 42u}) {
        std::srand(seed);
        const int expected = std::rand() % 5;
        std::srand(seed);
        w->sltfwd();
        QCOMPARE(w->currentRow, expected);
        QCOMPARE(w->playingRow, expected);
    }
    w->sltStop();
}

void TestTransport::plsItemStepsInsideThePlayer()
{
    Playing p;
    // The play list shows no PLS files; the item comes as the picked file.
    testutil::writeFile(p.app.dir.file("media/radio.pls"), "[playlist]\n");
    const int row = 1;
    p.w->playList->setCurrentRow(row);
    p.w->playList->pickedFile = p.app.dir.file("media/radio.pls");
    p.w->sltPlay();
    QTRY_VERIFY_WITH_TIMEOUT(p.w->secondTimer->isActive(), 10000);
    QVERIFY(p.w->plsItem);
    p.w->elapsedSeconds = 12;
    p.w->sltfwd();
    p.w->sltrew();
    QCOMPARE(p.w->elapsedSeconds, 0);
    QVERIFY(!p.w->secondTimer->isActive());
    QCOMPARE(p.w->currentRow, row);
    QVERIFY(p.w->engine->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().contains("pt_step 1\npt_step -1\n"), 10000);
    p.w->sltStop();
}

void TestTransport::lockPanelAtFirstAudioStartOnly()
{
    App app({{"PATH", "media"}, {"Lock", "1"}, {"Bmylock", "1"}});
    app.addMedia({"a.mp3", "b.mp3"});
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QCOMPARE(w->findChildren<MYLOCK *>().size(), 1);
    QVERIFY(testutil::readFile(app.dir.file("tunedeck.conf")).contains("Bmylock = 0\n"));
    w->sltfwd();
    QCOMPARE(w->findChildren<MYLOCK *>().size(), 1);
    w->sltStop();
}

// A player that fails on every item: each row is tried once, then the
// window stays stopped instead of starting a process every second.
void TestTransport::stopsOnceEveryRowFailed()
{
    Playing p(appfixture::failingPlayer);
    p.w->playList->setCurrentRow(1);
    p.w->sltPlay();
    QTRY_COMPARE_WITH_TIMEOUT(p.app.starts(), 3, 20000);
    QTest::qWait(3500);
    QCOMPARE(p.app.starts(), 3);
    QVERIFY(!p.w->engine->isRunning());
    QVERIFY(!p.w->secondTimer->isActive());
    QCOMPARE(p.app.shot().pixelColor(40, 310), testskin::colorOf("play_up.png"));

    // The user may try again; it starts the count afresh.
    p.w->sltbtn1();
    QTRY_COMPARE_WITH_TIMEOUT(p.app.starts(), 6, 20000);
}

// Clips shorter than the time that proves a start give no ontimeout (they
// are videos), but their player said playback began: the folder goes round.
void TestTransport::shortVideosAreNotFailures()
{
    static const char clipPlayer[] =
        "#!/bin/sh\n"
        "echo start >> starts.log\n"
        "echo 'Starting playback...'\n"
        "sleep 0.3\n";
    App app(appfixture::mediaOptions());
    app.addMedia({"a.avi", "b.avi"});
    app.setPlayer(clipPlayer);
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QTRY_VERIFY_WITH_TIMEOUT(app.starts() >= 4, 20000);
    w->sltStop();
}

void TestTransport::advancesAfterAnItemEnds()
{
    // Plays for a moment, then ends by itself.
    static const char shortPlayer[] =
        "#!/bin/sh\n"
        "echo start >> starts.log\n"
        "echo 'Starting playback...'\n"
        "sleep 1\n";
    Playing p(shortPlayer);
    QVERIFY(p.startRow(0));
    QTRY_VERIFY_WITH_TIMEOUT(p.w->playingRow == 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(p.w->playingRow == 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(p.w->playingRow == 0, 15000);
    p.w->sltStop();
}

// With the audio player the stop waits 1.5 seconds for it to go, and the
// time spent ending a stubborn player counts toward them.
void TestTransport::xmmsStopWaitsOneAndAHalfSecondsInAll()
{
    // Deaf to "quit" and to SIGTERM: only SIGKILL ends it.
    static const char stubbornXmms[] =
        "#!/bin/sh\n"
        "trap '' TERM\n"
        "echo ready > ready\n"
        "exec sleep 30\n";
    App app({{"PATH", "media"}, {"Enxmms", "1"}});
    app.addMedia({"a.mp3"});
    app.setProgram("bin/xmms", stubbornXmms);
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(app.dir.file("ready")), 10000);
    QVERIFY(w->engine->isRunning());

    QElapsedTimer stopping;
    stopping.start();
    w->sltStop();
    const qint64 ms = stopping.elapsed();
    QVERIFY2(ms >= 1450, qPrintable(QString::number(ms)));
    // Ending the player takes 0.8 seconds at least; a wait on top of it
    // would hold the window still for 2.3 seconds or more.
    QVERIFY2(ms < 2150, qPrintable(QString::number(ms)));
    QCOMPARE(w->engine->livePlayers(), 0);
}

// Items that the audio player plays to their end follow each other without
// the stop's wait: that player has gone already.
void TestTransport::xmmsItemsFollowAtOnce()
{
    static const char shortXmms[] =
        "#!/bin/sh\n"
        "echo start >> starts.log\n"
        "echo 'OK!'\n"
        "sleep 0.3\n";
    App app({{"PATH", "media"}, {"Enxmms", "1"}});
    app.addMedia({"a.mp3", "b.mp3", "c.mp3"});
    app.setProgram("bin/xmms", shortXmms);
    MainWindow *w = app.open();
    QElapsedTimer t;
    t.start();
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QTRY_VERIFY_WITH_TIMEOUT(app.starts() >= 4, 20000);
    // Four items of 0.3 s; with a wait of 1.5 s after each it takes 5.7 s.
    QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(w->playingRow, 0);
    w->sltStop();
}

// The audio player started at once, before the window has been painted,
// finds the listing in its play list file.
void TestTransport::xmmsStartedAtOnceReadsTheListing()
{
    static const char copyingXmms[] =
        "#!/bin/sh\n"
        "cp .xmms/xmms.m3u seen.m3u\n"
        "echo 'OK!'\n"
        "exec sleep 30\n";
    App app({{"PATH", "media"}, {"Enxmms", "1"}});
    app.addMedia({"a.mp3", "b.mp3"});
    app.setProgram("bin/xmms", copyingXmms);
    app.window = std::make_unique<MainWindow>(nullptr);
    MainWindow *w = app.window.get();
    w->playList->setCurrentRow(1);
    w->sltPlay();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(app.dir.file("seen.m3u")), 10000);
    const QString dir = w->playList->currentDir;
    QCOMPARE(QString::fromUtf8(testutil::readFile(app.dir.file("seen.m3u"))),
             dir + "/a.mp3\n" + dir + "/b.mp3\n");
    w->sltStop();
}

// A start with lyrics while the view of an earlier start is still up: the
// old view closes, and the back-light stays on for the new one.
void TestTransport::backLightStaysOnForNewLyrics()
{
    App app({{"PATH", "media"}, {"showlrc", "1"}, {"Light", "0"}});
    app.addMedia({"a.mp3", "b.mp3"});
    testutil::writeFile(app.dir.file("media/a.lrc"), "[00:01.00]a\n");
    testutil::writeFile(app.dir.file("media/b.lrc"), "[00:01.00]b\n");
    app.setPlayer(appfixture::playingPlayer);
    app.setProgram("lcdsleep", "#!/bin/sh\necho \"$@\" >> lcdsleep.log\n");
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    w->sltPlay();
    w->playList->setCurrentRow(1);
    w->sltPlay();
    QVERIFY(w->lyricShown);
    QCOMPARE(testutil::readFile(app.dir.file("lcdsleep.log")), QByteArray("0\n-r\n0\n"));
    w->sltStop();
    QCOMPARE(testutil::readFile(app.dir.file("lcdsleep.log")), QByteArray("0\n-r\n0\n-r\n"));
}

// An item whose player was refused leaves the window in the playing state
// with its lyrics up; the next start, of a song without lyrics, takes them
// away.
void TestTransport::earlierLyricsGoWithoutNewOnes()
{
    App app({{"PATH", "media"}, {"showlrc", "1"}, {"Light", "1"}});
    app.addMedia({"a.mp3", "b.mp3"});
    testutil::writeFile(app.dir.file("media/a.lrc"), "[00:01.00]a\n");
    MainWindow *w = app.open();   // no player at all
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QVERIFY(w->lyricShown);
    w->playList->setCurrentRow(1);
    w->sltPlay();
    QVERIFY(!w->lyricShown);
    QVERIFY(!w->lyricView);
    QVERIFY(w->equalizerPanel->isVisible());
    // Only the row started last shows the playing icon.
    auto iconColour = [w](int row) {
        return w->playList->item(row)->icon().pixmap(12, 12).toImage().pixelColor(6, 6);
    };
    QCOMPARE(iconColour(0), testskin::colorOf("select_no.png"));
    QCOMPARE(iconColour(1), testskin::colorOf("select_ok.png"));
    w->sltStop();
}

QTEST_MAIN(TestTransport)
#include "tst_transport.moc"
