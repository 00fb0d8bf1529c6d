// The player's argument lists: one table over files and options.

#include "engine/engineargs.h"
#include "settings/keys.h"
#include "common/testutil.h"

#include <QtTest>

namespace {

// Audio lists have the slave options right after the program name. In video lists they are a
// separate piece, because -nosound goes between videoHead and slave.
const QStringList audioHead{"./mplayer", "-slave", "-quiet", "-nortc", "-af", "channels=2"};
const QStringList videoHead{"./mplayer", "-af", "channels=2"};
const QStringList slave{"-slave", "-quiet", "-nortc"};
// Video lists carry all three picture options even when no value is stored, with 0 as the value.
const QStringList picture{"-brightness", "0", "-contrast", "0", "-saturation", "0"};
const QStringList skipBidir{"-lavdopts", "skipframe=bidir"};

} // namespace

class TestEngineArgs : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void typeTests_data();
    void typeTests();
    void tail();
};

// Each row gives a path, space-separated option names, key=value pairs, the expected list and the
// added options. arguments() compares whole lists, so the order of the arguments matters as much
// as their content.
void TestEngineArgs::arguments_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("options");    // boolean options switched on
    QTest::addColumn<QString>("values");     // key=value pairs stored as text
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("added");   // options of the program's own

    const QString ap = "/mmc/mmca1/a.mp3";
    QTest::newRow("audio plain") << ap << "" << "" << (audioHead + QStringList{ap}) << QStringList();
    QTest::newRow("audio karaoke loop")
        << ap << "karaoke loop" << ""
        << (audioHead + QStringList{"-af", "karaoke=1", "-loop", "0", ap}) << QStringList();
    QTest::newRow("audio ignores video options")
        << ap << "nosound Lstereo framedrop scale autosync" << "brightness=5"
        << (audioHead + QStringList{ap}) << QStringList();
    // Each filter gets its own -af, karaoke first. The extension matches in capitals too, and the
    // path keeps its case.
    QTest::newRow("wma resample") << "x/b.WMA" << "karaoke" << ""
        << (audioHead + QStringList{"-af", "karaoke=1", "-af", "resample=11025:0:1,volume=10", "x/b.WMA"}) << QStringList();
    QTest::newRow("wav") << "c.wav" << "" << "" << (audioHead + QStringList{"c.wav"}) << QStringList();
    QTest::newRow("pls") << "l.pls" << "" << "" << (audioHead + QStringList{"-playlist", "l.pls"}) << QStringList();
    QTest::newRow("pls shuffle") << "l.pls" << "shuffle loop" << ""
        << (audioHead + QStringList{"-loop", "0", "-shuffle", "-playlist", "l.pls"}) << QStringList();
    QTest::newRow("shuffle needs pls") << ap << "shuffle" << "" << (audioHead + QStringList{ap}) << QStringList();
    // Enxmms leaves a play list on the audio route but takes away -playlist and -shuffle, so the
    // file is passed as a plain path.
    QTest::newRow("pls with xmms") << "l.pls" << "Enxmms shuffle" << ""
        << (audioHead + QStringList{"l.pls"}) << QStringList();
    QTest::newRow("wma with xmms") << "b.wma" << "Enxmms" << ""
        << (audioHead + QStringList{"-af", "resample=11025:0:1,volume=10", "b.wma"}) << QStringList();
    // The xmms list is just the program, -p and the path: loop and karaoke leave no trace in it.
    QTest::newRow("xmms mp3") << ap << "Enxmms loop karaoke" << "" << QStringList{"./bin/xmms", "-p", ap} << QStringList();
    QTest::newRow("xmms ogg") << "s.OGG" << "Enxmms" << "" << QStringList{"./bin/xmms", "-p", "s.OGG"} << QStringList();
    QTest::newRow("m4a not xmms") << "s.m4a" << "Enxmms" << "" << (audioHead + QStringList{"s.m4a"}) << QStringList();

    QTest::newRow("video plain") << "v.mpg" << "" << ""
        << (videoHead + slave + picture + QStringList{"v.mpg"}) << QStringList();
    QTest::newRow("video picture values") << "v.mpg" << "" << "brightness=12 contrast=-3 saturation=7"
        << (videoHead + slave + QStringList{"-brightness", "12", "-contrast", "-3", "-saturation", "7", "v.mpg"}) << QStringList();
    // skipframe comes from the extension alone, with no option switched on; the .mpg rows do not
    // have it.
    QTest::newRow("avi skipframe") << "v.avi" << "" << ""
        << (videoHead + slave + skipBidir + picture + QStringList{"v.avi"}) << QStringList();
    // idct=7 needs both nidtc and a suitable extension, and goes in a -lavdopts of its own ahead
    // of skipframe.
    QTest::newRow("avi nidtc") << "v.AVI" << "nidtc" << ""
        << (videoHead + slave + QStringList{"-lavdopts", "idct=7"} + skipBidir + picture + QStringList{"v.AVI"}) << QStringList();
    QTest::newRow("wmv asf mp4 skipframe") << "v.wmv" << "" << ""
        << (videoHead + slave + skipBidir + picture + QStringList{"v.wmv"}) << QStringList();
    QTest::newRow("asf") << "v.asf" << "" << "" << (videoHead + slave + skipBidir + picture + QStringList{"v.asf"}) << QStringList();
    // mp4 counts as audio and as video; the video answer decides the route.
    QTest::newRow("mp4 takes video route") << "v.mp4" << "nidtc" << ""
        << (videoHead + slave + QStringList{"-lavdopts", "idct=7"} + skipBidir + picture + QStringList{"v.mp4"}) << QStringList();
    // nidtc adds nothing for .3gp, and Enxmms has no say once the file is video.
    QTest::newRow("3gp takes video route") << "v.3gp" << "nidtc Enxmms" << ""
        << (videoHead + slave + picture + QStringList{"v.3gp"}) << QStringList();
    QTest::newRow("rm takes video route") << "v.rm" << "" << ""
        << (videoHead + slave + picture + QStringList{"v.rm"}) << QStringList();
    // The last three characters are MVB here, not .RM as for v.rm, yet both files must take the
    // video route.
    QTest::newRow("rmvb tail MVB") << "v.rmvb" << "nidtc" << ""
        << (videoHead + slave + picture + QStringList{"v.rmvb"}) << QStringList();
    QTest::newRow("nidtc alone on mpg") << "v.mpg" << "nidtc" << ""
        << (videoHead + slave + picture + QStringList{"v.mpg"}) << QStringList();
    // Fixes the order of the options relative to each other. -nosound comes before the slave
    // options, both stereo filters are kept when both are on, each of the four -vf entries stands
    // alone, and karaoke and shuffle add nothing.
    QTest::newRow("every video option")
        << "v.avi" << "nosound Lstereo Rstereo framedrop nidtc autosync loop scale crop Tspeed speed karaoke shuffle"
        << "autosyncN=30 brightness=1 contrast=2 saturation=3"
        << (QStringList{"./mplayer", "-af", "channels=2", "-nosound"} + slave
            + QStringList{"-af", "channels=2:2:0:0:0:1,volume=-15", "-af", "channels=2:2:1:0:1:1,volume=-15",
                          "-framedrop", "-lavdopts", "idct=7", "-lavdopts", "skipframe=bidir",
                          "-autosync", "30", "-loop", "0",
                          "-vf", "scale=-3:240:0:0,expand=320:240:::1,rotate=2",
                          "-vf", "crop=320:240:-1:-1,expand=320:240:::1,rotate=2",
                          "-vf", "scale=320:240,expand=0:0:::1,rotate=2",
                          "-vf", "rotate=4,scale=240:-2:0:0,",
                          "-brightness", "1", "-contrast", "2", "-saturation", "3", "v.avi"}) << QStringList();
    // With autosync on and no number stored, the value becomes 0, so the option still has its
    // argument.
    QTest::newRow("autosync without value") << "v.dat" << "autosync" << ""
        << (videoHead + slave + QStringList{"-autosync", "0"} + picture + QStringList{"v.dat"}) << QStringList();
    QTest::newRow("autosyncN needs autosync") << "v.dat" << "" << "autosyncN=30"
        << (videoHead + slave + picture + QStringList{"v.dat"}) << QStringList();

    // Long paths and non-ASCII names pass whole.
    const QString longPath = "/mmc/mmca1/" + QString(300, QChar('d')) + "/\u6b4c.mp3";
    QTest::newRow("long path") << longPath << "" << "" << (audioHead + QStringList{longPath}) << QStringList();

    // The program's own options stand after the route's list, just before
    // the path or the play-list options; the external audio player gets none.
    const QStringList own{"-softvol", "-ss", "5"};
    QTest::newRow("own options, audio") << ap << "karaoke loop" << ""
        << (audioHead + QStringList{"-af", "karaoke=1", "-loop", "0"} + own + QStringList{ap}) << own;
    // -shuffle counts as a play-list option and so follows the added ones, while -loop in the row
    // above comes before them.
    QTest::newRow("own options, pls") << "l.pls" << "shuffle" << ""
        << (audioHead + own + QStringList{"-shuffle", "-playlist", "l.pls"}) << own;
    QTest::newRow("own options, video") << "v.mpg" << "" << ""
        << (videoHead + slave + picture + own + QStringList{"v.mpg"}) << own;
    QTest::newRow("own options, xmms") << ap << "Enxmms" << "" << QStringList{"./bin/xmms", "-p", ap} << own;
}

