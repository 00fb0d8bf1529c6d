/*
 * Lists real folders with a MyPlayList widget and checks that the rows, the list's public fields
 * and the playlist file agree afterwards. A test makes its TempAppDir first, because relative
 * paths such as "music" and ".xmms" resolve inside it. It then makes the fixture files, builds the
 * list and calls setDir, which does the whole listing before it returns. Later steps highlight,
 * tap or relist and look at the signals and fields that result. The functions ending in _data only
 * supply table rows, and the test of the same name runs once per row with a new folder and a new
 * list.
 */
#include "files/myplaylist.h"
#include "settings/keys.h"

#include "common/testutil.h"
#include "folderfixture.h"

#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

using folderfixture::doubleTap;
using folderfixture::rowTexts;
using testutil::TempAppDir;

namespace {

// Handed to the constructor as one string, with semicolons between the patterns. The "every
// pattern" row of listing_data has one file for each of them, so a pattern added here needs a file
// there too.
const char *const MediaPatterns =
    "*.mp3;*.ogg;*.wav;*.asf;*.au;*.avi;*.mpeg;*.mpg;*.mv1;*.mov;*.wmv;*.ram;*.rm;*.rmvb;"
    "*.dat;*.3gp;*.mp4;*.m4a";

// The playlist file the rows must give: one canonical path a line.
QByteArray playlistBytes(const QString &folder, const QStringList &names)
{
    // The last path ends in a line feed as well: /t/music with a.mp3 and b.mp3 gives
    // "/t/music/a.mp3\n/t/music/b.mp3\n". No names give no bytes, which is what an empty folder
    // must leave in the file.
    QByteArray bytes;
    for (const QString &n : names)
        bytes += (folder + "/" + n).toUtf8() + '\n';
    return bytes;
}

// Reads the file anew at each call, so bytes kept from an earlier call can be compared with a
// later state.
QByteArray playlistFile()
{
    return testutil::readFile(Keys::XmmsPlaylistFile);
}

} // namespace

class TestMyPlayList : public QObject
{
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
    void resolvedPath_data();
    void resolvedPath();
    void emptyPathListsAppFolder();
    void failedListingChangesNothing_data();
    void failedListingChangesNothing();
    void playlistFileReplacedNotAppended();
    void unwritablePlaylistKeepsRows();
    void lineFeedInFolderName();
    void rowIcon_data();
    void rowIcon();
    void highlightSignals();
    void selectAndClick();
    void currentRowInView_data();
    void currentRowInView();
};

