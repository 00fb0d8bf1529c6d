// Opening the main settings file and reading three keys, the way every
// paint and mouse handler does, against QSettings doing the same on an
// equivalent INI file (fails below 5 times faster); and one save, taking
// turns with the save as it was made before (one fixed ".new" name, no
// flush of the folder), in time and in system calls. The flush of the
// folder is the one cost a save adds: fails when a save takes longer than
// the earlier save followed by that flush, with 20 % to spare.
//
//   bench_settings            the figures
//   bench_settings calls      one save of each kind between two markers
//                             (run under strace by the figures)

#include "bench/common/turns.h"
#include "bench/common/verdict.h"
#include "settings/config.h"
#include "settings/configcache.h"
#include "settings/configformat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Nanoseconds per call of each function: the median over several rounds
// of `count` calls, the functions taking turns.
std::vector<double> nsPerCall(int count, const std::vector<std::function<void()>> &calls)
{
    std::vector<std::function<void()>> batches;
    for (const std::function<void()> &call : calls) {
        batches.push_back([&call, count] {
            for (int i = 0; i < count; ++i)
                call();
        });
    }
    std::vector<double> ns = bench::medianMsTakingTurns(Rounds, batches);
    for (double &v : ns)
        v *= 1e6 / count;
    return ns;
}

volatile int sink;

// A save as the store made it before: the text to the fixed name ".new",
// truncated on open, flushed, renamed over the file; the folder not flushed.
void previousSave(const QString &path, const ConfigGroups &groups)
{
    const QByteArray text = ConfigFormat::serialize(groups);
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".new";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        qFatal("cannot open %s", temp.constData());
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temp.constData(), target.constData()) != 0)
        qFatal("cannot save %s", target.constData());
    ConfigCache::instance()->insert(path, groups, nullptr);
}

// The two saves of one changed value: through the store as it is now, and
// as it was.
struct Saves
{
    QString path;
    int n = 0;
    void current()
    {
        Config c(path, Config::FilePath);
        c.setGroup("OPTION");
        c.writeEntry("key5", ++n);
        c.write();
    }
    void previous()
    {
        // What the store holds after the change: opened as a handler opens
        // it, read, and the value changed in the copy.
        ConfigGroups groups;
        {
            const Config c(path, Config::FilePath);
            for (int i = 0; i < Keys; ++i) {
                const QString key = "key" + QString::number(i);
                groups[QStringLiteral("OPTION")][key] = c.readEntry(key);
            }
        }
        groups[QStringLiteral("OPTION")][QStringLiteral("key5")] = QString::number(++n);
        previousSave(path, groups);
    }
};

// The system calls between the two markers of a "calls" run, by name.
QStringList callsBetweenMarkers(const QByteArray &trace, int which)
{
    QStringList calls;
    int marker = 0;
    for (const QByteArray &line : trace.split('\n')) {
        if (line.startsWith("getppid(")) {
            ++marker;
            continue;
        }
        if (marker == 2 * which + 1 && !line.isEmpty())
            calls << QString::fromLatin1(line.left(line.indexOf('(')));
    }
    return calls;
}

int callsChild(const QString &path)
{
    Saves saves{path};
    saves.current();   // the file and the cache as a handler finds them
    ::syscall(SYS_getppid);
    saves.current();
    ::syscall(SYS_getppid);
    ::syscall(SYS_getppid);
    saves.previous();
    ::syscall(SYS_getppid);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (argc > 2 && qstrcmp(argv[1], "calls") == 0)
        return callsChild(QString::fromLocal8Bit(argv[2]));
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

    // One save, the two kinds taking turns, beside a bare flush of the folder.
    Saves saves{ours};
    const QByteArray folder = QFile::encodeName(dir.path());
    const auto flushFolder = [&folder] {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        sink = ::fsync(fd);
        ::close(fd);
    };
    const std::vector<double> ms = bench::medianMsTakingTurns(
            61, {[&] { saves.current(); }, [&] { saves.previous(); }, flushFolder, [&] {
                     saves.previous();
                     flushFolder();
                 }});
    const double current = ms[0], previous = ms[1], flush = ms[2], previousFlushed = ms[3];
    std::printf("save of a %d-key file (%lld bytes), medians of 61 turns:\n", Keys,
                qint64(QFileInfo(ours).size()));
    std::printf("  now (own new file, folder flushed) %8.3f ms\n", current);
    std::printf("  before (fixed .new name)           %8.3f ms\n", previous);
    std::printf("  a flush of the folder alone        %8.3f ms\n", flush);
    std::printf("  before, then a flush of the folder %8.3f ms\n", previousFlushed);

    const QString strace = QStandardPaths::findExecutable("strace");
    if (!strace.isEmpty()) {
        const QString traceFile = dir.filePath("trace");
        QProcess::execute(strace, {"-o", traceFile, QCoreApplication::applicationFilePath(), "calls",
                                   dir.filePath("traced.conf")});
        QFile f(traceFile);
        f.open(QIODevice::ReadOnly);
        const QByteArray trace = f.readAll();
        const QStringList now = callsBetweenMarkers(trace, 0), before = callsBetweenMarkers(trace, 1);
        std::printf("  system calls now    (%lld): %s\n", qlonglong(now.size()), qPrintable(now.join(' ')));
        std::printf("  system calls before (%lld): %s\n", qlonglong(before.size()),
                    qPrintable(before.join(' ')));
    } else {
        std::printf("  (no strace: system calls not counted)\n");
    }

    bench::Verdict verdict;
    verdict.atLeast("open and read: QSettings / Config", qsettings / cached, 5, "x");
    verdict.atMost("save: now / (before, then a flush of the folder)", current / previousFlushed, 1.2, "x");
    return verdict.exitCode();
}
