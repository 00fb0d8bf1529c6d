// The engine with the real media player on small media files made here.

#include "engine/engine.h"
#include "engine/eventhandler.h"
#include "engine/log.h"
#include "engine/videoplayer.h"
#include "settings/keys.h"
#include "common/testutil.h"

#include <QProcess>
#include <QtTest>
#include <QWidget>

#include <memory>

namespace {

const char *const mplayerPath = "/usr/bin/mplayer";
constexpr double MediaSeconds = 2.0;

const Engine::Hooks quietSound{
    [](int) { return 0; },
    [](int) { return 0; },
    [] { return 0; },
};

// A child that has ended but has not been waited for still has its /proc entry, so true means the
// process was also reaped. A pid of zero or less gives false, so a test in which no player started
// fails here.
bool processGone(pid_t pid)
{
    return pid > 0 && !QFileInfo::exists(QString("/proc/%1").arg(pid));
}

} // namespace

class TestEngineMplayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void audio_data();
    void audio();
    void stopLeavesNoProcess();
    void video_data();
    void video();

private:
    QString media(const QString &name) const { return mediaDir.filePath(name); }

    QTemporaryDir mediaDir;
    QTemporaryDir home;
    std::unique_ptr<testutil::TempAppDir> app;
    QWidget *window = nullptr;
    EventHandler *keys = nullptr;
    Engine *engine = nullptr;
};

// A skip here skips the tests of the whole class. HOME is changed last, so ffmpeg runs with the
// real one and the players started later inherit the new one.
void TestEngineMplayer::initTestCase()
{
    if (!QFileInfo::exists(mplayerPath) || QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("needs mplayer and ffmpeg");
    const QString secs = QString::number(MediaSeconds);
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=" + secs};
    // 176x144 is one of the few frame sizes H.263 allows, and the .3gp file is encoded from this
    // picture.
    const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=176x144:rate=10:duration=" + secs};
    const struct {
        const char *name;
        QStringList args;
    } files[] = {
        {"a.mp3", tone},
        {"a.ogg", tone},
        {"a.wav", tone},
        {"v.avi", picture + tone + QStringList{"-shortest"}},
        {"v.mp4", picture + tone + QStringList{"-shortest", "-c:v", "mpeg4"}},
        {"v.3gp", picture + tone + QStringList{"-shortest", "-ac", "1", "-ar", "8000", "-c:v", "h263", "-c:a", "aac"}},
    };
    for (const auto &f : files) {
        // execute blocks until ffmpeg ends and gives a negative code if it cannot start or
        // crashes, so rc == 0 rules those out too.
        const int rc = QProcess::execute("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + f.args
                                                      + QStringList{media(f.name)});
        QVERIFY2(rc == 0 && QFileInfo::exists(media(f.name)), f.name);
    }
    // The player reads its own configuration from HOME: no window, no sound
    // device.
    QVERIFY(testutil::writeFile(home.filePath(".mplayer/config"), "vo=null\nao=null\n"));
    qputenv("HOME", home.path().toLocal8Bit());
}

void TestEngineMplayer::init()
{
    app = std::make_unique<testutil::TempAppDir>();
    // The argument lists begin with ./mplayer, so the real program is reached through a link of
    // that name.
    QVERIFY(QFile::link(mplayerPath, app->file("mplayer")));
    testutil::writeFile(app->file("lcdsleep"), "#!/bin/sh\n");
    QFile::setPermissions(app->file("lcdsleep"), QFile::ReadOwner | QFile::ExeOwner);
    tdlog::setLogPath(app->file("log"));
    Engine::setHooks(&quietSound);
    window = new QWidget;
    window->show();
    keys = new EventHandler;
    engine = new Engine(window, "Engine", keys);
}

void TestEngineMplayer::cleanup()
{
    // The pid is read before killPlayers, while the engine can still name its child. The check on
    // it comes last because a failed QVERIFY returns at once and would skip the rest of the
    // teardown.
    const pid_t pid = engine->childPid();
    engine->killPlayers();
    delete window;
    delete keys;
    app.reset();
    Engine::setHooks(nullptr);
    if (pid > 0)
        QVERIFY(processGone(pid));
}

void TestEngineMplayer::audio_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("mp3") << "a.mp3";
    QTest::newRow("ogg") << "a.ogg";
    QTest::newRow("wav") << "a.wav";
}

