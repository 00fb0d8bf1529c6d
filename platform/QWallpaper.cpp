/*
 * Holds one wallpaper and its mode for the whole program. A file set by path is read at the first
 * request for the picture; the latest setter wins.
 */
#include "platform/QWallpaper.h"

#include "platform/imagefile.h"

namespace {

struct Wallpaper
{
    int mode = 0;
    QPixmap pixmap;
    QString pendingFile;   // read into pixmap at the first use
};

Wallpaper &wallpaper()
{
    // Built at first use, because a QPixmap needs the application object to exist.
    static Wallpaper w;
    return w;
}

} // namespace

void QWallpaper::setAppWallpaperMode(int mode)
{
    wallpaper().mode = mode;
}

int QWallpaper::appWallpaperMode()
{
    return wallpaper().mode;
}

void QWallpaper::setAppWallpaper(const QPixmap &pixmap)
{
    wallpaper().pixmap = pixmap;
    // Otherwise a file still waiting would replace this picture at the next read.
    wallpaper().pendingFile.clear();
}

void QWallpaper::setAppWallpaperFile(const QString &path)
{
    wallpaper().pixmap = QPixmap();
    wallpaper().pendingFile = path;
}

QPixmap QWallpaper::appWallpaper()
{
    Wallpaper &w = wallpaper();
    if (!w.pendingFile.isEmpty()) {
        w.pixmap = imagefile::readPixmap(w.pendingFile);
        // Cleared even if the reading failed, so a bad file is not tried again on each paint.
        w.pendingFile.clear();
    }
    return w.pixmap;
}
