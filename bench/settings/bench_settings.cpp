// Opening the main settings file and reading three keys, the way every
// paint and mouse handler does, against QSettings doing the same on an
// equivalent INI file; and the cost of one save.

#include "settings/config.h"
#include "settings/configcache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int Keys = 40;
constexpr int Rounds = 7;

QByteArray settingsText(const char *separator)
{
    QByteArray text("[OPTION]\n");
    for (int i = 0; i < Keys; ++i)
        text += "key" + QByteArray::number(i) + separator + QByteArray::number(i * 7) + '\n';
    return text;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Nanoseconds per call of each function: the median over several rounds,
// the functions taking turns so that both see the same machine.
std::vector<double> nsPerCall(int count, const std::vector<std::function<void()>> &calls)
{
    std::vector<std::vector<double>> rounds(calls.size());
    for (int r = 0; r < Rounds; ++r) {
        for (size_t c = 0; c < calls.size(); ++c) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < count; ++i)
                calls[c]();
            rounds[c].push_back(double(t.nsecsElapsed()) / count);
        }
    }
    std::vector<double> result;
    for (const auto &r : rounds)
        result.push_back(median(r));
    return result;
}

volatile int sink;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ours = dir.filePath("tunedeck.conf");
    const QString ini = dir.filePath("tunedeck.ini");
    writeBytes(ours, settingsText(" = "));
    writeBytes(ini, settingsText("="));

    const auto openAndRead = [&ours] {
        Config c(ours, Config::FilePath);
        c.setGroup("OPTION");
        sink = c.readNumEntry("key3", 0) + c.readBoolEntry("key17", false) + c.readEntry("key39").size();
    };
    const auto qsettingsOpenAndRead = [&ini] {
        QSettings s(ini, QSettings::IniFormat);
        s.beginGroup("OPTION");
        sink = s.value("key3", 0).toInt() + s.value("key17", false).toBool()
               + s.value("key39").toString().size();
    };
    const auto uncachedOpenAndRead = [&] {
        ConfigCache::instance()->clear();
        openAndRead();
    };

    // The one file-status call a hit needs (QSettings makes it too).
    const QByteArray native = QFile::encodeName(ours);
    const auto statOnly = [&native] {
        struct stat st;
        sink = ::stat(native.constData(), &st);
    };

    openAndRead();
    qsettingsOpenAndRead();
    const int readsBefore = Config::diskReads();
    const std::vector<double> t = nsPerCall(20000, {openAndRead, qsettingsOpenAndRead, statOnly});
    const int readsDuring = Config::diskReads() - readsBefore;
    const double cached = t[0], qsettings = t[1], status = t[2];
    const double uncached = nsPerCall(5000, {uncachedOpenAndRead})[0];

    std::printf("open a cached %d-key file and read three keys:\n", Keys);
    std::printf("  Config (cached)          %9.0f ns  (disk reads during the run: %d)\n", cached, readsDuring);
    std::printf("  QSettings (IniFormat)    %9.0f ns\n", qsettings);
    std::printf("  Config (cache cleared)   %9.0f ns\n", uncached);
    std::printf("  ratio QSettings / Config %9.1f x  (target: at least 5)\n", qsettings / cached);
    std::printf("  one stat() of the file   %9.0f ns; beyond it: Config %.0f ns, QSettings %.0f ns (%.1f x)\n",
                status, cached - status, qsettings - status, (qsettings - status) / (cached - status));

    // One save: build the text, write it, flush it to the disk, rename it.
    int n = 0;
    const auto save = [&] {
        Config c(ours, Config::FilePath);
        c.setGroup("OPTION");
        c.writeEntry("key5", ++n);
        c.write();
    };
    const double saveNs = nsPerCall(50, {save})[0];
    std::printf("save of a %d-key file (write, fsync, rename): %.0f us, %lld bytes written\n", Keys,
                saveNs / 1000.0, qint64(QFileInfo(ours).size()));
    return qsettings / cached >= 5.0 ? 0 : 1;
}
