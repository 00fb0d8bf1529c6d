// Who hears the volume keys, the volume drag and the audio menu: the OSS
// mixer where one opens, otherwise the player we run. A stand-in player
// records its arguments and the commands it gets; the fixture's scripted
// mixer records the requests.

#include "appfixture.h"

#include "app/idmenu.h"
#include "engine/engine.h"
#include "sound/soundroute.h"

#include <QMouseEvent>
#include <QtTest>

using appfixture::App;
using Kind = SoundRoute::Kind;

namespace {

// The fixture's playing player that also writes its arguments to
// "args.log", one a line.
const QByteArray recordingPlayer = QByteArray("#!/bin/sh\n"
                                              "for a in \"$@\"; do echo \"$a\" >> args.log; done\n")
                                   + QByteArray(appfixture::playingPlayer).mid(10);

constexpr unsigned long ReadDevMask = 0x80044dfeUL;
constexpr unsigned long WriteVolume = 0xc0044d00UL;
constexpr unsigned long Write3D = 0xc0044df8UL;
constexpr unsigned long BassOn = 0xc0044de6UL;

void stylus(MainWindow *w, QEvent::Type type, const QPoint &at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                     : Qt::LeftButton;
    QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The requests of the volume, the 3D effect and the bass boost; the routing
// fix that follows every command to the player is left out.
QList<unsigned long> soundRequests()
{
    QList<unsigned long> out;
    for (unsigned long r : appfixture::Mixer::requests()) {
        if (r == ReadDevMask || r == WriteVolume || r == Write3D || r == BassOn)
            out << r;
    }
    return out;
}

QStringList lines(const QByteArray &text)
{
    return QString::fromLatin1(text).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestSoundChoice : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SoundRoute::force(std::nullopt); }
    void controls_data();
    void controls();
    void gainCheck_data();
    void gainCheck();

private:
    // A window on the chosen route playing a song at the stored volume 40,
    // with the equalizer's band 4 raised to 10.
    MainWindow *playSong(App &app, bool mixer);
};

MainWindow *TestSoundChoice::playSong(App &app, bool mixer)
{
    // The fixture's mixer opens; the player's route must be forced.
    if (!mixer)
        SoundRoute::force(Kind::Player);
    app.addMedia({"a.mp3"});
    testutil::writeFile(app.dir.file(".xmms/config"), "[xmms]\nequalizer_band4=10\n");
    app.setPlayer(recordingPlayer.constData());
    MainWindow *w = app.open();
    w->sltPlay();
    if (!QTest::qWaitFor([&] { return app.commands().contains("get_time_length"); }, 10000))
        qWarning("the player did not start");
    return w;
}

void TestSoundChoice::controls_data()
{
    QTest::addColumn<bool>("mixer");
    QTest::addColumn<QStringList>("startOptions");   // just before the path
    QTest::addColumn<QList<unsigned long>>("requests");
    QTest::addColumn<QStringList>("commands");       // what the player is told
    const QString raised = "equalizer=0:0:0:0:6:0:0:0:0:0";
    QTest::newRow("OSS mixer") << true << QStringList{"-af-add", raised}
                               << QList<unsigned long>{ReadDevMask, WriteVolume, ReadDevMask,
                                                       WriteVolume, Write3D, BassOn}
                               << QStringList{};
    QTest::newRow("the player")
        << false << QStringList{"-softvol", "-volume", "50", "-af-add", raised}
        << QList<unsigned long>{}
        << QStringList{"volume 53.75 1", "volume 50 1", "af_add extrastereo",
                       "af_cmdline equalizer 6:6:0:0:6:0:0:0:0:0"};
}

void TestSoundChoice::controls()
{
    QFETCH(bool, mixer);
    QFETCH(QStringList, startOptions);
    QFETCH(QList<unsigned long>, requests);
    QFETCH(QStringList, commands);
    App app({{"PATH", "media"}, {"volume", "40"}});
    MainWindow *w = playSong(app, mixer);
    QCOMPARE(SoundRoute::instance().kind(), mixer ? Kind::Mixer : Kind::Player);
    QVERIFY(w->engine->isRunning());
    appfixture::Mixer::requests().clear();

    w->sltKeyPress(Qt::Key_F11);                       // 43
    const QPoint bar(158 + 30, 296);                   // 40
    stylus(w, QEvent::MouseButtonPress, bar);
    stylus(w, QEvent::MouseMove, bar);
    stylus(w, QEvent::MouseButtonRelease, bar);
    w->selectMenurmpp(3);                              // 3D on
    w->selectMenurmpp(4);                              // bass on

    w->sltStop();
    QTRY_COMPARE_WITH_TIMEOUT(w->engine->livePlayers(), 0, 10000);

    const QStringList args = lines(testutil::readFile(app.dir.file("args.log")));
    QVERIFY(args.size() > startOptions.size());
    QCOMPARE(args.mid(args.size() - 1 - startOptions.size(), startOptions.size()), startOptions);
    QVERIFY(args.last().endsWith("a.mp3"));
    QCOMPARE(soundRequests(), requests);
    QStringList told;
    for (const QString &c : lines(app.commands())) {
        if (c.startsWith("volume") || c.startsWith("af_"))
            told << c;
    }
    QCOMPARE(told, commands);
}

void TestSoundChoice::gainCheck_data()
{
    QTest::addColumn<bool>("mixer");
    QTest::addColumn<bool>("stops");
    QTest::newRow("OSS mixer: another volume stops playback") << true << true;
    QTest::newRow("the player: its own volume is unchanged") << false << false;
}

void TestSoundChoice::gainCheck()
{
    QFETCH(bool, mixer);
    QFETCH(bool, stops);
    App app({{"PATH", "media"}, {"volume", "40"}});
    MainWindow *w = playSong(app, mixer);
    QVERIFY(w->engine->isRunning());
    // Someone else turns the hardware's volume up.
    appfixture::Mixer::gainDrift() = 7;
    w->sltProgress(1);
    QCOMPARE(w->engine->isRunning(), !stops);
    QCOMPARE(w->volumeRestorePending, stops);
    w->sltStop();
    QTRY_COMPARE_WITH_TIMEOUT(w->engine->livePlayers(), 0, 10000);
}

QTEST_MAIN(TestSoundChoice)
#include "tst_soundchoice.moc"
