// The default skin as the painter makes it: complete, sized to its
// coordinates, opaque where one image replaces another, and reproducible.

#include "common/testutil.h"

#include <QBitmap>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegion>
#include <QSettings>
#include <QtTest>

namespace {

// everyImageIsThere requires each of these names to load, and paintingIsReproducible compares
// their bytes between two runs, so a new picture belongs here to get both checks.
const char *const skinImages[] = {
    "top_bar_with_button.png", "menu_button_up.png", "menu_button_dn.png", "zoom_button_dn.png",
    "leftedge.png", "split.png", "bottombar.png", "play_position_bar.png", "sound_position_bar.png",
    "play_position_0.png", "prev_up.png", "prev_dn.png", "play_up.png", "pause_up.png", "stop_up.png",
    "stop_dn.png", "next_up.png", "next_dn.png", "open_up.png", "open_dn.png", "pl_up.png", "pl_dn.png",
    "sound_ok.png", "sound_no.png", "time.png", "select_no.png", "select_ok.png", "m_background.png",
    "mask.png", "mask_d.png", "m_menu_dn.png", "m_prev_dn.png", "m_stop_dn.png", "m_next_dn.png",
    "m_play_dn.png", "m_pause_dn.png", "m_play_up.png", "EQ.png", "EQpos.png", "eqcontr.png",
    "iphone.png", "background.png",
};

const char *const iconFiles[] = {
    "FMMS_Personal_Folder_S.gif", "FMMS_Personal_File_S.gif", "Dialog_Complete.gif",
    "CST_Menu.png", "CST_Back.png", "CST_Exit.png",
};

// Stops at the first pixel whose alpha is below 255. A null image has no pixels and therefore
// counts as opaque, so callers rely on size checks or on everyImageIsThere to notice a missing
// file.
bool fullyOpaque(const QImage &img)
{
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(a.pixel(x, y)) != 255)
                return false;
    return true;
}

