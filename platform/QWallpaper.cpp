#include "platform/QWallpaper.h"

namespace {

struct Wallpaper
{
    int mode = 0;
    QPixmap pixmap;
};

Wallpaper &wallpaper()
{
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
}

QPixmap QWallpaper::appWallpaper()
{
    return wallpaper().pixmap;
}
