// The engine against a recording stand-in player: the commands written for
// each operation, the signals and their order, the sound fixes, and players
// that misbehave.

#include "engine/engine.h"
#include "engine/eventhandler.h"
#include "engine/log.h"
#include "engine/videoplayer.h"
#include "settings/keys.h"
#include "common/testutil.h"

#include <QtTest>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the engine asked of the mixer and the phone.
QStringList soundCalls;
int phoneInCall = 0;

const Engine::Hooks recorder{
    [](int) { soundCalls << "fix"; return 0; },
    [](int v) { soundCalls << QString("td%1").arg(v); return 0; },
    [] { return phoneInCall; },
};

// Ended but not yet reaped.
bool isZombie(pid_t pid)
{
    const QByteArray stat = testutil::readFile(QString("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

bool processGone(pid_t pid)
{
    // Our own children are reaped by the engine, so a zombie counts as alive.
    return pid > 0 && !QFileInfo::exists(QString("/proc/%1").arg(pid));
}

double cpuSeconds()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// An application folder whose ./mplayer and ./bin/xmms are the stand-in,
// with a back-light tool that writes down its arguments.
struct PlayerFolder
{
    testutil::TempAppDir app;
    QString record = app.file("rec");

    explicit PlayerFolder(const QString &mode = "normal")
    {
        const QString fake = testutil::testProgram("prog_fakeplayer");
        QFile::link(fake, app.file("mplayer"));
        QDir().mkpath(app.file("bin"));
        QFile::link(fake, app.file("bin/xmms"));
        testutil::writeFile(app.file("lcdsleep"), "#!/bin/sh\necho \"$@\" >> lcdsleep.log\n");
        QFile::setPermissions(app.file("lcdsleep"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("FAKEPLAYER_RECORD", record.toLocal8Bit());
        qputenv("FAKEPLAYER_MODE", mode.toLatin1());
        qunsetenv("FAKEPLAYER_SCRIPT");
        qunsetenv("FAKEPLAYER_SECONDS");
        tdlog::setLogPath(app.file("log"));
    }
    QString media(const QString &name)
    {
        testutil::writeFile(app.file(name), "media");
        return app.file(name);
    }
    QByteArray commands() const { return testutil::readFile(record + ".stdin"); }
    // The commands without the engine's own length questions.
    QByteArray userCommands() const { return commands().replace("get_time_length\n", ""); }
    QStringList args() const
    {
        return QString::fromUtf8(testutil::readFile(record + ".args")).split('\n', Qt::SkipEmptyParts);
    }
    QStringList log() const
    {
        return QString::fromUtf8(testutil::readFile(app.file("log"))).split('\n', Qt::SkipEmptyParts);
    }
    void setOption(const char *key, bool on)
    {
        OptionConfig c;
        c.writeEntry(key, on);
    }
};

// Records the engine's signals in order.
struct SignalLog
{
    QStringList order;
    explicit SignalLog(Engine *e)
    {
        QObject::connect(e, &Engine::onQuit, e, [this] { order << "onQuit"; });
        QObject::connect(e, &Engine::onNeedGUI, e, [this] { order << "onNeedGUI"; });
        QObject::connect(e, &Engine::ontimeout, e, [this] { order << "ontimeout"; });
    }
};

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startLineAndLength();
    void commands_data();
    void commands();
    void playWhilePlaying();
    void refusedFile();
    void routesAndArguments_data();
    void routesAndArguments();
    void splitStartLine();
    void soundFixes_data();
    void soundFixes();
    void videoEndsByItself();
    void quitVideo();
    void stopFromNeedGUI();
    void playAfterUnseenVideoEnd();
    void phoneCallStops();
    void endOfItem();
    void nextFollowsAtOnce_data();
    void nextFollowsAtOnce();
    void missingPlayer();
    void hostilePlayers_data();
    void hostilePlayers();
    void floodStaysBounded();
    void closedOutputDoesNotSpin();
    void noDescriptorsLeak();
    void childDispositionsLeftAlone();
    void killPlayersEndsOurs();
    void playersChildrenEnd_data();
    void playersChildrenEnd();

private:
    PlayerFolder &use(const QString &mode = "normal")
    {
        folder = std::make_unique<PlayerFolder>(mode);
        return *folder;
    }

    std::unique_ptr<PlayerFolder> folder;
    QWidget *window = nullptr;
    EventHandler *keys = nullptr;
    Engine *engine = nullptr;
};

void TestEngine::init()
{
    soundCalls.clear();
    phoneInCall = 0;
    Engine::setHooks(&recorder);
    window = new QWidget;
    window->show();
    keys = new EventHandler;
    engine = new Engine(window, "Engine", keys);
}

void TestEngine::cleanup()
{
    const pid_t pid = engine->childPid();
    engine->killPlayers();
    delete window;   // and the engine with it
    delete keys;
    engine = nullptr;
    folder.reset();
    Engine::setHooks(nullptr);
    if (pid > 0)
        QVERIFY(processGone(pid));
}

void TestEngine::startLineAndLength()
{
    PlayerFolder &f = use();
    QSignalSpy started(engine, &Engine::ontimeout);
    QVERIFY(engine->play(f.media("a.mp3")));
    QVERIFY(engine->isRunning());
    QVERIFY(started.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(engine->getLength(), 215, 5000);
    QVERIFY(f.commands().startsWith("get_time_length\n"));
    QCOMPARE(engine->objectName(), QString("Engine"));
    QCOMPARE(started.count(), 1);
    delete new Engine(nullptr, "Engine", keys);
    QCOMPARE(f.log(), (QStringList{"Engine", "~Engine"}));
}

void TestEngine::commands_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("pause") << 0 << QByteArray("pause\n");
    QTest::newRow("seek back") << 1 << QByteArray("seek -10 0\n");
    QTest::newRow("seek absolute") << 2 << QByteArray("seek 95 2\n");
    QTest::newRow("send") << 3 << QByteArray("osd 1\nosd_show_text \"Brightness\"\n");
    QTest::newRow("terminate") << 4 << QByteArray("quit\n");
    QTest::newRow("quitvideo") << 5 << QByteArray("quit\n");
    QTest::newRow("stop") << 6 << QByteArray("quit\nquit\n");
}

void TestEngine::commands()
{
    QFETCH(int, op);
    QFETCH(QByteArray, written);
    PlayerFolder &f = use("ignorequit");
    QSignalSpy started(engine, &Engine::ontimeout);
    QVERIFY(engine->play(f.media("a.mp3")));
    QVERIFY(started.wait(5000));
    QTRY_COMPARE(engine->getLength(), 215);
    QTest::qWait(50);
    soundCalls.clear();
    switch (op) {
    case 0: engine->pause(); break;
    case 1: engine->seek(0, -10); break;
    case 2: engine->seek(2, 95); break;
    case 3: engine->send("osd 1\nosd_show_text \"Brightness\""); break;
    case 4: engine->terminate(); break;
    case 5: engine->quitvideo(); break;
    case 6: engine->stop(); break;
    }
    QTRY_COMPARE(f.userCommands(), written);
    // Every command is followed by the routing fix.
    QVERIFY(soundCalls.startsWith("fix"));
    QCOMPARE(soundCalls.count("fix"), written.count('\n') - (op == 3 ? 1 : 0));
}

void TestEngine::playWhilePlaying()
{
    PlayerFolder &f = use("ignorequit");
    QVERIFY(engine->play(f.media("a.mp3")));
    const pid_t first = engine->childPid();
    QTRY_VERIFY(f.commands().contains("get_time_length"));
    QVERIFY(engine->play(f.media("b.ogg")));
    QVERIFY(engine->childPid() != first);
    QTRY_COMPARE(f.userCommands(), QByteArray("quit\nquit\n"));
    QVERIFY(f.log().contains("Engine::play(): Already running. Closing previous instance"));
    // The first one ignored "quit": it is ended all the same.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(first), 5000);
    QVERIFY(engine->isRunning());
}

void TestEngine::refusedFile()
{
    PlayerFolder &f = use();
    QVERIFY(!engine->play(f.app.file("missing.mp3")));
    QVERIFY(!engine->play(f.media("notes.txt")));
    QCOMPARE(f.log().count("File is not audio or video"), 2);
    QVERIFY(!engine->isRunning());
    QVERIFY(!QFileInfo::exists(f.record + ".args"));
}

void TestEngine::routesAndArguments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("enxmms");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("video");
    QTest::newRow("mp3") << "a.mp3" << false << "./mplayer" << false;
    QTest::newRow("mp3 xmms") << "a.mp3" << true << "./bin/xmms" << false;
    QTest::newRow("mp4 video") << "c.mp4" << true << "./mplayer" << true;
    QTest::newRow("3gp video") << "c.3gp" << false << "./mplayer" << true;
    QTest::newRow("rm video") << "c.rm" << false << "./mplayer" << true;
    // File names longer than one path component allows still pass whole.
    QTest::newRow("long path") << QString(200, 'd') + "/" + QString(200, 'e') + "/\u6b4c.wav" << false
                               << "./mplayer" << false;
}

void TestEngine::routesAndArguments()
{
    QFETCH(QString, file);
    QFETCH(bool, enxmms);
    QFETCH(QString, program);
    QFETCH(bool, video);
    PlayerFolder &f = use();
    f.setOption("Enxmms", enxmms);
    const QString path = f.media(file);
    QVERIFY(engine->play(path));
    QTRY_VERIFY(f.args().size() > 1);
    const QStringList args = f.args();
    // The stand-in sees its name as given, and the path last.
    QCOMPARE(args.first(), program);
    QCOMPARE(args.last(), path);
    QVERIFY(!args.contains("-wid"));   // no X display here
    QCOMPARE(engine->isVideoMode(), video);
    QCOMPARE(engine->videoPlayer() != nullptr, video);
    QCOMPARE(keys->swallow(), video);
    QCOMPARE(window->isVisible(), !video);
    if (video) {
        QVERIFY(engine->videoPlayer()->isVisible());
        QCOMPARE(engine->videoPlayer()->windowState() & Qt::WindowFullScreen, Qt::WindowFullScreen);
    }
}

void TestEngine::splitStartLine()
{
    PlayerFolder &f = use();
    qputenv("FAKEPLAYER_SCRIPT", "Playing.\\nStarting pla|yback...|\\n|one\\ntwo\\nthree\\nfour");
    SignalLog seen(engine);
    QVERIFY(engine->play(f.media("a.wav")));
    QTRY_COMPARE(seen.order, QStringList{"ontimeout"});
    // Three more lines come, each asking nothing new: the length question
    // goes once after the start line.
    QTest::qWait(400);
    QCOMPARE(seen.order, QStringList{"ontimeout"});
    QCOMPARE(f.commands(), QByteArray("get_time_length\n"));
}

void TestEngine::soundFixes_data()
{
    QTest::addColumn<bool>("tsound");
    QTest::addColumn<QString>("full");
    QTest::newRow("Tsound on") << true << "td0";
    QTest::newRow("Tsound off") << false << "td60";
}

void TestEngine::soundFixes()
{
    QFETCH(bool, tsound);
    QFETCH(QString, full);
    PlayerFolder &f = use();
    f.setOption("Tsound", tsound);
    qputenv("FAKEPLAYER_SCRIPT", "Starting playback...\\n");
    QVERIFY(engine->play(f.media("a.mp3")));
    // The first batch: the start line's fix, the length question's fix, then
    // the full fix at the end of the batch.
    QTRY_VERIFY(soundCalls.contains(full));
    QCOMPARE(soundCalls.mid(0, 4), (QStringList{"fix", "fix", "fix", full}));
    // A command alone runs the routing fix; the full fix waits for output.
    soundCalls.clear();
    engine->send("mute");
    QCOMPARE(soundCalls, QStringList{"fix"});
}

void TestEngine::videoEndsByItself()
{
    PlayerFolder &f = use();
    qputenv("FAKEPLAYER_SECONDS", "0.5");
    SignalLog seen(engine);
    QVERIFY(engine->play(f.media("v.avi")));
    QTRY_COMPARE_WITH_TIMEOUT(seen.order, (QStringList{"onNeedGUI", "onQuit"}), 5000);
    QVERIFY(!engine->videoPlayer());
    QVERIFY(!keys->swallow());
    QVERIFY(!engine->isRunning());
    QCOMPARE(testutil::readFile(f.app.file("lcdsleep.log")), QByteArray("0\n-r\n"));
}

void TestEngine::quitVideo()
{
    PlayerFolder &f = use();
    SignalLog seen(engine);
    QVERIFY(engine->play(f.media("v.mpg")));
    QTRY_VERIFY(f.commands().contains("get_time_length"));
    engine->quitvideo();
    QTRY_COMPARE_WITH_TIMEOUT(seen.order, QStringList{"onNeedGUI"}, 5000);
    QTest::qWait(1200);   // one more watch tick: still no onQuit
    QCOMPARE(seen.order, QStringList{"onNeedGUI"});
}

void TestEngine::stopFromNeedGUI()
{
    // The main window stops the engine again from onNeedGUI, and plays the
    // next item from onQuit.
    PlayerFolder &f = use();
    qputenv("FAKEPLAYER_SECONDS", "0.3");
    const QString next = f.media("b.mp3");
    int needGui = 0;
    connect(engine, &Engine::onNeedGUI, engine, [&] {
        ++needGui;
        window->show();
        engine->stop();
    });
    connect(engine, &Engine::onQuit, engine, [&] { engine->play(next); }, Qt::SingleShotConnection);
    QVERIFY(engine->play(f.media("v.avi")));
    QTRY_VERIFY_WITH_TIMEOUT(f.args().contains(next), 5000);
    QCOMPARE(needGui, 1);
    QVERIFY(!engine->isVideoMode());
    QVERIFY(window->isVisible());
}

void TestEngine::playAfterUnseenVideoEnd()
{
    // The next item is started after a video's player has ended but before
    // the watch has seen it: the old surface goes as at the end of a video,
    // and only the new surface takes the keys.
    PlayerFolder &f = use();
    qputenv("FAKEPLAYER_SECONDS", "0.2");
    SignalLog seen(engine);
    QVERIFY(engine->play(f.media("v.avi")));
    const pid_t first = engine->childPid();
    QDeadlineTimer deadline(5000);
    while (!isZombie(first) && !deadline.hasExpired())
        QThread::msleep(10);   // no events: the watch does not run
    QVERIFY(isZombie(first));
    qputenv("FAKEPLAYER_SECONDS", "60");
    QVERIFY(engine->play(f.media("w.avi")));
    QCOMPARE(seen.order, QStringList{"onNeedGUI"});
    int surfaces = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        surfaces += qobject_cast<VideoPlayer *>(w) && w->isVisible() ? 1 : 0;
    QCOMPARE(surfaces, 1);
    QTRY_VERIFY(f.commands().contains("get_time_length"));   // the new player reads
    emit keys->onKeyPress(Qt::Key_F10);
    QTRY_VERIFY(f.userCommands().endsWith("osd\n"));
    QTest::qWait(200);
    QCOMPARE(f.userCommands().count("osd\n"), 1);
    engine->stop();
    QCOMPARE(seen.order, (QStringList{"onNeedGUI", "onNeedGUI"}));
}

void TestEngine::phoneCallStops()
{
    PlayerFolder &f = use();
    qputenv("FAKEPLAYER_SCRIPT", "|one\\ntwo\\nStarting playback...\\n");
    QVERIFY(engine->play(f.media("a.mp3")));
    const pid_t pid = engine->childPid();
    phoneInCall = 1;
    // Stopped from inside the output handler at the first line; the lines
    // of the same read are still looked at.
    QTRY_VERIFY(!engine->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 5000);
    QCOMPARE(f.userCommands(), QByteArray("quit\nquit\n"));
}

void TestEngine::endOfItem()
{
    PlayerFolder &f = use();
    qputenv("FAKEPLAYER_SECONDS", "0.5");
    SignalLog seen(engine);
    QElapsedTimer t;
    t.start();
    QVERIFY(engine->play(f.media("a.mp3")));
    const pid_t pid = engine->childPid();
    QTRY_COMPARE_WITH_TIMEOUT(seen.order, (QStringList{"ontimeout", "onQuit"}), 5000);
    QVERIFY(t.elapsed() < 3000);   // ended at 0.5 s, seen within a watch tick
    QVERIFY(processGone(pid));     // reaped, not left a zombie
    QCOMPARE(engine->livePlayers(), 0);
}

void TestEngine::nextFollowsAtOnce_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("player ends") << "normal";
    // Its output stays open after it has gone: the exit itself is seen.
    QTest::newRow("background child keeps the output") << "background";
}

void TestEngine::nextFollowsAtOnce()
{
    // Three items in a row, the next started from onQuit as the window
    // does: each one follows its predecessor's exit without waiting for
    // the one-second watch. The bound is loose; the watch alone would
    // miss it on most items.
    QFETCH(QString, mode);
    PlayerFolder &f = use(mode);
    qputenv("FAKEPLAYER_SECONDS", "0.3");
    const QString item = f.media("a.mp3");
    int quits = 0;
    connect(engine, &Engine::onQuit, engine, [&] {
        if (++quits < 3)
            engine->play(item);
    });
    QVERIFY(engine->play(item));
    QTRY_COMPARE_WITH_TIMEOUT(quits, 3, 15000);
    const QList<QByteArray> execs = testutil::readFile(f.record + ".exec").split('\n');
    const QList<QByteArray> exits = testutil::readFile(f.record + ".exit").split('\n');
    QVERIFY(execs.size() >= 3 && exits.size() >= 2);
    for (int i = 0; i < 2; ++i) {
        const double gapMs = (execs[i + 1].toLongLong() - exits[i].toLongLong()) / 1e6;
        QVERIFY2(gapMs >= 0 && gapMs < 400, qPrintable(QString("gap %1 ms").arg(gapMs)));
    }
}

void TestEngine::missingPlayer()
{
    // A player that cannot be started counts as one that ended at once: the
    // main window moves on.
    PlayerFolder &f = use();
    QFile::remove(f.app.file("mplayer"));
    QSignalSpy quit(engine, &Engine::onQuit);
    QVERIFY(!engine->play(f.media("a.mp3")));
    // A second try before the watch has seen the first: the first start's
    // leftovers go.
    QVERIFY(!engine->play(f.media("a.mp3")));
    QVERIFY(f.log().contains("Deleting socketNotifier"));
    QVERIFY(quit.wait(3000));
    QVERIFY(!engine->isRunning());
    QCOMPARE(engine->livePlayers(), 0);
}

void TestEngine::hostilePlayers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("endsByItself");
    QTest::newRow("exits at once") << "exit" << true;
    QTest::newRow("crashes mid-play") << "segv" << true;
    QTest::newRow("ignores quit") << "ignorequit" << false;
    QTest::newRow("ignores quit and SIGTERM") << "stubborn" << false;
    QTest::newRow("binary output") << "binary" << false;
}

void TestEngine::hostilePlayers()
{
    QFETCH(QString, mode);
    QFETCH(bool, endsByItself);
    PlayerFolder &f = use(mode);
    QSignalSpy quit(engine, &Engine::onQuit);
    engine->play(f.media("a.mp3"));
    const pid_t pid = engine->childPid();
    QVERIFY(pid > 0);
    if (endsByItself) {
        QVERIFY(quit.wait(5000));
    } else {
        QTest::qWait(500);
        QVERIFY(engine->isRunning());
        QElapsedTimer t;
        t.start();
        engine->stop();
        QVERIFY(t.elapsed() < 200);   // the event loop is not held
    }
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 5000);
    QCOMPARE(engine->livePlayers(), 0);
    // The engine is still usable.
    qputenv("FAKEPLAYER_MODE", "normal");
    QSignalSpy started(engine, &Engine::ontimeout);
    QVERIFY(engine->play(f.media("b.mp3")));
    QVERIFY(started.wait(5000));
}

