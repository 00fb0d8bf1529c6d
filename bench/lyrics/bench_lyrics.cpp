// Lyric widget timings: loading 1,000 and 10,000 lines (and the plain
// line-by-line insertion for comparison), one seek on 10,000 entries, one
// paint of the upper panel's 234 x 120 widget.

#include "bench/common/verdict.h"
#include "lyrics/ezxlyric.h"
#include "lyrics/lyricreference.h"
#include "lyricsong.h"

#include "common/testutil.h"
#include "settings/keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// referenceUs decodes these bytes as GBK again, so the codec here and the one there must stay the
// same.
QByteArray song(int lines)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(
        lyricSong(lines, QString::fromUtf8("第%1行 the words of this line go here")));
}

// The median and the best of the runs, in microseconds. The best is what
// the code costs when nothing else on the machine gets in the way.
struct Timing
{
    double median;
    double best;
};

// Needs at least one run, since the results are read out of the sorted list. The median is the
// element at size / 2: index 20 of 41 runs, and the upper of the two middle ones when the count is
// even.
Timing timeUs(int runs, const std::function<void()> &work)
{
    QList<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.first()};
}

// Both sizes in turn, so that both see the same state of the machine.
QPair<Timing, Timing> loadUs(const QString &small, const QString &large, int runs)
{
    QList<double> times[2];
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            timer.start();
            // Building the widget counts towards the load time. Destroying it does not, as the
            // time is taken before the end of the loop body.
            ezxLyricWidget w;
            w.load(k ? large : small);
            times[k].append(timer.nsecsElapsed() / 1000.0);
        }
    }
    Timing result[2];
    for (int k = 0; k < 2; ++k) {
        std::sort(times[k].begin(), times[k].end());
        result[k] = {times[k].at(times[k].size() / 2), times[k].first()};
    }
    return {result[0], result[1]};
}

// The decoding from GBK and the destruction of the list both fall inside the timed call.
Timing referenceUs(const QByteArray &bytes, int runs)
{
    return timeUs(runs, [&bytes] {
        LyricReference ref;
        ref.load(QTextCodec::codecForName("GBK")->toUnicode(bytes), -1);
    });
}

bench::Verdict verdict;

void report(const char *what, double value, const char *unit, double limit)
{
    verdict.atMost(what, value, limit, unit);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testutil::TempAppDir dir;
    {
        OptionConfig options;
        writeKey(options, Keys::TColorR, 255);
        writeKey(options, Keys::BColorB, 255);
    }

    const QByteArray small = song(1000);
    const QByteArray large = song(10000);
    testutil::writeFile("small.lrc", small);
    testutil::writeFile("large.lrc", large);

    const auto [load1k, load10k] = loadUs("small.lrc", "large.lrc", 41);
    report("load, 1,000 lines (median)", load1k.median / 1000.0, "ms", 20);
    report("load, 10,000 lines (median)", load10k.median / 1000.0, "ms", 20);
    // Ten times the lines cost 10 times as much if loading is linear and about 13 times with an n
    // log n sort. Quadratic insertion would come near 100 and fail.
    report("load, ratio 10,000 : 1,000 lines (median)", load10k.median / load1k.median, "", 15);
    std::printf("%-44s %10.2f ms, %.2f ms, ratio %.2f\n", "load, best of the runs, 1,000 / 10,000",
                load1k.best / 1000.0, load10k.best / 1000.0, load10k.best / load1k.best);
    // Printed for comparison only: these figures never reach the verdict.
    const Timing ref1k = referenceUs(small, 5);
    const Timing ref10k = referenceUs(large, 3);
    std::printf("%-44s %10.2f ms, %.2f ms, ratio %.1f\n",
                "line-by-line insertion, 1,000 / 10,000", ref1k.median / 1000.0,
                ref10k.median / 1000.0, ref10k.median / ref1k.median);

    ezxLyricWidget w;
    w.load("large.lrc");
    w.resize(234, 120);
    // Steps over the final entry to the one before it, so the list must hold at least two.
    const double last = w.lyrics().at(w.lyrics().size() - 2).time;
    // The fixed seed gives the same seeks in every run.
    QRandomGenerator rng(7);
    constexpr int seeks = 10000;
    QList<int> totals;
    // Drawn before the clock starts. The bound is exclusive, so targets run from 0 to 59 seconds
    // past the last time.
    for (int i = 0; i < seeks; ++i)
        totals.append(rng.bounded(int(last) + 60));
    QElapsedTimer timer;
    timer.start();
    // A total of 125 seconds becomes seekTo(2, 5).
    for (int total : std::as_const(totals))
        w.seekTo(total / 60, total % 60);
    // A mean over the whole loop, unlike the medians elsewhere.
    const double seekUs = timer.nsecsElapsed() / 1000.0 / seeks;
    std::printf("%-44s %10d\n", "entries", int(w.lyrics().size()));
    report("seekTo on those entries", seekUs, "us", 50);

    QImage image(234, 120, QImage::Format_ARGB32_Premultiplied);
    // Paints from the middle of the song, where there are lines on both sides of the current one.
    w.seekTo(int(last / 2) / 60, int(last / 2) % 60);
    const Timing paint = timeUs(2001, [&w, &image] { w.render(&image); });
    report("paint, 234 x 120 (median)", paint.median / 1000.0, "ms", 0.5);
    return verdict.exitCode();
}
