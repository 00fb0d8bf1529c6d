#include "engine/exitwatch.h"

#include <QSocketNotifier>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

int openProcess(pid_t pid)
{
#ifdef SYS_pidfd_open
    // Close-on-exec by itself; fails on systems older than Linux 5.3.
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

} // namespace

ExitWatch::ExitWatch(QObject *parent) : QObject(parent) {}

ExitWatch::~ExitWatch()
{
    clear();
}

void ExitWatch::watch(pid_t pid)
{
    clear();
    if (pid <= 0 || (m_fd = openProcess(pid)) < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitWatch::fire);
}

void ExitWatch::clear()
{
    if (m_notifier) {
        // Deleted later: this may run inside the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->disconnect(this);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void ExitWatch::fire()
{
    // The descriptor stays readable: one report is all there is.
    clear();
    emit exited();
}
