#pragma once
// The rules of the lyric display as plain functions: reading the text of an
// LRC file into timed display lines, and choosing the line and the scroll
// shift for a playing time. The widget, the tests and the fuzzer share them.

#include "lyrics/textdecode.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One display line: its start in seconds from the beginning of the track.
struct LyricLine
{
    double time = 0.0;
    QString text;
};
Q_DECLARE_TYPEINFO(LyricLine, Q_RELOCATABLE_TYPE);
using LyricList = QList<LyricLine>;

// The four text tags of an LRC file ("ti", "ar", "al", "by"), and the time
// offset of the file read last.
struct LyricTags
{
    QString title;
    QString artist;
    QString album;
    QString author;
    // The last "offset" tag of the file, in milliseconds: a positive value
    // shows every line earlier. Read anew for each file (the four texts are
    // kept from earlier files, the offset is not).
    qint64 offsetMs = 0;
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

// Decodes a file's bytes in the encoding, a run of whole lines at a time
// where the encoding allows it (else whole), and hands each piece of text
// to take in order. The pieces together are the text of the whole file
// without its byte-order mark, as textdecode::decodeAs gives it.
void decodePieces(const QByteArray &bytes, const QByteArray &encoding,
                  const std::function<void(const QString &)> &take);

// Appends the display lines of a lyric file's text in reading order (not yet
// sorted, the offset not yet applied) and fills the tags. lengthLimit is the
// "Clength" setting.
void appendLines(const QString &text, int lengthLimit, LyricTags &tags, LyricList &out);

// Appends one line's text at one time, split in two when it is too long.
void appendSplit(double time, const QString &text, int lengthLimit, LyricList &out);

// Everything loading does once the file is read: the encoding decided from
// the bytes (the fallback deciding where they do not), the blank start
// entry, the file's lines moved by its offset, and the end entry, sorted
// into the list by time. encoding, when given, receives the encoding used.
void readFile(const QByteArray &bytes, textdecode::Fallback fallback, int lengthLimit,
              LyricTags &tags, LyricList &list, QByteArray *encoding = nullptr);

// The same for text already decoded (LRC text kept in a song's tags).
void readText(const QString &text, int lengthLimit, LyricTags &tags, LyricList &list);

// Synchronised lyrics kept in a song's tags, one text per time, between
// the blank start and end entries. Where the texts are pieces of lines (a
// word or a syllable each, every line's first piece beginning with a line
// break), the pieces of a line are joined into one line at its first time.
void readTimed(const LyricList &timed, int lengthLimit, LyricList &list);

// Unsynchronised text as lines from the top: one entry per line of the
// text (time 0, long lines split), without the blank ends; empty lines
// before the first and after the last line of text are dropped.
void readStatic(const QString &text, int lengthLimit, LyricList &list);

// True when a line of the text begins with a readable time tag: the text
// is LRC and is read as a lyric file. Says nothing on the warning channel.
bool hasTimedLine(const QString &text);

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
