#pragma once
// Decoding the text files people have (lyrics, the read-me, old file names):
// the encoding is decided from the bytes themselves.

#include <QByteArray>
#include <QString>

namespace textdecode {

// The code page that decides when the bytes do not: the user's "textcodec"
// choice (Big5 with "MultiLanguage", else GB18030, the superset of GBK).
enum class Fallback { Gb18030, Big5 };

// How much of a file the detector looks at: 64 KiB at most, and no further
// than the line in which the DetectHighBytes-th byte above 0x7F stands (far
// more than the detector needs for a firm answer; its cost grows with every
// byte it reads, most for text in one-byte code pages).
inline constexpr qsizetype DetectLimit = 64 * 1024;
inline constexpr int DetectHighBytes = 4096;

// The encoding of the bytes, as a codec name: a byte-order mark wins
// ("UTF-8", "UTF-16LE", "UTF-16BE"); then text valid as UTF-8 throughout
// (plain ASCII included) is "UTF-8"; then the detector's choice among the
// legacy code pages (upper case), ISO-8859-1 read as "WINDOWS-1252"; where the detector
// is unsure, or names a one-byte code page for text that is plausible in
// the fallback (short Chinese texts), the fallback.
QByteArray detect(const QByteArray &bytes, Fallback fallback);

// The bytes decoded in the detected encoding, without a byte-order mark.
// encoding, when given, receives the name detect() chose.
QString decode(const QByteArray &bytes, Fallback fallback, QByteArray *encoding = nullptr);

// Decodes in a named encoding (as detect() returns), the mark dropped.
QString decodeAs(const QByteArray &bytes, const QByteArray &encoding);

// Length of the byte-order mark at the start (0 when there is none).
int byteOrderMarkLength(const QByteArray &bytes);

// Length of the byte-order mark at the start when it is the mark of this
// encoding (what decodeAs() drops), else 0.
int markLengthFor(const QByteArray &bytes, const QByteArray &encoding);

// True when, in text of this encoding (a name detect() returns), a byte
// 0x0A is always a line feed and nothing carries over from one line to the
// next: such text may be decoded a line, or a run of whole lines, at a
// time and gives the same characters as decoded whole. False for UTF-16
// and UTF-32 (a 0x0A byte is half of many characters) and for the encodings
// with shift states (ISO-2022, HZ, UTF-7).
bool linesDecodeAlone(const QByteArray &encoding);

} // namespace textdecode
