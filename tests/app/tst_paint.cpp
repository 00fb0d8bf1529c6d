// Painting the three presentation modes from a solid-colour skin, the skin
// reader, the open/playlist shift rule and the mini-mode mask.

#include "appfixture.h"

#include "app/skin.h"
#include "app/skinlayers.h"
#include "files/myplaylist.h"
#include "lyrics/ezxlyric.h"
#include "panels/picview.h"

#include <QtTest>

using appfixture::App;
using Mode = skin::PaintMode;

// Drives a real main window through the appfixture App and checks the result by pixel, geometry,
// mask and stored option. Each skin picture has one solid colour, so the colour at a point tells
// which picture was drawn there last. The _data functions fill tables, and the test of the same
// name fetches one row per run and builds its state afresh. Options, layout and skin files must be
// in place before open(), and a mode switch comes after it. The metatype declared here lets a
// paint mode be a table column.
Q_DECLARE_METATYPE(skin::PaintMode)

class TestPaint : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test row, so the date the window sees does not depend on
    // the day of the run.
    void init() { MainWindow::today = [] { return QDate(2026, 3, 14); }; }
    void layoutKeysInOrder();
    void layoutValues_data();
    void layoutValues();
    void pixels_data();
    void pixels();
    void volumeKnobFollowsSetting();
    void panelGeometry_data();
    void panelGeometry();
    void openButtonsShiftRule_data();
    void openButtonsShiftRule();
    void miniMask_data();
    void miniMask();
    void modeSwitchesStoreTheMode();
    void directDrawingLastsUntilFullPaint();
};

// The keys of "skins.conf" in the order they are read.
void TestPaint::layoutKeysInOrder()
{
    const QStringList expected = {
        "prev_upX", "prev_upY", "play_upX", "play_upY", "stop_upX", "stop_upY", "next_upX",
        "next_upY", "open_upX", "open_upY", "pl_upX", "pl_upY", "prev_upX1", "prev_upY1",
        "play_upX1", "play_upY1", "stop_upX1", "stop_upY1", "next_upX1", "next_upY1",
        "open_upX1", "open_upY1", "pl_upX1", "pl_upY1", "bottombarY", "splitX", "splitY",
        "sound_noX", "sound_noY", "sound_noX1", "sound_noY1", "play_position_barX",
        "play_position_barY", "sound_position_barX", "sound_position_barY",
        "play_position_barX1", "play_position_barY1", "sound_position_barX1",
        "sound_position_barY1", "menu_button_upX", "menu_button_upY", "timeX", "timeY",
        "timetextX", "timetextY"};
    QStringList names;
    for (const skin::Key &k : skin::keys)
        names << k.name;
    // A failed compare leaves the function, so the loops below index skin::keys only when it is as
    // long as the expected list.
    QCOMPARE(names, expected);

    // Every key lands in a field of its own.
    testutil::TempAppDir dir;
    QMap<QString, int> values;
    // Values start at 1000 so that a field left at 0 stands out. They all differ: splitX gets 1025
    // and splitY 1026, so if both keys wrote to one field, one of the two compares below would
    // fail.
    for (int i = 0; i < expected.size(); ++i)
        values[expected.at(i)] = 1000 + i;
    testskin::writeConf(dir.file("skins/k"), values);
    const SkinLayout l = skin::readLayout("skins/k");
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(l.*skin::keys[i].field, 1000 + i);
}

void TestPaint::layoutValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("splitY");
    QTest::newRow("number") << QByteArray("splitY = 150") << 150;
    QTest::newRow("negative") << QByteArray("splitY = -3") << -3;
    // The value must be a decimal number as a whole: "12px" gives 0 and not 12, "0x10" gives 0 and
    // not 16. A bad value reads the same as an empty or missing one.
    QTest::newRow("not a number") << QByteArray("splitY = abc") << 0;
    QTest::newRow("trailing text") << QByteArray("splitY = 12px") << 0;
    QTest::newRow("hex is not decimal") << QByteArray("splitY = 0x10") << 0;
    QTest::newRow("empty") << QByteArray("splitY =") << 0;
    QTest::newRow("missing") << QByteArray("timetextX = 5") << 0;
}