void TestEngine::floodStaysBounded()
{
    PlayerFolder &f = use("flood");
    auto rssKb = [] {
        const QList<QByteArray> statm = testutil::readFile("/proc/self/statm").split(' ');
        return statm.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
    };
    QVERIFY(engine->play(f.media("a.mp3")));
    QTest::qWait(300);
    const long before = rssKb();
    // Timers still fire on time while the player floods.
    QElapsedTimer t;
    t.start();
    QTest::qWait(2000);
    QVERIFY(t.elapsed() < 3000);
    QVERIFY(rssKb() - before < 4096);
    const pid_t pid = engine->childPid();
    engine->stop();
    QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 5000);
}

void TestEngine::closedOutputDoesNotSpin()
{
    PlayerFolder &f = use("closeout");
    QVERIFY(engine->play(f.media("a.mp3")));
    QTest::qWait(200);
    const double before = cpuSeconds();
    QTest::qWait(1000);
    QVERIFY2(cpuSeconds() - before < 0.3, "the engine kept reading a closed output");
    QVERIFY(engine->isRunning());
}

void TestEngine::noDescriptorsLeak()
{
    // What this test program itself was given without close-on-exec is
    // passed on; nothing that the engine opened is.
    QByteArray inherited;
    for (int fd = 3; fd < 1024; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags != -1 && !(flags & FD_CLOEXEC))
            inherited += QByteArray::number(fd) + '\n';
    }
    PlayerFolder &f = use();
    for (const char *name : {"a.mp3", "b.mp3"}) {
        QVERIFY(engine->play(f.media(name)));
        QTRY_VERIFY(QFileInfo::exists(f.record + ".args") && f.args().last().endsWith(name));
    }
    // Neither player got a descriptor beyond its standard ones.
    QTRY_VERIFY(QFileInfo::exists(f.record + ".fds"));
    QCOMPARE(testutil::readFile(f.record + ".fds"), inherited + inherited);
}

