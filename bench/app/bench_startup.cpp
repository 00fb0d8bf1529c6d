// Start-up: from process start to the first complete paint of the main
// window, and the peak resident memory at that moment, side by side with
// the floor: a minimal widgets program whose one 240 x 320 window draws one
// line of text (the first text drawn pays for the font database, which the
// main window needs as well). Fails when the window takes more than 1.3
// times the floor, or more than 15 MB above it.
//
// The program starts itself as a child for each run, the three kinds taking
// turns: "window" builds the main window in an application folder with the
// default skin as the build paints it (the equalizer's pictures included),
// "floor" the one-line window, "bare" an empty widget (for comparison
// only). The child reports its figures on standard output and leaves. The
// ratio is taken run by run (each window against the floor started just
// before it) and its median reported, so that a busy moment of the machine
// weighs on both sides of a ratio rather than on one median.
//
//   bench_startup [runs]     (default 21)

#include "app/appfixture.h"
#include "bench/common/verdict.h"
#include "platform/ZApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

qint64 monotonicMicros()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

long peakRssKb()
{
    const QByteArray status = testutil::readFile("/proc/self/status");
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void report()
{
    std::printf("%lld %ld\n", static_cast<long long>(monotonicMicros()), peakRssKb());
    std::fflush(stdout);
}

// Reports after its first paint has been handled.
template <class Base>
struct Reporting : Base
{
    using Base::Base;
    bool done = false;
    void paintEvent(QPaintEvent *e) override
    {
        Base::paintEvent(e);
        if (!done) {
            done = true;
            QTimer::singleShot(0, qApp, [] {
                report();
                qApp->exit(0);
            });
        }
    }
};

// One line of text, drawn as the main window draws its texts.
struct OneLine : QWidget
{
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawText(4, 20, QStringLiteral("song 001.mp3"));
    }
};

enum class Child { Bare, Floor, Window };

int child(int argc, char **argv, Child kind)
{
    std::fprintf(stderr, "main %lld\n", static_cast<long long>(monotonicMicros()));
    if (kind == Child::Bare) {
        QApplication app(argc, argv);
        Reporting<QWidget> w;
        w.setGeometry(0, 0, 240, 320);
        w.show();
        return app.exec();
    }
    if (kind == Child::Floor) {
        QApplication app(argc, argv);
        Reporting<OneLine> w;
        w.setGeometry(0, 0, 240, 320);
        w.show();
        return app.exec();
    }
    ZApplication app(argc, argv, 1);
    std::fprintf(stderr, "app %lld\n", static_cast<long long>(monotonicMicros()));
    MainWindow::today = [] { return QDate(2026, 3, 14); };
    tdlog::setLogPath(QStringLiteral("log"));
    auto *w = new Reporting<MainWindow>(nullptr);
    std::fprintf(stderr, "window %lld\n", static_cast<long long>(monotonicMicros()));
    w->show();
    return app.exec();
}

struct Figures
{
    double ms;
    long rssKb;
};

Figures runChild(const QString &self, const QString &mode, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 start = monotonicMicros();
    p.start(self, {mode});
    p.waitForFinished(30000);
    if (qEnvironmentVariableIsSet("BENCH_TIMELINE")) {
        for (const QByteArray &l : p.readAllStandardError().split('\n')) {
            const QList<QByteArray> f = l.split(' ');
            if (f.size() == 2 && f.at(1).toLongLong() > 0)
                std::fprintf(stderr, "  %s %s +%.1f ms\n", qPrintable(mode), f.at(0).constData(),
                             (f.at(1).toLongLong() - start) / 1000.0);
        }
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> last = lines.last().split(' ');
    if (last.size() != 2)
        return {-1, -1};
    return {(last.at(0).toLongLong() - start) / 1000.0, last.at(1).toLong()};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "bare") == 0)
        return child(argc, argv, Child::Bare);
    if (argc > 1 && qstrcmp(argv[1], "floor") == 0)
        return child(argc, argv, Child::Floor);
    if (argc > 1 && qstrcmp(argv[1], "window") == 0)
        return child(argc, argv, Child::Window);

    QCoreApplication core(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;
    // An application folder with the default skin, a settings file and a
    // music folder.
    testutil::TempAppDir dir;
    const QString painted = QStringLiteral(TUNEDECK_BINARY_DIR "/appdir/skins/default");
    if (QFileInfo::exists(painted + "/EQ.png")) {
        QDir().mkpath("skins/default");
        for (const QString &name : QDir(painted).entryList(QDir::Files))
            QFile::copy(painted + "/" + name, "skins/default/" + name);
    } else {
        std::printf("(no painted default skin in %s: the test skin, without the equalizer's "
                    "pictures; build the target appfolder)\n", qPrintable(painted));
        testskin::write(dir.path(), "default");
    }
    testskin::writeOptions(dir.path(), {{"PATH", "media"}, {"volume", "40"}});
    for (int i = 0; i < 200; ++i)
        testutil::writeFile(dir.file(QString("media/song %1.mp3").arg(i, 3, 10, QChar('0'))), "x");

    std::vector<Figures> bare, floor, window;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        bare.push_back(runChild(self, "bare", dir.path()));
        floor.push_back(runChild(self, "floor", dir.path()));
        window.push_back(runChild(self, "window", dir.path()));
        ratios.push_back(window.back().ms / floor.back().ms);
    }
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios[ratios.size() / 2];
    auto median = [](std::vector<Figures> v, bool time) {
        std::sort(v.begin(), v.end(), [time](const Figures &a, const Figures &b) {
            return time ? a.ms < b.ms : a.rssKb < b.rssKb;
        });
        return v[v.size() / 2];
    };
    const double floorMs = median(floor, true).ms, windowMs = median(window, true).ms;
    const long floorKb = median(floor, false).rssKb, windowKb = median(window, false).rssKb;
    std::printf("%-30s %10s %12s   (medians of %d runs, taking turns)\n", "", "first paint",
                "peak RSS", runs);
    std::printf("%-30s %8.1f ms %9ld kB\n", "bare 240x320 widget", median(bare, true).ms,
                median(bare, false).rssKb);
    std::printf("%-30s %8.1f ms %9ld kB\n", "one line of text (the floor)", floorMs, floorKb);
    std::printf("%-30s %8.1f ms %9ld kB\n", "main window", windowMs, windowKb);
    bench::Verdict verdict;
    std::printf("window / floor run by run: lowest %.2f, median %.2f, highest %.2f\n", ratios.front(),
                ratio, ratios.back());
    verdict.atMost("start-up: main window / floor", ratio, 1.3, "x");
    verdict.atMost("start-up: memory above the floor", (windowKb - floorKb) / 1024.0, 15, "MB");
    return verdict.exitCode();
}
