#include "engine/engineparser.h"

namespace {

// The output lines the engine acts on, matched at the start of the line,
// case-sensitive.
struct LinePrefix
{
    const char *prefix;
    LineKind kind;
};

const LinePrefix recognisedLines[] = {
    {"Starting playback...", LineKind::StartingPlayback},
    {"OK!", LineKind::Ok},
    {"ANS_LENGTH=", LineKind::Length},
    {"ANS_TIME_POSITION=", LineKind::Position},
};

} // namespace

QStringList LineFramer::feed(const QString &chunk)
{
    QStringList lines;
    int start = 0;
    int lf;
    // The first line joins what was left over from earlier chunks.
    if (!m_buffer.isEmpty()) {
        lf = chunk.indexOf(QLatin1Char('\n'));
        if (lf < 0) {
            m_buffer += chunk.left(room());
            return lines;
        }
        m_buffer += chunk.left(qMin(lf, room()));
        lines << m_buffer;
        m_buffer.clear();
        start = lf + 1;
    }
    while ((lf = chunk.indexOf(QLatin1Char('\n'), start)) >= 0) {
        // A line longer than the buffer keeps its head, which is all that is
        // ever matched.
        lines << chunk.mid(start, qMin(lf - start, int(MaxPending)));
        start = lf + 1;
    }
    // Only the head of an unfinished line is kept: output without line feeds
    // must not grow memory.
    m_buffer = chunk.mid(start, MaxPending);
    return lines;
}

LineInfo classifyLine(const QString &line)
{
    LineInfo info;
    for (const LinePrefix &p : recognisedLines) {
        if (line.startsWith(QLatin1String(p.prefix))) {
            info.kind = p.kind;
            break;
        }
    }
    if (info.kind == LineKind::Length)
        info.length = lengthFromAnswer(line);
    if (info.kind == LineKind::Position) {
        // "ANS_TIME_POSITION=81.4": the whole seconds played.
        bool ok = false;
        const double seconds = line.mid(line.indexOf(QLatin1Char('=')) + 1).toDouble(&ok);
        info.position = ok && seconds > 0 ? int(seconds) : 0;
    }
    return info;
}

int lengthFromAnswer(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return 0;
    QString value = line.mid(eq + 1);
    value.chop(3);
    bool ok = false;
    const int seconds = value.toInt(&ok);
    return ok ? seconds : 0;
}