// Columns of the image that hold a visible pixel: first and last.
QPair<int, int> visibleColumns(const QImage &img)
{
    // Scans columns from left to right, so the first hit fixes the left edge and each later hit
    // moves the right edge. Visible pixels in columns 3, 4 and 7 give {3, 7}; an image with none
    // gives {-1, -1}.
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    int first = -1, last = -1;
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (qAlpha(a.pixel(x, y)) > 0) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

class TestDefaultSkin : public QObject
{
    Q_OBJECT
private:
    // Holds the painted skin for the whole run; the folder goes away with the test object.
    QTemporaryDir m_out;
    // A subfolder of m_out that nothing here creates, so the first paint() also shows that the
    // painter makes its own output folder.
    QString m_dir;
    QSettings *m_conf = nullptr;

    QImage image(const char *name) const { return QImage(m_dir + "/" + name); }
    // A missing or non-numeric value reads as 0, the same as a key that is set to 0.
    int key(const char *name) const { return m_conf->value(QString("SKINS/") + name).toInt(); }

    static bool paint(const QString &out)
    {
        QProcess p;
        p.start(QString(TUNEDECK_BINARY_DIR) + "/skinpainter",
                {out, QString(TUNEDECK_SOURCE_DIR) + "/skins/default/skins.conf"});
        // waitForFinished() is also false when the program cannot be started. The exit status is
        // checked before the code, because the code means something only after a normal exit.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_out.isValid());
        m_dir = m_out.path() + "/skin";
        // A failure here skips the remaining tests, which all read from this one painted folder.
        QVERIFY(paint(m_dir));
        m_conf = new QSettings(QString(TUNEDECK_SOURCE_DIR) + "/skins/default/skins.conf",
                               QSettings::IniFormat, this);
        // key() looks under SKINS alone, so coordinates in any other group would go unread.
        QCOMPARE(m_conf->childGroups(), QStringList({"SKINS"}));
    }

    void everyImageIsThere()
    {
        for (const char *name : skinImages)
            QVERIFY2(!image(name).isNull(), name);
        for (const char *name : iconFiles) {
            QImageReader reader(m_dir + "/icons/" + name);
            // The suffix is ignored and the content picks the decoder, so a name ending in .gif
            // may hold another format.
            reader.setDecideFormatFromContent(true);
            QVERIFY2(!reader.read().isNull(), name);
        }
        m_conf->beginGroup("SKINS");
        // An exact count: adding a key to skins.conf or removing one means changing this number
        // too.
        QCOMPARE(m_conf->childKeys().size(), 45);
        m_conf->endGroup();
    }

    void keysFitTheirTouchRectangles_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("upImage");
        QTest::addColumn<QString>("downImage");
        for (const char *k : {"prev", "stop", "next", "open", "pl"})
            QTest::newRow(k) << k << QString(k) + "_up.png" << QString(k) + "_dn.png";
        // Play has no pressed picture in this table; its two states, play and pause, take turns in
        // one place.
        QTest::newRow("play") << "play" << "play_up.png" << "pause_up.png";
        // The coordinates of this key are stored without the "_up" part, which is why the test
        // below treats "sound_no" apart.
        QTest::newRow("mute") << "sound_no" << "sound_ok.png" << "sound_no.png";
    }
    void keysFitTheirTouchRectangles()
    {
        QFETCH(QString, key);
        QFETCH(QString, upImage);
        QFETCH(QString, downImage);
        const QString base = key == "sound_no" ? key : key + "_up";
        // X1 and Y1 are exclusive edges: X = 10 with X1 = 40 would ask for a picture 30 pixels
        // wide, covering columns 10 to 39.
        const QSize touch(key_(base + "X1") - key_(base + "X"), key_(base + "Y1") - key_(base + "Y"));
        const QImage up = image(qPrintable(upImage));
        const QImage down = image(qPrintable(downImage));
        QCOMPARE(up.size(), touch);
        QCOMPARE(down.size(), touch);
        // One replaces the other on the window, so neither may let it through.
        QVERIFY(fullyOpaque(up));
        QVERIFY(fullyOpaque(down));
        QVERIFY(up != down);
        QVERIFY(key_(base + "Y") >= key_("bottombarY"));
    }

    void replacedImagesAreOpaque()
    {
        for (const char *name : {"menu_button_up.png", "menu_button_dn.png", "time.png", "m_background.png",
                                 "m_menu_dn.png", "m_prev_dn.png", "m_stop_dn.png", "m_next_dn.png",
                                 "m_play_dn.png", "m_pause_dn.png", "m_play_up.png",
                                 "play_position_bar.png", "sound_position_bar.png", "eqcontr.png"})
            QVERIFY2(fullyOpaque(image(name)), name);
        // Equal sizes let either state cover the other completely, leaving no edge of the old one
        // behind.
        QCOMPARE(image("menu_button_up.png").size(), image("menu_button_dn.png").size());
        QCOMPARE(image("top_bar_with_button.png").size(), QSize(240, 22));
        // The mini play images share one place.
        QCOMPARE(image("m_play_up.png").size(), image("m_pause_dn.png").size());
        QCOMPARE(image("m_play_dn.png").size(), image("m_pause_dn.png").size());
    }

    void knobsStayOnTheirBars()
    {
        const QImage knob = image("play_position_0.png");
        // The knob picture may have transparent margins, so the checks below use its visible
        // columns and not its full width.
        const QPair<int, int> dot = visibleColumns(knob);
        QVERIFY(dot.first >= 0);
        // Volume: knob at V / 2 + 156 for V in 0..80, bar from x 158.
        const int volX = key("sound_position_barX");
        QCOMPARE(volX, 158);
        const int volW = image("sound_position_bar.png").width();
        // At V = 0 the knob sits at 156, two pixels left of the bar, so its first two columns must
        // be transparent.
        QVERIFY(156 + dot.first >= volX);
        // At V = 80 the knob sits at 80 / 2 + 156 = 196, and its last visible column must still
        // fall on the bar.
        QVERIFY(196 + dot.second < volX + volW);
        QVERIFY(volX + volW <= key("sound_noX"));
        // Position: knob left edge from 0 to (X1 - X) - 15, bar from the left edge.
        QCOMPARE(key("play_position_barX"), 0);
        const int travel = key("play_position_barX1") - key("play_position_barX") - 15;
        // Same test at the right end: with X1 = 240 and X = 0 the knob would travel to 225, and
        // its last visible column is added to that.
        QVERIFY(travel + dot.second < image("play_position_bar.png").width());
        QCOMPARE(knob.height(), image("play_position_bar.png").height());
        QCOMPARE(knob.height(), image("sound_position_bar.png").height());
    }

    void masksShowTheStrip_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("visibleHeight");
        QTest::newRow("strip") << "mask.png" << 20;
        QTest::newRow("strip and lyrics") << "mask_d.png" << 44;
    }
    void masksShowTheStrip()
    {
        QFETCH(QString, mask);
        QFETCH(int, visibleHeight);
        // The region is made of the bitmap's set pixels, so contains() tells whether the mask
        // shows a point.
        const QRegion shown(QBitmap(m_dir + "/" + mask));
        QVERIFY(shown.contains(QPoint(120, 1)));
        QVERIFY(shown.contains(QPoint(120, visibleHeight - 1)));
        QVERIFY(shown.contains(QPoint(5, visibleHeight / 2)));
        // Rows count from 0, so a visible height of 20 ends with row 19 and row 20 is the first
        // hidden one.
        QVERIFY(!shown.contains(QPoint(120, visibleHeight)));
        QVERIFY(!shown.contains(QPoint(0, 0))); // rounded corner
        QVERIFY(!shown.contains(QPoint(120, 300)));
    }

    void erasingAKnobRestoresTheEqualizer()
    {
        const QImage eq = image("EQ.png").convertToFormat(QImage::Format_ARGB32);
        const QImage strip = image("eqcontr.png").convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(eq.size(), QSize(234, 120));
        // One strip erases the knob of the preamp (x 2) and of every band.
        QCOMPARE(eq.copy(2, 27, strip.width(), strip.height()), strip);
        // The last band starts at 59 + 18 * 9 = 221, which leaves 13 columns of the 234 for the
        // strip.
        for (int band = 0; band < 10; ++band)
            QCOMPARE(eq.copy(59 + 18 * band, 27, strip.width(), strip.height()), strip);
        // The strip covers every knob position: values 19..-20 at 52 - v,
        // and a drag draws 2 pixels lower.
        const int knobH = image("EQpos.png").height();
        QVERIFY(27 <= 52 - 19);
        // The lowest knob position is 52 + 20 = 72, plus 2 while dragging: 74, written here as 82
        // - 8. The strip has to reach the knob's bottom edge from there.
        QVERIFY(27 + strip.height() >= 82 - 8 + knobH);
    }

    void paintingIsReproducible()
    {
        QTemporaryDir again;
        QVERIFY(paint(again.path()));
        for (const char *name : skinImages) {
            const QByteArray a = testutil::readFile(m_dir + "/" + name);
            const QByteArray b = testutil::readFile(again.path() + "/" + name);
            // Without the check for emptiness, two files that could not be read would compare as
            // equal.
            QVERIFY2(!a.isEmpty() && a == b, name);
        }
    }

private:
    // The converted text lives until the end of the full expression, long enough for key() to use
    // it.
    int key_(const QString &name) const { return key(qPrintable(name)); }
};

QTEST_MAIN(TestDefaultSkin)
#include "tst_defaultskin.moc"
