/*
 * Paints and writes a throwaway skin, with its layout and option files, into folders a test
 * provides. One private table of image names and sizes feeds both the lookups and the image
 * writer, and an image's place in it decides its colour, so the colour a test asks for is the one
 * the file was filled with. The layout travels as a plain map, which a test can alter before it is
 * written out. write() runs the layout writer and the image writer on one folder; the options file
 * is a separate step.
 */
#include "testskin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace testskin {

namespace {

// The order counts: colorOf() derives a colour from the index, and a new entry changes the hue
// step of the whole table.
const QList<Image> &table()
{
    static const QList<Image> all = {
        {"top_bar_with_button.png", {240, 22}},
        {"menu_button_up.png", {30, 20}},
        {"menu_button_dn.png", {30, 20}},
        {"zoom_button_dn.png", {24, 20}},
        {"leftedge.png", {2, 298}},
        {"split.png", {236, 6}},
        {"bottombar.png", {240, 30}},
        {"play_position_bar.png", {120, 8}},
        {"sound_position_bar.png", {80, 8}},
        {"play_position_0.png", {10, 8}},
        {"prev_up.png", {30, 16}},
        {"prev_dn.png", {30, 16}},
        {"play_up.png", {30, 16}},
        {"pause_up.png", {30, 16}},
        {"stop_up.png", {30, 16}},
        {"stop_dn.png", {30, 16}},
        {"next_up.png", {30, 16}},
        {"next_dn.png", {30, 16}},
        {"open_up.png", {30, 16}},
        {"open_dn.png", {30, 16}},
        {"pl_up.png", {30, 16}},
        {"pl_dn.png", {30, 16}},
        {"sound_ok.png", {30, 16}},
        {"sound_no.png", {30, 16}},
        {"time.png", {50, 20}},
        {"select_no.png", {12, 12}},
        {"select_ok.png", {12, 12}},
        {"m_background.png", {240, 20}},
        {"m_menu_dn.png", {25, 20}},
        {"m_prev_dn.png", {24, 20}},
        {"m_stop_dn.png", {25, 20}},
        {"m_next_dn.png", {14, 20}},
        {"m_play_dn.png", {24, 20}},
        {"m_pause_dn.png", {24, 20}},
        {"m_play_up.png", {24, 20}},
        {"background.png", {240, 320}},
    };
    return all;
}

} // namespace

const QList<Image> &images()
{
    return table();
}

// With 36 entries the hue moves 10 degrees per index: "zoom_button_dn.png" at index 3 gets hue 30
// and, being odd, value 160. The trip through rgb() leaves a colour in RGB form, since QColor
// compares unequal across colour models.
QColor colorOf(const QString &name)
{
    const QList<Image> &all = table();
    for (int i = 0; i < all.size(); ++i) {
        if (name == QLatin1String(all.at(i).name)) {
            // Hues a little apart, alternating brightness: all distinct.
            return QColor(QColor::fromHsv((i * 360 / int(all.size())) % 360, 255, i % 2 ? 160 : 255).rgb());
        }
    }
    return QColor();
}

QSize sizeOf(const QString &name)
{
    for (const Image &im : table()) {
        if (name == QLatin1String(im.name))
            return im.size;
    }
    // An unknown name gives an invalid size, -1 by -1.
    return QSize();
}

QMap<QString, int> defaultLayout()
{
    QMap<QString, int> l;
    const struct { const char *key; int x, y, x1, y1; } buttons[] = {
        {"prev", 2, 302, 32, 318},   {"play", 34, 302, 64, 318}, {"stop", 66, 302, 96, 318},
        {"next", 98, 302, 128, 318}, {"open", 130, 302, 160, 318}, {"pl", 162, 302, 192, 318},
    };
    // Each row becomes four keys: "prev" gives prev_upX 2, prev_upY 302, prev_upX1 32 and
    // prev_upY1 318. The second corner is exclusive: 32 - 2 and 318 - 302 match the 30 by 16
    // image.
    for (const auto &b : buttons) {
        const QString k = QString::fromLatin1(b.key);
        l[k + "_upX"] = b.x;
        l[k + "_upY"] = b.y;
        l[k + "_upX1"] = b.x1;
        l[k + "_upY1"] = b.y1;
    }
    l["bottombarY"] = 290;
    l["splitX"] = 2;
    l["splitY"] = 150;
    l["sound_noX"] = 200;
    l["sound_noY"] = 302;
    l["sound_noX1"] = 230;
    l["sound_noY1"] = 318;
    l["play_position_barX"] = 0;
    l["play_position_barY"] = 292;
    l["play_position_barX1"] = 120;
    l["play_position_barY1"] = 300;
    l["sound_position_barX"] = 158;
    l["sound_position_barY"] = 292;
    l["sound_position_barX1"] = 238;
    l["sound_position_barY1"] = 300;
    l["menu_button_upX"] = 4;
    l["menu_button_upY"] = 0;
    l["timeX"] = 100;
    l["timeY"] = 1;
    l["timetextX"] = 100;
    l["timetextY"] = 0;
    return l;
}

bool writeConf(const QString &folder, const QMap<QString, int> &layout)
{
    QDir().mkpath(folder);
    QFile f(folder + "/skins.conf");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "[SKINS]\n";
    for (auto it = layout.begin(); it != layout.end(); ++it)
        text += it.key().toUtf8() + " = " + QByteArray::number(it.value()) + "\n";
    return f.write(text) == text.size();
}

static bool writeMask(const QString &path, int visibleRows)
{
    QImage mask(240, 320, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.fillRect(0, 0, 240, visibleRows, Qt::black);
    p.end();
    return mask.save(path);
}

bool writeImages(const QString &folder, const QStringList &skip)
{
    QDir().mkpath(folder);
    bool ok = true;
    for (const Image &im : table()) {
        const QString name = QString::fromLatin1(im.name);
        if (skip.contains(name))
            continue;
        QImage image(im.size, QImage::Format_RGB32);
        image.fill(colorOf(name));
        // The save stands before ok in the condition, so a failed image is remembered but the
        // others are still written.
        ok = image.save(folder + "/" + name) && ok;
    }
    // The masks have two colours, so they are not in the table and need a skip check of their own.
    if (!skip.contains("mask.png"))
        ok = writeMask(folder + "/mask.png", 20) && ok;
    if (!skip.contains("mask_d.png"))
        ok = writeMask(folder + "/mask_d.png", 44) && ok;
    return ok;
}

QString write(const QString &appDir, const QString &name, const QMap<QString, int> &layout)
{
    const QString rel = "skins/" + name;
    writeConf(appDir + "/" + rel, layout);
    writeImages(appDir + "/" + rel);
    return rel;
}

// Unlike writeConf() this does not create the folder, so appDir must exist. The old file is
// emptied first; entries of an earlier call do not survive.
bool writeOptions(const QString &appDir, const QMap<QString, QString> &entries)
{
    QFile f(appDir + "/tunedeck.conf");
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "[OPTION]\n";
    for (auto it = entries.begin(); it != entries.end(); ++it)
        text += it.key().toUtf8() + " = " + it.value().toUtf8() + "\n";
    return f.write(text) == text.size();
}

} // namespace testskin
