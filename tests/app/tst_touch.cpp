// The stylus on the main window: the touch areas of the three modes, the
// pressed and up images, the menus and where they open, the mode switches,
// mute, and the position, volume and mini-window drags.

#include "appfixture.h"

#include "app/idmenu.h"
#include "app/skin.h"
#include "engine/engine.h"
#include "files/myplaylist.h"
#include "platform/UTIL_PushButton.h"
#include "settings/keys.h"

#include <QMouseEvent>
#include <QTimer>
#include <QtTest>

#include <climits>

using appfixture::App;
using Mode = skin::PaintMode;
using Action = MainWindow::TouchAction;

Q_DECLARE_METATYPE(skin::PaintMode)
Q_DECLARE_METATYPE(MainWindow::TouchAction)

namespace {

constexpr QPoint Follow(INT_MIN, INT_MIN);

// One stylus event at a window position; the screen position is where the
// window shows that point unless given.
void stylus(MainWindow *w, QEvent::Type type, const QPoint &at, QPoint screen = Follow)
{
    if (screen == Follow)
        screen = w->mapToGlobal(at);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                     : Qt::LeftButton;
    QMouseEvent event(type, at, screen, button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Where the phone reports a window point: its windows have no frame, so a
// window is where the program placed it (a platform that frames windows
// moves one placed at the screen's left edge to the right once it shows).
QPoint onPhone(MainWindow *w, const QPoint &at)
{
    return at + QPoint(0, w->windowedMode ? skin::WindowedShift : 0);
}

void tap(MainWindow *w, const QPoint &at)
{
    stylus(w, QEvent::MouseButtonPress, at);
    stylus(w, QEvent::MouseButtonRelease, at);
}

void enter(MainWindow *w, Mode mode)
{
    if (mode == Mode::Windowed)
        w->shownormal();
    else if (mode == Mode::Mini)
        w->enterMiniMode();
}

SkinLayout layoutOf(const QMap<QString, int> &values)
{
    SkinLayout l;
    for (const skin::Key &k : skin::keys)
        l.*k.field = values.value(QString::fromLatin1(k.name));
    return l;
}

// The test skin with the open button moved into the top bar.
QMap<QString, int> openInTopBar()
{
    QMap<QString, int> l = testskin::defaultLayout();
    l["open_upX"] = 60;
    l["open_upY"] = 2;
    l["open_upX1"] = 90;
    l["open_upY1"] = 20;
    return l;
}

// A mixer whose volume writes are remembered and whose gain follows them.
struct VolumeMixer
{
    static int &written()
    {
        static int v = -1;
        return v;
    }
    static int open(const char *, int) { return 5; }
    static int ioctl(int, unsigned long request, int *arg)
    {
        if (request == 0x80044dfeUL)        // the device mask: volume present
            *arg = 1;
        else if (request == 0xc0044d00UL)   // the volume
            written() = *arg;
        else
            *arg = written();
        return 0;
    }
    static int close(int) { return 0; }
};

int storedVolume()
{
    OptionConfig options;
    return options.readEntry(QStringLiteral("volume")).isNull()
               ? -1
               : readKey(options, Keys::Volume);
}

} // namespace

class TestTouch : public QObject
{
    Q_OBJECT

private slots:
    void init() { MainWindow::today = [] { return QDate(2026, 3, 14); }; }
    void areas_data();
    void areas();
    void pressAndUpImages_data();
    void pressAndUpImages();
    void modeSwitches();
    void menusOpenInPlace_data();
    void menusOpenInPlace();
    void menuPlacementThresholds_data();
    void menuPlacementThresholds();
    void openButtonInTopBarWhenWindowed();
    void muteTwice_data();
    void muteTwice();
    void positionDragSeeksOnceAtRest();
    void positionBarBounds_data();
    void positionBarBounds();
    void volumeDrag_data();
    void volumeDrag();
    void miniWindowFollowsStylus();
    void barsInMiniMode_data();
    void barsInMiniMode();
};

void TestTouch::areas_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("press");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("pressed");
    struct Row
    {
        Mode mode;
        int x, y;
        bool press;
        Action action;
        const char *pressed;
    };
    const Mode F = Mode::FullScreen, W = Mode::Windowed, M = Mode::Mini;
    const Row rows[] = {
        // The top bar, the same in both normal modes; x bounds inclusive.
        {F, 5, 1, false, Action::Menu, "menu_button_up.png"},
        {F, 40, 19, true, Action::Menu, "menu_button_dn.png"},
        {F, 4, 10, false, Action::None, ""},
        {F, 41, 10, false, Action::None, ""},
        {F, 20, 0, false, Action::None, ""},
        {F, 20, 20, false, Action::None, ""},
        {F, 202, 19, false, Action::Quit, ""},
        {F, 238, -5, false, Action::Quit, ""},
        {F, 239, 10, false, Action::None, ""},
        {F, 220, 20, false, Action::None, ""},
        {F, 220, 10, true, Action::None, ""},   // quit draws nothing
        {F, 176, 10, false, Action::Zoom, ""},
        {F, 190, 10, false, Action::Zoom, ""},
        {F, 199, -30, false, Action::Zoom, ""},
        {F, 200, 10, false, Action::None, ""},
        {F, 147, 10, false, Action::MiniSwitch, ""},
        {F, 173, 19, false, Action::MiniSwitch, ""},
        {F, 174, 10, false, Action::None, ""},
        {F, 146, 10, false, Action::None, ""},
        {W, 190, 10, false, Action::Zoom, ""},
        {W, 20, 10, true, Action::Menu, "menu_button_dn.png"},
        {W, 160, 10, false, Action::MiniSwitch, ""},
        // Skin buttons with margin 3, strict: previous is 2..32 x 302..318.
        {F, 6, 306, true, Action::Previous, "prev_dn.png"},
        {F, 28, 314, false, Action::Previous, "prev_up.png"},
        {F, 5, 310, false, Action::None, ""},
        {F, 29, 310, false, Action::None, ""},
        {F, 10, 305, false, Action::None, ""},
        {F, 10, 315, false, Action::None, ""},
        {F, 40, 310, true, Action::Play, "play_up.png"},
        {F, 70, 310, true, Action::Stop, "stop_dn.png"},
        {F, 101, 310, false, Action::None, ""},
        {F, 102, 310, true, Action::Next, "next_dn.png"},
        {F, 140, 310, true, Action::Open, "open_dn.png"},
        {F, 170, 310, true, Action::Playlist, "pl_dn.png"},
        // Mute: margin 2, acts only on release.
        {F, 203, 305, false, Action::Mute, ""},
        {F, 227, 315, false, Action::Mute, ""},
        {F, 202, 310, false, Action::None, ""},
        {F, 228, 310, false, Action::None, ""},
        {F, 210, 310, true, Action::None, ""},
        // Windowed: the buttons 46 higher, and the open and playlist
        // buttons also at their skin place with margin 2.
        {W, 10, 264, true, Action::Previous, "prev_dn.png"},
        {W, 10, 310, false, Action::None, ""},
        {W, 40, 264, false, Action::Play, ""},
        {W, 70, 258, false, Action::None, ""},
        {W, 140, 264, false, Action::Open, "open_up.png"},
        {W, 170, 264, true, Action::Playlist, "pl_dn.png"},
        {W, 210, 264, false, Action::Mute, ""},
        {W, 210, 310, false, Action::None, ""},
        {W, 140, 310, true, Action::OpenTopBar, "open_dn.png"},
        {W, 131, 310, false, Action::None, ""},
        {W, 140, 304, false, Action::None, ""},
        {W, 170, 310, false, Action::PlaylistTopBar, "pl_up.png"},
        {W, 191, 310, false, Action::None, ""},
        // Mini mode: the strip at the top, y 1 to 19.
        {M, 1, 1, true, Action::Menu, "m_menu_dn.png"},
        {M, 25, 19, false, Action::Menu, ""},
        {M, 0, 10, false, Action::None, ""},
        {M, 26, 10, false, Action::None, ""},
        {M, 10, 0, false, Action::None, ""},
        {M, 27, 10, true, Action::Previous, "m_prev_dn.png"},
        {M, 49, 10, false, Action::Previous, ""},
        {M, 50, 10, false, Action::None, ""},
        {M, 51, 10, false, Action::Play, ""},
        {M, 60, 10, true, Action::Play, ""},   // taken, but draws nothing
        {M, 73, 10, false, Action::Play, ""},
        {M, 74, 10, false, Action::None, ""},
        {M, 75, 10, false, Action::None, ""},
        {M, 76, 10, true, Action::Stop, "m_stop_dn.png"},
        {M, 97, 10, false, Action::Stop, ""},
        {M, 98, 10, false, Action::None, ""},
        {M, 99, 10, true, Action::Next, "m_next_dn.png"},
        {M, 111, 10, false, Action::Next, ""},
        {M, 112, 10, false, Action::None, ""},
        {M, 60, 20, false, Action::None, ""},
        {M, 190, 10, false, Action::Zoom, ""},
        {M, 190, -3, false, Action::Zoom, ""},
        {M, 220, -3, false, Action::Quit, ""},
        {M, 160, 10, false, Action::None, ""},   // no mini switch in mini mode
        {M, 20, 10, false, Action::Menu, ""},
        {M, 40, 310, false, Action::None, ""},   // nor the skin's buttons
    };
    for (const Row &r : rows) {
        QTest::addRow("%s %s %d,%d", r.mode == F ? "full" : r.mode == W ? "windowed" : "mini",
                      r.press ? "press" : "release", r.x, r.y)
            << r.mode << QPoint(r.x, r.y) << r.press << r.action << QString(r.pressed);
    }
}

void TestTouch::areas()
{
    QFETCH(Mode, mode);
    QFETCH(QPoint, at);
    QFETCH(bool, press);
    QFETCH(Action, action);
    QFETCH(QString, pressed);
    const MainWindow::TouchHit hit =
        MainWindow::touchAt(layoutOf(testskin::defaultLayout()), mode, at, press);
    QCOMPARE(hit.action, action);
    QCOMPARE(press ? hit.pressed : hit.released, pressed);
}

void TestTouch::pressAndUpImages_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("released");
    QTest::addColumn<QPoint>("probe");
    QTest::newRow("full menu") << Mode::FullScreen << QPoint(20, 10) << "menu_button_dn.png"
                               << "menu_button_up.png" << QPoint(5, 1);
    QTest::newRow("full stop") << Mode::FullScreen << QPoint(70, 310) << "stop_dn.png"
                               << "stop_up.png" << QPoint(67, 303);
    QTest::newRow("full next") << Mode::FullScreen << QPoint(105, 310) << "next_dn.png"
                               << "next_up.png" << QPoint(127, 317);
    QTest::newRow("full open") << Mode::FullScreen << QPoint(140, 310) << "open_dn.png"
                               << "open_up.png" << QPoint(131, 303);
    QTest::newRow("windowed previous") << Mode::Windowed << QPoint(10, 264) << "prev_dn.png"
                                       << "prev_up.png" << QPoint(3, 257);
    QTest::newRow("windowed playlist") << Mode::Windowed << QPoint(170, 264) << "pl_dn.png"
                                       << "pl_up.png" << QPoint(163, 257);
    QTest::newRow("windowed stop") << Mode::Windowed << QPoint(70, 264) << "stop_dn.png"
                                   << "stop_up.png" << QPoint(67, 257);
    QTest::newRow("mini stop") << Mode::Mini << QPoint(80, 10) << "m_stop_dn.png"
                               << "m_background.png" << QPoint(80, 10);
    QTest::newRow("mini menu") << Mode::Mini << QPoint(10, 10) << "m_menu_dn.png"
                               << "m_background.png" << QPoint(10, 10);
}

