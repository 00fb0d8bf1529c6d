#include "engine/engine.h"

#include "engine/engineargs.h"
#include "engine/engineprocess.h"
#include "engine/eventhandler.h"
#include "engine/exitwatch.h"
#include "engine/log.h"
#include "engine/videoplayer.h"
#include "platform/UTIL_GetPhoneInCall.h"
#include "platform/nativepath.h"
#include "settings/keys.h"
#include "sound/soundroute.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Without a mixer the sound route leaves the hardware alone.
const Engine::Hooks realHooks{SoundRoute::routingFix, SoundRoute::bassFix, UTIL_GetPhoneInCall};
const Engine::Hooks *hooks = &realHooks;

// A player told to quit gets this long before SIGTERM, and as long again
// before SIGKILL.
constexpr int QuitGraceMs = 1000;
constexpr int TermGraceMs = 500;
constexpr int ReapIntervalMs = 100;
constexpr int GiveUpMs = 5000;
// One notifier activation reads at most this many chunks, so that a player
// that floods its output cannot hold the event loop.
constexpr int MaxReadsPerActivation = 64;

qint64 nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

void runShell(const char *command)
{
    // The programs started here report nothing we act on.
    const int rc = std::system(command);
    Q_UNUSED(rc);
}

} // namespace

void Engine::setHooks(const Hooks *h)
{
    hooks = h ? h : &realHooks;
}

Engine::Engine(QObject *parent, const char *name, EventHandler *keyFilter)
    : QObject(parent), m_keyFilter(keyFilter)
{
    setObjectName(QString::fromLatin1(name));
    tdlog::write(QStringLiteral("Engine"));

    m_watch = new QTimer(this);
    connect(m_watch, &QTimer::timeout, this, &Engine::sltTimer);
    m_watch->start(1000);

    m_reaper = new QTimer(this);
    m_reaper->setInterval(ReapIntervalMs);
    connect(m_reaper, &QTimer::timeout, this, &Engine::sltReap);

    m_exitWatch = new ExitWatch(this);
    connect(m_exitWatch, &ExitWatch::exited, this, &Engine::checkEnded);
}

void Engine::setEndAtOnce(bool on)
{
    m_endAtOnce = on;
    if (!on)
        m_exitWatch->clear();
}

Engine::~Engine()
{
    tdlog::write(QStringLiteral("~Engine"));
    // The quit path asks the player to quit; whatever of ours still runs
    // must not outlive the program.
    if (m_childLive) {
        m_ending << Ending{m_pid, 0, 0, false, 0};
        m_childLive = false;
    }
    endAllNow();
    disposeNotifier();
    closeChannels();
    delete m_video;
}

bool Engine::isVideoFile(const QString &path)
{
    return nativepath::exists(path) && isVideoExtension(fileExtension(path));
}

bool Engine::isAudioFile(const QString &path)
{
    return nativepath::exists(path) && isAudioExtension(fileExtension(path));
}

