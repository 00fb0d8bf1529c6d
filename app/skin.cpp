/*
 * Turns a skin folder into data the window can draw from: a table ties each coordinate name in the
 * settings file to a layout field, and readLayout walks it to fill a SkinLayout. Images loads
 * pictures by name and keeps two caches, one of pixmaps and one of masks with their regions, both
 * tied to the current folder. One holding flag, shared by all Images objects, decides whether
 * lookups use these caches or read the file again into a scratch member.
 */
#include "app/skin.h"

#include "settings/config.h"
#include "platform/imagefile.h"
#include "settings/keys.h"

#include <QFile>
#include <QImage>
#include <QPainter>

namespace skin {

// The field's own name becomes the key text, so renaming a field in SkinLayout also changes the
// key looked up in the skin file.
#define SKIN_KEY(k) Key{#k, &SkinLayout::k}
const Key keys[45] = {
    SKIN_KEY(prev_upX), SKIN_KEY(prev_upY),
    SKIN_KEY(play_upX), SKIN_KEY(play_upY),
    SKIN_KEY(stop_upX), SKIN_KEY(stop_upY),
    SKIN_KEY(next_upX), SKIN_KEY(next_upY),
    SKIN_KEY(open_upX), SKIN_KEY(open_upY),
    SKIN_KEY(pl_upX), SKIN_KEY(pl_upY),
    SKIN_KEY(prev_upX1), SKIN_KEY(prev_upY1),
    SKIN_KEY(play_upX1), SKIN_KEY(play_upY1),
    SKIN_KEY(stop_upX1), SKIN_KEY(stop_upY1),
    SKIN_KEY(next_upX1), SKIN_KEY(next_upY1),
    SKIN_KEY(open_upX1), SKIN_KEY(open_upY1),
    SKIN_KEY(pl_upX1), SKIN_KEY(pl_upY1),
    SKIN_KEY(bottombarY),
    SKIN_KEY(splitX),
    SKIN_KEY(splitY),
    SKIN_KEY(sound_noX), SKIN_KEY(sound_noY),
    SKIN_KEY(sound_noX1), SKIN_KEY(sound_noY1),
    SKIN_KEY(play_position_barX), SKIN_KEY(play_position_barY),
    SKIN_KEY(sound_position_barX), SKIN_KEY(sound_position_barY),
    SKIN_KEY(play_position_barX1), SKIN_KEY(play_position_barY1),
    SKIN_KEY(sound_position_barX1), SKIN_KEY(sound_position_barY1),
    SKIN_KEY(menu_button_upX), SKIN_KEY(menu_button_upY),
    SKIN_KEY(timeX), SKIN_KEY(timeY),
    SKIN_KEY(timetextX), SKIN_KEY(timetextY),
};
#undef SKIN_KEY

// Only the presence of the layout file is tested, not that of the images. The result is relative,
// without appDir in front.
QString resolveDir(const QString &appDir, const QString &icons)
{
    if (!icons.isEmpty() && QFile::exists(appDir + "/" + icons + "/" + ConfName))
        return icons;
    return QString::fromLatin1(DefaultDir);
}

// The whole text must be a decimal int: "-12" gives -12, while "12px", "0x10", an empty text or an
// overflowing number gives 0.
int toInt(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

SkinLayout readLayout(const QString &skinDir)
{
    SkinLayout layout;
    Config conf(skinDir + "/skins", Config::AppSetting);
    // Choosing a group the file lacks would create it and write the file.
    if (!conf.hasGroup(Keys::SkinGroup))
        return layout;
    conf.setGroup(Keys::SkinGroup);
    for (const Key &k : keys)
        layout.*k.field = toInt(conf.readEntry(QString::fromLatin1(k.name)));
    return layout;
}

namespace {
// Switching this off leaves the caches filled, so switching it on again serves the entries read
// before.
bool s_holding = true;
}

void Images::setHolding(bool hold)
{
    s_holding = hold;
}

bool Images::holding()
{
    return s_holding;
}

Images::Images(const QString &folder) : m_folder(folder)
{
}

void Images::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    // Both caches are keyed by bare file name, so entries of the old folder would otherwise answer
    // for the new one.
    m_cache.clear();
    m_masks.clear();
}

// With holding off, the next call overwrites the picture behind the returned reference; setFolder
// drops the cached ones.
const QPixmap &Images::pixmap(const QString &name)
{
    if (!s_holding) {
        m_scratch = imagefile::readPixmap(path(name));
        return m_scratch;
    }
    auto it = m_cache.find(name);
    // A failed read is cached like a good one, so a file added later is not seen until the folder
    // changes.
    if (it == m_cache.end())
        it = m_cache.insert(name, imagefile::readPixmap(path(name)));
    return *it;
}

static QBitmap loadMask(const QString &path)
{
    QImage image = imagefile::readImage(path);
    if (image.isNull())
        return QBitmap();
    if (image.hasAlphaChannel()) {
        // Transparent parts of a picture are not "set": lay it on white.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
        p.end();
        image = flat;
    }
    // Dark pixels become set bits and light ones stay clear: opaque black is visible, white is
    // not.
    return QBitmap::fromImage(image, Qt::ThresholdDither);
}

const Images::Mask &Images::maskEntry(const QString &name)
{
    auto load = [this, &name] {
        Mask m;
        m.bitmap = loadMask(path(name));
        // A missing picture keeps the default, empty region.
        if (!m.bitmap.isNull())
            m.region = QRegion(m.bitmap);
        return m;
    };
    if (!s_holding) {
        m_scratchMask = load();
        return m_scratchMask;
    }
    auto it = m_masks.find(name);
    if (it == m_masks.end())
        it = m_masks.insert(name, load());
    return *it;
}

const QBitmap &Images::mask(const QString &name)
{
    return maskEntry(name).bitmap;
}

const QRegion &Images::maskRegion(const QString &name)
{
    return maskEntry(name).region;
}

} // namespace skin
