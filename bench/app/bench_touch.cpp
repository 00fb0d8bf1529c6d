// From the stylus lifted on the play button to the player's exec: the
// release handler, the start of the item and the engine's fork and exec,
// with a stand-in player so that only our own cost is counted.
//
//   bench_touch [starts]     (default 200)

#include "app/appfixture.h"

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

void print(const char *what, QVector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-40s median %8.3f  p90 %8.3f  max %8.3f ms  (%lld runs)\n", what,
                v[v.size() / 2], v[int(v.size() * 0.9)], v.last(), qlonglong(v.size()));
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
    app.addMedia({"a.mp3"});
    QFile::link(QStringLiteral(TUNEDECK_BINARY_DIR "/tests/prog_fakeplayer"), app.dir.file("mplayer"));
    MainWindow *w = app.open();
    QTest::qWait(50);

    // The play button of the test skin is 34..64 x 302..318.
    const QPoint play(45, 310);
    const QString song = w->playList->pickedFile;
    QVector<double> toExec, handler, bareExec;
    for (int i = 0; i < runs; ++i) {
        // The same start through the engine alone, for comparison.
        qint64 t0 = nowNs();
        w->engine->play(song);
        waitForExec(w->engine->childPid());
        bareExec << (nowNs() - t0) / 1e6;
        stopAndReap(w);

        w->playList->setCurrentRow(0);
        stylus(w, QEvent::MouseButtonPress, play);
        t0 = nowNs();
        stylus(w, QEvent::MouseButtonRelease, play);
        handler << (nowNs() - t0) / 1e6;
        waitForExec(w->engine->childPid());
        toExec << (nowNs() - t0) / 1e6;
        stopAndReap(w);
    }
    print("release on play to the player's exec", toExec);
    print("release handler returning", handler);
    print("Engine::play() alone to the exec", bareExec);
    return 0;
}
