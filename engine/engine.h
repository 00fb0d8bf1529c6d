#pragma once
// The player engine: starts one external player per item as a child process,
// writes slave commands to its standard input and reads its console output.

#include <functional>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>

#include <sys/types.h>

#include "engine/engineargs.h"
#include "engine/engineparser.h"

class QSocketNotifier;
class QTimer;
class EventHandler;
class ExitWatch;
class VideoPlayer;
namespace engineproc {
struct SocketPair;
}

class Engine : public QObject
{
    Q_OBJECT

public:
    Engine(QObject *parent, const char *name, EventHandler *keyFilter);
    ~Engine() override;

    // Starts a player for the file; true when a child runs afterwards.
    bool play(const QString &path);
    // Ends the player and tears down the video state; safe to re-enter from
    // onNeedGUI() and from inside the output handler.
    void stop();
    // Sends "quit".
    void terminate();
    // The user ended the video from the surface: "quit" without onQuit().
    void quitvideo();
    // The running flag is set and the child has not ended yet.
    bool isRunning();

    static bool isVideoFile(const QString &path);
    static bool isAudioFile(const QString &path);

    // Writes one command line to the player, then fixSound().
    void send(const QString &cmd);
    void pause();
    // type 0: relative seconds, type 2: absolute second.
    void seek(int type, int value);
    void fixSound();
    // The length the player last reported, in whole seconds.
    int getLength() const { return m_parser.length(); }
    // The position the player last answered to "get_time_pos", in whole
    // seconds; -1 until the current item's player answers.
    int timePosition() const { return m_parser.position(); }

    bool isVideoMode() const { return m_videoMode; }
    // The route of the last start (what kind of player runs).
    Route route() const { return m_route; }
    // The current item's player has said that playback began (a video too,
    // although ontimeout is only emitted for audio).
    bool playbackBegan() const { return m_playbackBegan; }
    VideoPlayer *videoPlayer() const { return m_video; }
    // The pid of the last child started, 0 before the first start.
    pid_t childPid() const { return m_pid; }

    // Stops the player, then ends every player this engine started that has
    // not ended yet, and whatever they started in their process groups: a
    // short wait for "quit" to be obeyed, then SIGTERM, then SIGKILL;
    // returns within about two seconds. The quit path and the
    // xmms stop use this in place of ending players by name, so other
    // programs' players are left alone.
    void killPlayers();
    // Players of ours that have not been reaped yet (the current one and
    // any that are still being ended).
    int livePlayers() const { return m_ending.size() + (m_childLive ? 1 : 0); }

    // On (the default), a player's end is noticed the moment it exits, and
    // onQuit follows at once; off, only the one-second watch notices it
    // (benchmarks compare the two).
    void setEndAtOnce(bool on);

    // Something of the program that adds options to the player's command
    // line (the sound route, resuming): asked at every start, in the order
    // the sources were added; what they return goes just before the path
    // (before "-shuffle" and "-playlist" for a play-list file).
    using ArgumentSource = std::function<QStringList(Route route, const QString &path)>;
    void addArgumentSource(ArgumentSource source) { m_argumentSources.push_back(std::move(source)); }

    // The calls the engine makes into the mixer and the phone; the real ones
    // unless a test records them.
    struct Hooks
    {
        int (*fixSound)(int);
        int (*tdFixSound)(int);
        int (*phoneInCall)();
    };
    // A null pointer restores the real calls.
    static void setHooks(const Hooks *hooks);

signals:
    void onQuit();
    void onNeedGUI();
    void ontimeout();

public slots:
    void sltSocketData(int fd);
    void sltTimer();

private:
    // A player of ours that was told to quit, or whose process group still
    // holds something it started, until nothing of either is left.
    struct Ending
    {
        pid_t pid;
        qint64 termAt;     // when SIGTERM follows, ms on the monotonic clock
        qint64 killAt;     // when SIGKILL follows
        bool reaped;       // the player itself has gone; its group remains
        qint64 giveUpAt;   // a group member that SIGKILL cannot end
    };

    // The player ended by itself: stop, then onQuit (not after a video the
    // user ended).
    void checkEnded();
    void parse(const QString &text);
    void handleLine(const QString &line);
    void runFullSoundFix();
    void closeChannels();
    void disposeNotifier();
    bool childAlive();
    void endChild(pid_t pid);
    void sltReap();
    void endAllNow();
    bool endingDone(Ending &e);
    static void signalEnding(const Ending &e, int sig);
    bool openChannels(engineproc::SocketPair &command, engineproc::SocketPair &output);
    void showVideo();

    EventHandler *m_keyFilter = nullptr;
    pid_t m_pid = 0;
    bool m_childLive = false;   // m_pid is ours, supervised and not reaped
    int m_sendFd = -1;
    int m_recvFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_watch = nullptr;
    QTimer *m_reaper = nullptr;
    ExitWatch *m_exitWatch = nullptr;
    bool m_endAtOnce = true;
    VideoPlayer *m_video = nullptr;
    bool m_running = false;
    bool m_videoMode = false;
    bool m_quitVideo = false;
    bool m_freshStart = false;
    bool m_playbackBegan = false;
    bool m_soundFixPending = false;
    bool m_lengthRequest = false;
    Route m_route = Route::Audio;
    EngineParser m_parser;
    QList<Ending> m_ending;
    std::vector<ArgumentSource> m_argumentSources;
};
