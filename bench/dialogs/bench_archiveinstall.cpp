// A 1,000-file update over an installed tree of the same files:
//  - install time of archive::install (members read and unpacked in process)
//    against the previous installer, which listed the archive with
//    "tar --list --verbose", parsed that listing and unpacked with "tar xzf"
//    (kept here only, for this comparison), side by side in one run;
//  - the longest stall of the event loop while the settings page runs the
//    same update beside itself, its progress bar moving.
// Prints each figure with its limit and verdict; exits non-zero on a miss.

#include "dialogs/archiveinstall.h"
#include "dialogs/xconfig.h"
#include "files/filebrowser.h"
#include "files/mydirview.h"
#include "common/testutil.h"
#include "../../tests/dialogs/tarwriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// This count includes the program file itself: updateArchive() adds that one entry and then 999
// images.
constexpr int Files = 1000;
constexpr int Rounds = 5;
constexpr double MaxRatio = 1.5;
constexpr double MaxStallMs = 100;

// --- the previous installer ----------------------------------------------

bool runTar(const QStringList &args, QByteArray *out)
{
    // Returns true only when tar started, ended normally and exited with 0. There is no time limit
    // on the wait. With a null out the listing is discarded instead of collected.
    QProcess tar;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // parseListing() matches the English " link to " in tar's output, so a translated listing
    // would make it reject hard links.
    env.insert("LC_ALL", "C");
    tar.setProcessEnvironment(env);
    tar.setStandardInputFile(QProcess::nullDevice());
    if (!out)
        tar.setStandardOutputFile(QProcess::nullDevice());
    tar.start("/bin/tar", args);
    if (!tar.waitForStarted() || !tar.waitForFinished(-1))
        return false;
    if (out)
        *out = tar.readAllStandardOutput();
    return tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0;
}

// Decodes one C-style quoted string. *pos must be at the opening quote and ends just past the
// closing one. On failure *pos is unchanged, but *out may hold a partial name.
bool unquote(const QByteArray &line, int *pos, QByteArray *out)
{
    int i = *pos;
    if (i >= line.size() || line.at(i) != '"')
        return false;
    ++i;
    out->clear();
    while (i < line.size()) {
        const char c = line.at(i++);
        if (c == '"') {
            *pos = i;
            return true;
        }
        if (c != '\\') {
            out->append(c);
            continue;
        }
        if (i >= line.size())
            return false;
        const char e = line.at(i++);
        static const char plain[] = "\\\"?'";
        // These two tables run in parallel: 'n' is at index 3 in named, and index 3 in value is
        // the newline.
        static const char named[] = "abfnrtv";
        static const char value[] = "\a\b\f\n\r\t\v";
        if (std::strchr(plain, e)) {
            out->append(e);
        } else if (const char *n = std::strchr(named, e)) {
            out->append(value[n - named]);
        } else if (e >= '0' && e <= '7') {
            int v = e - '0';
            // Takes up to two more octal digits after the first. For \303, v goes 3, 24, 195,
            // which is the byte 0xC3 of a UTF-8 name.
            for (int k = 0; k < 2 && i < line.size() && line.at(i) >= '0' && line.at(i) <= '7'; ++k)
                v = v * 8 + (line.at(i++) - '0');
            out->append(char(v));
        } else {
            return false;
        }
    }
    return false;
}

// All or nothing: one line that does not parse rejects the whole listing, though members then
// still holds the lines before it. Splitting at newlines works because the quoting writes a
// newline inside a name as \n.
bool parseListing(const QByteArray &listing, QList<archive::Member> *members)
{
    for (const QByteArray &line : listing.split('\n')) {
        if (line.isEmpty())
            continue;
        archive::Member m;
        m.type = line.at(0);
        // The first quote begins the name, since the mode, owner, size and time before it contain
        // none. It cannot be at position 0, where the type letter stands.
        int pos = line.indexOf('"');
        bool ok = pos > 0 && unquote(line, &pos, &m.name);
        // Only links carry a second quoted string: symbolic links after an arrow, hard links after
        // " link to ".
        const char *sep = m.type == 'l' ? " -> " : m.type == 'h' ? " link to " : nullptr;
        if (ok && sep) {
            ok = line.mid(pos, int(std::strlen(sep))) == sep;
            pos += int(std::strlen(sep));
            ok = ok && unquote(line, &pos, &m.link);
        }
        // Text left over after the last quoted string means the line was misread, so it counts as
        // a failure.
        if (!ok || pos != line.size())
            return false;
        members->append(m);
    }
    return true;
}

// The target must exist, because canonicalFilePath() gives an empty string for a missing path. The
// copy, the staging tree and the backup all lie in a temporary folder inside the target, removed
// on return. The chain stops at the first failure, so the member list is checked before anything
// is unpacked, and the unpacked tree before anything is placed.
bool previousInstall(const QString &archivePath, const QString &targetDir)
{
    const QString root = QFileInfo(targetDir).canonicalFilePath();
    QTemporaryDir work(root + "/.tunedeck-install-XXXXXX");
    const QString copy = work.filePath("archive.tgz");
    const QString staging = work.filePath("tree");
    const QString backup = work.filePath("replaced");
    QByteArray listing;
    QList<archive::Member> members;
    if (!work.isValid() || !QFile::copy(archivePath, copy)
        || !runTar({"--list", "--verbose", "--numeric-owner", "--quoting-style=c", "-z", "-f", copy}, &listing)
        || !parseListing(listing, &members) || !archive::refusal(members).isEmpty()
        || !QDir().mkdir(staging) || !QDir().mkdir(backup)
        || !runTar({"xzf", copy, "--no-same-owner", "-C", staging}, nullptr))
        return false;
    return archive::unpackedRefusal(staging).isEmpty() && archive::placeTree(staging, root, backup).ok;
}

