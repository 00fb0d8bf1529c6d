#pragma once
// Reading the skin's pictures.

#include <QImage>
#include <QPixmap>
#include <QString>

namespace imagefile {

// The picture in the file, as QImage(path) reads it; null when the file is
// missing or unreadable. A ".png" name goes straight to the built-in reader:
// the general path first asks every installed format plugin whether it
// reads the format, which loads them all (a few milliseconds at start-up).
QImage readImage(const QString &path);
// The same as a pixmap, as QPixmap(path) gives it.
QPixmap readPixmap(const QString &path);

} // namespace imagefile
