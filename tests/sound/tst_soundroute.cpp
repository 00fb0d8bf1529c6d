// The sound route: the choice between the mixer and the player, the
// volume and filter options of a start, the equalizer's gains and the
// coalescing of the commands that a drag sends.

#include "sound/sound.h"
#include "sound/soundroute.h"
#include "common/testutil.h"
#include "engine/log.h"
#include "settings/keys.h"

#include <QElapsedTimer>
#include <QtTest>

#include <fcntl.h>

// The route's name in a failed comparison (found beside the route's type).
static char *toString(SoundRoute::Kind k)
{
    // The test library frees this string with delete[], so it has to be a copy made by qstrdup and
    // not the literal itself.
    return qstrdup(k == SoundRoute::Kind::Mixer ? "Mixer" : "Player");
}

namespace {

using Kind = SoundRoute::Kind;

// A device that opens or not and records the requests it gets.
struct Device
{
    // Returns a reference, so a test can set the value as well as read it. It outlives a test,
    // which is why init() sets it back to true.
    static bool &present()
    {
        static bool p = true;
        return p;
    }
    static QList<unsigned long> &requests()
    {
        static QList<unsigned long> r;
        return r;
    }
    // The comma expression sets errno and then yields -1, as a failed open would. Opening isn't
    // recorded, so an empty request list says nothing about opens.
    static int open(const char *, int) { return present() ? 9 : (errno = ENOENT, -1); }
    static int ioctl(int, unsigned long request, int *arg)
    {
        // Every request succeeds and answers 0xffff, a mask with the master volume's bit set, so a
        // volume write isn't held back.
        requests() << request;
        *arg = 0xffff;
        return 0;
    }
    static int close(int) { return 0; }
};
const MixerDevice device{&Device::open, &Device::ioctl, &Device::close};

constexpr unsigned long WriteVolume = 0xc0044d00UL;
constexpr unsigned long Write3D = 0xc0044df8UL;
constexpr unsigned long BassOn = 0xc0044de6UL;

// The remaining fields keep their defaults, on which the argument rows rely: a flat panel with the
// equalizer switched on.
SoundRoute::State playerState()
{
    SoundRoute::State s;
    s.kind = Kind::Player;
    return s;
}

} // namespace

class TestSoundRoute : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playerVolume_data();
    void playerVolume();
    void gains_data();
    void gains();
    void arguments_data();
    void arguments();
    void choice_data();
    void choice();
    void storedSettings();
    void commandsOnEachRoute();
    void coalescing();
    void filterAddedWhenMissing();
    void channelsWhilePlaying_data();
    void channelsWhilePlaying();

private:
    std::unique_ptr<testutil::TempAppDir> app;
    // The commands that reached the player, in order. The sender installed by init() fills the
    // list.
    QStringList sent;
    bool playerRuns = true;
};

void TestSoundRoute::init()
{
    // The folder comes first because the log path set next lies inside it, as do the settings that
    // the tests store.
    app = std::make_unique<testutil::TempAppDir>();
    tdlog::setLogPath(app->file("log"));
    setMixerDevice(&device);
    Device::present() = true;
    Device::requests().clear();
    sent.clear();
    playerRuns = true;
    // The route is a single shared object that outlives each test, while this sender holds a
    // pointer to the test object. That is why cleanup() takes it away again. Its return value
    // tells the route whether the command was accepted.
    SoundRoute::instance().setSender([this](const QString &c) {
        if (playerRuns)
            sent << c;
        return playerRuns;
    });
}

void TestSoundRoute::cleanup()
{
    // A forced route would otherwise carry over, and the unforced rows of choice() would no longer
    // depend on the device.
    SoundRoute::force(std::nullopt);
    SoundRoute::instance().setSender(nullptr);
    setMixerDevice(nullptr);
    app.reset();
}

void TestSoundRoute::playerVolume_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("player");
    QTest::newRow("silence") << 0 << "0";
    QTest::newRow("a quarter") << 20 << "25";
    // The stored range 0 to 80 is stretched to 0 to 100, so 45 gives 45 * 100 / 80 = 56.25. Values
    // outside the range are held at its ends, and the text has no trailing zeros.
    QTest::newRow("between") << 45 << "56.25";
    QTest::newRow("top") << 80 << "100";
    QTest::newRow("above the top") << 95 << "100";
    QTest::newRow("below silence") << -3 << "0";
}

