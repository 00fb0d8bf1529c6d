#pragma once
// Reading the small text files the program shows whole (lyric files, the
// read-me) without letting a strange file hang it or eat its memory: only
// regular files, opened without blocking, and no more than a bounded size.

#include "lyrics/textdecode.h"

#include <QByteArray>
#include <QString>

namespace textfile {

// Far beyond any real lyric file or notes file (a long song's LRC file is a
// few KiB); larger files are refused, not cut, so a file is shown whole or
// not at all.
inline constexpr qint64 MaxBytes = 4 * 1024 * 1024;

// Reads the whole file into bytes; false, with bytes empty, when the path
// is not a regular file (a FIFO, a device, a folder, or a link to one of
// them), cannot be opened, cannot be read or holds more than limit bytes.
// Never blocks on the file's kind.
bool read(const QString &path, QByteArray *bytes, qint64 limit = MaxBytes);

// The code page that decides where the bytes do not: the user's
// "textcodec" choice ("MultiLanguage": Big5, else GB18030).
textdecode::Fallback userFallback();

} // namespace textfile
