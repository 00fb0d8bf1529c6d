// From the end of one item to the exec of the next one's player, through
// the whole window (the engine noticing the end, onQuit, the window moving
// on, the next start): noticed at once, side by side with the one-second
// watch alone, interleaved in one run. A stand-in player writes the time it
// ended and the time it began itself, so only our own time is counted.
//
//   bench_gap [rounds]     (default 8 rounds of 5 items each way)

#include "app/appfixture.h"

#include "engine/engine.h"
#include "files/myplaylist.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Under this from a player's end to the next player's exec (p90).
constexpr double GapLimitMs = 10;
constexpr int ItemsPerRound = 5;

QList<qint64> stamps(const QString &file)
{
    QList<qint64> out;
    for (const QByteArray &line : testutil::readFile(file).split('\n')) {
        if (!line.isEmpty())
            out << line.toLongLong();
    }
    return out;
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

void print(const char *what, const Stats &s, int n)
{
    std::printf("%-44s median %8.3f  p90 %8.3f  max %8.3f ms  (%d gaps)\n", what, s.median, s.p90, s.max, n);
}

// Runs the event loop until done() holds or ms have passed. The loop waits
// for its events as the program's own does (a waiting QTest::qWait sleeps
// between its looks and would be counted as the engine's time).
void runUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    look.start(5);
    loop.exec();
}

// Plays ItemsPerRound items in a row from the first row, each ending by
// itself, and adds the gaps between them to gaps. False when the items did
// not follow each other.
bool round(MainWindow *w, const QString &record, QVector<double> &gaps)
{
    const int first = int(stamps(record + ".exec").size());
    w->playList->setCurrentRow(0);
    w->sltPlay();
    runUntil([&] { return stamps(record + ".exec").size() >= first + ItemsPerRound; }, 30000);
    w->sltStop();
    runUntil([&] {
        return w->engine->livePlayers() == 0 && stamps(record + ".exit").size() >= stamps(record + ".exec").size();
    }, 5000);
    const QList<qint64> execs = stamps(record + ".exec");
    const QList<qint64> exits = stamps(record + ".exit");
    if (execs.size() < first + ItemsPerRound || exits.size() != execs.size())
        return false;
    // Every player writes one begin and one end line, and each begins
    // after the one before has ended.
    for (int i = first; i + 1 < first + ItemsPerRound; ++i)
        gaps << (execs[i + 1] - exits[i]) / 1e6;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 8;

    appfixture::App app(appfixture::mediaOptions());
    app.addMedia({"a.mp3", "b.mp3", "c.mp3"});
    QFile::link(QStringLiteral(TUNEDECK_BINARY_DIR "/tests/prog_fakeplayer"), app.dir.file("mplayer"));
    const QString record = app.dir.file("rec");
    qputenv("FAKEPLAYER_RECORD", record.toLocal8Bit());
    qputenv("FAKEPLAYER_SECONDS", "0.1");
    MainWindow *w = app.open();
    w->show();

    QVector<double> atOnce, watch;
    bool complete = true;
    for (int i = 0; i < rounds; ++i) {
        w->engine->setEndAtOnce(true);
        complete = round(w, record, atOnce) && complete;
        w->engine->setEndAtOnce(false);
        complete = round(w, record, watch) && complete;
    }
    if (atOnce.isEmpty() || watch.isEmpty()) {
        std::printf("bench_gap: the items did not follow each other   FAIL\n");
        return 1;
    }
    const Stats a = stats(atOnce);
    const Stats b = stats(watch);
    print("end of item to next exec, noticed at once", a, int(atOnce.size()));
    print("end of item to next exec, one-second watch", b, int(watch.size()));
    std::printf("%-44s %.1f x\n", "watch / at once (medians)", b.median / a.median);
    const bool pass = complete && a.p90 <= GapLimitMs;
    std::printf("%-44s %8.3f ms   limit %.3f ms   %s\n", "end of item to next exec (p90)", a.p90, GapLimitMs,
                pass ? "PASS" : "FAIL");
    if (!complete)
        std::printf("bench_gap: some rounds did not play through\n");
    return pass ? 0 : 1;
}
