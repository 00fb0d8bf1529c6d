// The media controls on a private session bus: the methods drive the window
// through its own buttons' paths, the properties read what the window shows,
// PropertiesChanged and Seeked follow every change; with no bus the program
// runs on as before.

#include "app/appfixture.h"

#include "engine/engine.h"
#include "files/myplaylist.h"
#include "app/idmenu.h"
#include "mpris/mpris.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

using appfixture::App;

namespace {

const char Service[] = "org.mpris.MediaPlayer2.tunedeck";
const char RootIface[] = "org.mpris.MediaPlayer2";
const char PlayerIface[] = "org.mpris.MediaPlayer2.Player";
const char PropsIface[] = "org.freedesktop.DBus.Properties";

// What a D-Bus reply or signal carries, unwrapped: nested maps come as
// QDBusArgument.
QVariant plain(const QVariant &v)
{
    // A variant may hold another variant, so the content goes through plain() again until no
    // wrapper is left.
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        return plain(v.value<QDBusVariant>().variant());
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        // currentType() only looks at what comes next and takes nothing out, so the cast that
        // follows still reads the whole value.
        if (arg.currentType() == QDBusArgument::MapType) {
            QVariantMap map = qdbus_cast<QVariantMap>(arg);
            // The values of a nested map can be wrapped as well, as in the Metadata map inside a
            // Get reply, so each one is unwrapped in place.
            for (auto it = map.begin(); it != map.end(); ++it)
                it.value() = plain(it.value());
            return map;
        }
        // Arrays are read as lists of strings, which suits SupportedMimeTypes and
        // SupportedUriSchemes. An argument that is neither map nor array falls through and is
        // returned still wrapped.
        if (arg.currentType() == QDBusArgument::ArrayType)
            return qdbus_cast<QStringList>(arg);
    }
    return v;
}

} // namespace

// Records the signals a client of the bus sees.
class Listener : public QObject
{
    Q_OBJECT

public:
    // One entry per PropertiesChanged message in order of arrival: the interface it names and its
    // unwrapped values. Tests also count the entries to see whether changes were joined into one
    // message.
    QList<QPair<QString, QVariantMap>> changes;
    // Positions from Seeked, in microseconds.
    QList<qlonglong> seeks;

    // The last value a PropertiesChanged gave the property, or null.
    QVariant lastChange(const QString &name) const
    {
        // Goes from the newest message to the oldest and passes over those without the property,
        // so a later Volume message does not hide an earlier Metadata one. A null result is how
        // tests see that nothing was announced.
        for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
            if (it->second.contains(name))
                return it->second.value(name);
        }
        return QVariant();
    }

public slots:
    // The parameter types must stay in step with the SLOT() text in listen(), which is matched at
    // run time. The third argument, the list of invalidated properties, is not recorded.
    void propertiesChanged(const QString &iface, const QVariantMap &props, const QStringList &)
    {
        QVariantMap unwrapped;
        for (auto it = props.cbegin(); it != props.cend(); ++it)
            unwrapped.insert(it.key(), plain(it.value()));
        changes.append({iface, unwrapped});
    }
    void seeked(qlonglong position) { seeks.append(position); }
};

class TestMpris : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // A fixed date keeps what the window does from depending on the day the test runs.
    void init() { MainWindow::today = [] { return QDate(2026, 3, 14); }; }

    void propertiesAtStart();
    void methodsDriveTheButtons_data();
    void methodsDriveTheButtons();
    void stopInMiniModeIsTheStopButton();
    void nextAndPreviousChangeTheItem();
    void seek_data();
    void seek();
    void setPosition_data();
    void setPosition();
    void volumeThroughTheVolumePath_data();
    void volumeThroughTheVolumePath();
    void volumeKeysAreAnnounced();
    void shuffleIsTheRandomOption();
    void openUriPlaysListedFilesOnly();
    void quitEndsThePlayer();
    void secondCopyTakesAnInstanceName();
    void noBusChangesNothing();
    void playerctlDrivesThePlayer();