// --- the run ---------------------------------------------------------------

QByteArray updateArchive()
{
    QList<tartest::Entry> entries{tartest::regular("tunedeck", QByteArray(200000, 'T'))};
    for (int i = 1; i < Files; ++i) {
        // Spreads the images over ten folders, s0 to s9, with sizes from 2048 to 2559 bytes. For i
        // = 999 this gives skins/s9/img999.png with 2535 bytes of 'l'.
        const QByteArray name = "skins/s" + QByteArray::number(i / 100) + "/img" + QByteArray::number(i) + ".png";
        entries.append(tartest::regular(name, QByteArray(2048 + i % 512, char('a' + i % 26))));
    }
    return tartest::tgz(entries);
}

// The job runs even when *ok is already false, so every round yields a time. *ok can only drop to
// false, so the caller must set it to true first.
double msOf(const std::function<bool()> &job, bool *ok)
{
    QElapsedTimer t;
    t.start();
    *ok = job() && *ok;
    return t.nsecsElapsed() / 1e6;
}

// Sorts its own copy and needs at least one value. With five rounds it picks index 2, the third
// smallest.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// The limit is only text to print; the caller decides pass, so the text must be kept in step with
// MaxRatio and MaxStallMs.
bool verdict(const char *figure, double value, const char *limit, bool pass)
{
    std::printf("%-44s %10.2f  limit %-10s %s\n", figure, value, limit, pass ? "PASS" : "FAIL");
    return pass;
}

// The settings page installs the update from the card while a timer in the
// event loop notes the longest gap between its ticks.
double longestStall(const QString &card, const QString &appDir, bool *ok, int *progressSeen)
{
    ViewDialog::setStorageFolders(card, card);
    QPointer<ConfigWidget> page = new ConfigWidget(nullptr);
    page->show();
    // Queued before openbutdeck() because the callback stands in for the user: it needs the file
    // dialog to exist under the page, selects the archive there and confirms.
    QTimer::singleShot(0, page, [page, card] {
        ViewDialog *d = page->findChild<ViewDialog *>();
        d->browser->setDir(card);
        const QList<QListWidgetItem *> rows = d->browser->findItems("tunedeck.tgz", Qt::MatchExactly);
        if (!rows.isEmpty())
            d->browser->setCurrentRow(d->browser->row(rows.first()));
        d->returned();
    });
    int last = 0;
    QObject::connect(page->installProgress(), &QProgressBar::valueChanged, [&](int v) { last = v; });

    page->openbutdeck();
    QElapsedTimer clock;
    clock.start();
    // Timing starts after openbutdeck() has returned, so time spent inside that call is not part
    // of the stall.
    qint64 previous = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - previous);
        previous = now;
    });
    tick.start(1);
    while (page->isInstalling())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The stretch after the last tick has no tick to close it. If the last tick came at 40 ms and
    // the install ended at 95 ms, this adds the gap of 55 ms.
    longest = std::max(longest, clock.nsecsElapsed() - previous);
    tick.stop();
    *progressSeen = last;
    *ok = last == page->installProgress()->maximum()
        && testutil::readFile(appDir + "/tunedeck") == QByteArray(200000, 'T');
    delete page;
    return longest / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when the platform plugin is chosen.
    // A value from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testutil::TempAppDir appDir;
    QTemporaryDir work;
    const QString archivePath = work.path() + "/tunedeck.tgz";
    if (!testutil::writeFile(archivePath, updateArchive()))
        qFatal("cannot write the archive");

    // Both installers land the update over a tree that holds every file, in
    // turns, so that both see the same machine and the same caches.
    QList<double> previous, current;
    bool ok = true;
    for (int r = 0; r < Rounds; ++r) {
        const QString base = work.path() + QString("/r%1").arg(r);
        // An untimed first install fills both trees, so the timed runs replace existing files
        // rather than create new ones.
        for (const QString &dir : {base + "/previous", base + "/current"}) {
            QDir().mkpath(dir);
            ok = archive::install(archivePath, dir).ok && ok;
        }
        previous.append(msOf([&] { return previousInstall(archivePath, base + "/previous"); }, &ok));
        current.append(msOf([&] { return archive::install(archivePath, base + "/current").ok; }, &ok));
        QDir(base).removeRecursively();
    }
    const double ratio = median(current) / median(previous);
    std::printf("%d-file update over an installed tree, median of %d rounds:\n", Files, Rounds);
    std::printf("  previous installer (tar) %8.2f ms\n  this installer           %8.2f ms\n",
                median(previous), median(current));

    // A failed install misses the limit whatever its ratio, since giving up early would otherwise
    // pass as a fast run.
    bool pass = verdict("install time, this / previous", ratio, "1.50", ok && ratio <= MaxRatio);
    if (!ok)
        std::printf("  an install failed\n");

    const QString card = work.path() + "/card";
    if (!QDir().mkpath(card) || !QFile::copy(archivePath, card + "/tunedeck.tgz"))
        qFatal("cannot put the archive on the card");
    bool pageOk = false;
    int progressSeen = 0;
    const double stall = longestStall(card, appDir.path(), &pageOk, &progressSeen);
    std::printf("  progress bar reached %d of %d members\n", progressSeen, Files);
    // The call stands before "&& pass" so that this figure is printed even when the ratio has
    // already missed.
    pass = verdict("longest event-loop stall during the install, ms", stall, "100", pageOk && stall < MaxStallMs)
        && pass;
    return pass ? 0 : 1;
}
