// setDir on folders of 1,000 and 10,000 matching files (rows with their
// icon, the playlist file included), beside two bare directory listings of
// the same folder, taking turns in the same run: the raw listing (unsorted,
// every file) and the sorted, filtered listing that gives the same names.
// Fails when setDir of 10,000 files takes 50 ms or more, or more than twice
// the raw listing.

#include "files/myplaylist.h"

#include "bench/common/turns.h"
#include "bench/common/verdict.h"
#include "common/testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>

#include <cstdio>

namespace {

const char *const Patterns =
    "*.mp3;*.ogg;*.wav;*.asf;*.au;*.avi;*.mpeg;*.mpg;*.mv1;*.mov;*.wmv;*.ram;*.rm;*.rmvb;"
    "*.dat;*.3gp;*.mp4;*.m4a";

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
    bench::Verdict verdict;
    for (int n : {1000, 10000}) {
        for (; made < n; ++made) {
            QFile f(music + QString::asprintf("/%s Track %05d.%s", made % 3 ? "song" : "Song",
                                              (made * 7919) % 100000, exts[made % 6]));
            f.open(QIODevice::WriteOnly);
        }
        MyPlayList list(patterns);
        list.resize(234, 150);
        list.show();
        list.setDir(music);   // warm the caches
        const std::vector<double> ms = bench::medianMsTakingTurns(31, {
            [&] { list.setDir(music); },
            [&] { QDir(music, QString(), QDir::Unsorted, QDir::Files | QDir::Hidden).entryList(); },
            [&] {
                QDir(music, patterns, QDir::Name | QDir::IgnoreCase, QDir::Files | QDir::Hidden)
                        .entryList();
            },
        });
        const double full = ms[0], raw = ms[1], sorted = ms[2];
        const qint64 bytes = QFileInfo(".xmms/xmms.m3u").size();
        std::printf("%6d files: setDir %6.2f ms (%d rows, %lld bytes written) | "
                    "raw listing %6.2f ms (ratio %.2f) | "
                    "sorted filtered listing %6.2f ms (ratio %.2f)\n",
                    n, full, int(list.count()), bytes, raw, full / raw, sorted, full / sorted);
        if (n == 10000) {
            verdict.atMost("setDir of 10,000 files", full, 50, "ms");
            verdict.atMost("setDir of 10,000 files / raw listing", full / raw, 2, "x");
        }
    }
    return verdict.exitCode();
}