void TestTouch::pressAndUpImages()
{
    QFETCH(Mode, mode);
    QFETCH(QPoint, at);
    QFETCH(QString, pressed);
    QFETCH(QString, released);
    QFETCH(QPoint, probe);
    App app({{"PLIST1", "media"}});
    MainWindow *w = app.open();
    enter(w, mode);
    const QColor before = app.shot().pixelColor(probe);

    stylus(w, QEvent::MouseButtonPress, at);
    QCOMPARE(app.shot().pixelColor(probe), testskin::colorOf(pressed));
    // A release elsewhere leaves the pressed image (outside mini mode).
    if (mode != Mode::Mini) {
        stylus(w, QEvent::MouseButtonRelease, QPoint(120, 200));
        QCOMPARE(app.shot().pixelColor(probe), testskin::colorOf(pressed));
    }
    stylus(w, QEvent::MouseButtonRelease, at);
    const QImage shot = app.shot();
    for (IdMenu *menu : {w->mainMenu, w->addMenu, w->playlistMenu, w->miniMenu})
        menu->hide();
    QCOMPARE(shot.pixelColor(probe), testskin::colorOf(released));
    QCOMPARE(shot.pixelColor(probe), before);

    // The stop release shows the play button as stopped.
    if (pressed == QLatin1String("stop_dn.png"))
        QCOMPARE(shot.pixelColor(40, 310 - w->belowBarShift()), testskin::colorOf("play_up.png"));
    if (pressed == QLatin1String("m_stop_dn.png"))
        QCOMPARE(shot.pixelColor(60, 10), testskin::colorOf("m_play_dn.png"));
}

