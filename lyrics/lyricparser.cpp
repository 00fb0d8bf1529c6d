#include "lyrics/lyricparser.h"

#include "lyrics/chistring.h"

#include <QTextCodec>

#include <algorithm>
#include <cmath>

namespace lyric {

namespace {

bool earlier(const LyricLine &a, const LyricLine &b)
{
    return a.time < b.time;
}

// A time tag is minutes and seconds ("01:23.45"); NaN and infinite seconds
// are refused like any other text that is no time, so that the list always
// stays in order and the scroll arithmetic stays finite.
bool tagTime(const QString &key, const QString &value, double *time)
{
    bool minutesOk = false;
    bool secondsOk = false;
    const int minutes = key.toInt(&minutesOk, 10);
    const double seconds = value.toDouble(&secondsOk);
    if (!minutesOk || !secondsOk || !std::isfinite(seconds))
        return false;
    *time = minutes * 60.0 + seconds;
    return true;
}

// Stores the value of a text tag; false when the key is none of the four.
bool textTag(const QString &key, const QString &value, LyricTags &tags)
{
    struct Tag { const char *key; QString LyricTags::*member; };
    static const Tag table[] = {
        {"ti", &LyricTags::title},
        {"ar", &LyricTags::artist},
        {"al", &LyricTags::album},
        {"by", &LyricTags::author},
    };
    for (const Tag &tag : table) {
        if (key == QLatin1String(tag.key)) {
            tags.*tag.member = value;
            return true;
        }
    }
    return false;
}

// One line of the file: its leading tags give the times, the rest the text.
void appendLine(QString line, int lengthLimit, LyricTags &tags, QList<double> &times,
                LyricList &out)
{
    times.clear();
    for (QString tag = takeSection(line); !tag.isEmpty(); tag = takeSection(line)) {
        const QString key = field(tag, ':', 0);
        const QString value = field(tag, ':', 1);
        double time = 0.0;
        if (textTag(key, value, tags))
            continue;
        if (tagTime(key, value, &time))
            times.append(time);
        else
            qWarning("unKnown section: %s -- %s\n", key.toLatin1().constData(),
                     value.toLatin1().constData());
    }
    for (double time : std::as_const(times))
        appendSplit(time, line, lengthLimit, out);
}

} // namespace

QString takeSection(QString &line)
{
    if (!line.startsWith(QLatin1Char('[')))
        return QStringLiteral("");
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (close < 0)
        return QStringLiteral("");
    const QString tag = line.mid(1, close - 1);
    line.remove(0, close + 1);
    return tag;
}

QString field(const QString &text, char separator, int n)
{
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        start = text.indexOf(QLatin1Char(separator), start);
        if (start < 0)
            return QString();
        ++start;
    }
    const qsizetype end = text.indexOf(QLatin1Char(separator), start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

QString decode(const QByteArray &bytes, bool big5)
{
    QTextCodec *codec = big5 ? QTextCodec::codecForName("Big5") : gbk_codec;
    return codec ? codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

void appendLines(const QString &text, int lengthLimit, LyricTags &tags, LyricList &out)
{
    QList<double> times;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        // Trimming also drops the carriage return of DOS line ends.
        const QString line = QStringView(text).mid(start, end - start).trimmed().toString();
        if (!line.isEmpty())
            appendLine(line, lengthLimit, tags, times, out);
        start = end + 1;
    }
}

void appendSplit(double time, const QString &text, int lengthLimit, LyricList &out)
{
    // Chinese lines (wide first character) may have half as many characters
    // as Latin ones. The limit is compared unsigned: the -1 of a missing
    // setting never splits, 0 splits every line.
    const bool wide = text.isEmpty() || text.at(0).unicode() > 255;
    const unsigned limit = unsigned(lengthLimit);
    const unsigned threshold = wide ? limit : 2u * limit;
    if (unsigned(text.size()) < threshold) {
        out.append({time, text});
        return;
    }
    const qsizetype half = text.size() / 2;
    out.append({time, text.left(half)});
    out.append({time, text.mid(half, SplitTailLength)});
}

void sortByTime(LyricList &list, qsizetype sorted)
{
    const auto middle = list.begin() + sorted;
    std::stable_sort(middle, list.end(), earlier);
    std::inplace_merge(list.begin(), middle, list.end(), earlier);
}

qsizetype insertionPoint(const LyricList &list, double time)
{
    const auto it = std::upper_bound(list.cbegin(), list.cend(), time,
                                     [](double t, const LyricLine &l) { return t < l.time; });
    return it - list.cbegin();
}

int currentIndex(const LyricList &list, double now)
{
    return int(std::max<qsizetype>(insertionPoint(list, now) - 1, 0));
}

double scrollOffset(const LyricList &list, int index, double now, int lineHeight)
{
    // Far beyond any screen: every line is outside the widget either way, and
    // the painter's integer coordinates stay safe.
    constexpr double limit = 1.0e6;
    if (index < 0 || index + 1 >= list.size())
        return 0.0;
    const double span = list.at(index + 1).time - list.at(index).time;
    // Two entries share a time only before the first line of all (a time
    // earlier than every entry): the column then waits unshifted.
    if (!(span > 0.0))
        return 0.0;
    const double offset = (-lineHeight / span) * (now - list.at(index).time);
    if (std::isnan(offset))
        return 0.0;
    return std::clamp(offset, -limit, limit);
}

} // namespace lyric