void TestEngineMplayer::audio()
{
    QFETCH(QString, file);
    QSignalSpy started(engine, &Engine::ontimeout);
    QSignalSpy quit(engine, &Engine::onQuit);
    QVERIFY(engine->play(media(file)));
    const pid_t pid = engine->childPid();
    QVERIFY(started.wait(10000));
    QElapsedTimer playing;
    playing.start();
    // The length comes from the answer to the engine's question, in whole
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(engine->getLength() >= 1, 5000);
    // Rounding and codec padding may move the length of a two-second file, so one second either
    // way is accepted.
    QVERIFY(engine->getLength() <= 3);
    // The end of the file is seen within a watch tick of the player ending.
    QVERIFY(quit.wait(10000));
    // 2.0 + 2.0 seconds gives a limit of 4000 ms, counted from ontimeout and including the wait
    // for the length.
    QVERIFY2(playing.elapsed() < (MediaSeconds + 2.0) * 1000, qPrintable(QString::number(playing.elapsed())));
    QCOMPARE(quit.count(), 1);
    QVERIFY(!engine->isRunning());
    QVERIFY(processGone(pid));
}

void TestEngineMplayer::stopLeavesNoProcess()
{
    {
        OptionConfig c;
        writeKey(c, Keys::Loop, true);   // plays until told to stop
    }
    QSignalSpy started(engine, &Engine::ontimeout);
    QVERIFY(engine->play(media("a.wav")));
    const pid_t pid = engine->childPid();
    QVERIFY(started.wait(10000));
    // 2.0 * 1000 + 500 is 2500 ms, half a second more than one pass of the file.
    QTest::qWait(MediaSeconds * 1000 + 500);
    QVERIFY(engine->isRunning());   // looped past the end
    engine->stop();
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 3000);
    QCOMPARE(engine->livePlayers(), 0);
}

void TestEngineMplayer::video_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("avi") << "v.avi";
    QTest::newRow("mp4") << "v.mp4";
    QTest::newRow("3gp") << "v.3gp";
}

void TestEngineMplayer::video()
{
    QFETCH(QString, file);
    QStringList order;
    // Declared after order, so it is destroyed first and its connections end before the list they
    // write to by reference.
    QObject scope;   // the recorders go with this test
    connect(engine, &Engine::onNeedGUI, &scope, [&] { order << "onNeedGUI"; });
    connect(engine, &Engine::onQuit, &scope, [&] { order << "onQuit"; });
    // Recorded to show that it stays away: the list expected at the end has no ontimeout.
    connect(engine, &Engine::ontimeout, &scope, [&] { order << "ontimeout"; });
    QVERIFY(engine->play(media(file)));
    const pid_t pid = engine->childPid();
    QVERIFY(engine->isVideoMode());
    QVERIFY(engine->videoPlayer() && engine->videoPlayer()->isVisible());
    QVERIFY(!window->isVisible());
    // On an X display the player draws into the surface's window; elsewhere
    // it is given no window of ours.
    const QString cmdline = QString("/proc/%1/cmdline").arg(pid);
    // Right after the fork, /proc may still show this test's own command line, so the read is
    // repeated until the player's has replaced it.
    QTRY_VERIFY(testutil::readFile(cmdline).contains("-slave"));
    // Each argument in cmdline ends in a null byte. The length 5 keeps the one after -wid, and the
    // one added at the end stops a window id of 12 from matching 123.
    const QByteArray wid = QByteArray("-wid\0", 5) + QByteArray::number(engine->videoPlayer()->winId()) + '\0';
    QVERIFY2(testutil::readFile(cmdline).contains(wid) == (QGuiApplication::platformName() == "xcb"),
             testutil::readFile(cmdline).replace('\0', ' ').constData());
    QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"onNeedGUI", "onQuit"}), 15000);
    QVERIFY(!engine->videoPlayer());
    QVERIFY(processGone(pid));
}

QTEST_MAIN(TestEngineMplayer)
#include "tst_engine_mplayer.moc"
