// A stand-in for the media player in the engine tests. It records its
// arguments and everything written to its standard input, prints scripted
// output, answers the length question and obeys "quit" - or misbehaves on
// purpose.
//
// Environment:
//   FAKEPLAYER_RECORD   file prefix: <prefix>.args (one argument a line),
//                       <prefix>.stdin (the commands received), <prefix>.pid,
//                       <prefix>.fds (descriptors above 2 it was given),
//                       <prefix>.exec and <prefix>.exit (one line per player:
//                       CLOCK_MONOTONIC in ns when it began to run, taken
//                       first and written before anything else, and when it
//                       ended by itself or on "quit"), <prefix>.bgpid
//   FAKEPLAYER_MODE     normal | exit | segv | ignorequit | stubborn | flood |
//                       binary | closeout | background (starts a child of
//                       its own that keeps running, as long as 60 s, and
//                       ends by itself as asked)
//   FAKEPLAYER_SCRIPT   output printed at start instead of the start line;
//                       "\n" is a line feed, "|" flushes and pauses 100 ms
//   FAKEPLAYER_SECONDS  playing time before ending by itself (default 60)
//   FAKEPLAYER_LENGTH   the answer to "get_time_length" (default 215.35)
//
// The command "ping" prints the start line again, after writing the time it
// was printed (CLOCK_MONOTONIC, ns) to <prefix>.stamp. "get_time_pos" (also
// after "pausing_keep_force") answers the seconds played since the start,
// counted from the second given with "-ss".

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

std::string env(const char *name, const char *deflt)
{
    const char *v = std::getenv(name);
    return v ? v : deflt;
}

void writeAll(int fd, const std::string &s)
{
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        done += size_t(n);
    }
}

void appendFile(const std::string &path, const std::string &text)
{
    if (path.empty())
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return;
    writeAll(fd, text);
    ::close(fd);
}

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void sleepMs(int ms)
{
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void printScript(const std::string &script)
{
    std::string out;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '\\' && i + 1 < script.size() && script[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (script[i] == '|') {
            writeAll(1, out);
            out.clear();
            sleepMs(100);
        } else {
            out += script[i];
        }
    }
    writeAll(1, out);
}

int64_t stampNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

std::string record;

// The end of this player, written last: nothing of it runs afterwards.
int finish(int code)
{
    if (!record.empty())
        appendFile(record + ".exit", std::to_string(stampNs()) + "\n");
    ::_exit(code);
}

} // namespace

int main(int argc, char **argv)
{
    const int64_t began = stampNs();
    record = env("FAKEPLAYER_RECORD", "");
    if (!record.empty())
        appendFile(record + ".exec", std::to_string(began) + "\n");
    const std::string mode = env("FAKEPLAYER_MODE", "normal");
    const double seconds = std::atof(env("FAKEPLAYER_SECONDS", "60").c_str());
    const std::string length = env("FAKEPLAYER_LENGTH", "215.35");

    if (!record.empty()) {
        std::string fds;
        for (int fd = 3; fd < 1024; ++fd) {
            if (::fcntl(fd, F_GETFD) != -1)
                fds += std::to_string(fd) + "\n";
        }
        appendFile(record + ".fds", fds);
        std::string args;
        for (int i = 0; i < argc; ++i)
            args += std::string(argv[i]) + "\n";
        appendFile(record + ".args", args);
        appendFile(record + ".pid", std::to_string(::getpid()) + "\n");
    }
    if (mode == "exit")
        return 1;
    if (mode == "background") {
        const pid_t bg = ::fork();
        if (bg == 0) {
            for (int i = 0; i < 600; ++i)
                sleepMs(100);
            ::_exit(0);
        }
        appendFile(record.empty() ? "" : record + ".bgpid", std::to_string(bg) + "\n");
    }
    if (mode == "stubborn")
        ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);

    if (mode == "closeout") {
        ::close(1);
        ::close(2);
    } else if (std::getenv("FAKEPLAYER_SCRIPT")) {
        printScript(env("FAKEPLAYER_SCRIPT", ""));
    } else {
        writeAll(1, "MPlayer stand-in\nPlaying file.\nStarting playback...\n");
    }

    double from = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-ss") == 0)
            from = std::atof(argv[i + 1]);
    }
    const double started = now();
    const double end = now() + seconds;
    const double segvAt = now() + 0.3;
    std::string pending;
    char buf[4096];
    bool inputOpen = true;
    while (now() < end) {
        if (mode == "segv" && now() >= segvAt)
            ::raise(SIGSEGV);
        if (mode == "flood") {
            writeAll(1, std::string(4000, 'x'));
        } else if (mode == "binary") {
            std::string junk;
            for (int i = 0; i < 512; ++i)
                junk += char(std::rand() % 256);
            writeAll(1, junk);
        }
        pollfd p{0, POLLIN, 0};
        const int wait = (mode == "flood" || mode == "binary") ? 0 : 20;
        if (!inputOpen || ::poll(&p, 1, wait) <= 0) {
            if (!inputOpen)
                sleepMs(20);
            continue;
        }
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            inputOpen = false;   // the engine has gone; keep playing until the end
            continue;
        }
        appendFile(record.empty() ? "" : record + ".stdin", std::string(buf, size_t(n)));
        pending.append(buf, size_t(n));
        size_t lf;
        while ((lf = pending.find('\n')) != std::string::npos) {
            const std::string cmd = pending.substr(0, lf);
            pending.erase(0, lf + 1);
            if (cmd == "ping") {
                const std::string stamp = std::to_string(stampNs()) + "\n";
                const int fd = ::open((record + ".stamp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                writeAll(fd, stamp);
                ::close(fd);
                writeAll(1, "Starting playback...\n");
            } else if (cmd == "get_time_length") {
                writeAll(1, "ANS_LENGTH=" + length + "\n");
            } else if (cmd == "get_time_pos" || cmd == "pausing_keep_force get_time_pos") {
                char answer[64];
                std::snprintf(answer, sizeof answer, "ANS_TIME_POSITION=%.1f\n", from + now() - started);
                writeAll(1, answer);
            }
            else if (cmd == "quit" && mode != "ignorequit" && mode != "stubborn")
                return finish(0);
        }
    }
    writeAll(1, "\nExiting... (End of file)\n");
    return finish(0);
}
