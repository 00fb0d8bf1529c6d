#include "platform/quitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int SignalCount = int(sizeof quitSignals / sizeof quitSignals[0]);

// The pipe's ends; the write end is all the handler touches.
int pipeFds[2] = {-1, -1};
// The handling each signal had before: one ignored when we were started
// (nohup, a background job) stays ignored, and comes back at the end.
struct sigaction before[SignalCount];

void onSignal(int sig)
{
    const int saved = errno;
    const char byte = char(sig);
    // Non-blocking: a full pipe already holds a request to quit.
    const ssize_t n = ::write(pipeFds[1], &byte, 1);
    (void)n;
    errno = saved;
}

void install()
{
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < SignalCount; ++i) {
        ::sigaction(quitSignals[i], nullptr, &before[i]);
        if (before[i].sa_handler != SIG_IGN)
            ::sigaction(quitSignals[i], &sa, nullptr);
    }
}

void restore()
{
    for (int i = 0; i < SignalCount; ++i)
        ::sigaction(quitSignals[i], &before[i], nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return;   // the signals keep their ordinary effect
    }
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    install();
}

QuitSignals::~QuitSignals()
{
    if (pipeFds[0] < 0)
        return;
    restore();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void QuitSignals::readPipe()
{
    char byte = 0;
    if (::read(pipeFds[0], &byte, 1) != 1)
        return;
    m_notifier->setEnabled(false);
    restore();
    emit received(int(byte));
}
