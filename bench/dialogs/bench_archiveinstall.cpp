// What the checked install costs over unpacking blindly: archive::install
// (copy, member list, unpack into staging, tree check, moves) against a bare
// "tar xzf" of the same archive into an empty folder, for skins of 100 and
// 1,000 files and for an update over an installed tree of 1,000 files.

#include "dialogs/archiveinstall.h"
#include "../../tests/dialogs/tarwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

QString makeArchive(const QString &dir, int files)
{
    QList<tartest::Entry> entries{tartest::folder("skin/")};
    for (int i = 0; i < files; ++i) {
        const QByteArray name = "skin/img" + QByteArray::number(i) + ".png";
        entries.append(tartest::regular(name, QByteArray(2048, char('a' + i % 26))));
    }
    const QString path = dir + "/skin" + QString::number(files) + ".tgz";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(tartest::tgz(entries)) <= 0)
        return QString();
    return path;
}

double bareTar(const QString &archive, const QString &target)
{
    QDir().mkpath(target);
    QElapsedTimer t;
    t.start();
    QProcess tar;
    tar.start("/bin/tar", {"xzf", archive, "-C", target});
    tar.waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

double checkedInstall(const QString &archive, const QString &target, bool *ok)
{
    QDir().mkpath(target);
    QElapsedTimer t;
    t.start();
    *ok = archive::install(archive, target).ok;
    return t.nsecsElapsed() / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const int rounds = 7;
    std::printf("%-28s %10s %10s %7s\n", "case", "bare ms", "safe ms", "ratio");
    for (int files : {100, 1000}) {
        const QString archive = makeArchive(work.path(), files);
        for (bool update : {false, true}) {
            QList<double> bare, safe;
            bool allOk = true;
            for (int r = 0; r < rounds; ++r) {
                const QString base = work.path() + QString("/r%1-%2-%3").arg(files).arg(update).arg(r);
                bare.append(bareTar(archive, base + "/bare"));
                // An update lands over a tree that already holds every file.
                if (update) {
                    bool ok = false;
                    checkedInstall(archive, base + "/safe", &ok);
                }
                bool ok = false;
                safe.append(checkedInstall(archive, base + "/safe", &ok));
                allOk = allOk && ok;
                QDir(base).removeRecursively();
            }
            const QString name = QString("%1 files, %2").arg(files).arg(update ? "over installed" : "new skin");
            std::printf("%-28s %10.2f %10.2f %7.2f%s\n", qPrintable(name), median(bare), median(safe),
                        median(safe) / median(bare), allOk ? "" : "  (install failed)");
        }
    }
    return 0;
}
