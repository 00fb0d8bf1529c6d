#pragma once

#include <QPixmap>
#include <QString>

// System icons by name. Icons live in the "icons" folder of the application
// folder (the current folder), e.g. "icons/Dialog_Complete.gif"; a name
// without ending also finds <name>.png and <name>.gif, and a name ending in
// .gif also finds the same name ending in .png. Files are read by content,
// whatever their ending says. A missing or unreadable icon is drawn instead,
// so an icon is never blank.
class RES_ICON_Reader
{
public:
    RES_ICON_Reader() = default;

    QPixmap getIcon(const QString &name, bool fallback = true) const;

    // The file that getIcon() would read for name, or empty.
    static QString iconFile(const QString &name);
    // The drawn stand-in for name (folder, file, complete, menu, back, exit,
    // anything else a neutral mark), size x size pixels.
    static QPixmap drawnIcon(const QString &name, int size = 16);
};
