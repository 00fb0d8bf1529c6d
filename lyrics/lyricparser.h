#pragma once
// The rules of the lyric display as plain functions: reading the text of an
// LRC file into timed display lines, and choosing the line and the scroll
// shift for a playing time. The widget, the tests and the fuzzer share them.

#include <QByteArray>
#include <QList>
#include <QString>

// One display line: its start in seconds from the beginning of the track.
struct LyricLine
{
    double time = 0.0;
    QString text;
};
Q_DECLARE_TYPEINFO(LyricLine, Q_RELOCATABLE_TYPE);
using LyricList = QList<LyricLine>;

// The four text tags of an LRC file ("ti", "ar", "al", "by").
struct LyricTags
{
    QString title;
    QString artist;
    QString album;
    QString author;
};

namespace lyric {

// The end entry's time (2^28 - 1 seconds, some eight years): it stands after
// every line of a real song, so the current line has a successor.
inline constexpr double EndTime = 268435455.0;

// The second piece of a split line keeps at most this many characters.
inline constexpr int SplitTailLength = 30;

// Takes the leading bracketed tag off the line and returns the text between
// the brackets; "" when the line does not begin with "[", and also when it
// has no "]" at all (the line is then left as it is and read as text).
QString takeSection(QString &line);

// Field n of the text split at the separator; the whole text is field 0
// when it has no separator.
QString field(const QString &text, char separator, int n);

// The file's bytes as text: Big5 or GBK.
QString decode(const QByteArray &bytes, bool big5);

// Appends the display lines of a lyric file's text in reading order (not yet
// sorted) and fills the text tags. lengthLimit is the "Clength" setting.
void appendLines(const QString &text, int lengthLimit, LyricTags &tags, LyricList &out);

// Appends one line's text at one time, split in two when it is too long.
void appendSplit(double time, const QString &text, int lengthLimit, LyricList &out);

// Everything loading does once the file is open: the blank start entry, the
// file's lines and the end entry, sorted into the list by time.
void readFile(const QByteArray &bytes, bool big5, int lengthLimit, LyricTags &tags,
              LyricList &list);

// Sorts the entries from position `sorted` on by time and merges them into
// the sorted entries before it. Equal times keep their order, and entries
// already there stay in front of new entries with the same time: the result
// is the same as inserting each new entry after every entry not later than it.
void sortByTime(LyricList &list, qsizetype sorted);

// Where an entry with this time is inserted: after every entry not later.
qsizetype insertionPoint(const LyricList &list, double time);

// The entry shown in the middle at `now` seconds: the last entry not later
// than now (of equal times the last), or 0 when every entry is later.
int currentIndex(const LyricList &list, double now);

// The vertical shift of the column, from 0 when the current line has just
// begun towards -lineHeight when the next one is due.
double scrollOffset(const LyricList &list, int index, double now, int lineHeight);

} // namespace lyric