void TestTouch::modeSwitches()
{
    App app;
    MainWindow *w = app.open();
    // The zoom area toggles between full screen and windowed mode.
    tap(w, QPoint(190, 10));
    QVERIFY(w->windowedMode);
    QCOMPARE(w->geometry().topLeft(), QPoint(0, 46));
    tap(w, QPoint(190, 10));
    QVERIFY(!w->windowedMode);
    QCOMPARE(w->geometry().topLeft(), QPoint(0, 0));

    // The mini switch keeps the windowed flag; zoom in mini mode always
    // comes back to full screen, without the mask.
    tap(w, QPoint(190, 10));
    tap(w, QPoint(160, 10));
    QVERIFY(w->miniMode);
    QVERIFY(w->windowedMode);
    QVERIFY(!w->mask().isEmpty());
    QCOMPARE(app.shot().pixelColor(100, 10), testskin::colorOf("m_background.png"));
    tap(w, QPoint(190, 10));
    QVERIFY(!w->miniMode);
    QVERIFY(!w->windowedMode);
    QVERIFY(w->mask().isEmpty());
}

void TestTouch::menusOpenInPlace_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("menu");
    QTest::newRow("full menu") << Mode::FullScreen << QPoint(20, 10) << "main";
    QTest::newRow("windowed menu") << Mode::Windowed << QPoint(20, 10) << "main";
    QTest::newRow("mini menu") << Mode::Mini << QPoint(10, 10) << "mini";
    QTest::newRow("full open") << Mode::FullScreen << QPoint(140, 310) << "add";
    QTest::newRow("windowed open") << Mode::Windowed << QPoint(140, 264) << "add";
    QTest::newRow("full playlist") << Mode::FullScreen << QPoint(170, 310) << "playlist";
    QTest::newRow("windowed playlist") << Mode::Windowed << QPoint(170, 264) << "playlist";
}

