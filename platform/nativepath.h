#pragma once
// File names as the file system holds them: bytes, not always UTF-8. Names
// from old memory cards are often GBK or Big5, and the toolkit's own
// conversion turns every byte that is not UTF-8 into the same replacement
// character, so the file can no longer be found by that name. Here every
// byte survives: a name converted to text and back gives its exact bytes.

#include <QByteArray>
#include <QString>

namespace nativepath {

// The bytes as text: valid UTF-8 reads as UTF-8 (the same text the toolkit
// gives); each byte that is not part of valid UTF-8 becomes one character
// U+DC80 to U+DCFF, which no UTF-8 text can hold.
QString fromBytes(const char *data, qsizetype size);
QString fromBytes(const QByteArray &bytes);

// The exact bytes back; for text without such characters the UTF-8 form.
QByteArray toBytes(const QString &path);

// True when the bytes are valid UTF-8 throughout: fromBytes keeps no byte
// of them as a byte of its own.
bool isUtf8(const char *data, qsizetype size);

// True when the text holds bytes that are not UTF-8 (a name to be shown
// decoded from its code page).
bool hasRawBytes(const QString &path);

// The file system's answers for the path's exact bytes, links followed.
bool exists(const QString &path);
bool isFile(const QString &path);
bool isDir(const QString &path);

// The path with links, "." and ".." resolved (empty when it does not exist).
QString canonical(const QString &path);

} // namespace nativepath
