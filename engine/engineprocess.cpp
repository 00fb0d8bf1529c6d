#include "engine/engineprocess.h"

#include <QVector>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

namespace {

// The program file the child executes: a name with a slash as it stands,
// else the first executable of that name on PATH, as a shell finds it.
// Looked up here, because the child may call nothing that allocates.
QByteArray programFile(const QByteArray &name)
{
    if (name.isEmpty() || name.contains('/'))
        return name;
    const char *env = ::getenv("PATH");
    const QByteArray path = env ? QByteArray(env) : QByteArray("/bin:/usr/bin");
    for (const QByteArray &dir : path.split(':')) {
        const QByteArray file = (dir.isEmpty() ? QByteArray(".") : dir) + '/' + name;
        struct stat st;
        if (::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.constData(), X_OK) == 0)
            return file;
    }
    return QByteArray();
}

// What the child is given, prepared before it exists.
struct ChildPlan
{
    const char *file;
    char *const *argv;
    char *const *envp;
    int fds[3];          // become 0, 1 and 2
    pid_t parent;
    volatile int *execError;
};

// Runs in the child between vfork and exec, on the parent's memory with
// every signal blocked: system calls only, nothing that allocates, locks or
// touches the parent's state but the one error word.
[[noreturn]] void execChild(const ChildPlan &plan)
{
    // A handler of ours must never run here (it would run on our memory),
    // and the player gets the ordinary handling, also of SIGPIPE, which we
    // ignore. The child's dispositions are its own (no CLONE_SIGHAND).
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction cur;
        if (::sigaction(sig, nullptr, &cur) != 0)
            continue;
        if (cur.sa_handler != SIG_DFL && (cur.sa_handler != SIG_IGN || sig == SIGPIPE))
            ::sigaction(sig, &dfl, nullptr);
    }
    ::setpgid(0, 0);
    // The player ends when we do, even by SIGKILL. Had we ended before
    // this line, the child belongs to init already and goes at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != plan.parent) {
        *plan.execError = ESRCH;
        ::_exit(127);
    }
    for (int target = 0; target < 3; ++target) {
        const int fd = plan.fds[target];
        // dup2 clears close-on-exec on 0, 1 and 2; every other descriptor
        // of ours is close-on-exec and does not reach the player.
        if (fd == target)
            ::fcntl(fd, F_SETFD, 0);
        else
            ::dup2(fd, target);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.file, plan.argv, plan.envp);
    *plan.execError = errno ? errno : ENOEXEC;
    ::_exit(127);
}

} // namespace

Spawned spawn(const QList<QByteArray> &args, int stdinFd, int stdoutFd)
{
    Spawned result;
    const QByteArray file = programFile(args.value(0));
    if (file.isEmpty()) {
        result.error = ENOENT;
        return result;
    }
    QVector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const QByteArray &a : args)
        argv << const_cast<char *>(a.constData());
    argv << nullptr;

    volatile int execError = 0;
    const ChildPlan plan{file.constData(), argv.data(), environ, {stdinFd, stdoutFd, stdoutFd}, ::getpid(),
                         &execError};
    sigset_t all, old;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old);
    const pid_t pid = ::vfork();
    if (pid == 0)
        execChild(plan);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);

    if (pid < 0) {
        result.noProcess = true;
        result.error = forkError;
    } else if (execError != 0) {
        // The child has ended already: reaped here, reported as no player.
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.error = execError;
    } else {
        result.pid = pid;
    }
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

void signalGroup(pid_t pid, int sig)
{
    if (pid > 0)
        ::kill(-pid, sig);
}

bool groupAlive(pid_t pid)
{
    return pid > 0 && ::kill(-pid, 0) == 0;
}

} // namespace engineproc
