#include "panels/picview.h"
#include "settings/keys.h"

#include "common/testutil.h"

#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

using testutil::TempAppDir;

namespace {

// The test skin: a grey background, a red 9 x 4 knob, a blue column strip.
const QColor Background(80, 80, 80);
const QColor Knob(Qt::red);
const QColor Strip(Qt::blue);

void makeSkin()
{
    QDir().mkpath("skins/default");
    QImage img(234, 120, QImage::Format_RGB32);
    img.fill(Background);
    img.save("skins/default/EQ.png");
    QImage knob(9, 4, QImage::Format_RGB32);
    knob.fill(Knob);
    knob.save("skins/default/EQpos.png");
    QImage strip(13, 70, QImage::Format_RGB32);
    strip.fill(Strip);
    strip.save("skins/default/eqcontr.png");
}

void setFullScreen(bool on)
{
    OptionConfig options;
    writeKey(options, Keys::Bshowfull, on);
}

// A move with the left button held, at panel x and screen y.
void dragTo(QWidget *panel, int x, int screenY)
{
    const QPointF local(x, screenY - panel->mapToGlobal(QPoint()).y());
    QMouseEvent e(QEvent::MouseMove, local, QPointF(panel->mapToGlobal(QPoint(x, 0)).x(), screenY),
                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &e);
}

// The equalizer entries now in ".xmms/config", missing ones left out.
QMap<QString, QString> storedEntries()
{
    Configfile xmms(QDir::currentPath() + "/" + Keys::XmmsConfigFile, Configfile::FilePath);
    xmms.setGroup(Keys::XmmsGroup);
    QMap<QString, QString> entries;
    QStringList keys{"equalizer_preamp"};
    for (int b = 0; b < 10; ++b)
        keys << QString("equalizer_band%1").arg(b);
    for (const QString &k : keys) {
        if (xmms.hasKey(k))
            entries[k] = xmms.readEntry(k);
    }
    return entries;
}

// The columns as the panel's picture has them: the preamp catches x 6 to
// 14, band b from 60 + 18 b to 69 + 18 b.
QString keyAtX(int x)
{
    if (x >= 6 && x <= 14)
        return "equalizer_preamp";
    for (int b = 0; b < 10; ++b) {
        const int knob = 61 + 18 * b;
        if (x >= knob - 1 && x <= knob + 8)
            return QString("equalizer_band%1").arg(b);
    }
    return QString();
}

} // namespace

class TestPicView : public QObject
{
    Q_OBJECT

private slots:
    void dragStep_data();
    void dragStep();
    void acrossColumns_data();
    void acrossColumns();
    void outsideKeepsLastValue();
    void tapChangesNothing();
    void dragRedrawsColumn();
    void paint_data();
    void paint();
};

void TestPicView::dragStep_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("screenY");
    QTest::addColumn<QString>("key");   // empty: nothing written
    QTest::addColumn<int>("value");

    // Full screen: panel y = screen y - 22; windowed: screen y - 68.
    QTest::newRow("full y62 band0") << true << 60 << 84 << "equalizer_band0" << 0;
    QTest::newRow("full y43 band0") << true << 69 << 65 << "equalizer_band0" << 19;
    QTest::newRow("full y82 band0") << true << 64 << 104 << "equalizer_band0" << -20;
    QTest::newRow("full y42") << true << 64 << 64 << "" << 0;
    QTest::newRow("full y83") << true << 64 << 105 << "" << 0;
    QTest::newRow("windowed y62 band4") << false << 135 << 130 << "equalizer_band4" << 0;
    QTest::newRow("windowed y43 band9") << false << 231 << 111 << "equalizer_band9" << 19;
    QTest::newRow("windowed y82 preamp") << false << 6 << 150 << "equalizer_preamp" << -20;
    QTest::newRow("windowed y42") << false << 135 << 110 << "" << 0;
    QTest::newRow("windowed y83") << false << 135 << 151 << "" << 0;
    QTest::newRow("full-screen height read as windowed") << false << 60 << 84 << "" << 0;
    QTest::newRow("preamp left edge") << true << 6 << 70 << "equalizer_preamp" << 14;
    QTest::newRow("preamp right edge") << true << 14 << 70 << "equalizer_preamp" << 14;
    QTest::newRow("left of preamp") << true << 5 << 70 << "" << 0;
    QTest::newRow("right of preamp") << true << 15 << 70 << "" << 0;
    QTest::newRow("gap band0-band1") << true << 70 << 70 << "" << 0;
    QTest::newRow("gap band1-band2") << true << 95 << 70 << "" << 0;
    QTest::newRow("band5 first x") << true << 150 << 80 << "equalizer_band5" << 4;
    QTest::newRow("band5 last x") << true << 159 << 80 << "equalizer_band5" << 4;
    QTest::newRow("right of band9") << true << 232 << 80 << "" << 0;
}

void TestPicView::dragStep()
{
    QFETCH(bool, fullScreen);
    QFETCH(int, x);
    QFETCH(int, screenY);
    QFETCH(QString, key);
    QFETCH(int, value);
    TempAppDir app;
    makeSkin();
    setFullScreen(fullScreen);
    picWidget panel;
    panel.setGeometry(3, 22, 234, 120);
    panel.show();

    dragTo(&panel, x, screenY);

    QMap<QString, QString> expected;
    if (!key.isEmpty())
        expected[key] = QString::number(value);
    QCOMPARE(storedEntries(), expected);
}

void TestPicView::acrossColumns_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("full screen") << true;
    QTest::newRow("windowed") << false;
}

