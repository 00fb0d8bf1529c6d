#pragma once
// The signals that ask a program to end - SIGTERM (a shutdown, kill),
// SIGINT (Ctrl-C in its terminal) and SIGHUP (the terminal closed) - turned
// into a Qt signal delivered by the event loop, so that they take the
// program's ordinary way out. The handler only writes the signal's number
// to a pipe; everything else happens in the event loop.

#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject
{
    Q_OBJECT
public:
    // One object per process: it owns the handlers while it lives.
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    // Emitted once, for the first of the signals. A second one while the
    // program is on its way out ends it the ordinary way, so that a
    // program that hangs there can still be ended with Ctrl-C. A signal
    // that was ignored when the program started (nohup) stays ignored.
    void received(int sig);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