void TestEngine::childDispositionsLeftAlone()
{
    PlayerFolder &f = use();
    QVERIFY(engine->play(f.media("a.mp3")));
    struct sigaction sa;
    sigaction(SIGCHLD, nullptr, &sa);
    QVERIFY(sa.sa_handler != SIG_IGN);
    sigaction(SIGPIPE, nullptr, &sa);
    QVERIFY(sa.sa_handler == SIG_IGN);
    // Other children of the program keep their exit status.
    QCOMPARE(WEXITSTATUS(std::system("exit 3")), 3);
}

void TestEngine::killPlayersEndsOurs()
{
    PlayerFolder &f = use("stubborn");
    QVERIFY(engine->play(f.media("a.mp3")));
    const pid_t first = engine->childPid();
    QVERIFY(engine->play(f.media("b.mp3")));
    const pid_t second = engine->childPid();
    QCOMPARE(engine->livePlayers(), 2);
    QElapsedTimer t;
    t.start();
    engine->killPlayers();
    QVERIFY(t.elapsed() < 2500);
    QVERIFY(processGone(first));
    QVERIFY(processGone(second));
    QCOMPARE(engine->livePlayers(), 0);
    QVERIFY(!engine->isRunning());
}

void TestEngine::playersChildrenEnd_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("stopped") << 0;
    QTest::newRow("ended by itself") << 1;
    QTest::newRow("all players ended") << 2;
}

void TestEngine::playersChildrenEnd()
{
    // The player started a background child that holds its output open:
    // once the player is reaped the child is ended too.
    QFETCH(int, how);
    PlayerFolder &f = use("background");
    if (how == 1)
        qputenv("FAKEPLAYER_SECONDS", "0.5");
    QSignalSpy quit(engine, &Engine::onQuit);
    QVERIFY(engine->play(f.media("a.mp3")));
    const pid_t player = engine->childPid();
    QTRY_VERIFY(QFileInfo::exists(f.record + ".bgpid"));
    const pid_t child = pid_t(testutil::readFile(f.record + ".bgpid").trimmed().toInt());
    QVERIFY(child > 0 && !processGone(child));
    if (how == 0)
        engine->stop();
    else if (how == 1)
        QVERIFY(quit.wait(5000));
    else
        engine->killPlayers();
    QTRY_VERIFY_WITH_TIMEOUT(processGone(player), 5000);
    // Not our child: the system reaps it, so a zombie counts as gone.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(child) || isZombie(child), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(engine->livePlayers(), 0, 5000);
}

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
