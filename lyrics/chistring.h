#pragma once
// Text helpers. Every built-in caption, label and message is kept as GBK
// text and decoded through ChineseAndEnglish before it reaches a widget.

#include <QString>

class QTextCodec;

// The toolkit's "GBK" codec, obtained once before main runs and never released.
extern QTextCodec *gbk_codec;

// The given GBK text as a QString; plain ASCII comes back unchanged.
QString ChineseAndEnglish(const char *text);
