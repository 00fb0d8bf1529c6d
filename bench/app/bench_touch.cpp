// From the stylus lifted on the play button to the player's exec: the
// release handler, the start of the item and the engine's fork and exec,
// with a stand-in player so that only our own cost is counted. Two taps:
// one on the row that played last, and one on another row, which also
// saves the audio player's playlist position (a settings save flushed to
// the disk) before the start. Fails when the median of either takes longer
// than a user notices (20 ms, a frame and a bit), or the tap on the same
// row costs more than 2 ms on top of the engine's own start.
//
//   bench_touch [starts]     (default 200)

#include "app/appfixture.h"
#include "bench/common/verdict.h"

#include "engine/engine.h"
#include "files/myplaylist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sched.h>

namespace {

qint64 nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Prints the spread and returns the median.
double print(const char *what, QVector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-52s median %8.3f  p90 %8.3f  max %8.3f ms  (%lld runs)\n", what,
                v[v.size() / 2], v[int(v.size() * 0.9)], v.last(), qlonglong(v.size()));
    return v[v.size() / 2];
}

QString comm(pid_t pid)
{
    return QString::fromLatin1(testutil::readFile(QString("/proc/%1/comm").arg(pid))).trimmed();
}

// The child has become the player once its name is the player's. The
// looks yield in between: a tight loop of reads slows the child's exec
// itself down by several milliseconds.
void waitForExec(pid_t pid)
{
    QElapsedTimer guard;
    guard.start();
    while (comm(pid) != QLatin1String("mplayer") && guard.elapsed() < 5000)
        sched_yield();
}

void stopAndReap(MainWindow *w)
{
    w->sltStop();
    QElapsedTimer t;
    t.start();
    while (w->engine->livePlayers() > 0 && t.elapsed() < 5000)
        QTest::qWait(2);
}

void stylus(QWidget *w, QEvent::Type type, const QPoint &at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                     : Qt::LeftButton;
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;

    appfixture::App app(appfixture::mediaOptions());
    app.addMedia({"a.mp3", "b.mp3"});
    QFile::link(QStringLiteral(TUNEDECK_BINARY_DIR "/tests/prog_fakeplayer"), app.dir.file("mplayer"));
    MainWindow *w = app.open();
    QTest::qWait(50);

    // The play button of the test skin is 34..64 x 302..318.
    const QPoint play(45, 310);
    // A tap on play with the row given highlighted: the time the release
    // handler takes, and the time to the player's exec.
    const auto tap = [&](int row, QVector<double> *handler, QVector<double> *toExec) {
        w->playList->setCurrentRow(row);
        stylus(w, QEvent::MouseButtonPress, play);
        const qint64 t0 = nowNs();
        stylus(w, QEvent::MouseButtonRelease, play);
        if (handler)
            *handler << (nowNs() - t0) / 1e6;
        waitForExec(w->engine->childPid());
        *toExec << (nowNs() - t0) / 1e6;
        stopAndReap(w);
    };
    QVector<double> sameRow, otherRow;
    tap(0, nullptr, &otherRow);   // row 0 has played before the first round
    otherRow.clear();

    QVector<double> sameHandler, otherHandler, bareExec;
    for (int i = 0; i < runs; ++i) {
        // The same start through the engine alone, for comparison.
        const qint64 t0 = nowNs();
        w->engine->play(w->playList->pickedFile);
        waitForExec(w->engine->childPid());
        bareExec << (nowNs() - t0) / 1e6;
        stopAndReap(w);

        tap(0, &sameHandler, &sameRow);
        tap(1, &otherHandler, &otherRow);
        tap(0, nullptr, &otherRow);   // back to row 0, also a change
    }
    const double same = print("release on play to the player's exec", sameRow);
    print("release handler returning", sameHandler);
    const double other = print("the same on another row (playlist position saved)", otherRow);
    print("release handler returning", otherHandler);
    const double bare = print("Engine::play() alone to the exec", bareExec);
    bench::Verdict verdict;
    verdict.atMost("tap on the row that played to the exec", same, 20, "ms");
    verdict.atMost("tap on another row to the exec", other, 20, "ms");
    verdict.atMost("tap on the same row beyond the engine's start", same - bare, 2, "ms");
    return verdict.exitCode();
}