// Entries are written as kind, colon, name: f is a file, d a folder, p a pipe, and l a link with
// its target after ">". The rows column gives the names in the exact order they must be shown.
void TestMyPlayList::listing_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("rows");

    // With case ignored the dot sorts before letters, so a.wav precedes alpha.mp3 and b.mp3
    // precedes Beta.ogg. Plain character order would put Beta.ogg and C.mp4 in front of all the
    // others.
    QTest::newRow("case ignored in order")
            << QStringList{"f:b.mp3", "f:Beta.ogg", "f:a.wav", "f:C.mp4", "f:alpha.mp3"}
            << QStringList{"a.wav", "alpha.mp3", "b.mp3", "Beta.ogg", "C.mp4"};
    // Ignoring case, a.mp3 and A.mp3 compare equal, so a second comparison has to settle them or
    // their order could vary between listings. The upper-case name comes first. The row needs a
    // file system that tells the two names apart.
    QTest::newRow("names equal but for case keep a fixed order")
            << QStringList{"f:a.mp3", "f:A.mp3", "f:B.mp3"}
            << QStringList{"A.mp3", "a.mp3", "B.mp3"};
    QTest::newRow("every pattern, upper-case tails too")
            << QStringList{"f:1.mp3", "f:2.ogg", "f:3.wav", "f:4.asf", "f:5.au", "f:6.avi",
                           "f:7.mpeg", "f:8.mpg", "f:9.mv1", "f:a.mov", "f:b.wmv", "f:c.ram",
                           "f:d.rm", "f:e.rmvb", "f:f.dat", "f:g.3gp", "f:h.mp4", "f:i.m4a",
                           "f:J.MP3"}
            << QStringList{"1.mp3", "2.ogg", "3.wav", "4.asf", "5.au", "6.avi", "7.mpeg",
                           "8.mpg", "9.mv1", "a.mov", "b.wmv", "c.ram", "d.rm", "e.rmvb",
                           "f.dat", "g.3gp", "h.mp4", "i.m4a", "J.MP3"};
    // song.mp3.bak contains ".mp3" but does not end with it: a pattern has to match the whole
    // name.
    QTest::newRow("non-matching files left out")
            << QStringList{"f:song.mp3", "f:notes.txt", "f:song.mp3.bak", "f:lyric.lrc"}
            << QStringList{"song.mp3"};
    QTest::newRow("hidden files listed")
            << QStringList{"f:.hidden.mp3", "f:visible.mp3", "f:.mp3"}
            << QStringList{".hidden.mp3", ".mp3", "visible.mp3"};
    QTest::newRow("sub-folders left out even when they match")
            << QStringList{"d:album.mp3", "d:other", "f:track.mp3"}
            << QStringList{"track.mp3"};
    // A link is judged by what it leads to but matched and shown under its own name, so link.mp3
    // appears although its target is real.wav.
    QTest::newRow("links to files in, links to folders and dangling links out")
            << QStringList{"f:real.wav", "l:link.mp3>real.wav", "d:sub", "l:dirlink.mp3>sub",
                           "l:dangling.mp3>missing.mp3"}
            << QStringList{"link.mp3", "real.wav"};
    QTest::newRow("pipes left out")
            << QStringList{"p:pipe.mp3", "f:song.ogg"}
            << QStringList{"song.ogg"};
    // The playlist file holds one path a line, so this name would come out as two broken paths. It
    // is dropped from the rows too, which keeps rows and file in step.
    QTest::newRow("line feed in a name left out")
            << QStringList{"f:one.mp3", "f:bad\nname.mp3", "f:two.mp3"}
            << QStringList{"one.mp3", "two.mp3"};
    QTest::newRow("blanks and non-ASCII names")
            << QStringList{QString::fromUtf8("f:\xe6\xad\x8c one.mp3"), "f:a b.mp3"}
            << QStringList{"a b.mp3", QString::fromUtf8("\xe6\xad\x8c one.mp3")};
    QTest::newRow("empty folder") << QStringList{} << QStringList{};
    QTest::newRow("only non-matching") << QStringList{"f:a.txt", "d:b"} << QStringList{};
}

void TestMyPlayList::listing()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, rows);
    TempAppDir app;
    const QString music = app.file("music");
    QVERIFY(folderfixture::make(music, entries));
    // A previous, longer playlist file must be replaced as a whole.
    QVERIFY(testutil::writeFile(Keys::XmmsPlaylistFile, "/old/one.mp3\n/old/two.mp3\n/old/3\n"));

    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.setDir(music);

    QCOMPARE(rowTexts(list), rows);
    QCOMPARE(list.entries, rows);
    // setDir stores the canonical path, so this comparison relies on app.file giving a path with
    // no links in it.
    QCOMPARE(list.currentDir, music);
    QCOMPARE(playlistFile(), playlistBytes(music, rows));
}

void TestMyPlayList::resolvedPath_data()
{
    QTest::addColumn<QString>("given");
    // Resolves step by step to music/sub, music, music/sub and back to music.
    QTest::newRow("dot-dot") << QString("music/sub/../sub/..");
    QTest::newRow("link to the folder") << QString("musiclink");
    QTest::newRow("trailing slash") << QString("music/");
    QTest::newRow("relative to the app folder") << QString("music");
}

void TestMyPlayList::resolvedPath()
{
    QFETCH(QString, given);
    TempAppDir app;
    QVERIFY(folderfixture::make(app.path(), {"d:music/sub", "f:music/x.mp3", "l:musiclink>music"}));
    // Taken only after the fixture is made, since canonicalFilePath gives an empty string for a
    // path that does not exist.
    const QString canonical = QFileInfo(app.file("music")).canonicalFilePath();

    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.setDir(given);

    QCOMPARE(list.currentDir, canonical);
    QCOMPARE(playlistFile(), playlistBytes(canonical, {"x.mp3"}));
}

void TestMyPlayList::emptyPathListsAppFolder()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.path(), {"f:b.mp3", "f:a.ogg", "f:tunedeck.txt"}));
    const QString canonical = QFileInfo(app.path()).canonicalFilePath();

    for (const QString &path : {QString(), QString("")}) {
        MyPlayList list(QString::fromLatin1(MediaPatterns));
        list.setDir(path);
        QCOMPARE(rowTexts(list), (QStringList{"a.ogg", "b.mp3"}));
        QCOMPARE(list.currentDir, canonical);
        QCOMPARE(playlistFile(), playlistBytes(canonical, {"a.ogg", "b.mp3"}));
    }
}

