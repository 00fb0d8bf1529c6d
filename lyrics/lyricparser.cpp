#include "lyrics/lyricparser.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextCodec>

#include <algorithm>
#include <cmath>

namespace lyric {

namespace {

bool earlier(const LyricLine &a, const LyricLine &b)
{
    return a.time < b.time;
}

// Most tags hold plain digits with one decimal point ("23.45"). Their value
// is the digits as an integer divided by a power of ten: both are exact
// doubles and the division rounds once, so the result is the nearest double,
// exactly what the general conversion gives, at a fraction of its cost.
bool plainDecimal(QStringView text, double *value)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int maxDigits = 15;   // below 2^53: the integer is exact
    quint64 mantissa = 0;
    int digits = 0;
    int fraction = -1;
    for (QChar c : text) {
        if (c == QLatin1Char('.') && fraction < 0 && digits > 0) {
            fraction = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || ++digits > maxDigits)
            return false;
        mantissa = mantissa * 10 + (c.unicode() - '0');
        if (fraction >= 0)
            ++fraction;
    }
    if (digits == 0 || fraction == 0)
        return false;
    *value = double(mantissa) / powers[qMax(fraction, 0)];
    return true;
}

// A time tag is minutes and seconds ("01:23.45"); NaN and infinite seconds
// are refused like any other text that is no time, so that the list always
// stays in order and the scroll arithmetic stays finite.
bool tagTime(QStringView key, QStringView value, double *time)
{
    bool ok = false;
    const int minutes = key.toInt(&ok, 10);
    if (!ok)
        return false;
    double seconds = 0.0;
    if (!plainDecimal(value, &seconds)) {
        seconds = value.toDouble(&ok);
        if (!ok || !std::isfinite(seconds))
            return false;
    }
    *time = minutes * 60.0 + seconds;
    return true;
}

// Stores the value of a text tag; false when the key is none of the four.
bool textTag(QStringView key, QStringView value, LyricTags &tags)
{
    struct Tag { const char *key; QString LyricTags::*member; };
    static const Tag table[] = {
        {"ti", &LyricTags::title},
        {"ar", &LyricTags::artist},
        {"al", &LyricTags::album},
        {"by", &LyricTags::author},
    };
    if (key.size() != 2)
        return false;
    for (const Tag &tag : table) {
        if (key == QLatin1String(tag.key)) {
            tags.*tag.member = value.toString();
            return true;
        }
    }
    return false;
}

// An "offset" value: whole milliseconds with an optional sign ("+500",
// "-1500"), blanks around it allowed. Fifteen digits at most keep every
// shifted time an exact sum of representable values.
bool offsetValue(QStringView value, qint64 *ms)
{
    value = value.trimmed();
    bool negative = false;
    if (!value.isEmpty() && (value.front() == QLatin1Char('+') || value.front() == QLatin1Char('-'))) {
        negative = value.front() == QLatin1Char('-');
        value = value.mid(1);
    }
    if (value.isEmpty() || value.size() > 15)
        return false;
    qint64 n = 0;
    for (QChar c : value) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + (c.unicode() - '0');
    }
    *ms = negative ? -n : n;
    return true;
}

// Where the leading tag of the line ends (its "]"); -1 when the line does
// not begin with a complete tag.
qsizetype tagEnd(QStringView line)
{
    return line.startsWith(QLatin1Char('[')) ? line.indexOf(QLatin1Char(']')) : -1;
}