private:
    // A window with three songs listed, the playing stand-in player and the
    // media controls offered on the private bus.
    struct Player
    {
        // Songs and player are set up before the window opens, and offer() needs the window that
        // open() returns. The result can be null, so each test that builds a Player checks mpris
        // before using it.
        Player() : app(appfixture::mediaOptions())
        {
            app.addMedia({"a.mp3", "b.mp3", "c.mp3"});
            app.setPlayer(appfixture::playingPlayer);
            w = app.open();
            mpris = Mpris::offer(w, QDBusConnection::sessionBus());
        }
        // Plays the row the way the window does it, by selecting it first. The running second
        // timer is the sign that playback has really begun; false means it did not within 10
        // seconds.
        bool startRow(int row)
        {
            w->playList->setCurrentRow(row);
            w->sltPlay();
            return QTest::qWaitFor([&] { return w->secondTimer->isActive(); }, 10000);
        }
        // Waits until the length is known to the window (after a tick).
        bool lengthKnown()
        {
            // 215 is the song length in seconds; the same length shows up on the bus as 215000000
            // microseconds.
            return QTest::qWaitFor([&] { return w->trackLength == 215; }, 10000);
        }
        // The first row plays, its length known, the counter held at the
        // given second.
        bool heldAt(int seconds)
        {
            // The order matters: the length only arrives while the timer ticks, so the timer may
            // be stopped only after lengthKnown(). With no more ticks, the second written here
            // stays put, and seek results can be compared exactly.
            if (!startRow(0) || !lengthKnown())
                return false;
            w->secondTimer->stop();
            w->elapsedSeconds = seconds;
            return true;
        }
        // Declared before the two pointers, which Player itself never deletes.
        App app;
        MainWindow *w = nullptr;
        Mpris *mpris = nullptr;
    };

    QDBusMessage call(const char *iface, const QString &method, const QVariantList &args = {});
    // Returns a null QVariant when the reply is an error or carries no value.
    QVariant property(const char *iface, const QString &name);
    QDBusMessage setProperty(const char *iface, const QString &name, const QVariant &value);
    // A listener connected to the signals of the object on the bus.
    void listen(Listener &l);
    // Lets queued PropertiesChanged reach the listener.
    void settle() { QTest::qWait(200); }

    // The private bus; it runs from initTestCase() to cleanupTestCase() and is shared by all tests
    // here.
    QProcess m_daemon;
    QString m_address;
    // The client's side of the bus, apart from the connection the player uses. It is held by
    // pointer because it can only be made once the daemon's address is known.
    std::unique_ptr<QDBusConnection> m_client;
};

void TestMpris::initTestCase()
{
    // Skipping in initTestCase() skips every test of the class, including those that need no tool
    // but the bus.
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        QSKIP("dbus-daemon is not installed");
    // The bus goes with this test, even when the test dies.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With --nofork the process started here stays the daemon itself, so terminate() in
    // cleanupTestCase() reaches it. The address is printed on standard output, where the next
    // lines read it.
    m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    QVERIFY(m_daemon.waitForStarted(10000));
    // Waits for a complete line, so the address cannot be read cut in half.
    QVERIFY(QTest::qWaitFor([&] { return m_daemon.canReadLine(); }, 10000));
    m_address = QString::fromLatin1(m_daemon.readLine().trimmed());
    QVERIFY(!m_address.isEmpty());
    // The program's side takes the session bus, as it does outside tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());
    // sessionBus() connects on its first use and keeps that connection, so the address has to be
    // in the environment before this call.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // A connection under its own name: sessionBus() would return the very connection the service
    // sits on, and calls would not cross the bus as another program's do.
    m_client = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_address, QStringLiteral("client")));
    QVERIFY(m_client->isConnected());
}

void TestMpris::cleanupTestCase()
{
    // The handle goes first, then the named connection behind it is closed, and only then the
    // daemon is stopped.
    m_client.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    // Not running when initTestCase() skipped for want of dbus-daemon, in which case there is
    // nothing to stop.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        // Collects the process after a kill as well; after a normal end it returns at once.
        m_daemon.waitForFinished(5000);
    }
}

// Service and client share this thread: calls are made without blocking
// it, so the service side answers meanwhile.
QDBusMessage TestMpris::call(const char *iface, const QString &method, const QVariantList &args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(Service, Mpris::objectPath, iface, method);
    m.setArguments(args);
    // The call's own limit of 10 seconds lies below the 15 seconds waited next, so a service that
    // does not answer normally yields an error reply. The empty message returned below is left for
    // the case where not even that arrives.
    QDBusPendingCall pending = m_client->asyncCall(m, 10000);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 15000))
        return QDBusMessage();
    return pending.reply();
}