// Stores the row's options, reads them back through EngineOptions, then compares the list built
// for the chosen route.
void TestEngineArgs::arguments()
{
    QFETCH(QString, file);
    QFETCH(QString, options);
    QFETCH(QString, values);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, added);

    // Each row gets a new folder, made before the row's first OptionConfig.
    testutil::TempAppDir app;
    {
        OptionConfig c;
        for (const QString &o : options.split(' ', Qt::SkipEmptyParts))
            c.writeEntry(o, true);
        // brightness=12 is stored under brightness as the text 12. section('=', 1) takes
        // everything after the first equals sign, so a value may itself contain one.
        for (const QString &kv : values.split(' ', Qt::SkipEmptyParts))
            c.writeEntry(kv.section('=', 0, 0), kv.section('=', 1));
    }
    // The options are read through a second object once the writing one is gone, so the stored
    // values must have outlived it.
    const OptionConfig c;
    EngineOptions opt = EngineOptions::read(c);
    // Set after read, whose result fills the whole struct; the added options come from the row and
    // not from the stored ones.
    opt.added = added;
    const Route route = chooseRoute(file, isVideoExtension(fileExtension(file)), opt);
    QCOMPARE(playerArguments(route, file, opt), expected);
}

void TestEngineArgs::typeTests_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<bool>("video");
    // Video names are tried in lower case and audio names in upper case, so case must be evened
    // out somewhere between fileExtension and the type checks.
    for (const char *v : {"AVI", "3GP", "WMV", "MPG", "ASF", "RM", "RMVB", "DAT", "MP4", "WOV", "MPEG", "SWF"}) {
        const QString e = QString::fromLatin1(v);
        // Of the video types, just these three must also pass as audio.
        const bool both = e == "3GP" || e == "MP4" || e == "RM";
        QTest::newRow(v) << ("f." + e.toLower()) << both << true;
    }
    for (const char *a : {"AMR", "OGG", "WMA", "MP3", "PLS", "M4A", "ACC", "WAV", "RAM"})
        QTest::newRow(a) << (QString("f.") + a) << true << false;
    QTest::newRow("W4A is no type") << "f.w4a" << false << false;
    QTest::newRow("no extension") << "mp3" << false << false;
    QTest::newRow("dot in folder only") << "a.mp3/file" << false << false;
    QTest::newRow("text") << "f.txt" << false << false;
    QTest::newRow("last dot counts") << "f.mp3.txt" << false << false;
}

