#include "platform/imagefile.h"

#include <QFile>
#include <QImageReader>

namespace imagefile {

QImage readImage(const QString &path)
{
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        // A missing picture is no picture, silently (the reader would
        // complain about a file it cannot open).
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        QImageReader reader(&file, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
        // Not a PNG after all (or unreadable): the general path decides.
    }
    return QImage(path);
}

QPixmap readPixmap(const QString &path)
{
    const QImage image = readImage(path);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace imagefile
