#pragma once
// A skin of solid colours for the main window's tests: every image is one
// colour of its own, so a pixel tells which image was drawn there.

#include <QColor>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

namespace testskin {

struct Image
{
    const char *name;
    QSize size;
};

// Every image of the full, windowed and mini skins with its size.
const QList<Image> &images();
// The colour of an image of the test skin (each one distinct).
QColor colorOf(const QString &name);
// The size of an image of the test skin.
QSize sizeOf(const QString &name);

// The coordinates of the test skin: "splitY" 150, "bottombarY" 290, a
// position bar 120 pixels wide at the left edge, a volume bar 80 pixels wide
// from x = 158, the six transport buttons and the mute button in the bottom
// bar, the time box in the top bar.
QMap<QString, int> defaultLayout();

// Writes "skins.conf" (group "SKINS", the given values) into the folder.
bool writeConf(const QString &folder, const QMap<QString, int> &layout);
// Writes every image into the folder; names in skip are left out.
bool writeImages(const QString &folder, const QStringList &skip = {});
// Both, into appDir + "/skins/" + name; returns the folder relative to appDir.
QString write(const QString &appDir, const QString &name,
              const QMap<QString, int> &layout = defaultLayout());

// Writes "tunedeck.conf" with group "OPTION" holding the entries.
bool writeOptions(const QString &appDir, const QMap<QString, QString> &entries);

} // namespace testskin