void TestMyPlayList::failedListingChangesNothing_data()
{
    QTest::addColumn<QString>("bad");
    QTest::newRow("missing folder") << QString("nothere");
    // This path exists and resolves, unlike the other two, so only a check that it is a folder can
    // reject it.
    QTest::newRow("a file, not a folder") << QString("music/a.mp3");
    QTest::newRow("dangling link") << QString("deadlink");
}

void TestMyPlayList::failedListingChangesNothing()
{
    QFETCH(QString, bad);
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("music"), {"f:a.mp3", "f:b.mp3"}));
    QVERIFY(folderfixture::make(app.path(), {"l:deadlink>gone"}));
    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.setDir("music");
    const QString before = list.currentDir;
    const QByteArray file = playlistFile();
    // Without this check, a playlist that was never written could pass the last comparison as
    // empty before and empty after.
    QVERIFY(!file.isEmpty());

    list.setDir(bad);

    QCOMPARE(rowTexts(list), (QStringList{"a.mp3", "b.mp3"}));
    QCOMPARE(list.entries, (QStringList{"a.mp3", "b.mp3"}));
    QCOMPARE(list.currentDir, before);
    QCOMPARE(playlistFile(), file);
}

void TestMyPlayList::playlistFileReplacedNotAppended()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("one"), {"f:a.mp3", "f:b.mp3", "f:c.mp3"}));
    QVERIFY(folderfixture::make(app.file("two"), {"f:z.ogg"}));
    QVERIFY(folderfixture::make(app.file("empty"), {}));
    MyPlayList list(QString::fromLatin1(MediaPatterns));

    // The folders go from three songs to one to none, so bytes left over from a longer list would
    // show up in the next comparison.
    list.setDir("one");
    QCOMPARE(playlistFile(), playlistBytes(app.file("one"), {"a.mp3", "b.mp3", "c.mp3"}));
    list.setDir("two");
    QCOMPARE(playlistFile(), playlistBytes(app.file("two"), {"z.ogg"}));
    list.setDir("empty");
    // An empty folder still counts as a successful listing: the file is written with no lines, so
    // it no longer names z.ogg. A failed listing, by contrast, leaves the file alone.
    QVERIFY(QFile::exists(Keys::XmmsPlaylistFile));
    QCOMPARE(playlistFile(), QByteArray());
    QCOMPARE(list.count(), 0);
    // No temporary file is left beside it.
    QCOMPARE(QDir(".xmms").entryList(QDir::Files | QDir::Hidden), QStringList{"xmms.m3u"});
}

void TestMyPlayList::unwritablePlaylistKeepsRows()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("music"), {"f:a.mp3"}));
    // With its folder gone the playlist file cannot be created, even for a user whom permission
    // bits would not stop.
    QVERIFY(QDir(".xmms").removeRecursively());

    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.setDir("music");
    QCOMPARE(rowTexts(list), QStringList{"a.mp3"});
    QVERIFY(!QFile::exists(Keys::XmmsPlaylistFile));
    QVERIFY(!list.savePlayList(list.currentDir, app.file(".xmms/xmms.m3u")));
    // The same rows go to a writable place, which shows that the false above came from the target
    // and not from the list.
    QVERIFY(list.savePlayList(list.currentDir, app.file("elsewhere.m3u")));
    QCOMPARE(testutil::readFile("elsewhere.m3u"), playlistBytes(app.file("music"), {"a.mp3"}));
}

void TestMyPlayList::lineFeedInFolderName()
{
    TempAppDir app;
    const QString odd = app.file("two\nlines");
    QVERIFY(folderfixture::make(odd, {"f:a.mp3", "f:b.mp3"}));
    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.setDir(odd);
    // The rows are shown; no path of them can be written without splitting.
    QCOMPARE(rowTexts(list), (QStringList{"a.mp3", "b.mp3"}));
    QCOMPARE(list.currentDir, odd);
    // Every path contains the folder's line feed, so two rows give zero lines. This differs from a
    // line feed in a file name, where the row itself is left out and the other files are still
    // written.
    QVERIFY(QFile::exists(Keys::XmmsPlaylistFile));
    QCOMPARE(playlistFile(), QByteArray());
}