void TestTouch::menusOpenInPlace()
{
    QFETCH(Mode, mode);
    QFETCH(QPoint, at);
    QFETCH(QString, menu);
    App app({{"PLIST1", "media"}, {"PLIST2", "songs"}});
    MainWindow *w = app.open();
    enter(w, mode);
    IdMenu *opened = menu == "main" ? w->mainMenu
                   : menu == "mini" ? w->miniMenu
                   : menu == "add"  ? w->addMenu
                                    : w->playlistMenu;
    tap(w, at);
    QVERIFY(opened->isVisible());
    const int top = w->geometry().top();
    const QSize size = opened->size();
    // The skin's open and playlist buttons sit in the bottom bar: their
    // menus end just above the soft-key row, two pixels into it.
    const int aboveSoftKeys = top + w->height() - UTIL_PushButton::defaultHeight() - size.height() + 2;
    QPoint expected(0, top + 22);
    // The toolkit keeps a menu on the screen.
    if (menu == "add")
        expected = QPoint(qMin(130, 240 - size.width()), aboveSoftKeys);
    else if (menu == "playlist")
        expected = QPoint(240 - size.width(), aboveSoftKeys);
    QCOMPARE(opened->geometry().topLeft(), expected);
    opened->hide();
}

void TestTouch::menuPlacementThresholds_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("below");   // below the top bar, at the button's x
    // The open button's menu drops from the top bar while it sits above
    // y 30; the playlist button's from y 29 down.
    QTest::newRow("open at 29") << "open" << 29 << true;
    QTest::newRow("open at 30") << "open" << 30 << false;
    QTest::newRow("playlist at 29") << "pl" << 29 << true;
    QTest::newRow("playlist at 30") << "pl" << 30 << false;
}

