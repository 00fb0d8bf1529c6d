#pragma once
// The text form of a settings file, apart from any file handling: reading a
// byte buffer into groups and entries, and building the bytes to save.
//
//   [GROUP]
//   key = value
//
// Names and values are compared as 16-bit characters (upper-case ASCII
// sorts before lower-case). There are no comments, quotes or escapes; only
// before the first header are comment lines ("#" or ";") skipped, with a
// warning, as editors and people put them there.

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
    // Before the first header there were only lines a person or an editor
    // adds to a settings file (blank, comment or byte-order mark lines).
    bool leadInSkippable = true;
};

// Parses UTF-8 settings text. Blank lines are ignored; a malformed line
// (an entry before any header, an entry without "=", an unknown key in the
// "Translation" group) is recorded in badLines and skipped, so that one bad
// line never costs the settings after it. Before the first header every
// line that is not a header is recorded, blank ones too; byte-order marks
// in front of that header are recorded and dropped.
Parsed parse(const QByteArray &utf8);

// The whole file, after a UTF-8 byte-order mark if any. False (and an empty
// result) when the file is not taken as a settings file: it has no header,
// or a line before its first header is neither blank, nor a comment ("#" or
// ";"), nor byte-order marks.
bool parseFile(const QByteArray &bytes, Parsed &out);

// The bytes a save writes: every group in map order as "[name]" followed by
// its entries as "key = value", each line ending in "\n", UTF-8.
QByteArray serialize(const ConfigGroups &groups);

} // namespace ConfigFormat