void TestPaint::layoutValues()
{
    QFETCH(QByteArray, line);
    QFETCH(int, splitY);
    testutil::TempAppDir dir;
    testutil::writeFile(dir.file("skins/v/skins.conf"), "[SKINS]\n" + line + "\n");
    QCOMPARE(skin::readLayout("skins/v").splitY, splitY);
    // With no file at all every value is 0, and no file is made.
    QCOMPARE(skin::readLayout("skins/none").bottombarY, 0);
    QVERIFY(!QFile::exists(dir.file("skins/none/skins.conf")));
}

void TestPaint::pixels_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QPoint>("at");
    struct Row { const char *image; int x, y; };
    // Full-screen positions; windowed mode moves what is below the top bar.
    const Row common[] = {
        {"top_bar_with_button.png", 60, 10}, {"top_bar_with_button.png", 239, 21},
        {"menu_button_up.png", 5, 1},        {"zoom_button_dn.png", 190, 10},
        {"leftedge.png", 1, 100},            {"leftedge.png", 238, 60},
    };
    for (const Row &r : common) {
        // The coordinates are part of the row name because a picture can appear with two points.
        // The image column is a QString, and Qt Test converts the const char * on insertion.
        QTest::addRow("full %s %d,%d", r.image, r.x, r.y) << Mode::FullScreen << r.image << QPoint(r.x, r.y);
        QTest::addRow("windowed %s %d,%d", r.image, r.x, r.y) << Mode::Windowed << r.image << QPoint(r.x, r.y);
    }
    // Both position knobs use play_position_0.png. The points 2,292 and 11,299 belong to the play
    // knob. With no volume stored the volume knob covers x 156 to 165, which is why 160 hits it.
    const Row below[] = {
        {"bottombar.png", 130, 295},   {"bottombar.png", 235, 310},
        {"play_position_bar.png", 50, 295}, {"play_position_0.png", 2, 292},
        {"play_position_0.png", 11, 299},   {"sound_position_bar.png", 200, 295},
        {"play_position_0.png", 160, 295},  {"prev_up.png", 10, 310},
        {"play_up.png", 40, 310},      {"stop_up.png", 70, 310},
        {"next_up.png", 100, 310},     {"open_up.png", 140, 310},
        {"pl_up.png", 170, 310},       {"sound_ok.png", 210, 310},
    };
    for (const Row &r : below) {
        QTest::addRow("full %s %d,%d", r.image, r.x, r.y) << Mode::FullScreen << r.image << QPoint(r.x, r.y);
        // The windowed height is 274, 46 less than 320, so the bottom controls move up by 46: row
        // 310 becomes 264.
        QTest::addRow("windowed %s %d,%d", r.image, r.x, r.y) << Mode::Windowed << r.image << QPoint(r.x, r.y - 46);
    }
    QTest::newRow("full split") << Mode::FullScreen << "split.png" << QPoint(2, 150);
    QTest::newRow("full split end") << Mode::FullScreen << "split.png" << QPoint(237, 155);
    // The split bar does not follow the 46 rule. It moves up by 23 and left by 1: 2,150 becomes
    // 1,127.
    QTest::newRow("windowed split") << Mode::Windowed << "split.png" << QPoint(1, 127);
    QTest::newRow("windowed split end") << Mode::Windowed << "split.png" << QPoint(236, 132);
    QTest::newRow("mini background") << Mode::Mini << "m_background.png" << QPoint(100, 10);
    QTest::newRow("mini background edge") << Mode::Mini << "m_background.png" << QPoint(239, 19);
}

void TestPaint::pixels()
{
    QFETCH(Mode, mode);
    QFETCH(QString, image);
    QFETCH(QPoint, at);
    App app;
    MainWindow *w = app.open();
    if (mode == Mode::Windowed)
        w->shownormal();
    if (mode == Mode::Mini)
        w->enterMiniMode();
    QCOMPARE(w->mode(), mode);
    // Mini mode entered from full screen keeps the height of 320; the window mask is what cuts
    // down the visible part.
    QCOMPARE(w->height(), mode == Mode::Windowed ? 274 : 320);
    w->repaintAll();
    const QImage shot = app.shot();
    QCOMPARE(shot.pixelColor(at), testskin::colorOf(image));
}