void TestSoundRoute::playerVolume()
{
    QFETCH(int, stored);
    QFETCH(QString, player);
    QCOMPARE(SoundRoute::playerVolume(stored), player);
}

void TestSoundRoute::gains_data()
{
    QTest::addColumn<QList<int>>("panel");   // preamp, bands 0..9
    QTest::addColumn<bool>("bass");
    QTest::addColumn<bool>("mixer");
    QTest::addColumn<bool>("equalizerOn");
    QTest::addColumn<QString>("gains");
    const QList<int> flat(11, 0);
    // Eleven numbers go in and ten gains come out, as the preamp has no gain of its own and is
    // worked into the bands.
    QTest::newRow("flat") << flat << false << false << true << "0:0:0:0:0:0:0:0:0:0";
    // One slider step is 0.6 dB, so 19 gives 11.4 and -20 gives -12. The preamp is 0 here and
    // changes nothing.
    QTest::newRow("ends of the sliders")
        << QList<int>{0, 19, -20, 10, -10, 1, 0, 0, 0, 0, 5} << false << false << true
        << "11.4:-12:6:-6:0.6:0:0:0:0:3";
    // The bands' skirts multiply: the preamp's share of each band is what
    // lowers every centre by 12 dB, less in the middle than at the ends.
    QTest::newRow("preamp moves every centre alike, held at 12")
        << QList<int>{-20, 19, 0, 0, 0, 0, 0, 0, 0, -20, 10} << false << false << true
        << "-0.6:-9.24:-7.79:-7.67:-7.57:-7.27:-6.26:-4.13:-12:-5.52";
    // The boost adds 6 dB to the two lowest bands: the second has 10 * 0.6 = 6 from its slider and
    // reaches 12, while the third keeps its plain 6.
    QTest::newRow("bass on the two lowest bands")
        << QList<int>{0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0} << true << false << true
        << "6:12:6:0:0:0:0:0:0:0";
    QTest::newRow("bass stays the mixer's on the phone")
        << flat << true << true << true << "0:0:0:0:0:0:0:0:0:0";
    // Switching the equalizer off drops the preamp along with the bands, so only the boost's 6 dB
    // remain.
    QTest::newRow("equalizer off keeps only the bass")
        << QList<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5} << true << false << false
        << "6:6:0:0:0:0:0:0:0:0";
}

void TestSoundRoute::gains()
{
    QFETCH(QList<int>, panel);
    QFETCH(bool, bass);
    QFETCH(bool, mixer);
    QFETCH(bool, equalizerOn);
    QFETCH(QString, gains);
    SoundRoute::State s = playerState();
    s.kind = mixer ? Kind::Mixer : Kind::Player;
    // Copying doesn't resize the panel, so each row has to bring its values in the panel's own
    // order and number: the preamp, then ten bands.
    std::copy(panel.begin(), panel.end(), s.panel.begin());
    s.bass = bass;
    s.equalizerOn = equalizerOn;
    QCOMPARE(SoundRoute::gainText(SoundRoute::gains(s)), gains);
}