QVariant TestMpris::property(const char *iface, const QString &name)
{
    // Properties are read through the standard Get method with interface and name, as an outside
    // client reads them, so the adaptor's registration is tested along with the value.
    const QDBusMessage reply = call(PropsIface, "Get", {QString(iface), name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return plain(reply.arguments().first());
}

QDBusMessage TestMpris::setProperty(const char *iface, const QString &name, const QVariant &value)
{
    // Set expects its third argument as a variant; a bare double or bool would give the message
    // another signature. The reply is returned so that callers can tell success from an error.
    return call(PropsIface, "Set", {QString(iface), name, QVariant::fromValue(QDBusVariant(value))});
}

void TestMpris::listen(Listener &l)
{
    // The empty service name accepts signals from any sender; object path, interface and signal
    // name select the right ones. This way the listener need not know which bus name the player
    // got.
    QVERIFY(m_client->connect(QString(), Mpris::objectPath, PropsIface, "PropertiesChanged", &l,
                              SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(m_client->connect(QString(), Mpris::objectPath, PlayerIface, "Seeked", &l,
                              SLOT(seeked(qlonglong))));
}

void TestMpris::propertiesAtStart()
{
    Player p;
    QVERIFY(p.mpris);
    QCOMPARE(p.mpris->serviceName(), QString(Service));

    QCOMPARE(property(RootIface, "Identity").toString(), QString("tunedeck"));
    QCOMPARE(property(RootIface, "DesktopEntry").toString(), QString("tunedeck"));
    QCOMPARE(property(RootIface, "CanQuit").toBool(), true);
    QCOMPARE(property(RootIface, "CanRaise").toBool(), true);
    QCOMPARE(property(RootIface, "HasTrackList").toBool(), false);
    QCOMPARE(property(RootIface, "SupportedUriSchemes").toStringList(), QStringList{"file"});
    const QStringList types = property(RootIface, "SupportedMimeTypes").toStringList();
    QVERIFY2(types.contains("audio/mpeg"), qPrintable(types.join(' ')));
    QVERIFY(types.contains("video/mp4"));

    // Three songs are listed but none has been played, so there is no item to describe and the map
    // is empty.
    QCOMPARE(property(PlayerIface, "PlaybackStatus").toString(), QString("Stopped"));
    QCOMPARE(property(PlayerIface, "Metadata").toMap(), QVariantMap());
    QCOMPARE(property(PlayerIface, "Position").toLongLong(), 0);
    QCOMPARE(property(PlayerIface, "Rate").toDouble(), 1.0);
    QCOMPARE(property(PlayerIface, "MinimumRate").toDouble(), 1.0);
    QCOMPARE(property(PlayerIface, "MaximumRate").toDouble(), 1.0);
    QCOMPARE(property(PlayerIface, "CanControl").toBool(), true);
    QCOMPARE(property(PlayerIface, "CanPlay").toBool(), true);
    QCOMPARE(property(PlayerIface, "CanGoNext").toBool(), true);
    QCOMPARE(property(PlayerIface, "CanGoPrevious").toBool(), true);
    // Pausing and seeking need a running player, unlike Next and Previous, which are offered while
    // stopped. methodsDriveTheButtons() checks that CanPause turns true once a song plays.
    QCOMPARE(property(PlayerIface, "CanPause").toBool(), false);
    QCOMPARE(property(PlayerIface, "CanSeek").toBool(), false);

    // The rate is the player's own and stays.
    setProperty(PlayerIface, "Rate", 2.0);
    // The answer to Set is not checked; what counts is that the value reads the same afterwards.
    QCOMPARE(property(PlayerIface, "Rate").toDouble(), 1.0);
}

void TestMpris::methodsDriveTheButtons_data()
{
    QTest::addColumn<QString>("before");   // "Stopped", "Playing" or "Paused"
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("pauses");       // "pause" commands the method sends
    QTest::addColumn<int>("starts");       // players the method starts

    QTest::newRow("Play when stopped") << "Stopped" << "Play" << "Playing" << 0 << 1;
    // No command may be sent here: "pause" is a toggle for the player, so one sent while playing
    // would pause the song.
    QTest::newRow("Play when playing") << "Playing" << "Play" << "Playing" << 0 << 0;
    // Resuming is done by the same toggle, hence one "pause" and no new player process.
    QTest::newRow("Play when paused") << "Paused" << "Play" << "Playing" << 1 << 0;
    QTest::newRow("Pause when playing") << "Playing" << "Pause" << "Paused" << 1 << 0;
    QTest::newRow("Pause when paused") << "Paused" << "Pause" << "Paused" << 0 << 0;
    QTest::newRow("Pause when stopped") << "Stopped" << "Pause" << "Stopped" << 0 << 0;
    QTest::newRow("PlayPause when stopped") << "Stopped" << "PlayPause" << "Playing" << 0 << 1;
    QTest::newRow("PlayPause when playing") << "Playing" << "PlayPause" << "Paused" << 1 << 0;
    QTest::newRow("PlayPause when paused") << "Paused" << "PlayPause" << "Playing" << 1 << 0;
    // Stopping shows up neither as a "pause" nor as a start, so both counts stay 0.
    QTest::newRow("Stop when playing") << "Playing" << "Stop" << "Stopped" << 0 << 0;
    QTest::newRow("Stop when paused") << "Paused" << "Stop" << "Stopped" << 0 << 0;
}

void TestMpris::methodsDriveTheButtons()
{
    QFETCH(QString, before);
    QFETCH(QString, method);
    QFETCH(QString, after);
    QFETCH(int, pauses);
    QFETCH(int, starts);

    Player p;
    QVERIFY(p.mpris);
    // Selected even for the stopped rows, so that Play and PlayPause have an item to start.
    p.w->playList->setCurrentRow(1);
    if (before != "Stopped")
        QVERIFY(p.startRow(1));
    if (before == "Paused") {
        p.w->sltbtn1();
        // The command has to be in the player's log before the counts below are taken; otherwise
        // it could arrive later and be charged to the method under test.
        QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().count("pause\n") == 1, 10000);
    }
    QCOMPARE(property(PlayerIface, "PlaybackStatus").toString(), before);
    Listener l;
    listen(l);
    // Counts are compared as differences, since the setup leaves its own traces. For "Play when
    // paused" the log already holds one "pause", the method adds the second, and 2 - 1 gives the
    // expected 1.
    const int startsBefore = p.app.starts();
    const int pausesBefore = int(p.app.commands().count("pause\n"));

    const QDBusMessage reply = call(PlayerIface, method);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);

    QCOMPARE(property(PlayerIface, "PlaybackStatus").toString(), after);
    // An expected 0 passes here at once, before anything superfluous could show up. The same two
    // comparisons are therefore repeated after settle(), where an extra start or command would be
    // seen.
    QTRY_COMPARE_WITH_TIMEOUT(p.app.starts() - startsBefore, starts, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(int(p.app.commands().count("pause\n")) - pausesBefore, pauses, 10000);
    settle();
    QCOMPARE(p.app.starts() - startsBefore, starts);
    QCOMPARE(int(p.app.commands().count("pause\n")) - pausesBefore, pauses);

    // The window shows what the button would have left: the pause image
    // while a player runs, the play image once stopped; the row icon.
    p.w->repaintAll();
    // The pixel lies on the play button, and its colour tells which skin image was drawn there.
    QCOMPARE(p.app.shot().pixelColor(40, 310),
             testskin::colorOf(after == "Stopped" ? "play_up.png" : "pause_up.png"));
    // Looked at only while a player runs, as it tells playing from paused and not whether anything
    // plays.
    if (after != "Stopped")
        QCOMPARE(p.w->playingNotPaused, after == "Playing");
    QCOMPARE(property(PlayerIface, "CanPause").toBool(), after != "Stopped");

    // Clients hear of a change of state, and only of a change.
    if (after != before) {
        QTRY_COMPARE_WITH_TIMEOUT(l.lastChange("PlaybackStatus").toString(), after, 10000);
        // The message must name the Player interface, not the root one, or clients would file the
        // property in the wrong place.
        QCOMPARE(l.changes.last().first, QString(PlayerIface));
    } else {
        // settle() has already run, so a needless message would have been recorded by now.
        QVERIFY(l.lastChange("PlaybackStatus").isNull());
    }
}

void TestMpris::stopInMiniModeIsTheStopButton()
{
    Player p;
    QVERIFY(p.mpris);
    p.w->enterMiniMode();
    QVERIFY(p.startRow(0));
    QCOMPARE(call(PlayerIface, "Stop").type(), QDBusMessage::ReplyMessage);
    // Checked without waiting: the player has ended by the time the reply is in.
    QVERIFY(!p.w->engine->isRunning());
    // The strip's play button as the stop button leaves it.
    QCOMPARE(p.app.shot().pixelColor(60, 10), testskin::colorOf("m_play_dn.png"));
}

void TestMpris::nextAndPreviousChangeTheItem()
{
    Player p;
    QVERIFY(p.mpris);
    QVERIFY(p.startRow(0));
    QVERIFY(p.lengthKnown());
    settle();   // the length's own message goes by
    Listener l;
    listen(l);

    QVariantMap meta = property(PlayerIface, "Metadata").toMap();
    QCOMPARE(meta.value("xesam:title").toString(), QString("a"));
    // Lengths on the bus are in microseconds: 215 s x 1000000 = 215000000.
    QCOMPARE(meta.value("mpris:length").toLongLong(), 215000000LL);
    // The track id ends in the row number, counted from 0, so it changes with the item;
    // SetPosition relies on it.
    QCOMPARE(meta.value("mpris:trackid").value<QDBusObjectPath>().path(),
             QString("/org/tunedeck/track/0"));
    QCOMPARE(meta.value("xesam:url").toString(),
             QUrl::fromLocalFile(p.w->playList->itemPath(0)).toString());

    QCOMPARE(call(PlayerIface, "Next").type(), QDBusMessage::ReplyMessage);
    // The row has moved by the time the reply arrives; only the start of the new player, below,
    // needs waiting for.
    QCOMPARE(p.w->playingRow, 1);
    QTRY_VERIFY_WITH_TIMEOUT(p.w->secondTimer->isActive(), 10000);
    // One message for the next item: no stop in between is announced.
    QTRY_VERIFY_WITH_TIMEOUT(!l.lastChange("Metadata").isNull(), 10000);
    meta = l.lastChange("Metadata").toMap();
    QCOMPARE(meta.value("xesam:title").toString(), QString("b"));
    QCOMPARE(meta.value("mpris:trackid").value<QDBusObjectPath>().path(),
             QString("/org/tunedeck/track/1"));
    // From playing one item to playing the next the status stays "Playing", and a passing
    // "Stopped" would have been recorded by the listener.
    QVERIFY(l.lastChange("PlaybackStatus").isNull());
    QCOMPARE(property(PlayerIface, "PlaybackStatus").toString(), QString("Playing"));
    // Its length comes with the player's answer, not from the item before.
    QVERIFY(!l.changes.first().second.value("Metadata").toMap().contains("mpris:length"));
    // A second Metadata message follows once the new player has told its length. The title is
    // compared again afterwards to show that the length was added to "b" and not to another item.
    QTRY_COMPARE_WITH_TIMEOUT(l.lastChange("Metadata").toMap().value("mpris:length").toLongLong(),
                              215000000LL, 10000);
    QCOMPARE(l.lastChange("Metadata").toMap().value("xesam:title").toString(), QString("b"));

    // Drops the messages about "b", so what is found from here on was caused by Previous.
    l.changes.clear();
    QCOMPARE(call(PlayerIface, "Previous").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(p.w->playingRow, 0);
    QTRY_COMPARE_WITH_TIMEOUT(l.lastChange("Metadata").toMap().value("xesam:title").toString(),
                              QString("a"), 10000);
    // Previous on the first row stops, as the button does.
    QCOMPARE(call(PlayerIface, "Previous").type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(l.lastChange("PlaybackStatus").toString(), QString("Stopped"), 10000);
    // After this stop no row is current, which the window marks with -1.
    QCOMPARE(p.w->currentRow, -1);
}

void TestMpris::seek_data()
{
    QTest::addColumn<qlonglong>("offset");
    QTest::addColumn<QString>("command");   // empty: no seek
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("row");           // the row playing afterwards

    // Every row starts with the counter held at 20 s, so 20 + 10 = 30. In the command the last
    // number is 0 for a move relative to the present place and 2 for an absolute one.
    QTest::newRow("forward 10 s") << 10000000LL << "seek 10 0" << 30 << 0;
    QTest::newRow("back 5 s") << -5000000LL << "seek -5 0" << 15 << 0;
    // The player takes whole seconds: 2.6 s is rounded to 3, and 20 + 3 = 23.
    QTest::newRow("rounded to seconds") << 2600000LL << "seek 3 0" << 23 << 0;
    // 20 - 60 would be -40, so the target is held at 0 and sent as an absolute seek.
    QTest::newRow("before the start") << -60000000LL << "seek 0 2" << 0 << 0;
    // 0.4 s rounds to 0: no command goes out, the counter stays at 20 and no Seeked is sent.
    QTest::newRow("below half a second") << 400000LL << QString() << 20 << 0;
    // 20 + 300 = 320 lies beyond the 215 s of the song, which acts like Next. The elapsed value in
    // this row is not compared, as seek() returns once the row is right.
    QTest::newRow("past the end: next item") << 300000000LL << QString() << 0 << 1;
}

void TestMpris::seek()
{
    QFETCH(qlonglong, offset);
    QFETCH(QString, command);
    QFETCH(int, elapsed);
    QFETCH(int, row);

    Player p;
    QVERIFY(p.mpris);
    QVERIFY(p.heldAt(20));
    // Position follows the window's counter: 20 s are 20000000 microseconds.
    QCOMPARE(property(PlayerIface, "Position").toLongLong(), 20000000LL);
    Listener l;
    listen(l);

    QCOMPARE(call(PlayerIface, "Seek", {offset}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(p.w->playingRow, row);
    if (row != 0)
        return;
    QCOMPARE(p.w->elapsedSeconds, elapsed);
    QCOMPARE(property(PlayerIface, "Position").toLongLong(), qlonglong(elapsed) * 1000000);
    // Absence can only be checked after some time has passed, hence settle() before looking at the
    // log and the signals.
    if (command.isEmpty()) {
        settle();
        QVERIFY(!p.app.commands().contains("seek"));
        QVERIFY(l.seeks.isEmpty());
        return;
    }
    // The line end is part of the search, so the command must finish there and cannot be the
    // beginning of a longer one.
    QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().contains(command.toLatin1() + '\n'), 10000);
    // The whole list is compared, so a second Seeked would fail. The signal carries the new
    // position, not the offset: 10 s forward from 20 gives 30000000.
    QTRY_COMPARE_WITH_TIMEOUT(l.seeks, QList<qlonglong>{qlonglong(elapsed) * 1000000}, 10000);
}

void TestMpris::setPosition_data()
{
    QTest::addColumn<QString>("track");
    QTest::addColumn<qlonglong>("position");
    QTest::addColumn<bool>("moves");

    QTest::newRow("100 s") << "/org/tunedeck/track/0" << 100000000LL << true;
    QTest::newRow("the start") << "/org/tunedeck/track/0" << 0LL << true;
    // The end itself is still a valid position; 216 s, one second more, is ignored.
    QTest::newRow("the end") << "/org/tunedeck/track/0" << 215000000LL << true;
    // The id names row 2 while row 0 plays. A client that has not yet heard of a change of item
    // must not move the new one.
    QTest::newRow("another item") << "/org/tunedeck/track/2" << 100000000LL << false;
    QTest::newRow("negative") << "/org/tunedeck/track/0" << -1000000LL << false;
    QTest::newRow("past the end") << "/org/tunedeck/track/0" << 216000000LL << false;
}

void TestMpris::setPosition()
{
    QFETCH(QString, track);
    QFETCH(qlonglong, position);
    QFETCH(bool, moves);

    Player p;
    QVERIFY(p.mpris);
    QVERIFY(p.heldAt(20));
    Listener l;
    listen(l);

    // The id has to travel as an object path; a plain string would give the call a different
    // signature from the one SetPosition has.
    const QDBusMessage reply = call(PlayerIface, "SetPosition",
                                    {QVariant::fromValue(QDBusObjectPath(track)), position});
    // A request that is ignored still gets an ordinary reply, not an error, so this holds for all
    // rows.
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    if (!moves) {
        settle();
        QCOMPARE(p.w->elapsedSeconds, 20);
        QVERIFY(!p.app.commands().contains("seek"));
        QVERIFY(l.seeks.isEmpty());
        return;
    }
    // 100000000 microseconds become 100, so the command looked for is "seek 100 2".
    const int seconds = int(position / 1000000);
    QCOMPARE(p.w->elapsedSeconds, seconds);
    // The absolute seek the knob sends, at once, and nothing left pending.
    QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().contains(QString("seek %1 2\n").arg(seconds).toLatin1()),
                             10000);
    QVERIFY(!p.w->seekPending);
    QTRY_COMPARE_WITH_TIMEOUT(l.seeks, QList<qlonglong>{position}, 10000);
}

void TestMpris::volumeThroughTheVolumePath_data()
{
    QTest::addColumn<double>("set");
    QTest::addColumn<int>("stored");

    // The stored volume runs from 0 to 80 and the bus value from 0.0 to 1.0, so 0.25 x 80 = 20.
    QTest::newRow("a quarter") << 0.25 << 20;
    QTest::newRow("full") << 1.0 << 80;
    // Values outside the range are held at its ends: 1.5 is stored as 80, and -0.5 in the next row
    // as 0.
    QTest::newRow("above full") << 1.5 << 80;
    QTest::newRow("below silence") << -0.5 << 0;
    // 0.33 x 80 = 26.4, stored as 26; the property then reads 26 / 80 = 0.325 and not the 0.33
    // that was set.
    QTest::newRow("rounded") << 0.33 << 26;
}

void TestMpris::volumeThroughTheVolumePath()
{
    QFETCH(double, set);
    QFETCH(int, stored);

    Player p;
    QVERIFY(p.mpris);
    // None of the rows ends at 40, so each of them is a real change that has to be announced.
    p.w->setStoredVolume(40);
    QCOMPARE(property(PlayerIface, "Volume").toDouble(), 0.5);
    Listener l;
    listen(l);

    QCOMPARE(setProperty(PlayerIface, "Volume", set).type(), QDBusMessage::ReplyMessage);
    {
        // A newly opened configuration shows what was saved, not merely what the window remembers.
        // The block ends its life before the test goes on.
        OptionConfig options;
        QCOMPARE(readKey(options, Keys::Volume), stored);
    }
    // The mixer got it, and the volume knob moved, as with the keys.
    QCOMPARE(def_volume, stored);
    // The knob moves one pixel for two steps of volume, starting at x = 156: 20 puts it at 166, 80
    // at 196.
    QCOMPARE(p.app.shot().pixelColor(stored / 2 + 156, 295),
             testskin::colorOf("play_position_0.png"));
    QCOMPARE(property(PlayerIface, "Volume").toDouble(), stored / 80.0);
    QTRY_COMPARE_WITH_TIMEOUT(l.lastChange("Volume").toDouble(), stored / 80.0, 10000);
}

void TestMpris::volumeKeysAreAnnounced()
{
    Player p;
    QVERIFY(p.mpris);
    p.w->setStoredVolume(40);
    Listener l;
    listen(l);
    // One key press changes the volume by 3: F11 goes from 40 up to 43.
    p.w->sltKeyPress(Qt::Key_F11);
    QTRY_COMPARE_WITH_TIMEOUT(l.lastChange("Volume").toDouble(), 43 / 80.0, 10000);
    p.w->sltKeyPress(Qt::Key_F12);
    // Sent right after the first press without returning to the event loop, so both steps fall
    // into one announcement: 43 - 3 - 3 = 37.
    p.w->sltKeyPress(Qt::Key_F12);
    // Two steps, one message with where they ended.
    QTRY_COMPARE_WITH_TIMEOUT(l.lastChange("Volume").toDouble(), 37 / 80.0, 10000);
    // One message for F11 and one for the two F12 presses; a message with the value 40 in between
    // would make it three.
    QCOMPARE(l.changes.size(), 2);
}

void TestMpris::shuffleIsTheRandomOption()
{
    Player p;
    QVERIFY(p.mpris);
    QCOMPARE(property(PlayerIface, "Shuffle").toBool(), false);
    Listener l;
    listen(l);
    QCOMPARE(setProperty(PlayerIface, "Shuffle", true).type(), QDBusMessage::ReplyMessage);
    {
        OptionConfig options;
        QVERIFY(readKey(options, Keys::Shuffle));
    }
    // Item 3 of the menu is the same option, and its check mark has to follow a change made over
    // the bus.
    QVERIFY(p.w->playOptionMenu->isItemChecked(3));
    QTRY_COMPARE_WITH_TIMEOUT(l.lastChange("Shuffle").toBool(), true, 10000);
    // Setting what is set keeps it.
    setProperty(PlayerIface, "Shuffle", true);
    QCOMPARE(property(PlayerIface, "Shuffle").toBool(), true);
    // The menu's own switch is announced too.
    emit p.w->playOptionMenu->activated(3);
    // Activating the item switches the option over, from the true set above to false.
    QTRY_COMPARE_WITH_TIMEOUT(l.lastChange("Shuffle").toBool(), false, 10000);
}

void TestMpris::openUriPlaysListedFilesOnly()
{
    Player p;
    QVERIFY(p.mpris);
    QVERIFY(p.startRow(0));
    const QString listed = QUrl::fromLocalFile(p.w->playList->itemPath(2)).toString();
    QCOMPARE(call(PlayerIface, "OpenUri", {listed}).type(), QDBusMessage::ReplyMessage);
    // The listed file is played in its own row; no entry is added for it.
    QCOMPARE(p.w->playingRow, 2);
    QTRY_VERIFY_WITH_TIMEOUT(p.w->secondTimer->isActive(), 10000);

    // This file exists but is not in the list, so its refusal shows that being listed is what
    // counts, not being readable.
    testutil::writeFile(p.app.dir.file("elsewhere/d.mp3"), "x");
    const QStringList refused = {
        QUrl::fromLocalFile(p.app.dir.file("elsewhere/d.mp3")).toString(),
        QUrl::fromLocalFile(p.app.dir.file("media/missing.mp3")).toString(),
        "http://example.invalid/a.mp3",
    };
    for (const QString &uri : refused) {
        // A refusal is an error reply, unlike the silent ignoring in setPosition(), and the song
        // in row 2 stays the playing one.
        const QDBusMessage reply = call(PlayerIface, "OpenUri", {uri});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QString("org.freedesktop.DBus.Error.NotSupported"));
        QCOMPARE(p.w->playingRow, 2);
    }
}

void TestMpris::quitEndsThePlayer()
{
    Player p;
    QVERIFY(p.mpris);
    QVERIFY(p.startRow(0));
    QCOMPARE(call(RootIface, "Quit").type(), QDBusMessage::ReplyMessage);
    // The player is asked to end with its own "quit" command. Both this and the end of the process
    // come after the reply, so they are waited for.
    QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().contains("quit\n"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!p.w->engine->isRunning(), 10000);
}

void TestMpris::secondCopyTakesAnInstanceName()
{
    // Another copy of the program holds the name.
    QVERIFY(m_client->registerService(Service));
    {
        // The block bounds the window's life: the last check of this test needs it gone.
        Player p;
        QVERIFY(p.mpris);
        // The fallback is the usual name plus ".instance" and the process id, for example
        // ".instance4321" for process 4321, which keeps several copies apart.
        QCOMPARE(p.mpris->serviceName(),
                 QString(Service) + ".instance" + QString::number(QCoreApplication::applicationPid()));
        QVERIFY(m_client->interface()->isServiceRegistered(p.mpris->serviceName()));
    }
    // The plain name must be free again for later tests, as playerctlDrivesThePlayer() addresses
    // the player by it.
    QVERIFY(m_client->unregisterService(Service));
    // The window's end gives the name back.
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->interface()->isServiceRegistered(
                                 QString(Service) + ".instance"
                                 + QString::number(QCoreApplication::applicationPid())),
                             10000);
}

void TestMpris::noBusChangesNothing()
{
    // Built by hand rather than as a Player, whose constructor would offer the controls on the
    // working bus.
    App app(appfixture::mediaOptions());
    app.addMedia({"a.mp3"});
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();
    // No socket exists at that path in the test's own folder, so the connection fails.
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + app.dir.file("no-bus"), QStringLiteral("none"));
    QVERIFY(!none.isConnected());
    QVERIFY(!Mpris::offer(w, none));
    // Qt keeps a connection under its name even when connecting failed, so it is removed by that
    // name.
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    const QList<QByteArray> lines = testutil::readFile(app.dir.file("log")).split('\n');
    // Exactly one line in the log: the failure is reported, and not repeated.
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [](const QByteArray &line) { return line.contains("Media controls"); }),
             1);
    // No half-made object may stay behind as a child of the window.
    QVERIFY(w->findChildren<Mpris *>().isEmpty());
    // The player works as before.
    w->sltbtn1();
    QTRY_VERIFY_WITH_TIMEOUT(w->secondTimer->isActive(), 10000);
}

