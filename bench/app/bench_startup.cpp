// Start-up: from process start to the first complete paint of the main
// window, and the peak resident memory at that moment, side by side with a
// minimal widgets program showing one 240 x 320 window (the floor).
//
// The program starts itself as a child for each run: "window" builds the
// main window in a prepared application folder, "floor" shows a bare
// widget, "text" the same widget with one label (the first text drawn
// pays for the font database). The child reports its figures on standard
// output and leaves.

#include "app/appfixture.h"
#include "platform/ZApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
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

enum class Child { Floor, FloorWithText, Window };

int child(int argc, char **argv, Child kind)
{
    std::fprintf(stderr, "main %lld\n", static_cast<long long>(monotonicMicros()));
    if (kind != Child::Window) {
        QApplication app(argc, argv);
        Reporting<QWidget> w;
        w.setGeometry(0, 0, 240, 320);
        if (kind == Child::FloorWithText)
            (new QLabel(QStringLiteral("song 001.mp3"), &w))->show();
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
    if (argc > 1 && qstrcmp(argv[1], "floor") == 0)
        return child(argc, argv, Child::Floor);
    if (argc > 1 && qstrcmp(argv[1], "text") == 0)
        return child(argc, argv, Child::FloorWithText);
    if (argc > 1 && qstrcmp(argv[1], "window") == 0)
        return child(argc, argv, Child::Window);

    QCoreApplication core(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    // An application folder with a skin, a settings file and a music folder.
    testutil::TempAppDir dir;
    testskin::write(dir.path(), "default");
    testskin::writeOptions(dir.path(), {{"PATH", "media"}, {"volume", "40"}});
    for (int i = 0; i < 200; ++i)
        testutil::writeFile(dir.file(QString("media/song %1.mp3").arg(i, 3, 10, QChar('0'))), "x");

    const int runs = 7;
    std::vector<Figures> floor, text, window;
    for (int i = 0; i < runs; ++i) {
        floor.push_back(runChild(self, "floor", dir.path()));
        text.push_back(runChild(self, "text", dir.path()));
        window.push_back(runChild(self, "window", dir.path()));
    }
    auto median = [](std::vector<Figures> v, bool time) {
        std::sort(v.begin(), v.end(), [time](const Figures &a, const Figures &b) {
            return time ? a.ms < b.ms : a.rssKb < b.rssKb;
        });
        return v[v.size() / 2];
    };
    const double floorMs = median(floor, true).ms, windowMs = median(window, true).ms;
    const long floorKb = median(floor, false).rssKb, windowKb = median(window, false).rssKb;
    std::printf("%-28s %10s %12s\n", "", "first paint", "peak RSS");
    std::printf("%-28s %8.1f ms %9ld kB\n", "bare 240x320 widget (floor)", floorMs, floorKb);
    std::printf("%-28s %8.1f ms %9ld kB\n", "the same with one text line",
                median(text, true).ms, median(text, false).rssKb);
    std::printf("%-28s %8.1f ms %9ld kB\n", "main window", windowMs, windowKb);
    std::printf("ratio %.2f (limit 1.5), memory above the floor %.1f MB (limit 15)\n",
                windowMs / floorMs, (windowKb - floorKb) / 1024.0);
    return 0;
}