void TestPaint::volumeKnobFollowsSetting()
{
    struct Case { const char *volume; int knobX; };
    // The knob stands at 156 plus half the volume, rounded down: 41 gives 20, so 176, and 80 gives
    // 196. A missing or unreadable volume counts as 0.
    const Case cases[] = {{"80", 196}, {"41", 176}, {nullptr, 156}, {"abc", 156}};
    for (const Case &c : cases) {
        QMap<QString, QString> options;
        if (c.volume)
            options["volume"] = c.volume;
        App app(options);
        app.open();
        const QImage shot = app.shot();
        const QColor knob = testskin::colorOf("play_position_0.png");
        // The knob is 10 pixels wide, so x + 9 is its last column and x + 10 must already show
        // something else.
        QCOMPARE(shot.pixelColor(c.knobX, 295), knob);
        QCOMPARE(shot.pixelColor(c.knobX + 9, 295), knob);
        QVERIFY(shot.pixelColor(c.knobX + 10, 295) != knob);
    }
}

void TestPaint::panelGeometry_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QRect>("list");
    // The heights fit around the split bar: 22 + 128 = 150, where the bar starts, and the list
    // follows at 156. Windowed, panel and list each give up 23 pixels, together the 46 the window
    // loses.
    QTest::newRow("full") << Mode::FullScreen << QRect(3, 22, 234, 128) << QRect(3, 156, 234, 134);
    QTest::newRow("windowed") << Mode::Windowed << QRect(3, 22, 234, 105) << QRect(3, 133, 234, 111);
}

// The upper panel and the play list are laid out by every paint.
void TestPaint::panelGeometry()
{
    QFETCH(Mode, mode);
    QFETCH(QRect, panel);
    QFETCH(QRect, list);
    App app;
    MainWindow *w = app.open();
    if (mode == Mode::Windowed)
        w->shownormal();
    app.shot();
    QCOMPARE(w->equalizerPanel->geometry(), panel);
    QCOMPARE(w->playList->geometry(), list);

    // Moved elsewhere, they come back with the next paint; with lyrics shown
    // the lyric view takes the panel's place.
    w->playList->setGeometry(0, 0, 10, 10);
    // The new lyric view gets no geometry here, so the one compared below has to come from the
    // paint.
    w->lyricView = new ezxLyricWidget(w);
    w->lyricShown = true;
    app.shot();
    QCOMPARE(w->playList->geometry(), list);
    QCOMPARE(w->lyricView->geometry(), panel);
}

void TestPaint::openButtonsShiftRule_data()
{
    QTest::addColumn<int>("openY");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("drawnY");
    QTest::newRow("top bar, windowed") << 2 << Mode::Windowed << 2;
    QTest::newRow("top bar 12, windowed") << 12 << Mode::Windowed << 12;
    QTest::newRow("top bar 12, full") << 12 << Mode::FullScreen << 12;
    // The limit lies between 29 and 30. A button at 29 or less belongs to the top bar and stays;
    // from 30 on, windowed mode takes off 46, so 30 becomes -16 and 290 becomes 244.
    QTest::newRow("29 stays, windowed") << 29 << Mode::Windowed << 29;
    QTest::newRow("30 moves, windowed") << 30 << Mode::Windowed << -16;
    QTest::newRow("bottom, windowed") << 290 << Mode::Windowed << 244;
    QTest::newRow("bottom, full") << 290 << Mode::FullScreen << 290;
}

void TestPaint::openButtonsShiftRule()
{
    QFETCH(int, openY);
    QFETCH(Mode, mode);
    QFETCH(int, drawnY);
    QMap<QString, int> l = testskin::defaultLayout();
    l["open_upX"] = 40;
    l["open_upY"] = openY;
    l["pl_upX"] = 120;
    l["pl_upY"] = openY;
    App app({}, l);
    MainWindow *w = app.open();
    if (mode == Mode::Windowed)
        w->shownormal();
    const QImage shot = app.shot();
    // At -16 the sampled row would be -15, outside the picture, so that case is checked only
    // through layerPosition below.
    if (drawnY >= 0) {
        QCOMPARE(shot.pixelColor(41, drawnY + 1), testskin::colorOf("open_up.png"));
        QCOMPARE(shot.pixelColor(121, drawnY + 1), testskin::colorOf("pl_up.png"));
    }
    // The rule is the open button's: the playlist button follows it.
    int count = 0;
    const skin::Layer *layers = skin::layers(&count);
    for (int i = 0; i < count; ++i) {
        // A layer may have no image name, so the pointer is tested first; QByteArray then compares
        // the text and not the address.
        if (layers[i].image && QByteArray(layers[i].image) == "pl_up.png")
            QCOMPARE(skin::layerPosition(layers[i], w->layout, mode, 0), QPoint(120, drawnY));
    }
}

