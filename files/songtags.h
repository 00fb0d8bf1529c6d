#pragma once
// What a song's own tags say: title, artist and lyrics. The one place that
// knows the tag library; everything else sees these plain values.

#include <QByteArray>
#include <QList>
#include <QString>

namespace songtags {

// One line of synchronised lyrics: the text shown from this time on.
struct TimedLine
{
    double seconds = 0.0;
    QString text;
};

struct Tags
{
    QString title;
    QString artist;
    // Synchronised lyrics (an ID3v2 "SYLT" frame with times in ms), the
    // texts as stored (a frame may hold a line per entry, or words with a
    // line break in front of each line's first).
    QList<TimedLine> timedLyrics;
    // Unsynchronised lyrics ("USLT", Vorbis "LYRICS" or "UNSYNCEDLYRICS",
    // MP4 "\xa9lyr"); the text may itself be LRC with timed lines.
    QString lyrics;

    bool hasLyrics() const { return !timedLyrics.isEmpty() || !lyrics.isEmpty(); }
};

// Reads the tags of the file at the path's exact bytes; a file that cannot
// be read, or has no tags, gives empty values. Safe from any thread, one
// file at a time per call.
Tags read(const QByteArray &nativePath, bool withLyrics = true);
Tags read(const QString &path, bool withLyrics = true);

// "Artist - Title", "Title" without an artist, empty without a title.
QString displayName(const Tags &tags);

// Writes the values into the file's tags (title, artist, lyrics; timed
// lyrics as "SYLT" where the format has it); true when saved. For tests and
// tools that make songs.
bool write(const QString &path, const Tags &tags);

} // namespace songtags