void TestSoundRoute::arguments_data()
{
    QTest::addColumn<SoundRoute::State>("state");
    QTest::addColumn<QStringList>("args");
    const QString raised = "equalizer=0:6:0:0:0:0:0:0:0:0";

    // One state is changed from row to row and each row stores a copy, so a flag stays set until a
    // later line clears it. Moving a row changes what it tests.
    SoundRoute::State s = playerState();
    s.volume = 40;
    QTest::newRow("player, all flat: the volume only")
        << s << QStringList{"-softvol", "-volume", "50"};
    // Index 0 is the preamp, so index 2 is the second band, and 10 steps give the 6 in its place.
    s.panel[2] = 10;
    QTest::newRow("player: volume, then the equalizer")
        << s << QStringList{"-softvol", "-volume", "50", "-af-add", raised};
    // The filters have a fixed order: channels, then equalizer, then the 3D effect. The channel
    // numbers after 2:2 are pairs of source and target, so 0:0 and 0:1 send the left channel to
    // both sides.
    s.left = true;
    s.effect3D = true;
    QTest::newRow("player: left channel, equalizer, 3D")
        << s << QStringList{"-softvol", "-volume", "50", "-af-add", "channels=2:2:0:0:0:1",
                            "-af-add", raised, "-af-add", "extrastereo"};
    s.left = false;
    s.right = true;
    s.effect3D = false;
    s.equalizerOn = false;
    QTest::newRow("player: right channel, equalizer off")
        << s << QStringList{"-softvol", "-volume", "50", "-af-add", "channels=2:2:1:0:1:1"};
    // The right channel is still chosen here, but for a video it must not appear among these
    // arguments.
    s.video = true;
    QTest::newRow("player: a video has its own channel options")
        << s << QStringList{"-softvol", "-volume", "50"};
    s.video = false;
    // The right channel, 3D and bass are all set, yet none of them shows up: on this route they
    // belong to the mixer, as does the volume. The equalizer stays with the player.
    s.kind = Kind::Mixer;
    s.equalizerOn = true;
    s.effect3D = s.bass = true;
    QTest::newRow("mixer: the equalizer only") << s << QStringList{"-af-add", raised};
    s.equalizerOn = false;
    QTest::newRow("mixer, equalizer off: nothing") << s << QStringList{};
}

void TestSoundRoute::arguments()
{
    QFETCH(SoundRoute::State, state);
    QFETCH(QStringList, args);
    QCOMPARE(SoundRoute::arguments(state), args);
}

void TestSoundRoute::choice_data()
{
    QTest::addColumn<bool>("present");
    // The column is an int because it needs a value outside the enumeration for a route that isn't
    // forced.
    QTest::addColumn<int>("forced");   // -1: not forced
    QTest::addColumn<Kind>("kind");
    QTest::newRow("a mixer opens") << true << -1 << Kind::Mixer;
    QTest::newRow("no mixer") << false << -1 << Kind::Player;
    QTest::newRow("forced to the player") << true << int(Kind::Player) << Kind::Player;
    // The device doesn't open in this row, which shows that a forced route wins over the probe.
    QTest::newRow("forced to the mixer") << false << int(Kind::Mixer) << Kind::Mixer;
}

void TestSoundRoute::choice()
{
    QFETCH(bool, present);
    QFETCH(int, forced);
    QFETCH(Kind, kind);
    Device::present() = present;
    // Forcing has to come before choose(), which is where it takes effect.
    if (forced >= 0)
        SoundRoute::force(Kind(forced));
    SoundRoute::instance().choose();
    QCOMPARE(SoundRoute::instance().kind(), kind);
    // The probe asks the device nothing but whether it opens.
    QVERIFY(Device::requests().isEmpty());
    const QByteArray log = testutil::readFile(app->file("log"));
    QVERIFY(log.contains(kind == Kind::Mixer ? "Sound: the OSS mixer" : "Sound: the player's own"));
}

void TestSoundRoute::storedSettings()
{
    {
        // The block ends the config's life before the route looks at the stored settings.
        OptionConfig options;
        writeKey(options, Keys::Volume, 60);
        writeKey(options, Keys::Tsound, true);
        writeKey(options, Keys::Lstereo, true);
    }
    testutil::writeFile(app->file(".xmms/config"),
                        "[xmms]\nequalizer_preamp=-5\nequalizer_band0=10\nequalizer_band9=3.5\n");
    SoundRoute::force(Kind::Player);
    // The volume 60 of 80 gives 75. The lowest band has 10 * 0.6 = 6 dB and 6 dB of bass, 12
    // together, and the preamp's share of 3.56 brings it to 8.44. The next one has the bass alone:
    // 6 - 1.14 = 4.86.
    SoundRoute::instance().choose();
    // A value that is not an integer counts as 0, as on the panel; the
    // preamp's -3 dB and the bass boost come on top of the bands.
    QCOMPARE(SoundRoute::instance().startArguments(false),
             (QStringList{"-softvol", "-volume", "75", "-af-add", "channels=2:2:0:0:0:1", "-af-add",
                          "equalizer=8.44:4.86:-1.67:-1.55:-1.56:-1.49:-1.14:-0.4:0:-2.97"}));
}

