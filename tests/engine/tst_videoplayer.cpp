// The video surface: what each key and tap sends to the player, the
// on-screen adjustments with their bounds and storage, and the focus rule.

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include "common/testutil.h"
#include "engine/eventhandler.h"
#include "engine/videoplayer.h"
#include "settings/keys.h"
#include "sound/sound.h"

namespace {

// Everything the surface asked of the player, in order.
QStringList calls;

// Builds a target whose functions only append to the shared list. Text commands are noted as they
// are, calls of the other functions with parentheses, so "quit" is a command that was sent while
// "quitvideo()" is a function that was called. The lambdas capture nothing, so a target can be
// handed to a surface made later, as fresh() does.
VideoPlayer::Target recorder()
{
    VideoPlayer::Target t;
    t.send = [](const QString &cmd) { calls << cmd; };
    t.seek = [](int type, int value) { calls << QString("seek(%1, %2)").arg(type).arg(value); };
    t.quitvideo = [] { calls << "quitvideo()"; };
    t.stop = [] { calls << "stop()"; };
    return t;
}

// A mixer that takes every volume and remembers it.
QList<int> mixerVolumes;
// The returned number is no real descriptor; that does no harm because the two functions below
// never use it.
int mixerOpen(const char *, int) { return 7; }
// One request is answered with 1 through arg, the other has its value noted in order. Any further
// request reports success and changes nothing, so a test sees only the volumes that were set.
int mixerIoctl(int, unsigned long request, int *arg)
{
    if (request == 0x80044dfeUL)
        *arg = 1;
    else if (request == 0xc0044d00UL)
        mixerVolumes << *arg;
    return 0;
}
int mixerClose(int) { return 0; }
// Lives as long as the program, so the pointer given to setMixerDevice() stays valid until
// cleanup() takes it back.
const MixerDevice recordingMixer = {mixerOpen, mixerIoctl, mixerClose};

// Can't be mistaken for a number, so a row can tell a missing entry from a stored 0.
const QString Nothing = "-";   // no stored value

// Prepares the settings as an earlier run would have left them. Nothing removes the entry; other
// text goes through toInt(), so a mistyped number would be stored as 0.
void store(Keys::Int key, const QString &value)
{
    OptionConfig cfg;
    if (value == Nothing)
        cfg.removeEntry(key.name);
    else
        writeKey(cfg, key, value.toInt());
}

// A missing entry reads as -1 for the four properties tested here. A stored -1 looks the same, as
// in the contrast row of adjust_data(), so there the text sent to the player has to show that the
// key did something.
int stored(Keys::Int key)
{
    const OptionConfig cfg;
    return readKey(cfg, key);
}

// Counts only strongly green pixels, so the blended edges of smoothed letters are left out.
int greenPixels(const QImage &img, const QRect &area)
{
    int n = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence <=: the box
    // (80, 150, 100, 30) runs to x 179 and y 179.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.green() > 200 && c.red() < 60 && c.blue() < 60)
                ++n;
        }
    }
    return n;
}

} // namespace

// Drives a surface through its key slot, parseKey() or real window events, and then compares the
// shared call list, the mixer volumes and the stored settings with what was expected. Every test
// gets its own application folder and surface from init(), so no choice, menu state or stored
// value passes from one row to the next.
class TestVideoPlayer : public QObject
{
    Q_OBJECT

private slots:
    // The lists are emptied before the surface is built, so anything its constructor sent would
    // show up in the test.
    void init()
    {
        m_app = new testutil::TempAppDir;
        calls.clear();
        mixerVolumes.clear();
        setMixerDevice(&recordingMixer);
        m_surface = new VideoPlayer(nullptr, recorder());
    }
    // Runs after failed tests too. The surface goes first, while its mixer and its settings folder
    // are still there. A test that deleted the surface itself leaves a null pointer, which delete
    // accepts.
    void cleanup()
    {
        delete m_surface;
        m_surface = nullptr;
        setMixerDevice(nullptr);
        delete m_app;
        m_app = nullptr;
    }

    void keys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("menuMode");

