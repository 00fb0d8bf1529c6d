// sources: lyrics/lyricparser.cpp lyrics/chistring.cpp
// Lyric files from anywhere: whatever the bytes, loading ends, the pieces
// decode like the whole, the list is in time order, and every seek gives an
// index inside the list and a finite shift.
//
// The first input byte chooses the code page and the line length limit, the
// rest is the file.

#include "lyrics/lyricparser.h"

#include <QtGlobal>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(quiet);
    Q_UNUSED(previous);
    if (size == 0)
        return 0;
    static constexpr int limits[] = {-1, 0, 1, 3, 10, 20, 0x7fffffff, int(0x80000000u)};
    const bool big5 = data[0] & 1;
    const int limit = limits[(data[0] >> 1) % std::size(limits)];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // Loading decodes the file in pieces that end after a line feed; that
    // must give the text of the whole file, whatever the bytes.
    QString pieces;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        pieces += lyric::decode(bytes.sliced(start, end - start), big5);
        start = end;
    }
    check(pieces == lyric::decode(bytes, big5));

    LyricTags tags;
    LyricList list;
    lyric::readFile(bytes, big5, limit, tags, list);
    check(list.size() >= 2);
    for (qsizetype i = 1; i < list.size(); ++i)
        check(list.at(i - 1).time <= list.at(i).time);

    // Seek to every line's second, and far before and after the song.
    const int lineHeight = 1 + data[0] % 40;
    const auto seek = [&list, lineHeight](double now) {
        const int index = lyric::currentIndex(list, now);
        check(index >= 0 && index < list.size());
        check(std::isfinite(lyric::scrollOffset(list, index, now, lineHeight)));
    };
    for (const LyricLine &line : std::as_const(list)) {
        const double t = std::trunc(qBound(-2.0e9, line.time, 2.0e9));
        seek(t - 1);
        seek(t);
        seek(t + 1);
    }
    seek(-2147483648.0 * 60 - 59);
    seek(2147483647.0 * 60 + 59);
    return 0;
}