void TestSoundRoute::commandsOnEachRoute()
{
    SoundRoute &route = SoundRoute::instance();
    SoundRoute::force(Kind::Mixer);
    route.choose();
    route.setVolume(45);
    route.set3D(true);
    route.setBass(true);
    // On the mixer route the volume goes through the mixer code, which notes it in def_volume, and
    // nothing is sent to the player.
    QCOMPARE(def_volume, 45);
    QVERIFY(Device::requests().contains(WriteVolume));
    QVERIFY(Device::requests().contains(Write3D));
    QVERIFY(Device::requests().contains(BassOn));
    QVERIFY(sent.isEmpty());

    // Cleared so that the later check for an empty list covers the player route alone.
    Device::requests().clear();
    SoundRoute::force(Kind::Player);
    route.choose();
    route.startArguments(false);   // a player starts without 3D
    route.setVolume(20);
    route.set3D(true);
    route.set3D(true);             // on already: nothing more
    route.set3D(false);
    // On the player route these three return 0 without a request, so a caller needn't ask which
    // route is in use.
    QCOMPARE(route.gainChange(), 0);
    QCOMPARE(SoundRoute::routingFix(0), 0);
    QCOMPARE(SoundRoute::bassFix(60), 0);
    QVERIFY(Device::requests().isEmpty());
    // Volume 20 of 80 becomes 25. Of the three 3D calls, two change the state and send a command.
    QCOMPARE(sent, (QStringList{"volume 25 1", "af_add extrastereo", "af_del extrastereo"}));
}

void TestSoundRoute::coalescing()
{
    SoundRoute &route = SoundRoute::instance();
    SoundRoute::force(Kind::Player);
    route.choose();
    // The settings are still flat, so the player starts without an equalizer filter, and the route
    // remembers that for the first step.
    route.startArguments(false);
    // A step as the panel makes it: the value is in the file before the
    // route hears of it.
    const auto step = [&](int value) {
        {
            // The inner block closes the config before equalizerChanged() runs, so the route finds
            // the new value in the file.
            Configfile xmms(app->file(".xmms/config"), Configfile::FilePath);
            xmms.setGroup(Keys::XmmsGroup);
            writeKey(xmms, Keys::equalizerBand(3), value);
        }
        route.equalizerChanged();
    };

    // The first step goes out at once; the player started flat, without
    // the filter, and gets it now.
    step(10);
    // The list is compared without running the event loop, so the first command can't have waited
    // for a timer.
    QCOMPARE(sent, QStringList{"af_add equalizer=0:0:0:6:0:0:0:0:0:0"});

    // A second of steps every 5 ms gives about ten commands, the last
    // carrying the last value.
    QElapsedTimer clock;
    clock.start();
    int v = 0;
    while (clock.elapsed() < 1000) {
        // The value runs from 1 to 18 and starts over, so each step differs from the one before.
        // The largest, 18 * 0.6 = 10.8, stays below the limit of 12.
        step(v = v % 18 + 1);
        // qWait also runs the event loop, without which a delayed command could not go out.
        QTest::qWait(5);
    }
    const int last = v;
    // The last step may still be held back, so the wait spans two intervals before the commands
    // are counted.
    QTest::qWait(2 * SoundRoute::CommandInterval);
    // The 1 is the command checked before the loop, and 11 is the bound for the loop and the wait.
    // The lower bound of 5 is loose, for slow machines.
    QVERIFY2(sent.size() <= 1 + 11, qPrintable(QString::number(sent.size())));
    QVERIFY2(sent.size() >= 5, qPrintable(QString::number(sent.size())));
    // The filter was added by the first step, so later ones adjust it. A last value of 7, for
    // example, has to appear as 4.2.
    QCOMPARE(sent.last(), "af_cmdline equalizer 0:0:0:" + QString::number(last * 0.6, 'g', 4)
                              + ":0:0:0:0:0:0");
}