bool Engine::play(const QString &path)
{
    m_playbackBegan = false;
    m_parser.setPosition(-1);
    const OptionConfig config;
    EngineOptions opt = EngineOptions::read(config);

    if (isRunning()) {
        tdlog::write(QStringLiteral("Engine::play(): Already running. Closing previous instance"));
        stop();
    } else if (m_video) {
        // A video's player ended before the watch saw it: its surface goes
        // as at any end of a video, or it would stay up over the next item
        // and keep taking the keys.
        stop();
    }
    if (m_notifier) {
        tdlog::write(QStringLiteral("Deleting socketNotifier"));
        disposeNotifier();
        closeChannels();
    }
    const bool video = isVideoFile(path);
    if (!video && !isAudioFile(path)) {
        tdlog::write(QStringLiteral("File is not audio or video"));
        return false;
    }

    engineproc::SocketPair command;
    engineproc::SocketPair output;
    if (!openChannels(command, output))
        return false;

    // A write to a player that has gone must fail, not end the program.
    ::signal(SIGPIPE, SIG_IGN);

    const Route route = chooseRoute(path, video, opt);
    m_route = route;
    if (route != Route::Xmms) {
        for (const ArgumentSource &source : m_argumentSources)
            opt.added << source(route, path);
    }
    QString windowId;
    if (route == Route::Video && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // On an X display the player draws into the surface's own window,
        // which must exist before the player starts.
        m_video = new VideoPlayer(nullptr, this);
        windowId = QString::number(m_video->winId());
    }
    QList<QByteArray> args;
    // A path keeps the exact bytes of its file's name (a GBK name too).
    for (const QString &a : playerArguments(route, path, opt, windowId))
        args << nativepath::toBytes(a);

    const engineproc::Spawned child = engineproc::spawn(args, command.child, output.child);
    command.closeChild();
    output.closeChild();
    if (child.noProcess) {
        tdlog::write(QStringLiteral("Unable to start the player"));
        disposeNotifier();
        closeChannels();
        delete m_video;
        m_video = nullptr;
        return false;
    }
    // A program that could not be executed is a player that ended at once:
    // the watch reports it like any other end.
    m_running = true;
    m_pid = child.pid > 0 ? child.pid : 0;
    m_childLive = child.pid > 0;
    if (m_endAtOnce) {
        if (m_childLive)
            m_exitWatch->watch(m_pid);
        else   // reported as soon as this start has returned
            QMetaObject::invokeMethod(this, &Engine::checkEnded, Qt::QueuedConnection);
    }

    if (route != Route::Video) {
        if (opt.supercpu)
            runShell("/sbin/insmod oc.o");
        if (!isRunning())
            return false;
        m_videoMode = false;
        m_quitVideo = false;
    } else {
        if (!isRunning()) {
            delete m_video;   // never shown
            m_video = nullptr;
            return false;
        }
        runShell("./lcdsleep 0");
        if (opt.supercpu)
            runShell("/sbin/insmod oc.o");
        showVideo();
        m_videoMode = true;
        m_quitVideo = false;
    }
    m_lengthRequest = true;
    m_freshStart = true;
    return isRunning();
}

bool Engine::openChannels(engineproc::SocketPair &command, engineproc::SocketPair &output)
{
    if (!command.open()) {
        tdlog::write(QStringLiteral("Unable to create send socket pair"));
        return false;
    }
    if (!output.open()) {
        tdlog::write(QStringLiteral("Unable to create recv socket pair"));
        command.closeEngine();
        command.closeChild();
        return false;
    }
    m_sendFd = command.engine;
    m_recvFd = output.engine;
    engineproc::setNonBlocking(m_recvFd);
    m_notifier = new QSocketNotifier(m_recvFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this,
            [this](QSocketDescriptor fd) { sltSocketData(int(fd)); });
    return true;
}

void Engine::showVideo()
{
    if (!m_video)
        m_video = new VideoPlayer(nullptr, this);
    if (m_keyFilter)
        connect(m_keyFilter, &EventHandler::onKeyPress, m_video, &VideoPlayer::sltKeyPress);
    if (QWidget *window = qobject_cast<QWidget *>(parent()))
        window->hide();
    m_video->showFullScreen();
    if (m_keyFilter)
        m_keyFilter->setSwallow(true);
}

void Engine::stop()
{
    const OptionConfig config;
    const bool supercpu = readKey(config, Keys::Supercpu);

    send(QStringLiteral("quit"));
    terminate();
    m_exitWatch->clear();
    // The player has a moment to obey "quit" before it is ended by force.
    if (m_childLive) {
        m_childLive = false;
        endChild(m_pid);
    }
    disposeNotifier();
    closeChannels();

    if (m_video) {
        // Cleared first: hiding the surface takes its focus, and the
        // receivers of onNeedGUI, both come back into stop().
        VideoPlayer *surface = m_video;
        m_video = nullptr;
        if (m_keyFilter)
            disconnect(m_keyFilter, &EventHandler::onKeyPress, surface, &VideoPlayer::sltKeyPress);
        surface->hide();
        surface->deleteLater();   // stop() may run inside one of its handlers
        emit onNeedGUI();
        runShell("./lcdsleep -r");
        if (supercpu)
            runShell("/sbin/rmmod oc.o");
    }
    if (m_keyFilter)
        m_keyFilter->setSwallow(false);
    m_running = false;
}

