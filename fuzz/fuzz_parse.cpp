// sources: engine/engineparser.cpp
// The player's output from anywhere, in chunks of any size: framing never
// crashes, keeps the unfinished line bounded, gives one line per line feed
// with no line feed inside, and, while no line is too long, loses nothing.
//
// The first input byte chooses the chunk size, the rest is the output.

#include "engine/engineparser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64 * 17;   // 1 .. 1072: around the 1023-byte reads
    const QString all = QString::fromLatin1(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    LineFramer framer;
    QStringList lines;
    for (qsizetype at = 0; at < all.size(); at += qsizetype(chunk)) {
        lines += framer.feed(all.mid(at, qsizetype(chunk)));
        check(framer.pending().size() <= LineFramer::MaxPending);
    }
    check(lines.size() == all.count(QLatin1Char('\n')));

    bool anyCut = false;
    for (const QString &line : std::as_const(lines)) {
        check(!line.contains(QLatin1Char('\n')));
        check(line.size() <= LineFramer::MaxPending);
        anyCut = anyCut || line.size() == LineFramer::MaxPending;
        const LineInfo info = classifyLine(line);
        if (info.kind != LineKind::Length)
            check(info.length == 0);
    }
    anyCut = anyCut || framer.pending().size() == LineFramer::MaxPending;
    if (!anyCut)
        check(lines.join(QLatin1Char('\n')) + (lines.isEmpty() ? QString() : QStringLiteral("\n")) + framer.pending()
              == all);
    return 0;
}