void TestPaint::miniMask_data()
{
    QTest::addColumn<bool>("lyrics");
    QTest::addColumn<bool>("maskFiles");
    QTest::addColumn<QRect>("visible");
    // The visible height is the 20 pixel bar, plus 24 for the lyric strip when lyrics are shown,
    // which makes 44. The size is the same without mask pictures.
    QTest::newRow("no lyrics: mask.png") << false << true << QRect(0, 0, 240, 20);
    QTest::newRow("lyrics: mask_d.png") << true << true << QRect(0, 0, 240, 44);
    QTest::newRow("no picture, no lyrics") << false << false << QRect(0, 0, 240, 20);
    QTest::newRow("no picture, lyrics") << true << false << QRect(0, 0, 240, 44);
}

void TestPaint::miniMask()
{
    QFETCH(bool, lyrics);
    QFETCH(bool, maskFiles);
    QFETCH(QRect, visible);
    App app;
    // The pictures are removed before the window opens, so it finds no mask to load.
    if (!maskFiles) {
        QFile::remove(app.dir.file("skins/default/mask.png"));
        QFile::remove(app.dir.file("skins/default/mask_d.png"));
    }
    MainWindow *w = app.open();
    // Lyrics are switched on before mini mode is entered because the mask is checked right after
    // that call, with no paint in between.
    if (lyrics) {
        w->lyricView = new ezxLyricWidget(w);
        w->lyricShown = true;
    }
    w->enterMiniMode();
    QVERIFY(w->miniMode);
    QCOMPARE(w->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(w->mask().boundingRect(), visible);
    // Without the files windowMask is either unset or a null picture, yet the visible area checked
    // above still holds.
    QCOMPARE(w->windowMask && !w->windowMask->isNull(), maskFiles);
    if (lyrics)
        QCOMPARE(w->lyricView->geometry(), QRect(0, 20, 240, 24));
    // Every paint in mini mode installs the mask again.
    w->clearMask();
    w->repaintAll();
    app.shot();
    QCOMPARE(w->mask().boundingRect(), visible);

    w->showfullscreen();
    QVERIFY(!w->miniMode);
    QVERIFY(w->mask().isEmpty());
    QCOMPARE(w->mode(), Mode::FullScreen);
}

void TestPaint::modeSwitchesStoreTheMode()
{
    App app;
    MainWindow *w = app.open();
    const QByteArray conf = "tunedeck.conf";
    w->shownormal();
    QCOMPARE(w->geometry().topLeft(), QPoint(0, 46));
    // The file is read right after each switch, so the mode has to be written during the call and
    // not at exit. The line end in the pattern pins the whole value.
    QVERIFY(testutil::readFile(app.dir.file(conf)).contains("Bshowfull = 0\n"));
    w->showfullscreen();
    QCOMPARE(w->geometry(), QRect(0, 0, 240, 320));
    QVERIFY(testutil::readFile(app.dir.file(conf)).contains("Bshowfull = 1\n"));
    // Mini mode entered from windowed mode keeps its place; going back to
    // full screen leaves both.
    w->shownormal();
    w->enterMiniMode();
    QCOMPARE(w->geometry().topLeft(), QPoint(0, 46));
    // windowedMode stays set beneath mini mode, so the two flags do not exclude each other and
    // showfullscreen() has to clear both.
    QVERIFY(w->windowedMode);
    w->showfullscreen();
    QCOMPARE(w->geometry(), QRect(0, 0, 240, 320));
    QVERIFY(!w->windowedMode && !w->miniMode);
}

// What handlers draw straight onto the window stays until the next full
// paint, which takes it away.
void TestPaint::directDrawingLastsUntilFullPaint()
{
    App app;
    MainWindow *w = app.open();
    app.shot();
    w->drawSkinImage("prev_dn.png", 2, 302);
    // Two shots in a row show that taking a shot does not by itself cause a full paint. The point
    // 10,310 lies inside the button drawn at 2,302.
    QCOMPARE(app.shot().pixelColor(10, 310), testskin::colorOf("prev_dn.png"));
    QCOMPARE(app.shot().pixelColor(10, 310), testskin::colorOf("prev_dn.png"));
    w->repaintAll();
    QCOMPARE(app.shot().pixelColor(10, 310), testskin::colorOf("prev_up.png"));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestPaint)
#include "tst_paint.moc"
