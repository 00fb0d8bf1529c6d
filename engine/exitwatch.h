#pragma once
// Tells the moment a child process ends, through the event loop, so that
// the next item can follow at once: a process descriptor (readable once the
// process has ended) under a socket notifier. Where the system has none,
// nothing is reported here and the end is seen by the engine's one-second
// watch as before.

#include <QObject>

#include <sys/types.h>

class QSocketNotifier;

class ExitWatch : public QObject
{
    Q_OBJECT
public:
    explicit ExitWatch(QObject *parent = nullptr);
    ~ExitWatch() override;

    // Watches pid, a child not yet reaped, in place of any earlier one.
    void watch(pid_t pid);
    void clear();

signals:
    // The watched process has ended (it is not reaped here). Emitted once.
    void exited();

private:
    void fire();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