void TestMyPlayList::rowIcon_data()
{
    QTest::addColumn<QString>("icons");          // "Icons" setting, null: none
    QTest::addColumn<QStringList>("skinFiles");  // files made in the app folder
    QTest::addColumn<QString>("iconDir");
    QTest::addColumn<bool>("hasIcon");

    QTest::newRow("no setting, default skin icon")
            << QString() << QStringList{"skins/default/select_no.png"}
            << QString("skins/default") << true;
    QTest::newRow("skin with skins.conf")
            << QString("skins/blue")
            << QStringList{"skins/blue/skins.conf", "skins/blue/select_no.png"}
            << QString("skins/blue") << true;
    // The skin's own select_no.png is there but unused: it is skins.conf that decides whether the
    // folder counts as a skin.
    QTest::newRow("skin without skins.conf falls back")
            << QString("skins/blue")
            << QStringList{"skins/blue/select_no.png", "skins/default/select_no.png"}
            << QString("skins/default") << true;
    // The fallback depends on skins.conf alone, so a skin that has it but lacks the icon stays
    // selected and the rows get no icon.
    QTest::newRow("icon missing: text only")
            << QString("skins/blue") << QStringList{"skins/blue/skins.conf"}
            << QString("skins/blue") << false;
}

void TestMyPlayList::rowIcon()
{
    QFETCH(QString, icons);
    QFETCH(QStringList, skinFiles);
    QFETCH(QString, iconDir);
    QFETCH(bool, hasIcon);
    TempAppDir app;
    QPixmap green(12, 12);
    green.fill(Qt::green);
    for (const QString &f : skinFiles) {
        QDir().mkpath(QFileInfo(f).path());
        if (f.endsWith(".png"))
            QVERIFY(green.save(f));
        else
            QVERIFY(testutil::writeFile(f, "[SKINS]\n"));
    }
    if (!icons.isNull()) {
        OptionConfig cfg;
        writeKey(cfg, Keys::Icons, icons);
    }
    QVERIFY(folderfixture::make(app.file("music"), {"f:a.mp3", "f:b.mp3"}));

    MyPlayList list(QString::fromLatin1(MediaPatterns));
    QCOMPARE(list.appDir, QDir::currentPath());
    // Checked before setDir, so the icon folder is settled by the constructor. That is why the
    // skin files and the setting are written before the list is built.
    QCOMPARE(list.iconDir, iconDir);
    list.setDir("music");
    QCOMPARE(list.count(), 2);
    for (int i = 0; i < list.count(); ++i) {
        const QIcon icon = list.item(i)->icon();
        QCOMPARE(!icon.isNull(), hasIcon);
        if (hasIcon)
            QCOMPARE(icon.pixmap(12, 12).toImage().pixelColor(5, 5), QColor(Qt::green));
    }
}

void TestMyPlayList::highlightSignals()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("music"), {"f:a.mp3", "f:b.mp3"}));
    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.setDir("music");
    const QString music = list.currentDir;

    // The spies are attached after the first setDir, so the counts below start from the highlights
    // made here.
    QSignalSpy picked(&list, &FolderList::picked);
    QSignalSpy filePicked(&list, &FolderList::isFilePicked);
    QSignalSpy dirPicked(&list, &FolderList::dirpicked);
    QSignalSpy isDir(&list, &FolderList::isDirPicked);

    list.setCurrentRow(1);   // the main window's "select a row"
    QCOMPARE(list.pickedFile, music + "/b.mp3");
    QCOMPARE(list.pickedDir, QString());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toString(), music + "/b.mp3");
    QCOMPARE(filePicked.count(), 1);
    QCOMPARE(filePicked.at(0).at(0).toBool(), true);
    QCOMPARE(dirPicked.count(), 0);
    QCOMPARE(isDir.count(), 1);
    QCOMPARE(isDir.at(0).at(0).toBool(), false);

    // A row whose file has gone away since the listing is neither.
    QVERIFY(QFile::remove(music + "/a.mp3"));
    // The file is looked up when its row is highlighted, not remembered from the listing.
    // isFilePicked is still sent, now with false, while picked stays at one.
    list.setCurrentRow(0);
    QCOMPARE(list.pickedFile, QString());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(filePicked.count(), 2);
    QCOMPARE(filePicked.at(1).at(0).toBool(), false);

    // Relisting clears the rows without highlighting anything, and so
    // without anything picked: an empty folder listed after this one must
    // not leave b.mp3 to be started.
    list.setCurrentRow(0);
    // Row 0 is already current, so these calls change nothing and send no signal; the count of two
    // below depends on that.
    list.setCurrentRow(0);
    list.setDir("music");
    QCOMPARE(filePicked.count(), 2);
    QCOMPARE(list.pickedFile, QString());
    // With a.mp3 removed, b.mp3 has moved up to row 0. This is the third isFilePicked, and listing
    // the empty folder must not add a fourth.
    list.setCurrentRow(0);
    QCOMPARE(list.pickedFile, music + "/b.mp3");
    QVERIFY(QDir().mkpath("empty"));
    list.setDir("empty");
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.pickedFile, QString());
    QCOMPARE(filePicked.count(), 3);
}

