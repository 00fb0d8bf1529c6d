#pragma once
// The operating-system side of running a player: socket pairs, starting the
// child with its standard input and output on them, reaping and signalling.
// Every descriptor is close-on-exec, so none leaks into any child.

#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace engineproc {

// A connected stream socket pair: one end for the engine, one for the child.
struct SocketPair
{
    int engine = -1;
    int child = -1;

    bool open();
    void closeEngine();
    void closeChild();
};

bool setNonBlocking(int fd);
void closeFd(int &fd);

// Forks and executes args[0] (looked up like a shell does) with stdinFd as
// standard input and stdoutFd as standard output and error. The child leads
// a process group of its own, so that what it starts can be ended with it,
// and it is ended when this program dies. Returns the pid, or -1 when the
// fork failed. A child whose exec fails ends at once with status 127.
pid_t spawn(const QList<QByteArray> &args, int stdinFd, int stdoutFd);

// True when the child has ended (it is reaped here) or is not ours.
bool reapNoHang(pid_t pid);

// Signals the child and its process group.
void signalChild(pid_t pid, int sig);

} // namespace engineproc
