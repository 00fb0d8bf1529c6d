// The floor for the program's idle cost while a song plays: a bare widgets
// program with one 240 x 320 window and two one-second timers (the player
// program has its counter and the engine's watch). tools/bench_cpu.sh runs
// it beside the player program and reads the CPU time of both.
//
//   bench_twotimers [seconds]   (default: until killed)

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setGeometry(0, 0, 240, 320);
    window.show();

    // The ticks only count: what is left is the event loop's own cost.
    int ticks = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&ticks] { ++ticks; });
    counter.start(1000);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&ticks] { ++ticks; });
    watch.start(1000);

    if (argc > 1)
        QTimer::singleShot(std::atoi(argv[1]) * 1000, &app, &QCoreApplication::quit);
    std::printf("ready\n");
    std::fflush(stdout);
    const int rc = app.exec();
    std::printf("%d ticks\n", ticks);
    return rc;
}