void TestMyPlayList::selectAndClick()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("music"), {"f:a.mp3", "f:b.mp3"}));
    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.resize(200, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setDir("music");
    const QString music = list.currentDir;
    QSignalSpy clicked(&list, &FolderList::isFileClicked);

    // Return on a row chooses it.
    list.setCurrentRow(0);
    // The highlight above has already set this field, so it is cleared to prove that Return sets
    // it again.
    list.pickedFile.clear();
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toBool(), true);
    QCOMPARE(list.pickedFile, music + "/a.mp3");

    // A double tap on a row chooses it too.
    const QRect second = list.visualItemRect(list.item(1));
    // visualItemRect gives viewport coordinates, and the view takes its mouse events there, so the
    // taps go to the viewport and not to the list.
    doubleTap(list.viewport(), second.center());
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(list.pickedFile, music + "/b.mp3");

    // A tap on a row lists nothing again; a tap beside the rows does.
    QVERIFY(folderfixture::make(music, {"f:c.mp3"}));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    // The folder holds three files by now, so a count of two proves the tap did not relist. The
    // next tap, at height 280 of 300, falls below the two rows.
    QCOMPARE(list.count(), 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, 280));
    QCOMPARE(rowTexts(list), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
    QCOMPARE(playlistFile(), playlistBytes(music, {"a.mp3", "b.mp3", "c.mp3"}));
}

void TestMyPlayList::currentRowInView_data()
{
    QTest::addColumn<bool>("beforeShow");
    QTest::addColumn<int>("downKeys");
    // The remembered row set while the window is built, the next song set
    // while it shows, and arrow keys walking past the last visible row.
    QTest::newRow("set before shown") << true << 0;
    QTest::newRow("set while shown") << false << 0;
    QTest::newRow("arrow keys") << false << 3;
}

void TestMyPlayList::currentRowInView()
{
    QFETCH(bool, beforeShow);
    QFETCH(int, downKeys);
    TempAppDir app;
    QStringList entries;
    // Numbers padded to two digits sort as text in number order, so row 33 is 33.mp3.
    for (int i = 0; i < 40; ++i)
        entries << QStringLiteral("f:%1.mp3").arg(i, 2, 10, QLatin1Char('0'));
    QVERIFY(folderfixture::make(app.file("music"), entries));
    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.resize(240, 100);
    // As the main window sets it up: no drag auto-scroll on a touch screen.
    list.setAutoScroll(false);
    list.setDir("music");
    // Gives final rows of 33 without keys and 20 + 3 = 23 with three, both far below what a list
    // 100 pixels high shows at first. Qt's views also use the auto-scroll flag to follow the
    // current item, so with it off the list has to scroll there itself.
    const int row = downKeys ? 20 : 33;
    if (beforeShow)
        list.setCurrentRow(row);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    if (!beforeShow)
        list.setCurrentRow(row);
    for (int i = 0; i < downKeys; ++i)
        QTest::keyClick(&list, Qt::Key_Down);
    const int current = row + downKeys;
    QCOMPARE(list.currentRow(), current);
    // Scrolling may wait for the event loop, hence the retry. The whole row has to be inside the
    // viewport; a row cut off at the edge fails.
    QTRY_VERIFY2(list.viewport()->rect().contains(list.visualItemRect(list.item(current))),
                 "the highlighted row is out of sight");
}

QTEST_MAIN(TestMyPlayList)
#include "tst_myplaylist.moc"
