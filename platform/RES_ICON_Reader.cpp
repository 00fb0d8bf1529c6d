/*
 * Finds an icon file by trying several spellings of the name in up to two folders, and loads it by
 * content. When no file is found or it cannot be decoded, a glyph chosen by words in the name is
 * drawn, unless the caller declined the fallback.
 */
#include "platform/RES_ICON_Reader.h"

#include "platform/glyphs.h"
#include "platform/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace {

using glyphs::Glyph;

struct NamedGlyph
{
    const char *part; // matched case-insensitively anywhere in the name
    Glyph glyph;
    bool accent;
};

// The first match wins, so order matters: a name holding both "file" and "menu" gets the file
// glyph.
const NamedGlyph namedGlyphs[] = {
    {"folder", Glyph::Folder, true},  {"file", Glyph::File, false},
    {"complete", Glyph::Check, true}, {"menu", Glyph::Menu, false},
    {"back", Glyph::Back, false},     {"exit", Glyph::Exit, false},
};

QStringList candidates(const QString &name)
{
    QStringList names{name};
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Drops the ending and its dot: "Dialog.GIF" leaves "Dialog", so the names tried are
    // "Dialog.GIF", "Dialog.png" and "Dialog.gif", in that order.
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    for (const char *ext : {"png", "gif"}) {
        const QString alt = base + "." + QLatin1String(ext);
        if (!names.contains(alt))
            names.append(alt);
    }
    return names;
}

QStringList folders()
{
    QStringList dirs{QDir::currentPath() + "/icons"};
    // The program's own folder can be asked for only once the application object exists.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + "/icons";
        if (!dirs.contains(beside))
            dirs.append(beside);
    }
    return dirs;
}

} // namespace

QString RES_ICON_Reader::iconFile(const QString &name)
{
    // Names are relative to the icon folders; one that could lead out of them finds nothing.
    if (name.isEmpty() || name.contains("..") || name.startsWith('/'))
        return QString();
    // The folder outranks the spelling: "x.png" in the current folder's icons is taken before an
    // exact "x.gif" beside the program.
    for (const QString &dir : folders()) {
        for (const QString &n : candidates(name)) {
            const QString path = dir + "/" + n;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return QString();
}

QPixmap RES_ICON_Reader::getIcon(const QString &name, bool fallback) const
{
    const QString path = iconFile(name);
    if (!path.isEmpty()) {
        // By content: a PNG named .gif loads all the same.
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QImage image = reader.read();
        // A file that exists but does not decode falls through to the fallback.
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    return fallback ? drawnIcon(name) : QPixmap();
}

QPixmap RES_ICON_Reader::drawnIcon(const QString &name, int size)
{
    // Kept when no word in the table matches.
    Glyph glyph = Glyph::Dot;
    bool accent = true;
    for (const NamedGlyph &n : namedGlyphs) {
        if (name.contains(QLatin1String(n.part), Qt::CaseInsensitive)) {
            glyph = n.glyph;
            accent = n.accent;
            break;
        }
    }
    QPixmap pm(size, size);
    // A new pixmap's content is undefined, so it is cleared before the glyph is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    glyphs::draw(p, glyph, QRectF(0, 0, size, size), accent ? theme::accent() : theme::text());
    return pm;
}
