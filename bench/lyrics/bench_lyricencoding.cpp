// Lyric files in the encodings people have: deciding the encoding of a 4 KiB
// and a 64 KiB file, and loading 10,000 lines with the decision against the
// loader that read every file as GBK, side by side in one run.

#include "lyrics/ezxlyric.h"
#include "bench/common/verdict.h"
#include "lyrics/textdecode.h"
#include "lyrics/textfile.h"

#include "common/testutil.h"
#include "lyricsong.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The benchmark song in Chinese and Latin, or in French.
QString song(int lines, bool western)
{
    return lyricSong(lines, western ? QString::fromUtf8("Ligne %1, déjà l’œuvre du café naïf")
                                    : QString::fromUtf8("第%1行 the words of this line go here 月亮代表我的心"));
}

QByteArray encoded(const QString &text, const char *codec, const char *mark = "")
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QByteArray(mark)
        + QTextCodec::codecForName(codec)->fromUnicode(text.constData(), int(text.size()), &state);
}

// The first `size` bytes, cut after the last whole line.
QByteArray head(const QByteArray &bytes, qsizetype size)
{
    const QByteArray cut = bytes.left(size);
    return cut.left(cut.lastIndexOf('\n') + 1);
}

// Today's loader, kept for comparison: the whole file read through QFile,
// decoded as GBK a piece at a time, the lines sorted in.
void loadAsToday(const QString &path, LyricList &list)
{
    static QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    LyricTags tags;
    const qsizetype sorted = list.size();
    list.append({0.0, QStringLiteral("")});
    constexpr qsizetype piece = 16 * 1024;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', std::min(start + piece, bytes.size()) - 1);
        end = end < 0 ? bytes.size() : end + 1;
        lyric::appendLines(gbk->toUnicode(bytes.sliced(start, end - start)), -1, tags, list);
        start = end;
    }
    list.append({lyric::EndTime, QStringLiteral("")});
    lyric::sortByTime(list, sorted);
}

// Today's loading path made new: the bounded read, the encoding decided
// from the bytes.
void loadDetected(const QString &path, LyricList &list)
{
    QByteArray bytes;
    if (!textfile::read(path, &bytes))
        return;
    LyricTags tags;
    lyric::readFile(bytes, textdecode::Fallback::Gb18030, -1, tags, list);
}

double median(QList<double> times)
{
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Medians in microseconds of the works run in turn, so that all see the
// same state of the machine.
QList<double> medianUs(int runs, const QList<std::function<void()>> &works)
{
    QList<QList<double>> times(works.size());
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        for (qsizetype k = 0; k < works.size(); ++k) {
            timer.start();
            works.at(k)();
            times[k].append(timer.nsecsElapsed() / 1000.0);
        }
    }
    QList<double> out;
    for (const QList<double> &t : std::as_const(times))
        out.append(median(t));
    return out;
}

bench::Verdict verdict;

void report(const QByteArray &what, double value, const char *unit, double limit)
{
    verdict.atMost(what.constData(), value, limit, unit);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testutil::TempAppDir dir;

    const QString chinese = song(10000, false);
    const QString traditional = QTextCodec::codecForName("Big5")->toUnicode(
        QTextCodec::codecForName("Big5")->fromUnicode(chinese));
    const QString western = song(10000, true);
    struct File
    {
        const char *name;
        QByteArray bytes;
    };
    const File files[] = {
        {"GBK", encoded(chinese, "GBK")},
        {"UTF-8", encoded(chinese, "UTF-8")},
        {"UTF-8 with mark", encoded(chinese, "UTF-8", "\xEF\xBB\xBF")},
        {"UTF-16LE with mark", encoded(chinese, "UTF-16LE", "\xFF\xFE")},
        {"Big5", encoded(traditional, "Big5")},
        {"Windows-1252", encoded(western, "windows-1252")},
    };

    // Deciding the encoding: the detector looks at 64 KiB at most.
    for (const File &f : files) {
        for (qsizetype size : {4 * 1024, 64 * 1024}) {
            const QByteArray bytes = head(f.bytes, size);
            QByteArray chosen;
            const double us = medianUs(101, {[&] {
                chosen = textdecode::detect(bytes, textdecode::Fallback::Gb18030);
            }}).first();
            report(QByteArray("detect, ") + QByteArray::number(size / 1024) + " KiB, " + f.name
                       + " (" + chosen + ")",
                   us / 1000.0, "ms", size <= 4 * 1024 ? 1.0 : 10.0);
        }
    }

    // 10,000 lines with the decision against today's loader, on the file that
    // reads right today (GBK).
    testutil::writeFile("gbk.lrc", files[0].bytes);
    const QList<double> side = medianUs(41, {
        [] { LyricList l; loadAsToday("gbk.lrc", l); },
        [] { LyricList l; loadDetected("gbk.lrc", l); },
    });
    std::printf("%-58s %9.3f ms\n", "load 10,000 lines, today's loader (GBK)", side.at(0) / 1000.0);
    std::printf("%-58s %9.3f ms\n", "load 10,000 lines, encoding decided", side.at(1) / 1000.0);
    report("load 10,000 lines, decided : today's", side.at(1) / side.at(0), "x", 1.2);

    // The widget's whole load, in every encoding.
    for (const File &f : files) {
        const QString path = QString("song-%1.lrc").arg(&f - files);
        testutil::writeFile(path, f.bytes);
        QByteArray chosen;
        const double us = medianUs(21, {[&] {
            ezxLyricWidget w;
            w.load(path);
            chosen = w.encoding();
        }}).first();
        report(QByteArray("widget load 10,000 lines, ") + f.name + " (" + chosen + ")", us / 1000.0,
               "ms", 20);
    }
    return verdict.exitCode();
}
