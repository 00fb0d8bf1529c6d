// Titles from tags in the play list: setDir on 10,000 files with "Titles"
// on, to its return (the tags are read afterwards, off the UI thread); and
// for 1,000 tagged songs the time from setDir to the last title shown, with
// the UI thread's longest stall meanwhile (a 1 ms timer's longest gap);
// and setDir on 10,000 files named in GBK, each row's name decoded.

#include "files/myplaylist.h"
#include "files/songtags.h"
#include "settings/keys.h"

#include "common/testutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <vector>

namespace {

const char *const Patterns = "*.mp3;*.ogg;*.wav;*.mp4;*.m4a";

constexpr double SetDirLimitMs = 50.0;
constexpr double AllTitlesLimitMs = 1000.0;
constexpr double StallLimitMs = 20.0;
constexpr int Runs = 7;

bool verdict(const char *what, double figure, double limit)
{
    const bool pass = figure < limit;
    std::printf("%-48s %8.2f ms  limit %6.0f ms  %s\n", what, figure, limit, pass ? "PASS" : "FAIL");
    return pass;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        std::printf("needs ffmpeg to make the songs: FAIL\n");
        return 1;
    }
    testutil::TempAppDir appDir;
    QDir().mkpath("skins/default");
    QPixmap icon(16, 16);
    icon.fill(Qt::green);
    icon.save("skins/default/select_no.png");
    {
        OptionConfig cfg;
        writeKey(cfg, Keys::Titles, true);
    }
    const QString patterns = QString::fromLatin1(Patterns);

    // 1,000 tagged songs: copies of one short song, each with its own tags.
    const QString songs = appDir.path() + "/songs";
    QDir().mkpath(songs);
    const QString model = appDir.path() + "/model.mp3";
    if (QProcess::execute("ffmpeg", {"-v", "quiet", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=1", model}) != 0) {
        std::printf("ffmpeg could not make the song: FAIL\n");
        return 1;
    }
    for (int i = 0; i < 1000; ++i) {
        const QString path = songs + QString::asprintf("/track %04d.mp3", i);
        QFile::copy(model, path);
        songtags::Tags tags;
        tags.title = QString::asprintf("Title number %d", i);
        tags.artist = QString::asprintf("Artist %d", i % 37);
        songtags::write(path, tags);
    }

    // 10,000 files for the listing itself (their tags are read afterwards
    // while the next listing is timed, as on a busy device).
    const QString many = appDir.path() + "/many";
    QDir().mkpath(many);
    for (int i = 0; i < 10000; ++i) {
        QFile f(many + QString::asprintf("/song %05d.mp3", (i * 7919) % 100000));
        f.open(QIODevice::WriteOnly);
    }

    // The same count of names from an old memory card, in GBK: each row's
    // readable name is decoded from its bytes.
    const QString gbk = appDir.path() + "/gbk";
    QDir().mkpath(gbk);
    const auto gbkName = [&gbk](int i) {
        return QFile::encodeName(gbk) + "/\xb8\xe8\xca\xd6 " + QByteArray::number((i * 7919) % 100000)
               + " \xb2\xe2\xca\xd4.mp3";
    };
    for (int i = 0; i < 10000; ++i) {
        const int fd = ::open(gbkName(i).constData(), O_WRONLY | O_CREAT, 0600);
        if (fd >= 0)
            ::close(fd);
    }

    MyPlayList list(patterns);
    list.resize(234, 150);
    list.show();

    // setDir to its return, the median of the runs after a first that
    // warms the caches.
    const auto setDirMedian = [&list](const QString &folder) {
        std::vector<double> ms;
        list.setDir(folder);
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer t;
            t.start();
            list.setDir(folder);
            ms.push_back(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        return median(ms);
    };
    const double setDirMs = setDirMedian(many);
    const double gbkMs = setDirMedian(gbk);

    std::vector<double> allShownMs;
    double worstStall = 0.0;
    bool allTitled = true;
    for (int run = 0; run < Runs; ++run) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        double longestGap = 0.0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto done = QObject::connect(&list, &MyPlayList::titlesShown, &loop, &QEventLoop::quit);

        QElapsedTimer t;
        t.start();
        list.setDir(songs);
        sinceTick.start();
        ticker.start();
        limit.start(10000);
        loop.exec();
        allShownMs.push_back(t.nsecsElapsed() / 1e6);
        ticker.stop();
        QObject::disconnect(done);
        worstStall = std::max(worstStall, longestGap);
        allTitled = allTitled && list.count() == 1000
                    && list.item(999)->text() == QString("Artist %1 - Title number 999").arg(999 % 37);
    }

    // The temporary folder's clean-up cannot spell the GBK names.
    list.setDir(songs);
    for (int i = 0; i < 10000; ++i)
        ::unlink(gbkName(i).constData());

    std::printf("Titles from tags (%d runs each; medians, the stall the worst of all runs)\n", Runs);
    bool ok = verdict("setDir of 10,000 files, titles on, to return", setDirMs, SetDirLimitMs);
    ok = verdict("setDir of 10,000 GBK-named files, to return", gbkMs, SetDirLimitMs)
         && ok;
    ok = verdict("1,000 songs: last title shown after setDir", median(allShownMs),
                 AllTitlesLimitMs) && ok;
    ok = verdict("UI thread's longest stall while titles arrive", worstStall, StallLimitMs) && ok;
    std::printf("%-48s %s\n", "every row titled", allTitled ? "PASS" : "FAIL");
    return ok && allTitled ? 0 : 1;
}