void TestEngineArgs::typeTests()
{
    QFETCH(QString, name);
    QFETCH(bool, audio);
    QFETCH(bool, video);
    const QString ext = fileExtension(name);
    QCOMPARE(isAudioExtension(ext), audio);
    QCOMPARE(isVideoExtension(ext), video);
}

void TestEngineArgs::tail()
{
    // The tail is the last three characters in upper case, dot included, so x.rm gives .RM. A path
    // shorter than three characters comes back whole.
    QCOMPARE(pathTail("x.rmvb"), QString("MVB"));
    QCOMPARE(pathTail("x.rm"), QString(".RM"));
    QCOMPARE(pathTail("ab"), QString("AB"));
    // The xmms route looks at the tail, not at the extension.
    EngineOptions opt;
    opt.enxmms = true;
    QCOMPARE(chooseRoute("/a/song.Mp3", false, opt), Route::Xmms);
    QCOMPARE(chooseRoute("/a/song.wma", false, opt), Route::Audio);
    // enxmms is still set here, but the video flag is true and wins over it.
    QCOMPARE(chooseRoute("/a/clip.mp4", true, opt), Route::Video);
    opt.enxmms = false;
    QCOMPARE(chooseRoute("/a/song.mp3", false, opt), Route::Audio);
}

// The tests here open no window, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestEngineArgs)
#include "tst_engineargs.moc"
