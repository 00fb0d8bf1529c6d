#pragma once
// The audio player's remote control. Our audio player ("./bin/xmms") plays
// each file through a media player child of its own and records that
// child, with its start time, in ".xmms/player.pid" of the application
// folder; the remote control acts on that one process only, and only while
// it is still the process that was recorded.
//
// The record helpers are shared by the audio player program and the
// program's own remote control, so they live here, header only.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Stops the running audio player, if there is one; returns at once.
void xmms_remote_stop(int session);

namespace xmmsplayer {

inline constexpr const char *RecordDir = ".xmms";
inline constexpr const char *RecordFile = ".xmms/player.pid";

struct Record
{
    pid_t pid = 0;
    unsigned long long start = 0;   // clock ticks after boot, from /proc
};

// The state letter and start time of a process, from /proc/<pid>/stat;
// false when there is no such process.
inline bool processInfo(pid_t pid, char *state, unsigned long long *start)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    // The command name may hold blanks and brackets: the fields start
    // after its last ')'.
    const char *p = std::strrchr(buf, ')');
    if (!p)
        return false;
    ++p;
    char st = 0;
    unsigned long long t = 0;
    for (int field = 3; field <= 22 && *p; ++field) {
        while (*p == ' ')
            ++p;
        if (field == 3)
            st = *p;
        else if (field == 22)
            t = std::strtoull(p, nullptr, 10);
        while (*p && *p != ' ')
            ++p;
    }
    if (!st || !t)
        return false;
    if (state)
        *state = st;
    if (start)
        *start = t;
    return true;
}

inline Record recordOf(pid_t pid)
{
    Record r;
    if (processInfo(pid, nullptr, &r.start))
        r.pid = pid;
    return r;
}

// Whether the recorded process still runs and is the one recorded (a
// reused pid has another start time; an ended one is a zombie or gone).
inline bool isRunning(const Record &r)
{
    char state = 0;
    unsigned long long start = 0;
    if (r.pid <= 0 || !processInfo(r.pid, &state, &start))
        return false;
    return start == r.start && state != 'Z' && state != 'X';
}

inline bool isPaused(const Record &r)
{
    char state = 0;
    return r.pid > 0 && processInfo(r.pid, &state, nullptr) && (state == 'T' || state == 't');
}

// The record; pid 0 when it is missing, unreadable, not ours or garbled.
inline Record readRecord(const char *path = RecordFile)
{
    Record r;
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return r;
    struct stat st;
    char buf[64] = {};
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
        n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return r;
    long pid = 0;
    unsigned long long start = 0;
    if (std::sscanf(buf, "%ld %llu", &pid, &start) == 2 && pid > 0 && start > 0) {
        r.pid = pid_t(pid);
        r.start = start;
    }
    return r;
}

// Writes the record whole or not at all: a private file of our own,
// renamed into place (a link put there is replaced, never followed).
inline bool writeRecord(const Record &r, const char *path = RecordFile)
{
    ::mkdir(RecordDir, 0700);
    char tmp[256];
    std::snprintf(tmp, sizeof tmp, "%s.%d.tmp", path, int(::getpid()));
    ::unlink(tmp);
    const int fd = ::open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char buf[64];
    const int len = std::snprintf(buf, sizeof buf, "%d %llu\n", int(r.pid), r.start);
    const bool ok = ::write(fd, buf, size_t(len)) == len;
    if (::close(fd) != 0 || !ok || ::rename(tmp, path) != 0) {
        ::unlink(tmp);
        return false;
    }
    return true;
}

// Removes the record if it still names r (a newer player keeps its own).
inline void removeRecord(const Record &r, const char *path = RecordFile)
{
    const Record cur = readRecord(path);
    if (cur.pid == r.pid && cur.start == r.start)
        ::unlink(path);
}

// Asks the recorded player to end; a paused one is woken so that it can.
inline bool stopRecorded(const Record &r)
{
    if (!isRunning(r))
        return false;
    ::kill(r.pid, SIGTERM);
    ::kill(r.pid, SIGCONT);
    return true;
}

} // namespace xmmsplayer
