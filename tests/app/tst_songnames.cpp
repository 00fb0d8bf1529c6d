// How the window names and plays songs: a file whose name is not UTF-8
// reaches the player with its exact bytes, and the playing song's name
// (from its tags where they have a title) is what the window hands on and
// what an empty lyric view shows.

#include "appfixture.h"

#include "dialogs/xconfig.h"
#include "files/myplaylist.h"
#include "files/songtags.h"
#include "lyrics/ezxlyric.h"
#include "platform/nativepath.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using appfixture::App;

namespace {

// The playing stand-in that also writes each of its arguments on a line of
// "args.log", byte for byte.
const char recordingPlayer[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.log\n"
    "echo 'Starting playback...'\n"
    "while read -r cmd; do\n"
    "  case \"$cmd\" in\n"
    "    get_time_length) echo 'ANS_LENGTH=215.35' ;;\n"
    "    quit) exit 0 ;;\n"
    "  esac\n"
    "done\n";

// "测试.mp3" in GBK.
const QByteArray GbkName("\xb2\xe2\xca\xd4.mp3");

int rowOf(const MyPlayList *list, const QByteArray &path)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemPathBytes(i) == path)
            return i;
    }
    return -1;
}

bool hasColour(const QImage &image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                return true;
        }
    }
    return false;
}

} // namespace

class TestSongNames : public QObject
{
    Q_OBJECT

private slots:
    void init() { MainWindow::today = [] { return QDate(2026, 3, 14); }; }
    void gbkNamedSongPlays();
    void playingTitle_data();
    void playingTitle();
    void titlesFollowTheSettingsPage();
};

void TestSongNames::gbkNamedSongPlays()
{
    App app(appfixture::mediaOptions());
    app.addMedia({"a.mp3"});
    const QByteArray folder = QFile::encodeName(QFileInfo(app.dir.file("media")).canonicalFilePath());
    const QByteArray path = folder + "/" + GbkName;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The temporary folder's clean-up cannot spell the name.
    const auto removeRaw = qScopeGuard([&] { ::unlink(path.constData()); });
    app.setPlayer(recordingPlayer);
    MainWindow *w = app.open();

    QCOMPARE(testutil::readFile(app.dir.file(Keys::XmmsPlaylistFile)),
             folder + "/a.mp3\n" + folder + "/" + GbkName + "\n");
    const int row = rowOf(w->playList, path);
    QVERIFY(row >= 0);
    QCOMPARE(w->playList->item(row)->text(), QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95.mp3"));
    w->playList->setCurrentRow(row);
    w->sltPlay();
    QTRY_VERIFY_WITH_TIMEOUT(w->secondTimer->isActive(), 10000);
    const QList<QByteArray> args = testutil::readFile(app.dir.file("args.log")).split('\n');
    QVERIFY(args.size() >= 2);
    QCOMPARE(args.at(args.size() - 2), path);   // the path is the last argument
    QCOMPARE(w->currentTitle(), QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95.mp3"));
    QVERIFY(w->currentArtist().isEmpty());
    w->sltStop();
}

void TestSongNames::playingTitle_data()
{
    QTest::addColumn<bool>("titles");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("named");

    QTest::newRow("titles off, tags")
            << false << "Moon River" << "Someone" << "Someone - Moon River";
    QTest::newRow("titles on, tags") << true << "Moon River" << "Someone" << "Someone - Moon River";
    QTest::newRow("title without artist") << true << "Moon River" << "" << "Moon River";
    QTest::newRow("no tags") << true << "" << "" << "song.mp3";
}

void TestSongNames::playingTitle()
{
    QFETCH(bool, titles);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, named);
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("needs ffmpeg to make the test song (tools/setup.sh installs it)");

    App app({{"PATH", "media"}, {"Titles", titles ? "1" : "0"}, {"showlrc", "1"}, {"Light", "1"},
             {"TColorR", "255"}, {"TColorG", "0"}, {"TColorB", "0"}});
    const QString song = app.dir.file("media/song.mp3");
    QDir().mkpath(app.dir.file("media"));
    QCOMPARE(QProcess::execute("ffmpeg", {"-v", "quiet", "-y", "-f", "lavfi", "-i",
                                          "sine=frequency=440:duration=0.2", song}),
             0);
    if (!title.isEmpty()) {
        songtags::Tags tags;
        tags.title = title;
        tags.artist = artist;
        QVERIFY(songtags::write(song, tags));
    }
    // A lyric file with no line: the view shows the song's name.
    QVERIFY(testutil::writeFile(app.dir.file("media/song.lrc"), "[ti:nothing timed]\n"));
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();

    // The row shows the title only with "Titles" on; the rows fill in.
    const QString rowText = titles && !title.isEmpty() ? named : QString("song.mp3");
    QTRY_COMPARE_WITH_TIMEOUT(w->playList->item(0)->text(), rowText, 10000);

    QVERIFY(w->currentTitle().isEmpty());
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QCOMPARE(w->currentTitle(), named);
    QCOMPARE(w->currentArtist(), artist);
    QVERIFY(w->lyricView);
    QCOMPARE(w->lyricView->caption(), named);
    QTRY_VERIFY_WITH_TIMEOUT(w->lyricView->isVisible(), 10000);
    QVERIFY(hasColour(w->lyricView->grab().toImage(), qRgb(255, 0, 0)));
    // The name stays after the stop, for whatever still shows the last song.
    w->sltStop();
    QCOMPARE(w->currentTitle(), named);
}

void TestSongNames::titlesFollowTheSettingsPage()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("needs ffmpeg to make the test song (tools/setup.sh installs it)");
    App app(appfixture::mediaOptions());
    const QString song = app.dir.file("media/song.mp3");
    QDir().mkpath(app.dir.file("media"));
    QCOMPARE(QProcess::execute("ffmpeg", {"-v", "quiet", "-y", "-f", "lavfi", "-i",
                                          "sine=frequency=440:duration=0.2", song}),
             0);
    songtags::Tags tags;
    tags.title = "Moon River";
    QVERIFY(songtags::write(song, tags));
    MainWindow *w = app.open();
    QCOMPARE(w->playList->item(0)->text(), QString("song.mp3"));

    // "Titles" switched on while the page is open; closing it applies it.
    w->sltoption();
    auto *page = w->findChild<ConfigWidget *>();
    QVERIFY(page);
    {
        OptionConfig options;
        writeKey(options, Keys::Titles, true);
    }
    delete page;
    QTRY_COMPARE_WITH_TIMEOUT(w->playList->item(0)->text(), QString("Moon River"), 10000);
}

QTEST_MAIN(TestSongNames)
#include "tst_songnames.moc"