void TestMpris::playerctlDrivesThePlayer()
{
    // This skips only the present test; the others do without the tool.
    if (QStandardPaths::findExecutable("playerctl").isEmpty())
        QSKIP("playerctl is not installed");
    Player p;
    QVERIFY(p.mpris);
    // Row 1 is "b", the title expected below, and leaves row 2 for "next".
    p.w->playList->setCurrentRow(1);
    // The tool runs while this thread serves its calls.
    const auto playerctl = [&](const QStringList &args) {
        QProcess tool;
        tool.start("playerctl", QStringList{"--player=tunedeck"} + args);
        // waitForFinished() would block this thread, which has to answer the tool's calls, and
        // both would wait for each other. Polling the state keeps the event loop running.
        const bool done = tool.waitForStarted(10000)
                          && QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; },
                                             20000);
        // "(hung)" equals none of the expected answers, so a tool that never ends fails the
        // comparison with a readable text.
        return done ? QString::fromUtf8(tool.readAllStandardOutput()).trimmed() : QString("(hung)");
    };
    QCOMPARE(playerctl({"status"}), QString("Stopped"));
    playerctl({"play"});
    // The tool may return before the song has started, and the title and status below belong to a
    // running player.
    QTRY_VERIFY_WITH_TIMEOUT(p.w->secondTimer->isActive(), 10000);
    QCOMPARE(playerctl({"status"}), QString("Playing"));
    QCOMPARE(playerctl({"metadata", "title"}), QString("b"));
    playerctl({"play-pause"});
    QCOMPARE(playerctl({"status"}), QString("Paused"));
    playerctl({"next"});
    QCOMPARE(p.w->playingRow, 2);
    playerctl({"stop"});
    QCOMPARE(playerctl({"status"}), QString("Stopped"));
}

// The tests open real windows and read pixels from them, so a GUI application object is needed.
QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