void TestTouch::menuPlacementThresholds()
{
    QFETCH(QString, button);
    QFETCH(int, top);
    QFETCH(bool, below);
    QMap<QString, int> l = testskin::defaultLayout();
    l[button + "_upX"] = 60;
    l[button + "_upY"] = top;
    l[button + "_upX1"] = 90;
    l[button + "_upY1"] = top + 18;
    App app({{"PLIST1", "media"}, {"PLIST2", "songs"}}, l);
    MainWindow *w = app.open();
    IdMenu *menu = button == "open" ? w->addMenu : w->playlistMenu;
    tap(w, QPoint(75, top + 9));
    QVERIFY(menu->isVisible());
    const QSize size = menu->size();
    QPoint expected(60, 22);
    if (!below) {
        const int y = w->height() - UTIL_PushButton::defaultHeight() - size.height() + 2;
        expected = button == "open" ? QPoint(60, y) : QPoint(240 - size.width(), y);
    }
    QCOMPARE(menu->geometry().topLeft(), expected);
    menu->hide();
}

void TestTouch::openButtonInTopBarWhenWindowed()
{
    App app({}, openInTopBar());
    MainWindow *w = app.open();
    w->shownormal();
    app.shot();
    // Pressed and released at its skin place, in the top bar.
    stylus(w, QEvent::MouseButtonPress, QPoint(75, 10));
    QCOMPARE(app.shot().pixelColor(63, 5), testskin::colorOf("open_dn.png"));
    stylus(w, QEvent::MouseButtonRelease, QPoint(75, 10));
    QCOMPARE(app.shot().pixelColor(63, 5), testskin::colorOf("open_up.png"));
    QVERIFY(w->addMenu->isVisible());
    QCOMPARE(w->addMenu->geometry().topLeft(), QPoint(60, 46 + 22));
    w->addMenu->hide();
    // In full-screen mode the same skin opens it below the top bar too.
    w->showfullscreen();
    tap(w, QPoint(75, 10));
    QVERIFY(w->addMenu->isVisible());
    QCOMPARE(w->addMenu->geometry().topLeft(), QPoint(60, 22));
    w->addMenu->hide();
}

