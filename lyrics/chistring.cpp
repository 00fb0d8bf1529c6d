/*
 * Converts GBK bytes to QString, going through the shared codec only when some byte is outside
 * ASCII.
 */
#include "lyrics/chistring.h"

#include <QTextCodec>

#include <cstring>

// Obtained once, before main runs, and never released.
QTextCodec *gbk_codec = QTextCodec::codecForName("GBK");

QString ChineseAndEnglish(const char *text)
{
    if (!text)
        return QString();
    const qsizetype length = qsizetype(std::strlen(text));
    bool ascii = true;
    for (qsizetype i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    // Latin-1 agrees with ASCII; without the codec, each GBK byte becomes its own character.
    if (ascii || !gbk_codec)
        return QString::fromLatin1(text, length);
    return gbk_codec->toUnicode(text, int(length));
}
