// The sound route's costs: the player's CPU time over a 60 s song with the
// equalizer filter against the same song without it, measured side by side;
// our time from an equalizer step to the command for the player; and the
// rate of those commands while the user keeps dragging.

#include "common/testutil.h"
#include "engine/log.h"
#include "settings/keys.h"
#include "sound/soundroute.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

const char *const mplayerPath = "/usr/bin/mplayer";

// Starts a player over the song as the program does (slave mode), playing
// in real time into the null sound output; 0 when it could not start.
pid_t startPlayer(const QString &song, const QStringList &options)
{
    QStringList args{mplayerPath, "-slave", "-quiet", "-nortc", "-vo", "null", "-ao", "null",
                     "-af", "channels=2"};
    args << options << song;
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, mplayerPath, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : 0;
}

// The CPU time (user and system, seconds) of a player once it has ended.
double cpuOf(pid_t pid)
{
    int status = 0;
    struct rusage usage {};
    if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
           + usage.ru_stime.tv_usec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool verdict(const char *what, double figure, const char *unit, double limit)
{
    const bool pass = figure >= 0 && figure <= limit;
    std::printf("%-44s %10.3f %-4s limit %8.3f  %s\n", what, figure, unit, limit, pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testutil::TempAppDir appDir;
    tdlog::setLogPath(appDir.file("log"));
    bool ok = true;

    // 1. The filter's price in the player. A 60 s song of music-like
    //    content: a sweep over the audible range with a second voice.
    QTemporaryDir media;
    const QString song = media.filePath("song.mp3");
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || !QFileInfo::exists(mplayerPath)) {
        std::printf("needs ffmpeg and mplayer\n");
        return 1;
    }
    const int made = QProcess::execute(
        "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                   "aevalsrc=0.3*sin(2*PI*(40+t*300)*t)+0.2*sin(2*PI*440*t)|0.3*sin(2*PI*(60+t*250)*t):s=44100:d=60",
                   "-b:a", "128k", song});
    if (made != 0) {
        std::printf("could not make the song\n");
        return 1;
    }
    SoundRoute::State s;
    s.kind = SoundRoute::Kind::Player;
    s.volume = 60;
    s.panel = {-4, 12, 8, 3, 0, -5, -8, 0, 6, 10, 14};
    const QStringList withFilter = SoundRoute::arguments(s);
    s.equalizerOn = false;
    const QStringList without = SoundRoute::arguments(s);
    // All play at once, so all see the same machine; three of each, as one
    // player's time wanders by a tenth from run to run.
    std::vector<pid_t> playersOn, playersOff;
    for (int i = 0; i < 3; ++i) {
        playersOn.push_back(startPlayer(song, withFilter));
        playersOff.push_back(startPlayer(song, without));
    }
    std::vector<double> on, off;
    for (pid_t p : playersOn)
        on.push_back(cpuOf(p));
    for (pid_t p : playersOff)
        off.push_back(cpuOf(p));
    const double cpuOn = median(on), cpuOff = median(off);
    std::printf("player CPU over the 60 s song: equalizer on %.3f s, off %.3f s\n", cpuOn, cpuOff);
    ok &= verdict("CPU with the equalizer / without", cpuOff > 0 ? cpuOn / cpuOff : -1, "x", 1.3);

    // 2. A drag step: the panel has written the value; the route reads the
    //    settings and hands the command to the engine.
    SoundRoute &route = SoundRoute::instance();
    SoundRoute::force(SoundRoute::Kind::Player);
    SoundRoute::choose();
    route.startArguments(false);
    QElapsedTimer clock;
    qint64 stepStart = 0, worst = 0, total = 0;
    int commands = 0;
    std::vector<qint64> sentAt;
    route.setSender([&](const QString &) {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - stepStart);
        total += now - stepStart;
        ++commands;
        sentAt.push_back(now);
        return true;
    });
    const auto writeBand = [&](int value) {
        Configfile xmms(appDir.file(Keys::XmmsConfigFile), Configfile::FilePath);
        xmms.setGroup(Keys::XmmsGroup);
        writeKey(xmms, Keys::equalizerBand(4), value);
    };
    clock.start();
    const int spaced = 200;
    for (int i = 0; i < spaced; ++i) {
        writeBand(i % 39 - 20);
        // Steps far enough apart that each one goes out at once.
        const qint64 due = clock.nsecsElapsed() + (SoundRoute::CommandInterval + 2) * 1000000LL;
        while (clock.nsecsElapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        stepStart = clock.nsecsElapsed();
        route.equalizerChanged();
    }
    std::printf("drag step to command: mean %.3f ms over %d steps\n",
                commands ? total / 1e6 / commands : -1.0, commands);
    ok &= verdict("drag step to the player's command (worst)", worst / 1e6, "ms", 1.0);
    ok &= verdict("steps that reached the player", spaced - commands, "lost", 0);

    // 3. A fast drag: a step every 2 ms for three seconds.
    commands = 0;
    sentAt.clear();
    clock.restart();
    int steps = 0;
    while (clock.elapsed() < 3000) {
        writeBand(steps++ % 39 - 20);
        route.equalizerChanged();
        const qint64 due = clock.nsecsElapsed() + 2000000LL;
        while (clock.nsecsElapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QCoreApplication::processEvents();
    // The rate between the first command and the last, and the closest two.
    qint64 closest = INT64_MAX;
    for (size_t i = 1; i < sentAt.size(); ++i)
        closest = std::min(closest, sentAt[i] - sentAt[i - 1]);
    const double span = sentAt.size() > 1 ? (sentAt.back() - sentAt.front()) / 1e9 : 0;
    std::printf("fast drag: %d steps, %d commands over %.2f s, closest two %.1f ms apart\n", steps,
                commands, span, closest / 1e6);
    ok &= verdict("commands per second while dragging", span > 0 ? (commands - 1) / span : -1, "/s",
                  10.0);
    ok &= verdict("commands in the closest 100 ms", closest > 0 ? 1e8 / closest : -1, "", 1.0);

    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
