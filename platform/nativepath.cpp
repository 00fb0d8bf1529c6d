/*
 * Converts file names between raw bytes and QString without loss, and puts questions about paths
 * to the file system in their byte form. utf8Sequence() decides what counts as text; fromBytes()
 * stores a byte it refuses as a lone low surrogate, and toBytes() turns that back into the byte.
 * The path queries encode with toBytes() first, and canonical() also decodes its answer with
 * fromBytes().
 */
#include "platform/nativepath.h"

#include <climits>
#include <cstring>
#include <cstdlib>

#include <sys/stat.h>

namespace {

// The characters that stand for single bytes: U+DC80 + (byte - 0x80).
constexpr char16_t RawBase = 0xDC00;

// Bytes below 0x80 are valid UTF-8 by themselves, so U+DC00 to U+DC7F never stand for a byte.
bool isRawByteChar(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at p (end excluded), 0 when the bytes
// there are not one; *code receives its code point.
int utf8Sequence(const unsigned char *p, const unsigned char *end, char32_t *code)
{
    // The caller must ensure p < end, and must not use *code after a 0.
    const unsigned char b = p[0];
    int len;
    char32_t c;
    if (b < 0x80) {
        *code = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        c = b & 0x07;
    } else {
        // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF;
        // stray continuation bytes end here too.
        return 0;
    }
    if (end - p < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: 0xC3 0xA9 starts as 3, then 3 << 6 | 0x29 gives
        // 0xE9.
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not
    // valid UTF-8: they stay bytes.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))
        || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return len;
}

char *putUtf8(char *d, char32_t c)
{
    if (c < 0x80) {
        *d++ = char(c);
    } else if (c < 0x800) {
        *d++ = char(0xC0 | (c >> 6));
        *d++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *d++ = char(0xE0 | (c >> 12));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
        *d++ = char(0x80 | (c & 0x3F));
    } else {
        *d++ = char(0xF0 | (c >> 18));
        *d++ = char(0x80 | ((c >> 12) & 0x3F));
        *d++ = char(0x80 | ((c >> 6) & 0x3F));
        *d++ = char(0x80 | (c & 0x3F));
    }
    return d;
}

bool statOf(const QString &path, struct stat *st)
{
    return !path.isEmpty() && ::stat(nativepath::toBytes(path).constData(), st) == 0;
}

} // namespace

namespace nativepath {

QString fromBytes(const char *data, qsizetype size)
{
    // At most one UTF-16 unit per byte.
    QString out(size, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    char16_t *const start = d;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *end = p + size;
    while (p < end) {
        char32_t c;
        const int len = utf8Sequence(p, end, &c);
        // Only one byte is given up, so decoding resumes at the very next: 0xB5 0x41 becomes
        // U+DCB5 and then "A".
        if (len == 0) {
            *d++ = char16_t(RawBase + *p);
            ++p;
            continue;
        }
        if (c < 0x10000) {
            *d++ = char16_t(c);
        } else {
            *d++ = QChar::highSurrogate(c);
            *d++ = QChar::lowSurrogate(c);
        }
        p += len;
    }
    out.truncate(d - start);
    return out;
}

QString fromBytes(const QByteArray &bytes)
{
    return fromBytes(bytes.constData(), bytes.size());
}

bool isUtf8(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const unsigned char *end = p + size;
    while (p < end) {
        char32_t c;
        const int len = utf8Sequence(p, end, &c);
        if (len == 0)
            return false;
        p += len;
    }
    return true;
}

QByteArray toBytes(const QString &path)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(path.constData());
    const qsizetype n = path.size();
    qsizetype i = 0;
    while (i < n && !QChar::isSurrogate(s[i]))
        ++i;
    // toUtf8() would replace a lone surrogate and lose its byte, so only text without surrogates
    // goes this way.
    if (i == n)
        return path.toUtf8();   // the usual case, at the toolkit's speed

    // At most three bytes per UTF-16 unit (a pair gives four for two).
    QByteArray out(n * 3, Qt::Uninitialized);
    char *d = out.data();
    for (i = 0; i < n; ++i) {
        const char16_t c = s[i];
        // Pairs must be tested first, because their low half can lie in the raw byte range:
        // U+1F480 is D83D DC80, and its second unit alone would be written as the byte 0x80.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            d = putUtf8(d, QChar::surrogateToUcs4(c, s[i + 1]));
            ++i;
        } else if (isRawByteChar(c)) {
            *d++ = char(c - RawBase);
        } else if (QChar::isSurrogate(c)) {
            d = putUtf8(d, QChar::ReplacementCharacter);
        } else {
            d = putUtf8(d, c);
        }
    }
    out.truncate(d - out.constData());
    return out;
}

bool hasRawBytes(const QString &path)
{
    for (const QChar ch : path) {
        if (isRawByteChar(ch.unicode()))
            return true;
    }
    return false;
}

bool exists(const QString &path)
{
    struct stat st;
    return statOf(path, &st);
}

bool isFile(const QString &path)
{
    struct stat st;
    // st is filled in only when statOf() succeeds, so its mode must be tested second.
    return statOf(path, &st) && S_ISREG(st.st_mode);
}

bool isDir(const QString &path)
{
    struct stat st;
    return statOf(path, &st) && S_ISDIR(st.st_mode);
}

QString canonical(const QString &path)
{
    // Given a null buffer, realpath() allocates the result, which must be freed here once
    // fromBytes() has made its own text of it. On failure it returns null and there is nothing to
    // free.
    char *resolved = ::realpath(toBytes(path).constData(), nullptr);
    if (!resolved)
        return QString();
    const QString out = fromBytes(resolved, qsizetype(strlen(resolved)));
    ::free(resolved);
    return out;
}

} // namespace nativepath
