#pragma once
// The text form of a settings file, apart from any file handling: reading a
// byte buffer into groups and entries, and building the bytes to save.
//
//   [GROUP]
//   key = value
//
// Names and values are compared as 16-bit characters (upper-case ASCII
// sorts before lower-case). There are no comments, quotes or escapes.

#include "settings/config.h"

#include <QList>

namespace ConfigFormat {

// A line that could not be taken as a header or an entry; it is skipped.
struct BadLine
{
    int number = 0;     // 1-based, counted in the file as it stands
    QString text;       // the line, stripped of surrounding white space
};

struct Parsed
{
    ConfigGroups groups;
    QString currentGroup;         // the last header read
    bool hasCurrentGroup = false;
    bool hasPrivate = false;      // a "Translation" group named a file or a context
    ConfigPrivate priv;
    QList<BadLine> badLines;
};

// Where the settings text of a file starts (just after a UTF-8 byte-order
// mark, if any), or -1 when the file is not taken as a settings file at all
// because its first byte is not "[".
qsizetype bodyStart(const QByteArray &bytes);

// Parses UTF-8 settings text. Blank lines are ignored; a malformed line
// (an entry before any header, an entry without "=", an unknown key in the
// "Translation" group) is recorded in badLines and skipped, so that one bad
// line never costs the settings after it.
Parsed parse(const QByteArray &utf8);

// The whole file: bodyStart, then parse. False (and an empty result) when
// the file is not taken as a settings file.
bool parseFile(const QByteArray &bytes, Parsed &out);

// The bytes a save writes: every group in map order as "[name]" followed by
// its entries as "key = value", each line ending in "\n", UTF-8.
QByteArray serialize(const ConfigGroups &groups);

} // namespace ConfigFormat