namespace {

// A window with three songs and the playing stand-in, the first one playing.
struct Playing
{
    Playing() : app(appfixture::mediaOptions())
    {
        app.addMedia({"a.mp3", "b.mp3", "c.mp3"});
        app.setPlayer(appfixture::playingPlayer);
        w = app.open();
    }
    bool start()
    {
        w->sltPlay();
        return QTest::qWaitFor([&] { return w->secondTimer->isActive(); }, 10000);
    }
    App app;
    MainWindow *w = nullptr;
};

} // namespace

void TestTouch::muteTwice_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::newRow("full screen") << false;
    // The button and its images 46 higher.
    QTest::newRow("windowed") << true;
}

void TestTouch::muteTwice()
{
    QFETCH(bool, windowed);
    Playing p;
    if (windowed)
        p.w->shownormal();
    QVERIFY(p.start());
    const QPoint mute(210, 310 - (windowed ? 46 : 0));
    tap(p.w, mute);
    QVERIFY(!p.w->soundOn);
    QCOMPARE(p.app.shot().pixelColor(mute), testskin::colorOf("sound_no.png"));
    tap(p.w, mute);
    QVERIFY(p.w->soundOn);
    QCOMPARE(p.app.shot().pixelColor(mute), testskin::colorOf("sound_ok.png"));
    QTRY_COMPARE_WITH_TIMEOUT(p.app.commands().count("mute\n"), 2, 10000);

    // Muted, then the next item: its new player has sound, and so has the
    // button.
    tap(p.w, mute);
    QVERIFY(!p.w->soundOn);
    p.w->sltfwd();
    QVERIFY(p.w->soundOn);
    QCOMPARE(p.app.shot().pixelColor(mute), testskin::colorOf("sound_ok.png"));
}

void TestTouch::positionDragSeeksOnceAtRest()
{
    Playing p;
    QVERIFY(p.start());
    // The counter stands still so that only the seek moves it.
    p.w->secondTimer->stop();
    p.w->trackLength = 200;
    // The bar is 120 pixels wide at x = 0, y 292 to 300.
    stylus(p.w, QEvent::MouseButtonPress, QPoint(30, 296));
    for (int x : {30, 40, 50, 60})
        stylus(p.w, QEvent::MouseMove, QPoint(x, 296));
    QVERIFY(p.w->seekPending);
    QCOMPARE(p.w->seekTarget, 100);
    QVERIFY(p.w->seekTimer->isActive());
    QVERIFY(p.w->seekTimer->isSingleShot());
    // The knob follows the stylus, 15 pixels to its left.
    const QImage shot = p.app.shot();
    QCOMPARE(shot.pixelColor(45, 295), testskin::colorOf("play_position_0.png"));
    QCOMPARE(shot.pixelColor(44, 295), testskin::colorOf("play_position_bar.png"));
    stylus(p.w, QEvent::MouseButtonRelease, QPoint(60, 296));
    QVERIFY(!p.app.commands().contains("seek"));

    QTRY_VERIFY_WITH_TIMEOUT(!p.w->seekPending, 5000);
    QCOMPARE(p.w->elapsedSeconds, 100);
    QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().contains("seek 100 2\n"), 10000);
    QTest::qWait(500);
    QCOMPARE(p.app.commands().count("seek"), 1);
}

void TestTouch::positionBarBounds_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("hit");
    // x strictly between barX + 10 and barX1 - 10, y strictly inside.
    QTest::newRow("left inset") << false << QPoint(10, 296) << false;
    QTest::newRow("just inside left") << false << QPoint(11, 296) << true;
    QTest::newRow("just inside right") << false << QPoint(109, 296) << true;
    QTest::newRow("right inset") << false << QPoint(110, 296) << false;
    QTest::newRow("top edge") << false << QPoint(60, 292) << false;
    QTest::newRow("bottom edge") << false << QPoint(60, 300) << false;
    QTest::newRow("windowed, shifted") << true << QPoint(60, 250) << true;
    QTest::newRow("windowed, skin place") << true << QPoint(60, 296) << false;
}

