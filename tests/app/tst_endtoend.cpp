// The whole window with the real media player on small files made here: a
// folder of songs plays through by itself, and a video hides the window
// until it ends.

#include "appfixture.h"

#include "engine/engine.h"
#include "engine/videoplayer.h"
#include "files/myplaylist.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

qint64 bootNs()
{
    timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// When a process began, on the same clock: its start time in /proc (clock
// ticks after boot), read while it runs.
qint64 startedNs(pid_t pid)
{
    const QByteArray stat = testutil::readFile(QString("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Fields from the state on: the start time is field 22 of the line.
    return fields.size() > 19 ? fields.at(19).toLongLong() * (1000000000LL / sysconf(_SC_CLK_TCK)) : 0;
}

// When a process ends, on the same clock, seen by a thread of its own: the
// window's event loop may start the next player before a notifier of the
// test would run.
class ExitClock
{
public:
    explicit ExitClock(pid_t pid) : m_fd(int(::syscall(SYS_pidfd_open, pid, 0)))
    {
        if (m_fd < 0)
            return;
        m_thread = std::thread([this] {
            pollfd p{m_fd, POLLIN, 0};
            while (!m_stop) {
                if (::poll(&p, 1, 50) > 0) {
                    m_at = bootNs();
                    return;
                }
            }
        });
    }
    ~ExitClock()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // 0 while the process runs.
    qint64 at() const { return m_at; }

private:
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_at{0};
    std::thread m_thread;
};

const char *const mplayerPath = "/usr/bin/mplayer";
const char *const mediaSeconds = "2";
// Generous: a player start, two seconds of playing and a watch tick, on a
// busy machine.
constexpr int ItemTimeoutMs = 20000;

// Processes whose parent is this test, zombies included.
QList<pid_t> childrenOfOurs()
{
    QList<pid_t> found;
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks and brackets.
        const QByteArray stat = testutil::readFile("/proc/" + entry + "/stat");
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            found << pid;
    }
    return found;
}

QString describe(const QList<pid_t> &pids)
{
    QStringList out;
    for (pid_t pid : pids) {
        out << QString("%1 %2").arg(pid).arg(QString::fromLatin1(
                   testutil::readFile(QString("/proc/%1/cmdline").arg(pid)).replace('\0', ' ')));
    }
    return out.join("; ");
}

bool makeMedia(const QString &path, const QStringList &input)
{
    const QStringList args = QStringList{"-hide_banner", "-loglevel", "error", "-y"} + input
                             + QStringList{path};
    return QProcess::execute("ffmpeg", args) == 0 && QFileInfo(path).size() > 0;
}

QStringList tone(int frequency)
{
    return {"-f", "lavfi", "-i",
            QString("sine=frequency=%1:duration=%2").arg(frequency).arg(mediaSeconds)};
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void folderPlaysThroughByItself();
    void videoHidesTheWindowUntilItEnds();

private:
    // A window over "media" holding the named files made in initTestCase,
    // with the real player linked in.
    MainWindow *openWith(const QStringList &names);

    QTemporaryDir home;
    QTemporaryDir made;
    std::unique_ptr<appfixture::App> app;
};

void TestEndToEnd::initTestCase()
{
    if (!QFileInfo::exists(mplayerPath))
        QSKIP("needs the media player /usr/bin/mplayer (tools/setup.sh installs it)");
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("needs ffmpeg to make the test media (tools/setup.sh installs it)");
    // The player reads its own settings from HOME: no window, no sound
    // device. Set before anything starts a player.
    QVERIFY(testutil::writeFile(home.filePath(".mplayer/config"), "vo=null\nao=null\n"));
    qputenv("HOME", home.path().toLocal8Bit());

    const QStringList picture{"-f", "lavfi", "-i",
                              QString("testsrc=size=176x144:rate=10:duration=%1").arg(mediaSeconds)};
    const struct {
        const char *name;
        QStringList input;
    } files[] = {
        {"a.mp3", tone(440)},
        {"b.ogg", tone(550)},
        {"c.wav", tone(660)},
        {"v.avi", picture + tone(440) + QStringList{"-shortest"}},
        {"w.wav", tone(770)},
    };
    for (const auto &f : files)
        QVERIFY2(makeMedia(made.filePath(f.name), f.input), f.name);
}

void TestEndToEnd::init()
{
    MainWindow::today = [] { return QDate(2026, 3, 14); };
}

void TestEndToEnd::cleanup()
{
    if (app && app->window)
        app->window->engine->killPlayers();
    app.reset();
}

MainWindow *TestEndToEnd::openWith(const QStringList &names)
{
    app = std::make_unique<appfixture::App>(appfixture::mediaOptions());
    QDir().mkpath(app->dir.file("media"));
    for (const QString &n : names)
        QFile::copy(made.filePath(n), app->dir.file("media/" + n));
    QFile::link(mplayerPath, app->dir.file("mplayer"));
    testutil::writeFile(app->dir.file("lcdsleep"), "#!/bin/sh\n");
    QFile::setPermissions(app->dir.file("lcdsleep"), QFile::ReadOwner | QFile::ExeOwner);
    MainWindow *w = app->open();
    w->show();
    return w;
}

void TestEndToEnd::folderPlaysThroughByItself()
{
    MainWindow *w = openWith({"a.mp3", "b.ogg", "c.wav"});
    QCOMPARE(w->playList->count(), 3);

    // Each start line: the row playing and the player's pid. Each tick of
    // the counter: the highest count seen for the row.
    QList<int> startedRows;
    QList<pid_t> players;
    QList<qint64> startedAt;
    std::vector<std::unique_ptr<ExitClock>> endedAt;
    QMap<int, int> counted;
    QObject scope;
    connect(w->engine, &Engine::ontimeout, &scope, [&] {
        startedRows << w->playingRow;
        players << w->engine->childPid();
        startedAt << startedNs(players.last());
        endedAt.push_back(std::make_unique<ExitClock>(players.last()));
    });
    connect(w->secondTimer, &QTimer::timeout, &scope, [&] {
        counted[w->playingRow] = qMax(counted.value(w->playingRow), w->elapsedSeconds);
    });

    w->playList->setCurrentRow(0);
    QVERIFY(w->playList->pickedFile.endsWith("/a.mp3"));
    w->sltbtn1();
    QVERIFY(w->playingNotPaused);
    QTRY_VERIFY_WITH_TIMEOUT(startedRows.size() >= 1, ItemTimeoutMs);
    // The length from the player's answer, in whole seconds.
    QTRY_VERIFY_WITH_TIMEOUT(w->engine->getLength() >= 1, ItemTimeoutMs);
    QVERIFY(w->engine->getLength() <= 3);
    QTRY_VERIFY_WITH_TIMEOUT(w->elapsedSeconds >= 1, ItemTimeoutMs);

    // The songs end by themselves and the next one starts each time.
    QTRY_VERIFY_WITH_TIMEOUT(startedRows.size() >= 3, 3 * ItemTimeoutMs);
    QCOMPARE(startedRows.mid(0, 3), (QList<int>{0, 1, 2}));
    QCOMPARE(QSet<pid_t>(players.begin(), players.begin() + 3).size(), 3);
    for (int row : {0, 1}) {
        QVERIFY2(counted.value(row) >= 1, qPrintable(QString("row %1 counted %2")
                                                          .arg(row).arg(counted.value(row))));
    }
    // The third player is ours and runs; the earlier ones have ended and
    // been reaped.
    QVERIFY2(childrenOfOurs().contains(players.at(2)), qPrintable(describe(childrenOfOurs())));
    for (int i = 0; i < 2; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QString("/proc/%1").arg(players.at(i))), 5000);
    // Each song follows the end of the one before at once: from the
    // player's exit to the next player's start there is no wait for the
    // one-second watch (which alone gave 0.2 to 0.9 s). The start time has
    // a resolution of one clock tick; the bound is loose for busy machines.
    for (int i = 0; i < 2; ++i) {
        const double gapMs = (startedAt.at(i + 1) - endedAt.at(size_t(i))->at()) / 1e6;
        qInfo("song %d end to song %d start: %.1f ms", i + 1, i + 2, gapMs);
        QVERIFY(endedAt.at(size_t(i))->at() > 0);
        QVERIFY2(gapMs > -20 && gapMs < 400, qPrintable(QString("gap %1 ms").arg(gapMs)));
    }

    w->sltStop();
    QVERIFY(!w->engine->isRunning());
    QVERIFY(!w->secondTimer->isActive());
    QCOMPARE(w->elapsedSeconds, 0);
    QTRY_COMPARE_WITH_TIMEOUT(w->engine->livePlayers(), 0, 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(childrenOfOurs().isEmpty(), qPrintable(describe(childrenOfOurs())),
                              5000);
    // Nothing starts again after the stop: the engine's watch ticks once a
    // second.
    const int startsAtStop = startedRows.size();
    QTest::qWait(2000);
    QCOMPARE(startedRows.size(), startsAtStop);
    QVERIFY(childrenOfOurs().isEmpty());
}

void TestEndToEnd::videoHidesTheWindowUntilItEnds()
{
    // The video, then a song: the window comes back before the song starts.
    MainWindow *w = openWith({"v.avi", "w.wav"});
    QCOMPARE(w->playList->count(), 2);
    QVERIFY(w->isVisible());

    bool shownAtNeedGUI = false;
    QObject scope;
    connect(w->engine, &Engine::onNeedGUI, &scope, [&] {
        // The window's own handler has run before this one.
        shownAtNeedGUI = w->isVisible();
    });
    QSignalSpy needGUI(w->engine, &Engine::onNeedGUI);
    QSignalSpy started(w->engine, &Engine::ontimeout);

    w->playList->setCurrentRow(0);
    QVERIFY(w->playList->pickedFile.endsWith("/v.avi"));
    w->sltbtn1();
    QVERIFY(w->engine->isVideoMode());
    QVERIFY(w->engine->videoPlayer() && w->engine->videoPlayer()->isVisible());
    QVERIFY(!w->isVisible());
    const pid_t videoPid = w->engine->childPid();

    QTRY_COMPARE_WITH_TIMEOUT(needGUI.count(), 1, ItemTimeoutMs);
    QVERIFY(shownAtNeedGUI);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QString("/proc/%1").arg(videoPid)), 5000);
    // No time was counted for the video; the song after it starts in the
    // window, which stays shown.
    QTRY_VERIFY_WITH_TIMEOUT(started.count() >= 1, ItemTimeoutMs);
    QCOMPARE(w->playingRow, 1);
    QVERIFY(w->isVisible());
    QVERIFY(!w->engine->isVideoMode());

    w->sltStop();
    QTRY_COMPARE_WITH_TIMEOUT(w->engine->livePlayers(), 0, 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(childrenOfOurs().isEmpty(), qPrintable(describe(childrenOfOurs())),
                              5000);
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
