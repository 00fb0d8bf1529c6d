// The audio player of the application folder ("./bin/xmms").
//
//   xmms -p PATH   plays the file through the media player and prints "OK!"
//                  once it runs; ends when the file has played, on "quit"
//                  from standard input, when the controlling program goes
//                  away, or on SIGTERM.
//   xmms -u        pauses the running player, or resumes it when paused.
//
// The equalizer of ".xmms/config" (bands and preamplifier, -20 to 19) is
// applied to the sound. The player it runs is recorded in ".xmms/player.pid"
// for "-u" and the program's remote control.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/engineprocess.h"
#include "engine/xmmsremote.h"
#include "settings/config.h"
#include "settings/keys.h"

namespace {

volatile sig_atomic_t endRequested = 0;

void onEndSignal(int)
{
    endRequested = 1;
}

// The media player beside us in the application folder, else the system's.
std::string mediaPlayer()
{
    return ::access("./mplayer", X_OK) == 0 ? std::string("./mplayer") : std::string("mplayer");
}

// The equalizer filter for the player; empty when everything is flat. The
// player's bands take -12 to 12 dB where ours go from -20 to 19.
QString equalizerFilter()
{
    // Only read: a missing group would be added and the file written back.
    Configfile cfg(QString(Keys::XmmsConfigFile), Configfile::FilePath);
    if (!cfg.hasGroup(Keys::XmmsGroup))
        return QString();
    cfg.setGroup(Keys::XmmsGroup);
    QStringList bands;
    bool flat = true;
    for (const char *name : Keys::EqualizerBand) {
        const int v = qBound(-20, cfg.readNumEntry(name, 0), 20);
        flat = flat && v == 0;
        bands << QString::number(v * 12.0 / 20.0, 'f', 1);
    }
    const int preamp = qBound(-20, readKey(cfg, Keys::EqualizerPreamp), 20);
    if (flat && preamp == 0)
        return QString();
    QString af = "equalizer=" + bands.join(':');
    if (preamp != 0)
        af += QString(",volume=%1").arg(preamp * 12.0 / 20.0, 0, 'f', 1);
    return af;
}

std::vector<std::string> playerArguments(const char *path)
{
    std::vector<std::string> args = {mediaPlayer(), "-really-quiet", "-noconsolecontrols", "-nolirc",
                                     "-novideo"};
    const QString af = equalizerFilter();
    if (!af.isEmpty()) {
        args.push_back("-af");
        args.push_back(af.toStdString());
    }
    args.push_back("--");   // a file name that starts with '-' is still a file
    args.push_back(path);
    return args;
}

// Starts the player in a process group of its own, its output kept off
// ours (the program reading us only wants "OK!"). It ends with us, however
// we end. Returns its pid, or -1 (errno set) when it could not be started.
pid_t startPlayer(const std::vector<std::string> &args)
{
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return -1;
    QList<QByteArray> argv;
    for (const std::string &a : args)
        argv << QByteArray::fromStdString(a);
    const engineproc::Spawned child = engineproc::spawn(argv, null, null);
    ::close(null);
    if (child.pid < 0)
        errno = child.error;
    return child.pid;
}

// Waits up to ms for the player to end; its status, or -1 while it runs.
int waitPlayer(pid_t pid, int ms)
{
    int status = 0;
    for (int waited = 0;; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        if (waited >= ms)
            return -1;
        ::usleep(10000);
    }
}

// What the player started in its group has no one left to end it once the
// player has gone: SIGTERM, then SIGKILL, until nothing of it is left.
void endGroup(pid_t pid)
{
    for (int i = 0; i < 200 && engineproc::groupAlive(pid); ++i) {
        engineproc::signalGroup(pid, i < 50 ? SIGTERM : SIGKILL);
        engineproc::signalGroup(pid, SIGCONT);
        ::usleep(10000);
    }
}

// Ends the player: SIGTERM, then SIGKILL when it has not gone within a second.
int endPlayer(pid_t pid)
{
    engineproc::signalChild(pid, SIGTERM);
    engineproc::signalChild(pid, SIGCONT);
    int status = waitPlayer(pid, 1000);
    if (status == -1) {
        engineproc::signalChild(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return status;
}

void togglePause(pid_t pid)
{
    ::kill(pid, xmmsplayer::isPaused(xmmsplayer::recordOf(pid)) ? SIGCONT : SIGSTOP);
}

// What to do with the standard input: commands from the program that
// started us. Its end means that program has gone; a terminal or /dev/null
// is no such program.
bool inputIsChannel()
{
    struct stat st;
    return ::fstat(0, &st) == 0 && (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode));
}

int play(const char *path)
{
    // An earlier player of this folder would play on top of this one.
    xmmsplayer::stopRecorded(xmmsplayer::readRecord());

    struct sigaction sa = {};
    sa.sa_handler = onEndSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    const pid_t pid = startPlayer(playerArguments(path));
    if (pid < 0) {
        std::fprintf(stderr, "xmms: cannot start the player: %s\n", std::strerror(errno));
        return 1;
    }
    const xmmsplayer::Record me = xmmsplayer::recordOf(pid);
    if (!xmmsplayer::writeRecord(me))
        std::fprintf(stderr, "xmms: cannot record the player: %s\n", std::strerror(errno));
    std::fputs("OK!\n", stdout);
    std::fflush(stdout);

    bool listen = inputIsChannel();
    std::string line;
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        if (endRequested) {
            status = endPlayer(pid);
            break;
        }
        struct pollfd in = {0, POLLIN, 0};
        const int ready = ::poll(&in, listen ? 1 : 0, 100);
        if (ready <= 0 || !listen)
            continue;
        char buf[256];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            endRequested = 1;   // the program that started us has gone
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                if (line.size() < 256)
                    line += buf[i];
                continue;
            }
            if (line == "quit")
                endRequested = 1;
            else if (line == "pause")
                togglePause(pid);
            line.clear();
        }
    }
    endGroup(pid);
    xmmsplayer::removeRecord(me);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int usage()
{
    std::fputs("usage: xmms -p FILE | xmms -u\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // The settings store keeps its cache on the application object.
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "-p") == 0)
        return play(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "-u") == 0) {
        const xmmsplayer::Record r = xmmsplayer::readRecord();
        if (!xmmsplayer::isRunning(r))
            return 1;
        togglePause(r.pid);
        return 0;
    }
    return usage();
}
