// A full paint of the main window in each presentation mode, with the skin
// images held in memory beside the same paint reading every image from disk.
// Fails when a whole-window paint with the images held takes more than 1 ms
// (a sixteenth of a frame here, room for a phone's slower processor), or
// when holding the images saves less than half of the paint.

#include "app/appfixture.h"
#include "bench/common/verdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Median microseconds of one call over the runs.
template <class F>
double medianMicros(int runs, F f)
{
    std::vector<double> t;
    t.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        f();
        t.push_back(clock.nsecsElapsed() / 1000.0);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    MainWindow::today = [] { return QDate(2026, 3, 14); };
    appfixture::App app;
    MainWindow *w = app.open();
    app.shot();

    struct ModeRun { const char *name; void (*enter)(MainWindow *); };
    const ModeRun modes[] = {
        {"full-screen", [](MainWindow *m) { m->showfullscreen(); }},
        {"windowed", [](MainWindow *m) { m->shownormal(); }},
        {"mini", [](MainWindow *m) { m->showfullscreen(); m->enterMiniMode(); }},
    };
    const int runs = 2000;
    bench::Verdict verdict;
    struct Figures { const char *mode; double held, fromDisk; };
    std::vector<Figures> verdicts;
    std::printf("%-12s %14s %14s %16s %16s\n", "mode", "skin held", "skin from disk",
                "window held", "window from disk");
    for (const ModeRun &m : modes) {
        m.enter(w);
        QPixmap target(240, 320);
        double skinTimes[2];
        double windowTimes[2];
        for (int hold = 1; hold >= 0; --hold) {
            skin::Images::setHolding(hold);
            // The layers alone, into a pixmap of the window's size.
            skinTimes[1 - hold] = medianMicros(runs, [&] {
                QPainter p(&target);
                w->paintSkin(p);
            });
            // The whole window: a full paint request and its paint event,
            // children (equalizer panel, play list) included.
            windowTimes[1 - hold] = medianMicros(runs / 4, [&] {
                w->repaintAll();
                w->render(&target);
            });
        }
        std::printf("%-12s %11.1f us %11.1f us %13.1f us %13.1f us\n", m.name, skinTimes[0],
                    skinTimes[1], windowTimes[0], windowTimes[1]);
        verdicts.push_back({m.name, windowTimes[0], windowTimes[1]});
    }
    skin::Images::setHolding(true);
    for (const Figures &f : verdicts) {
        verdict.atMost(qPrintable(QString("paint, %1, images held").arg(f.mode)), f.held, 1000, "us");
        verdict.atMost(qPrintable(QString("paint, %1, held / from disk").arg(f.mode)), f.held / f.fromDisk,
                       0.5, "x");
    }
    return verdict.exitCode();
}
