// What the engine adds to playback: the time from play() to the player's
// exec, from the player's start line to ontimeout(), start-up through the
// engine against the same player started bare, and a soak of many items.
//
//   bench_engine [items]     (default 500 soak items)

#include "engine/engine.h"
#include "engine/engineargs.h"
#include "engine/eventhandler.h"
#include "engine/log.h"
#include "common/testutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

struct Stats
{
    double median, p90, max;
};

Stats stats(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[int(v.size() * 0.9)], v.last()};
}

void print(const char *what, const Stats &s, const char *unit)
{
    std::printf("%-44s median %8.3f  p90 %8.3f  max %8.3f %s\n", what, s.median, s.p90, s.max, unit);
}

// The limits: what the engine may add to a player's start and to its
// start line, and what a long run may leave behind.
constexpr double AddedExecLimitUs = 1000;
constexpr double StartLineLimitUs = 1000;
constexpr double StartupRatioLimit = 1.10;
constexpr double RssGrowthLimitKb = 2048;

bool missed = false;

// A figure against its limit (a figure above it misses).
void verdict(const char *what, double value, double limit, const char *unit)
{
    const bool pass = value <= limit;
    missed = missed || !pass;
    std::printf("%-44s %10.3f %s   limit %.3f %s   %s\n", what, value, unit, limit, unit, pass ? "PASS" : "FAIL");
}

// The exec stamps the stand-in wrote, one line per player started.
QList<qint64> execStamps(const QString &record)
{
    QList<qint64> stamps;
    for (const QByteArray &line : testutil::readFile(record + ".exec").split('\n')) {
        if (!line.isEmpty())
            stamps << line.toLongLong();
    }
    return stamps;
}

// The exec stamp of the count-th player: the stand-in takes it as its first
// act and writes it before anything else, so when this process sees it does
// not matter.
qint64 waitExecStamp(const QString &record, int count)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QList<qint64> stamps = execStamps(record);
        if (stamps.size() >= count)
            return stamps.at(count - 1);
        if (t.elapsed() > 10000)
            return -1;
        QThread::usleep(200);
    }
}

void waitReaped(Engine &engine)
{
    QElapsedTimer t;
    t.start();
    while (engine.livePlayers() > 0 && t.elapsed() < 5000)
        QTest::qWait(5);
}

int countFds()
{
    return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

long rssKb()
{
    const QList<QByteArray> statm = testutil::readFile("/proc/self/statm").split(' ');
    return statm.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// Children of this process: all of them, and those that are zombies.
QPair<int, int> children()
{
    int all = 0, zombies = 0;
    const QByteArray me = QByteArray::number(getpid());
    for (const QString &p : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray status = testutil::readFile("/proc/" + p + "/status");
        if (!status.contains("\nPPid:\t" + me + "\n"))
            continue;
        ++all;
        if (status.contains("\nState:\tZ"))
            ++zombies;
    }
    return {all, zombies};
}

void makeMedia(const QString &path, double seconds)
{
    QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 QString("sine=duration=%1").arg(seconds), path});
}

