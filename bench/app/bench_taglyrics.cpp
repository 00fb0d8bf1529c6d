// Lyrics from a song's tags are read at play time on the window's thread:
// the time from the song's path to a filled lyric view, for an MP3 with 300
// synchronised lines and an OGG with 300 lines of LRC text, against the
// same lines from a lyric file beside the song.

#include "app/songlyrics.h"
#include "bench/common/verdict.h"
#include "common/testutil.h"
#include "files/songtags.h"
#include "lyrics/ezxlyric.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace {

bench::Verdict verdict;

void report(const char *what, double value, const char *unit, double limit)
{
    verdict.atMost(what, value, limit, unit);
}

// The median of the runs in milliseconds.
double medianMs(int runs, const QString &song)
{
    QList<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        const SongLyrics lyrics = findSongLyrics(song);
        ezxLyricWidget view;
        lyrics.loadInto(view);
        times.append(timer.nsecsElapsed() / 1.0e6);
        if (view.lyrics().size() < 300)
            return 1.0e9;   // the lyrics were not found: a miss
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

bool makeSong(const QString &path, const songtags::Tags &tags)
{
    QStringList args{"-v", "quiet", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=30"};
    if (path.endsWith(".ogg"))
        args << "-c:a" << "libvorbis";
    return QProcess::execute("ffmpeg", args << path) == 0 && songtags::write(path, tags);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testutil::TempAppDir dir;

    songtags::Tags timed;
    songtags::Tags text;
    for (int i = 0; i < 300; ++i) {
        const QString line = QString::fromUtf8("第%1行 the words of this line go here").arg(i);
        timed.timedLyrics.append({i * 0.5, line});
        text.lyrics += QString::asprintf("[%02d:%02d.%02d]", i / 120, i / 2 % 60, i % 2 * 50) + line + "\n";
    }
    if (!makeSong("timed.mp3", timed) || !makeSong("text.ogg", text) || !makeSong("file.mp3", {})
        || !testutil::writeFile("file.lrc", text.lyrics.toUtf8())) {
        std::printf("needs ffmpeg to make the songs\n");
        return 1;
    }
    report("lyric file beside the song (300 lines)", medianMs(51, "file.mp3"), "ms", 20);
    report("MP3, SYLT (300 lines)", medianMs(51, "timed.mp3"), "ms", 20);
    report("OGG, LYRICS with LRC text (300 lines)", medianMs(51, "text.ogg"), "ms", 20);
    return verdict.exitCode();
}
