#pragma once
// Where the lyric view of a song gets its lines: a lyric file beside the
// song, or else the lyrics kept in the song's own tags.

#include "files/songtags.h"

#include <QString>

class ezxLyricWidget;

struct SongLyrics
{
    // The lyric file beside the song; empty when there is none.
    QString file;
    // The song's tags, read only when there is no lyric file.
    songtags::Tags tags;

    bool found() const { return !file.isEmpty() || tags.hasLyrics(); }
    // Fills a fresh lyric view: the file, else the synchronised lyrics of
    // the tags, else their text (LRC text timed, other text static).
    void loadInto(ezxLyricWidget &view) const;
};

// The lyric file beside the song in the first spelling that exists, tried
// in the order "lrc", "LRC", "Lrc", "LRc", "lRC", "lrC", "LrC", "lRc" on the
// path without its last three characters; empty when none exists.
QString lyricFileBeside(const QString &songPath);

// The lyrics for a song: the file beside it, or the lyrics in its tags
// (read only when no file is found).
SongLyrics findSongLyrics(const QString &songPath);
