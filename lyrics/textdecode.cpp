#include "lyrics/textdecode.h"

#include "platform/nativepath.h"

#include <QTextCodec>

#include <uchardet/uchardet.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace textdecode {

namespace {

struct Mark
{
    const char *bytes;
    int length;
    const char *encoding;
};

// UTF-32 marks are not looked for: "FF FE 00 00" is read as UTF-16 LE,
// whose first character is then a NUL, as other readers do.
const Mark marks[] = {
    {"\xEF\xBB\xBF", 3, "UTF-8"},
    {"\xFF\xFE", 2, "UTF-16LE"},
    {"\xFE\xFF", 2, "UTF-16BE"},
};

const Mark *markOf(const QByteArray &bytes)
{
    for (const Mark &m : marks) {
        if (bytes.size() >= m.length && std::memcmp(bytes.constData(), m.bytes, size_t(m.length)) == 0)
            return &m;
    }
    return nullptr;
}

// Code pages of more than one byte a character: a detector's answer among
// these is taken as it stands.
bool isMultiByte(const QByteArray &name)
{
    for (const char *m : {"GB18030", "BIG5", "EUC-TW", "EUC-JP", "SHIFT_JIS", "EUC-KR", "UHC",
                          "ISO-2022", "HZ-GB-2312", "UTF-"}) {
        if (name.startsWith(m))
            return true;
    }
    return false;
}

// Every byte above 0x7F stands in a pair the fallback code page knows: for
// GB18030 the common GB2312 rows (lead A1..F7, trail A1..FE), for Big5 a
// lead A1..F9 with a trail 40..7E or A1..FE. Western text rarely passes the
// GB2312 test, since its accented letters stand between plain ones.
bool plausibleIn(const QByteArray &bytes, Fallback fallback)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    bool any = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0x80)
            continue;
        if (i + 1 >= n)
            return false;
        const unsigned lead = p[i], trail = p[i + 1];
        const bool ok = fallback == Fallback::Gb18030
            ? lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE
            : lead >= 0xA1 && lead <= 0xF9
                  && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
        if (!ok)
            return false;
        any = true;
        ++i;
    }
    return any;
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Valid UTF-8 by chance: a short Chinese text in the fallback code page now
// and then is, its characters read as two-byte UTF-8 letters (Greek,
// Cyrillic, Armenian) standing alone between digits, brackets and blanks.
// Text that is UTF-8 indeed has its accented letters inside words, or
// characters of three bytes (every Chinese one), or bytes the fallback has
// no pair for (most Greek and Cyrillic words).
bool chanceUtf8(const QByteArray &bytes, Fallback fallback)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0x80)
            continue;
        // The bytes are valid UTF-8: a lead below 0xE0 has one trail byte.
        if (p[i] >= 0xE0 || (i > 0 && isAsciiLetter(p[i - 1]))
            || (i + 2 < n && isAsciiLetter(p[i + 2])))
            return false;
        ++i;
    }
    return plausibleIn(bytes, fallback);
}

QByteArray fallbackName(Fallback fallback)
{
    return fallback == Fallback::Big5 ? QByteArrayLiteral("BIG5") : QByteArrayLiteral("GB18030");
}

// The part of the bytes the detector reads (see DetectLimit).
QByteArray detectorSample(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = std::min(bytes.size(), DetectLimit);
    int high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80 && ++high == DetectHighBytes) {
            const qsizetype end = bytes.indexOf('\n', i);
            return bytes.left(end < 0 || end >= n ? n : end + 1);
        }
    }
    return bytes.left(n);
}

QByteArray detectorChoice(const QByteArray &head)
{
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> ud(uchardet_new(),
                                                                               uchardet_delete);
    if (!ud)
        return QByteArray();
    if (uchardet_handle_data(ud.get(), head.constData(), size_t(head.size())) != 0)
        return QByteArray();
    uchardet_data_end(ud.get());
    const char *name = uchardet_get_charset(ud.get());
    return name ? QByteArray(name).toUpper() : QByteArray();
}

} // namespace

int byteOrderMarkLength(const QByteArray &bytes)
{
    const Mark *m = markOf(bytes);
    return m ? m->length : 0;
}

int markLengthFor(const QByteArray &bytes, const QByteArray &encoding)
{
    const Mark *m = markOf(bytes);
    return m && QByteArray(m->encoding) == encoding ? m->length : 0;
}

bool linesDecodeAlone(const QByteArray &encoding)
{
    // In every one of these a control byte stands only for itself (no byte
    // of a longer character is below 0x30), and no state lasts past it.
    // Single-byte code pages trivially; the DOS ones are IBM8xx (the EBCDIC
    // pages, where 0x0A is no line feed, are never detected).
    for (const char *prefix : {"UTF-8", "GB18030", "GBK", "GB2312", "BIG5", "EUC-", "SHIFT_JIS",
                               "WINDOWS-", "ISO-8859-", "KOI8-", "IBM8", "MAC-", "TIS-620",
                               "VISCII", "UHC"}) {
        if (encoding.startsWith(prefix))
            return true;
    }
    return false;
}

QByteArray detect(const QByteArray &bytes, Fallback fallback)
{
    if (const Mark *m = markOf(bytes))
        return QByteArray(m->encoding);
    if (nativepath::isUtf8(bytes.constData(), bytes.size()) && !chanceUtf8(bytes, fallback))
        return QByteArrayLiteral("UTF-8");
    const QByteArray head = detectorSample(bytes);
    const QByteArray choice = detectorChoice(head);
    if (choice.isEmpty() || choice == "ASCII" || choice.startsWith("UTF-"))
        return fallbackName(fallback);   // unsure, or an answer the bytes refuted
    if (!isMultiByte(choice) && plausibleIn(head, fallback))
        return fallbackName(fallback);
    if (choice == "ISO-8859-1")
        return QByteArrayLiteral("WINDOWS-1252");
    if (!QTextCodec::codecForName(choice))
        return fallbackName(fallback);
    return choice;
}

QString decodeAs(const QByteArray &bytes, const QByteArray &encoding)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    if (!codec)
        return QString::fromLatin1(bytes);
    const int skip = markLengthFor(bytes, encoding);
    // The mark is dropped here and the codec told to look for none, so a
    // second mark is kept as the text's own character.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->toUnicode(bytes.constData() + skip, int(bytes.size() - skip), &state);
}

QString decode(const QByteArray &bytes, Fallback fallback, QByteArray *encoding)
{
    const QByteArray chosen = detect(bytes, fallback);
    if (encoding)
        *encoding = chosen;
    return decodeAs(bytes, chosen);
}

} // namespace textdecode
