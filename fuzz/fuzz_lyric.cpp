// sources: lyrics/lyricparser.cpp lyrics/textdecode.cpp
// libraries: uchardet
// Lyric files from anywhere: whatever the bytes, loading ends, the pieces
// decode like the whole in every encoding said to allow pieces, the list is
// in time order, and every seek gives an index inside the list and a finite
// shift. The same for the lyrics of a song's tags (text, static, timed).
//
// The first input byte chooses the user's code page, the line length limit
// and an encoding for the piece check; the rest is the file.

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

void checkList(const LyricList &list, int lineHeight)
{
    for (qsizetype i = 1; i < list.size(); ++i)
        check(list.at(i - 1).time <= list.at(i).time);
    // Seek to every line's second, and far before and after the song.
    const auto seek = [&list, lineHeight](double now) {
        const int index = lyric::currentIndex(list, now);
        check(index >= 0 && index < list.size());
        check(std::isfinite(lyric::scrollOffset(list, index, now, lineHeight)));
    };
    for (const LyricLine &line : list) {
        const double t = std::trunc(qBound(-2.0e9, line.time, 2.0e9));
        seek(t - 1);
        seek(t);
        seek(t + 1);
    }
    seek(-2147483648.0 * 60 - 59);
    seek(2147483647.0 * 60 + 59);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QtMessageHandler previous = qInstallMessageHandler(quiet);
    Q_UNUSED(previous);
    if (size == 0)
        return 0;
    static constexpr int limits[] = {-1, 0, 1, 3, 10, 20, 0x7fffffff, int(0x80000000u)};
    static const char *const encodings[] = {"", "UTF-8", "GB18030", "BIG5", "UTF-16LE",
                                            "WINDOWS-1252", "SHIFT_JIS", "EUC-KR", "EUC-JP",
                                            "KOI8-R", "ISO-8859-5", "ISO-2022-JP", "UTF-16BE",
                                            "IBM866", "MAC-CYRILLIC", "TIS-620"};
    const auto fallback = data[0] & 1 ? textdecode::Fallback::Big5 : textdecode::Fallback::Gb18030;
    const int limit = limits[(data[0] >> 1) % std::size(limits)];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray detected = textdecode::detect(bytes, fallback);
    QByteArray encoding = encodings[(data[0] >> 4) % std::size(encodings)];
    if (encoding.isEmpty())
        encoding = detected;

    // Loading decodes the file in pieces that end after a line feed; that
    // must give the text of the whole file, whatever the bytes. Pieces of a
    // line each are the hardest case.
    QString pieces;
    lyric::decodePieces(bytes, encoding, [&pieces](const QString &text) { pieces += text; });
    const QString whole = textdecode::decodeAs(bytes, encoding);
    check(pieces == whole);
    if (textdecode::linesDecodeAlone(encoding)) {
        QString lines;
        bool markAtLineStart = false;
        const qsizetype mark = textdecode::markLengthFor(bytes, encoding);
        for (qsizetype start = mark; start < bytes.size();) {
            qsizetype end = bytes.indexOf('\n', start);
            end = end < 0 ? bytes.size() : end + 1;
            const QByteArray line = bytes.sliced(start, end - start);
            markAtLineStart = markAtLineStart || textdecode::byteOrderMarkLength(line) > 0;
            lines += textdecode::decodeAs(line, encoding);
            start = end;
        }
        // decodeAs drops a mark at the start of a line too; compare only
        // where no line begins with one.
        if (!markAtLineStart)
            check(lines == whole);
    }

    const int lineHeight = 1 + data[0] % 40;
    LyricTags tags;
    LyricList list;
    QByteArray chosen;
    lyric::readFile(bytes, fallback, limit, tags, list, &chosen);
    check(chosen == detected);
    check(list.size() >= 2);
    checkList(list, lineHeight);

    // The same text as lyrics kept in a song's tags.
    // Static lines are never sought.
    LyricList text;
    if (lyric::hasTimedLine(whole)) {
        lyric::readText(whole, limit, tags, text);
        check(text.size() > 2);
        checkList(text, lineHeight);
    } else {
        lyric::readStatic(whole, limit, text);
        for (const LyricLine &line : std::as_const(text))
            check(line.time == 0.0);
    }

    // And as synchronised lyrics: a time from every line's bytes.
    LyricList timed;
    for (const QString &line : whole.split(QLatin1Char('\n')))
        timed.append({double(qHash(line) % 100000) / 100.0 - 10.0, line});
    LyricList fromTimed;
    lyric::readTimed(timed, limit, fromTimed);
    check(fromTimed.size() >= 2);
    checkList(fromTimed, lineHeight);
    return 0;
}
