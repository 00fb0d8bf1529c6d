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

// The outcome of starting a child.
struct Spawned
{
    pid_t pid = -1;            // > 0: the child runs
    bool noProcess = false;    // no process could be created at all
    int error = 0;             // why there is no child (an errno value)
};

// Starts args[0] (looked up like a shell does) with stdinFd as standard
// input and stdoutFd as standard output and error, with the ordinary signal
// handling and in a process group of its own, so that what it starts can be
// ended with it. The child ends with the calling thread however that ends
// (SIGKILL and crashes included): it is sent SIGTERM then. The child shares
// the parent's memory until its exec (no page tables are copied, however
// large this program is). A program that cannot be executed gives pid -1
// with noProcess false: the child ended at once and has been reaped.
Spawned spawn(const QList<QByteArray> &args, int stdinFd, int stdoutFd);

// True when the child has ended (it is reaped here) or is not ours.
bool reapNoHang(pid_t pid);

// Signals the child and its process group.
void signalChild(pid_t pid, int sig);
// Signals only the process group that the child pid led.
void signalGroup(pid_t pid, int sig);

// Whether anything is left of the process group that the child pid led;
// after the child itself has been reaped, that is what it started.
bool groupAlive(pid_t pid);

} // namespace engineproc
