#include "settings/configformat.h"

#include <QStringView>

namespace ConfigFormat {

namespace {

const QString TranslationGroup = QStringLiteral("Translation");

// A value read from a file is never null: a key that is present must read
// as its (possibly empty) value, not as the caller's default.
QString nonNull(QStringView text)
{
    return text.isEmpty() ? QString(QLatin1String("")) : text.toString();
}

// Entries of the "Translation" group: "File" and "Context" are kept (and
// also fill the private part), "Comment..." is dropped, anything else is
// not accepted.
enum class TranslationKey { Store, Drop, Reject };

TranslationKey translationEntry(const QString &key, const QString &value, Parsed &out)
{
    if (key == QLatin1String("File")) {
        out.hasPrivate = true;
        out.priv.translationFile = value;
        return TranslationKey::Store;
    }
    if (key == QLatin1String("Context")) {
        out.hasPrivate = true;
        QByteArray context = value.toLatin1();
        if (context.isNull())
            context = QByteArray("", 0);   // present but empty is still a context
        out.priv.translationContext = context;
        return TranslationKey::Store;
    }
    if (key.startsWith(QLatin1String("Comment")))
        return TranslationKey::Drop;
    return TranslationKey::Reject;
}

// Handles one stripped, non-empty line; false when it is malformed.
bool parseLine(QStringView line, Parsed &out, ConfigEntries *&current)
{
    if (line.startsWith(u'[')) {
        QStringView name = line.mid(1);
        if (name.endsWith(u']'))
            name.chop(1);
        out.currentGroup = nonNull(name);
        out.hasCurrentGroup = true;
        // A repeated header starts its group afresh.
        current = &(out.groups[out.currentGroup] = ConfigEntries());
        return true;
    }
    if (!current)
        return false;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    const QString key = nonNull(line.left(eq).trimmed());
    const QString value = nonNull(line.mid(eq + 1).trimmed());
    if (out.currentGroup == TranslationGroup) {
        switch (translationEntry(key, value, out)) {
        case TranslationKey::Store:
            break;
        case TranslationKey::Drop:
            return true;
        case TranslationKey::Reject:
            return false;
        }
    }
    current->insert(key, value);
    return true;
}

// Line breaks inside a name or value would split its line on the next read
// and could smuggle in a header or an entry of their own; the format has no
// escape, so they are written as spaces.
QString oneLine(const QString &text)
{
    if (!text.contains(u'\n'))
        return text;
    QString copy = text;
    copy.replace(u'\n', u' ');
    return copy;
}

// A line before the first header: byte-order marks in front of a header
// are dropped (and the line recorded), so that the header is read; any
// other line is recorded and skipped. True when the line is a header.
bool leadInHeader(QStringView &line, int number, Parsed &out)
{
    QStringView rest = line;
    while (rest.startsWith(QChar(0xFEFF)))
        rest = rest.mid(1).trimmed();
    if (rest.startsWith(u'[')) {
        if (rest.size() != line.size())
            out.badLines.append({number, line.toString()});
        line = rest;
        return true;
    }
    if (!rest.isEmpty() && !rest.startsWith(u'#') && !rest.startsWith(u';'))
        out.leadInSkippable = false;
    out.badLines.append({number, line.toString()});
    return false;
}

} // namespace

Parsed parse(const QByteArray &utf8)
{
    Parsed out;
    const QString text = QString::fromUtf8(utf8);
    const QStringView all(text);
    ConfigEntries *current = nullptr;
    int number = 0;
    qsizetype pos = 0;
    while (pos <= all.size()) {
        qsizetype end = all.indexOf(u'\n', pos);
        if (end < 0)
            end = all.size();
        ++number;
        QStringView line = all.mid(pos, end - pos).trimmed();
        pos = end + 1;
        if (!out.hasCurrentGroup && !leadInHeader(line, number, out)) {
            if (!out.leadInSkippable)
                break;   // not a settings file: the rest does not matter
            continue;
        }
        if (line.isEmpty())
            continue;
        if (!parseLine(line, out, current))
            out.badLines.append({number, line.toString()});
    }
    return out;
}

bool parseFile(const QByteArray &bytes, Parsed &out)
{
    // The decoding drops one byte-order mark at the start; a second one
    // is a line of its own to skip.
    out = parse(bytes);
    if (!out.hasCurrentGroup || !out.leadInSkippable) {
        out = Parsed();
        return false;
    }
    return true;
}

QByteArray serialize(const ConfigGroups &groups)
{
    QString text;
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        text += u'[' + oneLine(g.key()) + QLatin1String("]\n");
        for (auto e = g->cbegin(); e != g->cend(); ++e)
            text += oneLine(e.key()) + QLatin1String(" = ") + oneLine(e.value()) + u'\n';
    }
    return text.toUtf8();
}

} // namespace ConfigFormat