        // The text names the parameter just chosen: the index goes 0, 1, 2, 3 and back to 0, which
        // is the volume. Both commands leave in a single send(), parted by a line feed, so each
        // press adds one entry.
        QTest::newRow("F9 cycles the parameters")
            << QList<int>{Qt::Key_F9, Qt::Key_F9, Qt::Key_F9, Qt::Key_F9}
            << QStringList{"osd 1\nosd_show_text \"Brightness\"", "osd 1\nosd_show_text \"Contrast\"",
                           "osd 1\nosd_show_text \"saturation\"", "osd 1\nosd_show_text \"Volume\""}
            << false;
        QTest::newRow("F7 ends the video") << QList<int>{Qt::Key_F7} << QStringList{"quitvideo()"} << false;
        QTest::newRow("Enter pauses") << QList<int>{Qt::Key_Enter, Qt::Key_Enter}
                                      << QStringList{"pause", "pause"} << false;
        // Here each press makes two separate entries. The third press repeats the first, which
        // shows that F6 switches between two states.
        QTest::newRow("F6 slows and mutes, then restores")
            << QList<int>{Qt::Key_F6, Qt::Key_F6, Qt::Key_F6}
            << QStringList{"speed_set -0.05", "mute", "speed_set 1", "mute", "speed_set -0.05", "mute"}
            << false;
        QTest::newRow("arrows seek")
            << QList<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}
            << QStringList{"seek(0, -60)", "seek(0, 60)", "seek(0, 10)", "seek(0, -10)"} << false;
        QTest::newRow("F10 shows the display") << QList<int>{Qt::Key_F10} << QStringList{"osd"} << false;
        QTest::newRow("F2 opens the menu") << QList<int>{Qt::Key_F2} << QStringList{"set_menu main"} << true;
        QTest::newRow("other keys do nothing")
            << QList<int>{Qt::Key_A, Qt::Key_F1, Qt::Key_F3, Qt::Key_F8, Qt::Key_Space, Qt::Key_Escape}
            << QStringList() << false;
        QTest::newRow("menu mode")
            << QList<int>{Qt::Key_F2, Qt::Key_Up, Qt::Key_Down, Qt::Key_Enter, Qt::Key_F7}
            << QStringList{"set_menu main", "menu up", "menu down", "menu ok", "menu cancel"} << true;
        // Only the F2 entry may appear: the keys that seek, adjust, slow down or show the display
        // outside the menu must be silent while it is open.
        QTest::newRow("menu mode ignores the others")
            << QList<int>{Qt::Key_F2, Qt::Key_Left, Qt::Key_Right, Qt::Key_F9, Qt::Key_F11, Qt::Key_F12,
                          Qt::Key_F6, Qt::Key_F10, Qt::Key_A}
            << QStringList{"set_menu main"} << true;
        // After the second F2 the keys have their usual meaning again: Up seeks by 10 and F7 ends
        // the video, where the menu would have had "menu up" and "menu cancel".
        QTest::newRow("F2 closes the menu again")
            << QList<int>{Qt::Key_F2, Qt::Key_F2, Qt::Key_Up, Qt::Key_F7}
            << QStringList{"set_menu main", "menu hide", "seek(0, 10)", "quitvideo()"} << false;
    }
    void keys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, sent);
        QFETCH(bool, menuMode);
        for (int key : keys)
            m_surface->sltKeyPress(key);
        QCOMPARE(calls, sent);
        QCOMPARE(m_surface->menuMode(), menuMode);
        QCOMPARE(stored(Keys::Brightness), -1);   // moving around stores nothing
        QVERIFY(mixerVolumes.isEmpty());
    }

    // F11 raises and F12 lowers the parameter chosen with F9.
    void adjust_data()
    {
        QTest::addColumn<int>("param");       // F9 presses
        QTest::addColumn<QString>("before");  // stored value
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("after");
        QTest::addColumn<QList<int>>("mixer");

        const int up = Qt::Key_F11;
        const int down = Qt::Key_F12;
        // A missing value reads as -1, so one step up stores 0 and one step down stores -2. The
        // stored value moves by 1 while the player is sent 2 or -2.
        QTest::newRow("brightness, nothing stored") << 1 << Nothing << up << QStringList{"brightness 2"} << 0
                                                    << QList<int>();
        QTest::newRow("brightness up to 39") << 1 << "38" << up << QStringList{"brightness 2"} << 39
                                             << QList<int>();
        // 39 + 1 would be 40, outside the range, so nothing is sent and 39 stays. The range is not
        // symmetric: -40 can be reached, 40 can't.
        QTest::newRow("brightness not past 39") << 1 << "39" << up << QStringList() << 39 << QList<int>();
        QTest::newRow("brightness down") << 1 << Nothing << down << QStringList{"brightness -2"} << -2
                                         << QList<int>();
        QTest::newRow("brightness down to -40") << 1 << "-39" << down << QStringList{"brightness -2"} << -40
                                                << QList<int>();
        QTest::newRow("brightness not below -40") << 1 << "-40" << down << QStringList() << -40 << QList<int>();
        QTest::newRow("contrast") << 2 << "0" << down << QStringList{"contrast -2"} << -1 << QList<int>();
        QTest::newRow("saturation") << 3 << "5" << up << QStringList{"saturation 2"} << 6 << QList<int>();
        // The volume moves by 3, from the missing value's -1 to 2. It goes to the mixer and not to
        // the player, so the sent list stays empty.
        QTest::newRow("volume, nothing stored") << 0 << Nothing << up << QStringList() << 2 << QList<int>{2};
        QTest::newRow("volume up to 80") << 0 << "77" << up << QStringList() << 80 << QList<int>{80};
        // A step that would leave the range is refused, not shortened: 78 + 3 is 81, so the volume
        // stays at 78 and the mixer isn't touched. From 77 the same step lands exactly on 80.
        QTest::newRow("volume not past 80") << 0 << "78" << up << QStringList() << 78 << QList<int>();
        QTest::newRow("volume down to 0") << 0 << "3" << down << QStringList() << 0 << QList<int>{0};
        // 2 - 3 would be -1, so the volume stays at 2 instead of going to 0.
        QTest::newRow("volume not below 0") << 0 << "2" << down << QStringList() << 2 << QList<int>();
        // Four presses of F9 lead back to the volume, and 40 - 3 gives 37.
        QTest::newRow("volume after a full round of F9") << 4 << "40" << down << QStringList() << 37
                                                         << QList<int>{37};
    }
    void adjust()
    {
        QFETCH(int, param);
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(QStringList, sent);
        QFETCH(int, after);
        QFETCH(QList<int>, mixer);

        // The order must follow the F9 cycle, as the number of presses picks the entry: param 4
        // gives index 0, the volume.
        const Keys::Int keyOf[] = {Keys::VideoVolume, Keys::Brightness, Keys::Contrast, Keys::Saturation};
        const Keys::Int k = keyOf[param % 4];
        // Stored after init() has built the surface, so the row passes only if the key press works
        // from the stored value and not from one read at construction.
        store(k, before);
        for (int i = 0; i < param; ++i)
            m_surface->parseKey(Qt::Key_F9);
        // Drops the display texts that the F9 presses sent, leaving only what the tested key does.
        calls.clear();
        m_surface->parseKey(key);
        QCOMPARE(calls, sent);
        QCOMPARE(stored(k), after);
        QCOMPARE(mixerVolumes, mixer);
        // The other properties are left alone.
        for (const Keys::Int &other : keyOf) {
            // Wrapped in QLatin1String so that the characters of the names are compared, not their
            // addresses.
            if (QLatin1String(other.name) != QLatin1String(k.name))
                QCOMPARE(stored(other), -1);
        }
        // The text belongs to the volume alone and appears only when the step was taken; a refused
        // step shows none.
        QCOMPARE(m_surface->overlayText(),
                 mixer.isEmpty() ? QString() : QString("Vol  %1").arg(mixer.first()));
    }

    // The volume text is painted in green in its box over the black video,
    // and goes away again.
    void volumeText()
    {
        m_surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_surface));
        QImage before = m_surface->grab().toImage();
        // Without this check, green that was there from the start could pass for the volume text.
        QCOMPARE(greenPixels(before, before.rect()), 0);
        QCOMPARE(before.pixelColor(120, 160), QColor(Qt::black));

        store(Keys::VideoVolume, "30");
        m_surface->parseKey(Qt::Key_F11);
        QCOMPARE(m_surface->overlayText(), QString("Vol  33"));
        const QImage shown = m_surface->grab().toImage();
        const QRect box(80, 150, 100, 30);
        // A low bound, as the exact count depends on the font. The next line compares the whole
        // picture with the box, so one green pixel outside the box fails the test.
        QVERIFY(greenPixels(shown, box) > 30);
        QCOMPARE(greenPixels(shown, shown.rect()), greenPixels(shown, box));

        // No key or event is sent here: the text has to go by itself, within five seconds at the
        // latest.
        QTRY_VERIFY_WITH_TIMEOUT(m_surface->overlayText().isEmpty(), 5000);
        const QImage later = m_surface->grab().toImage();
        QCOMPARE(greenPixels(later, later.rect()), 0);
    }

    void taps_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QStringList>("sent");

        const QStringList quitvideo{"quitvideo()"};
        const QStringList pause{"pause"};
        // Sent as a text command, unlike the top right area, which calls the quitvideo function.
        const QStringList quit{"quit"};
        QTest::newRow("top right") << QPoint(200, 20) << quitvideo;
        // The corner rows pin the edges. At the top right, x 191 to 238 and y 0 to 39 count, while
        // x 239 and y 40 are already outside.
        QTest::newRow("top right, corner") << QPoint(191, 0) << quitvideo;
        QTest::newRow("top right, far corner") << QPoint(238, 39) << quitvideo;
        QTest::newRow("right of top right") << QPoint(239, 20) << QStringList();
        QTest::newRow("below top right") << QPoint(200, 40) << QStringList();
        QTest::newRow("centre") << QPoint(120, 150) << pause;
        // Accepted from (81, 101) to (159, 199); the rows below show that x 80, y 100 and y 200
        // lie outside.
        QTest::newRow("centre, corner") << QPoint(81, 101) << pause;
        QTest::newRow("centre, far corner") << QPoint(159, 199) << pause;
        QTest::newRow("left of centre") << QPoint(80, 150) << QStringList();
        QTest::newRow("below centre") << QPoint(120, 200) << QStringList();
        QTest::newRow("above centre") << QPoint(120, 100) << QStringList();
        QTest::newRow("top left") << QPoint(50, 20) << quit;
        // Accepted from (3, 0) to (99, 39), while x 2 is outside.
        QTest::newRow("top left, corner") << QPoint(3, 0) << quit;
        QTest::newRow("top left, far corner") << QPoint(99, 39) << quit;
        QTest::newRow("left of top left") << QPoint(2, 20) << QStringList();
        QTest::newRow("between the top areas") << QPoint(150, 20) << QStringList();
        QTest::newRow("bottom") << QPoint(120, 300) << QStringList();
    }
    void taps()
    {
        QFETCH(QPoint, at);
        QFETCH(QStringList, sent);
        m_surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_surface));
        QTest::mouseClick(m_surface, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(calls, sent);
    }

    // The keys reach the surface through the application key filter.
    void keysThroughFilter()
    {
        // Made inside the test, so the filter and its connection are gone before cleanup() deletes
        // the surface.
        EventHandler filter(nullptr);
        filter.setSwallow(true);
        connect(&filter, &EventHandler::onKeyPress, m_surface, &VideoPlayer::sltKeyPress);
        m_surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_surface));
        QTest::keyClick(m_surface, Qt::Key_Enter);
        QTest::keyClick(m_surface, Qt::Key_Up);
        // Exactly two entries: a surface that also handled the key events itself, besides the
        // filter's signal, would have added more. The extra parentheses keep the commas of the
        // list from splitting the macro's arguments.
        QCOMPARE(calls, (QStringList{"pause", "seek(0, 10)"}));
    }

    // Holding F11 on the volume raises it at once, after 500 ms, then every
    // 100 ms, and never past 80.
    void holdVolume()
    {
        EventHandler filter(nullptr);
        filter.setSwallow(true);
        connect(&filter, &EventHandler::onKeyPress, m_surface, &VideoPlayer::sltKeyPress);
        // Chosen so that steps of 3 land on the bound: 71, 74, 77, 80. The next would be 83 and is
        // refused.
        store(Keys::VideoVolume, "68");
        QTest::keyPress(m_surface, Qt::Key_F11);
        // Checked before any event loop runs, so the first step must come from the press itself
        // and not from a timer.
        QCOMPARE(mixerVolumes, QList<int>{71});
        QTRY_COMPARE_WITH_TIMEOUT(mixerVolumes, (QList<int>{71, 74, 77, 80}), 10000);
        // Time for several more repeats while the key is still down; none of them may reach the
        // mixer.
        QTest::qWait(400);
        QTest::keyRelease(m_surface, Qt::Key_F11);
        QCOMPARE(mixerVolumes, (QList<int>{71, 74, 77, 80}));
        QCOMPARE(stored(Keys::VideoVolume), 80);
    }

    // Leaves a surface with another parameter chosen and the menu open, then replaces it. The new
    // one must start at the volume with the menu closed, so this state may not live in anything
    // the surfaces share.
    void fresh()
    {
        m_surface->parseKey(Qt::Key_F9);
        m_surface->parseKey(Qt::Key_F2);
        delete m_surface;
        calls.clear();
        m_surface = new VideoPlayer(nullptr, recorder());
        QCOMPARE(m_surface->paramIndex(), 0);
        QVERIFY(!m_surface->menuMode());
        // The first F6 on a new surface must slow the video down; a slow state kept from elsewhere
        // would send "speed_set 1" first.
        m_surface->parseKey(Qt::Key_F6);
        QCOMPARE(calls.first(), QString("speed_set -0.05"));
    }

    void isNativeAndBlack()
    {
        QVERIFY(m_surface->testAttribute(Qt::WA_NativeWindow));
        QVERIFY(m_surface->isWindow());
        QCOMPARE(m_surface->size(), QSize(240, 320));
        m_surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_surface));
        // The id is asked for once the window is on screen; 0 would mean that there is no native
        // window.
        QVERIFY(m_surface->winId() != 0);
        const QImage img = m_surface->grab().toImage();
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::black));
        // The last pixel of a surface of 240 by 320, so the black reaches the far corner.
        QCOMPARE(img.pixelColor(239, 319), QColor(Qt::black));
    }

    // Losing the focus for good ends the video; a moment's loss does not.
    void focus_data()
    {
        QTest::addColumn<bool>("comesBack");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("lost") << false << QStringList{"stop()"};
        QTest::newRow("back at once") << true << QStringList();
    }
    void focus()
    {
        QFETCH(bool, comesBack);
        QFETCH(QStringList, sent);
        // Another window of the program is needed to take the focus away from the surface.
        QWidget other;
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        m_surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_surface));
        QApplication::setActiveWindow(m_surface);
        QTRY_VERIFY(m_surface->hasFocus());
        calls.clear();

        QApplication::setActiveWindow(&other);
        QVERIFY(!m_surface->hasFocus());
        // Returns the focus before the event loop has run again, so the delayed check finds it
        // back and must not call stop().
        if (comesBack)
            QApplication::setActiveWindow(m_surface);
        // Three grace periods leave room for a slow machine. The second wait below would catch a
        // stop() that is repeated.
        QTest::qWait(VideoPlayer::FocusGraceMs * 3);
        QTRY_COMPARE(calls, sent);
        QTest::qWait(VideoPlayer::FocusGraceMs * 2);
        QCOMPARE(calls, sent);   // once
    }

    // The engine hiding and removing the surface is not a focus loss.
    void focusLostByRemoval()
    {
        QWidget other;
        other.show();
        m_surface->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_surface));
        QApplication::setActiveWindow(m_surface);
        QTRY_VERIFY(m_surface->hasFocus());
        calls.clear();
        // Hidden first, so the focus is lost by hiding and not by the other window, and a check
        // that comes due later must find no reason to stop.
        m_surface->hide();
        QApplication::setActiveWindow(&other);
        QTest::qWait(VideoPlayer::FocusGraceMs * 3);
        QCOMPARE(calls, QStringList());

        m_surface->show();
        QApplication::setActiveWindow(m_surface);
        QTRY_VERIFY(m_surface->hasFocus());
        QApplication::setActiveWindow(&other);
        // The pending check must end with the surface; otherwise it would add "stop()" to the list
        // or run on a deleted object.
        delete m_surface;   // removed while the check is due
        // Keeps cleanup() from deleting the surface a second time.
        m_surface = nullptr;
        QTest::qWait(VideoPlayer::FocusGraceMs * 3);
        QCOMPARE(calls, QStringList());
    }

    void tables()
    {
        // An empty name marks the row after the last real one: index 4 after the four parameters,
        // and index 3 after the three tap actions.
        QCOMPARE(adjParam[4].name[0], '\0');
        QCOMPARE(adjParam[4].kind, -1);
        QCOMPARE(adjParam[0].kind, 0);
        // The same 2 that the brightness rows of adjust_data() see sent to the player; the stored
        // value moves by 1 all the same.
        QCOMPARE(adjParam[1].step, 2);
        QCOMPARE(QLatin1String(adjAction[0].command), QLatin1String("pause"));
        QCOMPARE(QLatin1String(adjAction[1].command), QLatin1String("seek 0 2"));
        QCOMPARE(QLatin1String(adjAction[2].command), QLatin1String("quit"));
        QCOMPARE(adjAction[3].name[0], '\0');
    }

private:
    testutil::TempAppDir *m_app = nullptr;
    VideoPlayer *m_surface = nullptr;
};

// Starts a full QApplication, which widgets need, so a display or an offscreen platform must be
// available.
QTEST_MAIN(TestVideoPlayer)
#include "tst_videoplayer.moc"
