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
    // The picture in the file, read when it is first asked for and then
    // held: the start-up does not wait for a picture no page shows yet.
    static void setAppWallpaperFile(const QString &path);
    static QPixmap appWallpaper();
};