void Engine::terminate()
{
    send(QStringLiteral("quit"));
}

void Engine::quitvideo()
{
    m_quitVideo = true;
    send(QStringLiteral("quit"));
}

bool Engine::isRunning()
{
    return m_running && childAlive();
}

bool Engine::childAlive()
{
    if (m_childLive && engineproc::reapNoHang(m_pid)) {
        m_childLive = false;
        endChild(m_pid);   // what it left running in its group
    }
    return m_childLive;
}

void Engine::killPlayers()
{
    if (m_running)
        stop();
    endAllNow();
}

void Engine::send(const QString &cmd)
{
    if (m_sendFd >= 0) {
        const QByteArray line = cmd.toLatin1() + '\n';
        // Never blocks: a player that stops reading loses the command like
        // one that has gone.
        ssize_t r;
        do {
            r = ::send(m_sendFd, line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (r < 0 && errno == EINTR);
    }
    fixSound();
}

void Engine::pause()
{
    send(QStringLiteral("pause"));
}

void Engine::seek(int type, int value)
{
    send(QStringLiteral("seek %1 %2").arg(value).arg(type));
}

void Engine::fixSound()
{
    m_soundFixPending = true;
    hooks->fixSound(0);
}

void Engine::runFullSoundFix()
{
    const OptionConfig config;
    hooks->fixSound(0);
    hooks->tdFixSound(readKey(config, Keys::Tsound) ? 0 : 60);
}

void Engine::sltSocketData(int)
{
    char buf[1024];
    bool closed = false;
    // stop() from inside parse() closes the descriptor, which ends the loop.
    for (int i = 0; i < MaxReadsPerActivation && m_recvFd >= 0; ++i) {
        const ssize_t n = ::read(m_recvFd, buf, 1023);
        if (n > 0) {
            parse(QString::fromLatin1(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if ((n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) && m_notifier) {
            // The player closed its output: nothing more can come, and a
            // notifier left on would report the end again and again.
            m_notifier->setEnabled(false);
            closed = true;
        }
        break;
    }
    if (m_soundFixPending) {
        m_soundFixPending = false;
        runFullSoundFix();
    }
    // A player closes its output as it exits; if it has gone already, the
    // next item need not wait for anything else. Last: it may start one.
    if (closed && m_endAtOnce)
        checkEnded();
}

void Engine::parse(const QString &text)
{
    const QStringList lines = m_parser.feed(text);
    for (const QString &line : lines)
        handleLine(line);
}

void Engine::handleLine(const QString &line)
{
    if (hooks->phoneInCall() == 1)
        stop();

    const LineInfo info = classifyLine(line);
    if (info.kind == LineKind::StartingPlayback || info.kind == LineKind::Ok) {
        m_playbackBegan = true;
        if (!m_videoMode)
            emit ontimeout();
        hooks->fixSound(0);
    }
    // The first line of a new player's output runs the full sound fix.
    if (m_freshStart) {
        m_soundFixPending = true;
        m_freshStart = false;
    }
    // An answer about the position is asked for while a video may be
    // paused: a plain command sent back would let it play on.
    if (m_lengthRequest && info.kind != LineKind::Position) {
        m_lengthRequest = false;
        send(QStringLiteral("get_time_length"));
    }
    if (info.kind == LineKind::Length)
        m_parser.setLength(info.length);
    if (info.kind == LineKind::Position)
        m_parser.setPosition(info.position);
}

void Engine::sltTimer()
{
    checkEnded();
    m_lengthRequest = true;
}

void Engine::checkEnded()
{
    if (m_running && !isRunning()) {
        m_running = false;
        stop();
        if (!m_quitVideo)
            emit onQuit();
    }
}

void Engine::disposeNotifier()
{
    if (!m_notifier)
        return;
    // Off before its descriptor is closed; deleted later because this may
    // run inside the notifier's own signal.
    m_notifier->setEnabled(false);
    m_notifier->disconnect(this);
    m_notifier->deleteLater();
    m_notifier = nullptr;
}

void Engine::closeChannels()
{
    engineproc::closeFd(m_sendFd);
    engineproc::closeFd(m_recvFd);
}

void Engine::endChild(pid_t pid)
{
    const qint64 now = nowMs();
    Ending e{pid, now + QuitGraceMs, now + QuitGraceMs + TermGraceMs, false, 0};
    if (engineproc::reapNoHang(pid)) {
        // The player has gone; what it started in its process group (a
        // background child) has no one left to end it and goes now.
        if (!engineproc::groupAlive(pid))
            return;
        e = Ending{pid, now, now + TermGraceMs, true, 0};
    }
    m_ending << e;
    if (!m_reaper->isActive())
        m_reaper->start();
}

// Reaps the player and checks its group; true when nothing of it is left.
bool Engine::endingDone(Ending &e)
{
    if (!e.reaped && engineproc::reapNoHang(e.pid)) {
        e.reaped = true;
        // Its group had the time the player had; the rest goes at once.
        const qint64 now = nowMs();
        if (e.termAt > now) {
            e.termAt = now;
            e.killAt = now + TermGraceMs;
        }
    }
    if (!e.reaped)
        return false;
    if (!engineproc::groupAlive(e.pid))
        return true;
    // Something that SIGKILL does not end (a zombie no one reaps, a
    // process in the kernel) is left to the system after a while.
    return e.giveUpAt && nowMs() >= e.giveUpAt;
}

void Engine::sltReap()
{
    const qint64 now = nowMs();
    for (int i = m_ending.size() - 1; i >= 0; --i) {
        Ending &e = m_ending[i];
        if (endingDone(e)) {
            m_ending.removeAt(i);
        } else if (now >= e.killAt) {
            signalEnding(e, SIGKILL);
            if (!e.giveUpAt)
                e.giveUpAt = now + GiveUpMs;
        } else if (e.termAt && now >= e.termAt) {
            signalEnding(e, SIGTERM);
            e.termAt = 0;
        }
    }
    if (m_ending.isEmpty())
        m_reaper->stop();
}

void Engine::endAllNow()
{
    // Bounded: a short wait for "quit" to be obeyed, then SIGTERM, then
    // SIGKILL, which a child cannot refuse.
    auto waitAll = [this](int ms) {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            for (int i = m_ending.size() - 1; i >= 0; --i) {
                if (endingDone(m_ending[i]))
                    m_ending.removeAt(i);
            }
            if (m_ending.isEmpty() || deadline.hasExpired())
                return;
            QThread::msleep(5);
        }
    };
    auto signalAll = [this](int sig) {
        for (const Ending &e : std::as_const(m_ending))
            signalEnding(e, sig);
    };
    waitAll(300);
    signalAll(SIGTERM);
    waitAll(TermGraceMs);
    signalAll(SIGKILL);
    waitAll(1000);
    // Whatever is still left is followed by the reaper as before.
    if (m_ending.isEmpty())
        m_reaper->stop();
    else
        m_reaper->start();
}

void Engine::signalEnding(const Ending &e, int sig)
{
    // Once the player is reaped its pid may be reused: only its group,
    // which keeps the number taken while anything is in it, is signalled.
    if (e.reaped)
        engineproc::signalGroup(e.pid, sig);
    else
        engineproc::signalChild(e.pid, sig);
}
