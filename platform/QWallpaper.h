#pragma once

#include <QPixmap>

// The application's wallpaper. Pages of the framework (ZMainWidget) paint
// it behind their content while the mode is not 0.
class QWallpaper
{
public:
    static void setAppWallpaperMode(int mode);
    static int appWallpaperMode();
    static void setAppWallpaper(const QPixmap &pixmap);
    static QPixmap appWallpaper();
};
