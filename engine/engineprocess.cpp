#include "engine/engineprocess.h"

#include <QVector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace engineproc {

bool SocketPair::open()
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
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

pid_t spawn(const QList<QByteArray> &args, int stdinFd, int stdoutFd)
{
    // Everything the child needs is prepared here: between fork and exec
    // only async-signal-safe calls are allowed.
    QVector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const QByteArray &a : args)
        argv << const_cast<char *>(a.constData());
    argv << nullptr;
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid != 0) {
        if (pid > 0)
            ::setpgid(pid, pid);   // also done by the child; whichever runs first
        return pid < 0 ? -1 : pid;
    }

    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    // The player gets the ordinary signal handling, not this program's.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Copies above 2 first, so that no dup2 below overwrites a source; dup2
    // clears close-on-exec on 0, 1 and 2.
    const int in = ::fcntl(stdinFd, F_DUPFD_CLOEXEC, 3);
    const int out = ::fcntl(stdoutFd, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
        ::_exit(127);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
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