void TestTouch::positionBarBounds()
{
    QFETCH(bool, windowed);
    QFETCH(QPoint, at);
    QFETCH(bool, hit);
    App app;
    MainWindow *w = app.open();
    if (windowed)
        w->shownormal();
    w->trackLength = 120;
    stylus(w, QEvent::MouseButtonPress, at, onPhone(w, at));
    stylus(w, QEvent::MouseMove, at, onPhone(w, at));
    QCOMPARE(w->seekPending, hit);
    QCOMPARE(w->seekTimer->isActive(), hit);
    if (hit)
        QCOMPARE(w->seekTarget, at.x());
    w->seekTimer->stop();
}

void TestTouch::volumeDrag_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("knobMoves");
    QTest::addColumn<int>("volume");   // -1: unchanged
    // The bar is 80 pixels wide from x = 158; V = (x - 158) * 2 - 20. The
    // stored 60 puts the knob at 186 before the drag.
    QTest::newRow("+30") << false << 158 + 30 << true << 40;
    QTest::newRow("+55, too loud") << false << 158 + 55 << true << -1;
    QTest::newRow("+10, left inset") << false << 158 + 10 << false << -1;
    QTest::newRow("+11, quietest") << false << 158 + 11 << true << 2;
    QTest::newRow("+50, loudest") << false << 158 + 50 << true << 80;
    QTest::newRow("+51, 82") << false << 158 + 51 << true << -1;
    // Up to 6 pixels left of the right edge in full-screen mode, 11 windowed.
    QTest::newRow("full, 6 left of the edge") << false << 238 - 6 << true << -1;
    QTest::newRow("full, 5 left of the edge") << false << 238 - 5 << false << -1;
    QTest::newRow("windowed +30") << true << 158 + 30 << true << 40;
    QTest::newRow("windowed, 11 left of the edge") << true << 238 - 11 << true << -1;
    QTest::newRow("windowed, 10 left of the edge") << true << 238 - 10 << false << -1;
}

void TestTouch::volumeDrag()
{
    QFETCH(bool, windowed);
    QFETCH(int, x);
    QFETCH(bool, knobMoves);
    QFETCH(int, volume);
    App app({{"volume", "60"}});
    static const MixerDevice mixer{&VolumeMixer::open, &VolumeMixer::ioctl, &VolumeMixer::close};
    setMixerDevice(&mixer);
    VolumeMixer::written() = -1;
    MainWindow *w = app.open();
    const int shift = windowed ? 46 : 0;
    if (windowed)
        w->shownormal();
    VolumeMixer::written() = -1;
    const QPoint at(x, 296 - shift);
    const auto drag = [w](QEvent::Type type, const QPoint &p) {
        stylus(w, type, p, onPhone(w, p));
    };
    drag(QEvent::MouseButtonPress, at);
    drag(QEvent::MouseMove, at);
    // Outside the bar's rows nothing happens at all.
    drag(QEvent::MouseMove, QPoint(x, 292 - shift));
    drag(QEvent::MouseMove, QPoint(x, 300 - shift));
    drag(QEvent::MouseButtonRelease, at);

    const QImage shot = app.shot();
    const QColor knob = testskin::colorOf("play_position_0.png");
    QCOMPARE(shot.pixelColor(x - 12, 295 - shift) == knob, knobMoves);
    QCOMPARE(shot.pixelColor(x - 3, 295 - shift) == knob, knobMoves);
    QCOMPARE(storedVolume(), volume < 0 ? 60 : volume);
    QCOMPARE(VolumeMixer::written(), volume);
}