// Field n of the text split at the separator.
QStringView fieldView(QStringView text, char separator, int n)
{
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        start = text.indexOf(QLatin1Char(separator), start);
        if (start < 0)
            return QStringView();
        ++start;
    }
    const qsizetype end = text.indexOf(QLatin1Char(separator), start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

// One line of the file: its leading tags give the times, the rest the text.
void appendLine(QStringView line, int lengthLimit, LyricTags &tags, QList<double> &times,
                LyricList &out)
{
    times.clear();
    for (qsizetype end = tagEnd(line); end > 0; end = tagEnd(line)) {
        const QStringView tag = line.mid(1, end - 1);
        line = line.mid(end + 1);
        // An empty tag ends the tags: whatever follows it is text.
        if (tag.isEmpty())
            break;
        const QStringView key = fieldView(tag, ':', 0);
        const QStringView value = fieldView(tag, ':', 1);
        double time = 0.0;
        if (textTag(key, value, tags))
            continue;
        // Wherever the offset stands, it moves every line of the file: it
        // is applied once the whole file is read.
        if (key == QLatin1String("offset") && offsetValue(value, &tags.offsetMs))
            continue;
        if (tagTime(key, value, &time))
            times.append(time);
        else
            qWarning("unKnown section: %s -- %s\n", key.toLatin1().constData(),
                     value.toLatin1().constData());
    }
    if (times.isEmpty())
        return;
    const QString text = line.toString();
    for (double time : std::as_const(times))
        appendSplit(time, text, lengthLimit, out);
}

// The blank start entry; returns where the new entries begin.
qsizetype beginFile(LyricList &list, LyricTags &tags)
{
    tags.offsetMs = 0;
    const qsizetype sorted = list.size();
    list.append({0.0, QStringLiteral("")});
    return sorted;
}

// The file's offset applied to its lines (not to the blank ends), the end
// entry, and the new entries sorted in. The stable sort leaves equal times
// in the order they were read.
void endFile(LyricList &list, qsizetype sorted, const LyricTags &tags)
{
    if (tags.offsetMs != 0) {
        const double shift = tags.offsetMs / 1000.0;
        for (qsizetype i = sorted + 1; i < list.size(); ++i) {
            // A line the offset moves before the start of the song shows
            // from the start: behind the blank start entry it would never
            // become current, and the entry in front is never drawn.
            const double time = list.at(i).time;
            list[i].time = time >= 0.0 ? std::max(time - shift, 0.0) : time - shift;
        }
    }
    list.append({EndTime, QStringLiteral("")});
    sortByTime(list, sorted);
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// A text on one line: its outer white space trimmed, inner line breaks
// shown as blanks.
QString oneLine(const QString &text)
{
    QString line = text.trimmed();
    for (QChar &c : line) {
        if (isLineBreak(c))
            c = QLatin1Char(' ');
    }
    return line;
}

} // namespace

QString takeSection(QString &line)
{
    const qsizetype end = tagEnd(line);
    if (end < 0)
        return QStringLiteral("");
    const QString tag = line.mid(1, end - 1);
    line.remove(0, end + 1);
    return tag;
}

QString field(const QString &text, char separator, int n)
{
    return fieldView(text, separator, n).toString();
}

void decodePieces(const QByteArray &bytes, const QByteArray &encoding,
                  const std::function<void(const QString &)> &take)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    if (!codec || !textdecode::linesDecodeAlone(encoding)) {
        take(textdecode::decodeAs(bytes, encoding));
        return;
    }
    // Decoded a piece at a time, so that the text being read stays in the
    // processor's cache. Pieces end after a line feed, which in these
    // encodings is never part of a longer character, so the pieces decode
    // to exactly the text of the whole file. The mark is dropped before
    // the first piece and each piece is told to look for none, so that a
    // line beginning with the mark's bytes keeps them as its own character,
    // as in the whole.
    constexpr qsizetype piece = 16 * 1024;
    for (qsizetype start = textdecode::markLengthFor(bytes, encoding); start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', std::min(start + piece, bytes.size()) - 1);
        end = end < 0 ? bytes.size() : end + 1;
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        take(codec->toUnicode(bytes.constData() + start, int(end - start), &state));
        start = end;
    }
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
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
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

void readFile(const QByteArray &bytes, textdecode::Fallback fallback, int lengthLimit,
              LyricTags &tags, LyricList &list, QByteArray *encoding)
{
    const QByteArray chosen = textdecode::detect(bytes, fallback);
    if (encoding)
        *encoding = chosen;
    const qsizetype sorted = beginFile(list, tags);
    decodePieces(bytes, chosen, [&](const QString &text) {
        appendLines(text, lengthLimit, tags, list);
    });
    endFile(list, sorted, tags);
}

void readText(const QString &text, int lengthLimit, LyricTags &tags, LyricList &list)
{
    const qsizetype sorted = beginFile(list, tags);
    appendLines(text, lengthLimit, tags, list);
    endFile(list, sorted, tags);
}

void readTimed(const LyricList &timed, int lengthLimit, LyricList &list)
{
    LyricTags none;
    const qsizetype sorted = beginFile(list, none);
    const auto beginsWithBreak = [](const LyricLine &l) {
        return !l.text.isEmpty() && isLineBreak(l.text.front());
    };
    // Pieces of lines: some text after the first begins with a line break.
    const bool pieces = timed.size() > 1
                        && std::any_of(timed.cbegin() + 1, timed.cend(), beginsWithBreak);
    LyricLine line;
    for (qsizetype i = 0; i < timed.size(); ++i) {
        const LyricLine &entry = timed.at(i);
        if (pieces && i > 0 && !beginsWithBreak(entry)) {
            line.text += entry.text;
            continue;
        }
        if (i > 0)
            appendSplit(line.time, oneLine(line.text), lengthLimit, list);
        line = entry;
    }
    if (!timed.isEmpty())
        appendSplit(line.time, oneLine(line.text), lengthLimit, list);
    endFile(list, sorted, none);
}

void readStatic(const QString &text, int lengthLimit, LyricList &list)
{
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (const QString &raw : std::as_const(lines)) {
        const QString line = raw.trimmed();
        // An empty line keeps the gap between verses; it is never split.
        if (line.isEmpty())
            list.append({0.0, line});
        else
            appendSplit(0.0, line, lengthLimit, list);
    }
}

bool hasTimedLine(const QString &text)
{
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        for (qsizetype end = tagEnd(line); end > 1; end = tagEnd(line)) {
            const QStringView tag = line.mid(1, end - 1);
            line = line.mid(end + 1);
            double time = 0.0;
            if (tagTime(fieldView(tag, ':', 0), fieldView(tag, ':', 1), &time))
                return true;
        }
    }
    return false;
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