void TestPicView::acrossColumns()
{
    QFETCH(bool, fullScreen);
    TempAppDir app;
    makeSkin();
    setFullScreen(fullScreen);
    picWidget panel;
    panel.setGeometry(3, 22, 234, 120);
    panel.show();

    // Sweep from left to right while the height wanders between 43 and 82:
    // each column keeps the value of the pointer's height the last time it
    // was inside the column.
    const int topOfPanel = fullScreen ? 22 : 68;
    QMap<QString, QString> expected;
    for (int x = 0; x < 234; ++x) {
        const int y = 43 + (x * 7) % 40;
        dragTo(&panel, x, topOfPanel + y);
        const QString key = keyAtX(x);
        if (!key.isEmpty())
            expected[key] = QString::number(62 - y);
    }
    QCOMPARE(expected.size(), 11);
    QCOMPARE(storedEntries(), expected);
}

void TestPicView::outsideKeepsLastValue()
{
    TempAppDir app;
    makeSkin();
    setFullScreen(true);
    picWidget panel;
    panel.show();
    dragTo(&panel, 100, 22 + 50);   // band 2 at 12
    dragTo(&panel, 100, 22 + 30);   // above the range
    dragTo(&panel, 100, 22 + 100);  // below it
    QCOMPARE(storedEntries(), (QMap<QString, QString>{{"equalizer_band2", "12"}}));
}

void TestPicView::tapChangesNothing()
{
    TempAppDir app;
    makeSkin();
    setFullScreen(true);
    picWidget panel;
    panel.setGeometry(3, 22, 234, 120);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(64, 40));
    QVERIFY(!QFile::exists(Keys::XmmsConfigFile));
    QCOMPARE(storedEntries(), (QMap<QString, QString>{}));
}

void TestPicView::dragRedrawsColumn()
{
    TempAppDir app;
    makeSkin();
    setFullScreen(true);
    QWidget window;   // the main window in full-screen mode, at the top of the screen
    window.setGeometry(0, 0, 240, 320);
    auto *panel = new picWidget(&window);
    panel->setGeometry(3, 22, 234, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    dragTo(panel, 64, 22 + 62);   // band 0 to 0

    // On the screen the drag step has erased the column with the strip
    // and put the knob under the pointer (panel y 62 - 8)...
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    const QPoint origin = panel->mapTo(&window, QPoint());
    auto onScreen = [&](int x, int y) { return screen.pixelColor(origin + QPoint(x, y)); };
    QCOMPARE(onScreen(61 + 4, 54), Knob);
    QCOMPARE(onScreen(61 + 4, 57), Knob);
    QCOMPARE(onScreen(61 + 4, 58), Strip);
    QCOMPARE(onScreen(59, 27), Strip);
    QCOMPARE(onScreen(61 + 4, 52), Strip);
    // ...while a full paint draws that value two pixels higher.
    const QImage full = panel->grab().toImage();
    QCOMPARE(full.pixelColor(61 + 4, 52), Knob);
    QCOMPARE(full.pixelColor(61 + 4, 56), Background);
    QCOMPARE(full.pixelColor(59, 27), Background);
}

void TestPicView::paint_data()
{
    QTest::addColumn<QString>("stored");   // text in the file, null: no key
    QTest::addColumn<int>("knobTop");

    QTest::newRow("19") << QString("19") << 33;
    QTest::newRow("0") << QString("0") << 52;
    QTest::newRow("-20") << QString("-20") << 72;
    QTest::newRow("3.5 shown as 0") << QString("3.5") << 52;
    QTest::newRow("text shown as 0") << QString("loud") << 52;
    QTest::newRow("missing shown as 0") << QString() << 52;
    QTest::newRow("out of range drawn where it falls") << QString("45") << 7;
}

void TestPicView::paint()
{
    QFETCH(QString, stored);
    QFETCH(int, knobTop);
    TempAppDir app;
    makeSkin();
    {
        Configfile xmms(app.file(Keys::XmmsConfigFile), Configfile::FilePath);
        xmms.setGroup(Keys::XmmsGroup);
        xmms.writeEntry("equalizer_band3", 10);   // a neighbour with a value of its own
        if (!stored.isNull()) {
            xmms.writeEntry("equalizer_preamp", stored);
            for (int b : {0, 5, 9})
                xmms.writeEntry(QString("equalizer_band%1").arg(b), stored);
        }
    }
    picWidget panel;
    panel.resize(234, 120);
    const QImage img = panel.grab().toImage();

    for (int knobX : {4, 61, 151, 223}) {
        // The 9 x 4 knob fills knobX..knobX+8, knobTop..knobTop+3.
        QCOMPARE(img.pixelColor(knobX, knobTop), Knob);
        QCOMPARE(img.pixelColor(knobX + 8, knobTop + 3), Knob);
        QCOMPARE(img.pixelColor(knobX - 1, knobTop), Background);
        QCOMPARE(img.pixelColor(knobX + 9, knobTop), Background);
        QCOMPARE(img.pixelColor(knobX + 4, knobTop - 1), Background);
        QCOMPARE(img.pixelColor(knobX + 4, knobTop + 4), Background);
    }
    QCOMPARE(img.pixelColor(115 + 4, 42), Knob);   // band 3 at 10
    QCOMPARE(img.pixelColor(115 + 4, 41), Background);
    // The column strips are only drawn while dragging.
    QCOMPARE(img.pixelColor(2, 27), Background);
}

QTEST_MAIN(TestPicView)
#include "tst_picview.moc"
