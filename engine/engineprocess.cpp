#include "engine/engineprocess.h"

#include <QVector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engineproc {

bool SocketPair::open()
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    // Kept above the standard descriptors, so that giving the child its
    // standard input and output never overwrites one of the two.
    for (int &fd : fds) {
        if (fd < 3) {
            const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            fd = moved;
        }
    }
    if (fds[0] < 0 || fds[1] < 0) {
        closeFd(fds[0]);
        closeFd(fds[1]);
        return false;
    }
    engine = fds[0];
    child = fds[1];
    return true;
}

void SocketPair::closeEngine()
{
    closeFd(engine);
}

void SocketPair::closeChild()
{
    closeFd(child);
}

bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

Spawned spawn(const QList<QByteArray> &args, int stdinFd, int stdoutFd)
{
    QVector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const QByteArray &a : args)
        argv << const_cast<char *>(a.constData());
    argv << nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // dup2 clears close-on-exec on 0, 1 and 2; every other descriptor of
    // ours is close-on-exec and does not reach the player.
    posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 2);
    // The player gets the ordinary signal handling, not this program's.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    Spawned result;
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc == 0)
        result.pid = pid;
    else
        result.noProcess = rc == EAGAIN || rc == ENOMEM || rc == ENOSYS;
    return result;
}

bool reapNoHang(pid_t pid)
{
    if (pid <= 0)
        return true;
    int status;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // r < 0: not our child (already reaped elsewhere); counts as gone.
    return r != 0;
}

void signalChild(pid_t pid, int sig)
{
    if (pid <= 0)
        return;
    if (::kill(-pid, sig) != 0)
        ::kill(pid, sig);
}

} // namespace engineproc