void TestTouch::miniWindowFollowsStylus()
{
    Playing p;
    MainWindow *w = p.w;
    w->enterMiniMode();
    const QColor strip = p.app.shot().pixelColor(60, 10);
    QCOMPARE(strip, testskin::colorOf("m_background.png"));

    // The play/pause area draws nothing when pressed ...
    stylus(w, QEvent::MouseButtonPress, QPoint(60, 10), QPoint(60, 10));
    QCOMPARE(p.app.shot().pixelColor(60, 10), strip);
    QCOMPARE(QPoint(w->pressX, w->pressY), QPoint(60, 10));
    // ... the window follows the stylus with the pressed point under it ...
    stylus(w, QEvent::MouseMove, QPoint(100, 150), QPoint(100, 150));
    QCOMPARE(w->geometry().topLeft(), QPoint(40, 140));
    stylus(w, QEvent::MouseMove, QPoint(60, 10), QPoint(80, 30));
    QCOMPARE(w->geometry().topLeft(), QPoint(20, 20));
    // ... and the release starts playback.
    stylus(w, QEvent::MouseButtonRelease, QPoint(60, 10), QPoint(80, 30));
    QCOMPARE(p.app.shot().pixelColor(60, 10), testskin::colorOf("m_pause_dn.png"));
    QVERIFY(w->engine->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(p.app.starts(), 1, 10000);
}

void TestTouch::barsInMiniMode_data()
{
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<int>("y");      // window y of the drag
    QTest::addColumn<bool>("hit");
    // The mini window keeps the windowed flag it was entered with, and the
    // bars follow it.
    QTest::newRow("from full screen, skin place") << false << 296 << true;
    QTest::newRow("from full screen, shifted place") << false << 250 << false;
    QTest::newRow("from windowed, shifted place") << true << 250 << true;
    QTest::newRow("from windowed, skin place") << true << 296 << false;
}

// In mini mode the window does not start at the screen's left edge: the
// bars are hit where the window shows them, but the knob, the seek target
// and the volume come from the stylus' screen x.
void TestTouch::barsInMiniMode()
{
    QFETCH(bool, windowed);
    QFETCH(int, y);
    QFETCH(bool, hit);
    App app({{"volume", "60"}});
    MainWindow *w = app.open();
    if (windowed)
        w->shownormal();
    w->enterMiniMode();
    w->trackLength = 120;
    const int screenY = w->geometry().top() + y;

    // Position bar, 120 wide at x = 0: the window point 60 shows at screen
    // x 80 once the window has moved 20 to the right.
    stylus(w, QEvent::MouseButtonPress, QPoint(60, y), QPoint(60, screenY));
    stylus(w, QEvent::MouseMove, QPoint(60, y), QPoint(80, screenY));
    QCOMPARE(w->geometry().left(), 20);
    QCOMPARE(w->seekPending, hit);
    if (hit)
        QCOMPARE(w->seekTarget, 80);
    stylus(w, QEvent::MouseButtonRelease, QPoint(60, y), QPoint(80, screenY));
    w->seekTimer->stop();

    // Volume bar from x = 158: the window point 188 at screen x 200 gives
    // (200 - 158) * 2 - 20 = 64.
    stylus(w, QEvent::MouseButtonPress, QPoint(188, y), QPoint(208, screenY));
    stylus(w, QEvent::MouseMove, QPoint(188, y), QPoint(200, screenY));
    QCOMPARE(w->geometry().left(), 12);
    QCOMPARE(storedVolume(), hit ? 64 : 60);
    const QImage shot = w->grab().toImage();
    // The knob, 10 wide, is drawn at screen x - 12 in window coordinates;
    // the stored volume had it at 186.
    const int barY = y - 4;
    QCOMPARE(shot.pixelColor(197, barY) == testskin::colorOf("play_position_0.png"), hit);
    stylus(w, QEvent::MouseButtonRelease, QPoint(188, y), QPoint(200, screenY));
}

QTEST_MAIN(TestTouch)
#include "tst_touch.moc"
