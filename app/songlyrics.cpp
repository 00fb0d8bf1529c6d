#include "app/songlyrics.h"
#include "platform/nativepath.h"

#include "lyrics/ezxlyric.h"

#include <QFile>

namespace {

// The spellings a lyric file beside a song is looked for in, in order.
const char *const lyricTails[] = {"lrc", "LRC", "Lrc", "LRc", "lRC", "lrC", "LrC", "lRc"};

} // namespace

QString lyricFileBeside(const QString &songPath)
{
    const QString stem = songPath.left(songPath.size() - 3);
    for (const char *spelling : lyricTails) {
        const QString lrc = stem + QLatin1String(spelling);
        if (nativepath::exists(lrc))
            return lrc;
    }
    return QString();
}

SongLyrics findSongLyrics(const QString &songPath)
{
    SongLyrics found;
    found.file = lyricFileBeside(songPath);
    // One song's tags, read at play time: a few milliseconds at most, since
    // the tag library reads the tags and not the sound.
    if (found.file.isEmpty())
        found.tags = songtags::read(songPath, true);
    return found;
}

void SongLyrics::loadInto(ezxLyricWidget &view) const
{
    if (!file.isEmpty()) {
        view.load(file);
        return;
    }
    if (!tags.timedLyrics.isEmpty()) {
        LyricList lines;
        lines.reserve(tags.timedLyrics.size());
        for (const songtags::TimedLine &line : tags.timedLyrics)
            lines.append({line.seconds, line.text});
        view.loadTimed(lines);
        return;
    }
    view.loadText(tags.lyrics);
}