pid_t bareSpawn(const QList<QByteArray> &args)
{
    QVector<char *> argv;
    for (const QByteArray &a : args)
        argv << const_cast<char *>(a.constData());
    argv << nullptr;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

// The same player and arguments, started without the engine: fork, exec,
// read until the start line.
double bareStartMs(const QStringList &args)
{
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0)
        return -1;
    QList<QByteArray> bytes;
    for (const QString &a : args)
        bytes << a.toUtf8();
    QVector<char *> argv;
    for (QByteArray &b : bytes)
        argv << b.data();
    argv << nullptr;
    const qint64 t0 = nowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    QByteArray got;
    char buf[1024];
    double ms = -1;
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
        got.append(buf, n);
        if (got.startsWith("Starting playback...") || got.contains("\nStarting playback...")) {
            const int at = got.indexOf("Starting playback...");
            if (got.indexOf('\n', at) >= 0) {
                ms = (nowNs() - t0) / 1e6;
                break;
            }
        }
    }
    if (write(in[1], "quit\n", 5) < 0) {
    }
    close(in[1]);
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication qapp(argc, argv);
    const int soakItems = argc > 1 ? std::atoi(argv[1]) : 500;

    QTemporaryDir home;
    testutil::writeFile(home.filePath(".mplayer/config"), "vo=null\nao=null\n");
    qputenv("HOME", home.path().toLocal8Bit());
    testutil::TempAppDir app;
    tdlog::setLogPath(app.file("log"));
    testutil::writeFile(app.file("a.mp3"), "x");
    const QString fake = QStringLiteral(TUNEDECK_BINARY_DIR "/tests/prog_fakeplayer");

    EventHandler keys;
    auto engine = std::make_unique<Engine>(nullptr, "Engine", &keys);
    QSignalSpy started(engine.get(), &Engine::ontimeout);
    QSignalSpy quit(engine.get(), &Engine::onQuit);

    // 1. play() to the player's exec, with the stand-in; side by side, the
    // same program started bare. Creating a process is slow on some virtual
    // machines, so the difference is what the engine adds. The exec is timed
    // by the child itself.
    QFile::link(fake, app.file("mplayer"));
    const QString record = app.file("rec");
    qputenv("FAKEPLAYER_RECORD", record.toLocal8Bit());
    {
        const QList<QByteArray> args{"./mplayer", "-slave", "-quiet", "-nortc", "-af", "channels=2",
                                     app.file("a.mp3").toUtf8()};
        QVector<double> viaEngine, inPlay, bare;
        int players = 0;
        for (int i = 0; i < 100; ++i) {
            qint64 t0 = nowNs();
            engine->play(app.file("a.mp3"));
            inPlay << (nowNs() - t0) / 1e3;
            viaEngine << (waitExecStamp(record, ++players) - t0) / 1e3;
            engine->stop();
            waitReaped(*engine);

            t0 = nowNs();
            const pid_t pid = bareSpawn(args);
            bare << (waitExecStamp(record, ++players) - t0) / 1e3;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        const Stats e = stats(viaEngine);
        const Stats b = stats(bare);
        print("play() returning", stats(inPlay), "us");
        print("play() to exec of the player", e, "us");
        print("bare spawn to exec of the same program", b, "us");
        verdict("added by the engine (difference of medians)", e.median - b.median, AddedExecLimitUs, "us");
    }

    // 2. The player's start line to ontimeout().
    {
        engine->play(app.file("a.mp3"));
        started.wait(5000);
        QVector<double> us;
        qint64 signalled = 0;
        const auto stamped = QObject::connect(engine.get(), &Engine::ontimeout, [&] { signalled = nowNs(); });
        for (int i = 0; i < 300; ++i) {
            signalled = 0;
            engine->send("ping");
            QElapsedTimer t;
            t.start();
            while (!signalled && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const qint64 stamp = testutil::readFile(app.file("rec.stamp")).trimmed().toLongLong();
            us << (signalled - stamp) / 1e3;
        }
        QObject::disconnect(stamped);
        const Stats line = stats(us);
        print("start line written to ontimeout()", line, "us");
        verdict("start line to ontimeout() (median)", line.median, StartLineLimitUs, "us");
        engine->stop();
        waitReaped(*engine);
    }

    // 3. Start-up to the start line: through the engine and bare, side by
    // side, with the real player.
    QFile::remove(app.file("mplayer"));
    QFile::link("/usr/bin/mplayer", app.file("mplayer"));
    const QString song = app.file("song.wav");
    makeMedia(song, 2.0);
    {
        const QStringList args = playerArguments(Route::Audio, song, EngineOptions());
        QVector<double> viaEngine, bare;
        for (int i = 0; i < 30; ++i) {
            started.clear();
            const qint64 t0 = nowNs();
            engine->play(song);
            started.wait(10000);
            viaEngine << (nowNs() - t0) / 1e6;
            engine->stop();
            waitReaped(*engine);
            bare << bareStartMs(args);
        }
        const Stats e = stats(viaEngine);
        const Stats b = stats(bare);
        print("start to start line, through the engine", e, "ms");
        print("start to start line, bare player", b, "ms");
        verdict("ratio engine / bare (medians)", e.median / b.median, StartupRatioLimit, "x");
    }

    // 4. Soak: many short items in a row. Most are replaced while playing,
    // every tenth plays to its end.
    {
        const QString item = app.file("short.wav");
        makeMedia(item, 0.3);
        long rssBefore = 0;
        const int fdsBefore = countFds();   // the engine idle, as at the end
        int failures = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < soakItems; ++i) {
            if (i == 20) {
                rssBefore = rssKb();
            }
            started.clear();
            quit.clear();
            engine->play(item);
            if (!started.wait(10000))
                ++failures;
            if (i % 10 == 0 && !quit.wait(5000))
                ++failures;
        }
        engine->stop();
        waitReaped(*engine);
        QTest::qWait(100);
        const auto [left, zombies] = children();
        std::printf("soak: %d items in %.1f s, %d without start line or end\n", soakItems, t.elapsed() / 1000.0,
                    failures);
        verdict("soak: items without start line or end", failures, 0, "");
        verdict("soak: leaked descriptors", countFds() - fdsBefore, 0, "");
        verdict("soak: zombies", zombies, 0, "");
        verdict("soak: surviving players", left, 0, "");
        verdict("soak: RSS growth", rssKb() - rssBefore, RssGrowthLimitKb, "KiB");
    }
    std::printf("bench_engine: %s\n", missed ? "FAIL" : "PASS");
    return missed ? 1 : 0;
}
