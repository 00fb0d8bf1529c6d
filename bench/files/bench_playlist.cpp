// setDir on folders of 1,000 and 10,000 matching files (rows with their
// icon, the playlist file included), beside two bare directory listings of
// the same folder in the same run: the sorted, filtered listing that gives
// the same names, and an unsorted listing of every file.

#include "files/myplaylist.h"

#include "common/testutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char *const Patterns =
    "*.mp3;*.ogg;*.wav;*.asf;*.au;*.avi;*.mpeg;*.mpg;*.mv1;*.mov;*.wmv;*.ram;*.rm;*.rmvb;"
    "*.dat;*.3gp;*.mp4;*.m4a";

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    testutil::TempAppDir appDir;
    QDir().mkpath("skins/default");
    QPixmap icon(16, 16);
    icon.fill(Qt::green);
    icon.save("skins/default/select_no.png");
    const QString music = appDir.path() + "/music";
    QDir().mkpath(music);

    const QString patterns = QString::fromLatin1(Patterns);
    const char *exts[] = {"mp3", "ogg", "MP3", "wav", "mp4", "m4a"};
    int made = 0;
    for (int n : {1000, 10000}) {
        for (; made < n; ++made) {
            QFile f(music + QString::asprintf("/%s Track %05d.%s", made % 3 ? "song" : "Song",
                                              (made * 7919) % 100000, exts[made % 6]));
            f.open(QIODevice::WriteOnly);
        }
        const int runs = 31;
        MyPlayList list(patterns);
        list.resize(234, 150);
        list.show();
        list.setDir(music);   // warm the caches
        const double sorted = medianMs(runs, [&] {
            QDir(music, patterns, QDir::Name | QDir::IgnoreCase, QDir::Files | QDir::Hidden)
                    .entryList();
        });
        const double plain = medianMs(runs, [&] {
            QDir(music, QString(), QDir::Unsorted, QDir::Files | QDir::Hidden).entryList();
        });
        const double full = medianMs(runs, [&] { list.setDir(music); });
        const qint64 bytes = QFileInfo(".xmms/xmms.m3u").size();
        std::printf("%6d files: setDir %6.2f ms (%d rows, %lld bytes written) | "
                    "sorted filtered QDir %6.2f ms (ratio %.2f) | "
                    "unsorted QDir %6.2f ms (ratio %.2f)\n",
                    n, full, int(list.count()), bytes, sorted, full / sorted, plain,
                    full / plain);
    }
    return 0;
}