void TestSoundRoute::filterAddedWhenMissing()
{
    {
        OptionConfig options;
        writeKey(options, Keys::EqualizerOn, false);
    }
    SoundRoute &route = SoundRoute::instance();
    SoundRoute::force(Kind::Player);
    route.choose();
    // With the equalizer off and no bass there is no filter to start with. The volume is 0 because
    // none has been stored.
    QCOMPARE(route.startArguments(false), (QStringList{"-softvol", "-volume", "0"}));
    // The equalizer is off: a drag step leaves the sound untouched.
    route.equalizerChanged();
    QVERIFY(sent.isEmpty());
    {
        OptionConfig options;
        // The setting is stored before the route is told, in the same order as the menu and the
        // panel use.
        writeKey(options, Keys::Tsound, true);
    }
    route.setBass(true);
    // The command may be held back for an interval, so the comparison is repeated, with the event
    // loop running, until it holds or times out.
    QTRY_COMPARE(sent, QStringList{"af_add equalizer=6:6:0:0:0:0:0:0:0:0"});
    // The filter runs now: the next change adjusts it.
    route.setBass(true);
    // Unlike a repeated set3D(true), a repeated setBass(true) does send a command, though the
    // gains are the same.
    QTRY_COMPARE(sent.size(), 2);
    QCOMPARE(sent.last(), "af_cmdline equalizer 6:6:0:0:0:0:0:0:0:0");
}

void TestSoundRoute::channelsWhilePlaying_data()
{
    // The choice the player started with ("", "L", "R"), then the choices
    // the menu stores one after another, and the commands the player gets.
    QTest::addColumn<bool>("mixer");
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("atStart");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("commands");
    // The pairs 1:0 and 1:1 send the right channel to both sides, as 0:0 and 0:1 do with the left.
    const QString left = "af_add channels=2:2:0:0:0:1", right = "af_add channels=2:2:1:0:1:1";
    const QString del = "af_del channels";
    QTest::newRow("left, then off") << false << false << "" << QStringList{"L", ""}
                                    << QStringList{left, del};
    // The running filter is removed before the new one is added, so the two don't act on the sound
    // together.
    QTest::newRow("left to right") << false << false << "L" << QStringList{"R"}
                                   << QStringList{del, right};
    // The filter came with the start arguments and not from a command, and the route still has to
    // know that there is one to remove.
    QTest::newRow("right at start, off") << false << false << "R" << QStringList{""}
                                         << QStringList{del};
    QTest::newRow("off stays off") << false << false << "" << QStringList{""} << QStringList{};
    // The video's options carry the choice; the mixer routes it itself.
    QTest::newRow("video") << false << true << "" << QStringList{"L"} << QStringList{};
    QTest::newRow("mixer") << true << false << "" << QStringList{"L"} << QStringList{};
}

void TestSoundRoute::channelsWhilePlaying()
{
    QFETCH(bool, mixer);
    QFETCH(bool, video);
    QFETCH(QString, atStart);
    QFETCH(QStringList, choices);
    QFETCH(QStringList, commands);
    // Both keys are written each time, so choosing one side clears the other and an empty choice
    // clears both. The config is gone when the lambda returns, before the route is told.
    const auto store = [](const QString &choice) {
        OptionConfig options;
        writeKey(options, Keys::Lstereo, choice == "L");
        writeKey(options, Keys::Rstereo, choice == "R");
    };
    SoundRoute &route = SoundRoute::instance();
    SoundRoute::force(mixer ? Kind::Mixer : Kind::Player);
    route.choose();
    // The starting choice must be stored before startArguments(), which reads it and fixes what
    // later changes are compared with.
    store(atStart);
    route.startArguments(video);
    // From here on the list holds just the commands caused by the changes during playback.
    sent.clear();
    for (const QString &choice : choices) {
        store(choice);
        route.channelsChanged();
    }
    QCOMPARE(sent, commands);
}

QTEST_MAIN(TestSoundRoute)
#include "tst_soundroute.moc"
