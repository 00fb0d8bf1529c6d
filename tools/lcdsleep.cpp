// The back-light program of the application folder ("./lcdsleep").
//
//   lcdsleep 0     the screen stays lit (a video plays, lyrics are read)
//   lcdsleep -r    the screen goes back to how it was
//   lcdsleep N     the screen may go dark after N seconds (the lock panel)
//
// Where the machine has a back light under /sys/class/backlight that we may
// set, "0" lights it (to the level it had, or full when it was dark) after
// noting the level in ".lcdsleep" of the application folder, and "-r" puts
// that level back. Sleeping after N seconds is the window system's own
// screen saver's business here, so N only ends a "0". Without a back light
// nothing happens. The result is always 0: nobody examines it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

const char StateFile[] = ".lcdsleep";

// The first back light of the machine; empty when there is none.
QString backlight()
{
    QString root = QString::fromLocal8Bit(qgetenv("LCDSLEEP_BACKLIGHT_ROOT"));
    if (root.isEmpty())
        root = "/sys/class/backlight";
    const QStringList lights = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return lights.isEmpty() ? QString() : root + "/" + lights.first();
}

int readNumber(const QString &path, bool *ok)
{
    QFile f(path);
    *ok = false;
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().toInt(ok);
}

bool writeNumber(const QString &path, int v, QIODevice::OpenMode extra = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | extra))
        return false;
    const QByteArray text = QByteArray::number(v) + "\n";
    return f.write(text) == text.size();
}

void keepLit(const QString &light)
{
    bool ok = false;
    const int level = readNumber(light + "/brightness", &ok);
    if (!ok)
        return;
    bool okMax = false;
    const int max = readNumber(light + "/max_brightness", &okMax);
    // An earlier "0" without "-r" already holds the level to go back to.
    if (!QFile::exists(StateFile))
        writeNumber(StateFile, level, QIODevice::Truncate);
    if (level == 0 && okMax && max > 0)
        writeNumber(light + "/brightness", max);
}

void restore(const QString &light)
{
    bool ok = false;
    const int level = readNumber(StateFile, &ok);
    QFile::remove(StateFile);
    if (!ok || level < 0)
        return;
    bool okMax = false;
    const int max = readNumber(light + "/max_brightness", &okMax);
    if (okMax && level > max)
        return;
    writeNumber(light + "/brightness", level);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: lcdsleep 0 | -r | SECONDS\n", stderr);
        return 0;
    }
    const QString light = backlight();
    if (light.isEmpty())
        return 0;
    if (std::strcmp(argv[1], "-r") == 0) {
        restore(light);
        return 0;
    }
    bool ok = false;
    const int seconds = QByteArray(argv[1]).toInt(&ok);
    if (!ok || seconds < 0)
        return 0;
    if (seconds == 0)
        keepLit(light);
    else
        restore(light);
    return 0;
}
