// The play list's names: file names in any encoding keep their bytes in the
// rows and the playlist file and are shown readable; with "Titles" on, rows
// show the songs' titles, filled in after the listing.

#include "files/myplaylist.h"
#include "files/songtags.h"
#include "platform/nativepath.h"
#include "settings/keys.h"

#include "common/testutil.h"
#include "folderfixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using folderfixture::rowTexts;
using testutil::TempAppDir;

namespace {

const char *const MediaPatterns = "*.mp3;*.ogg;*.wav";

// "测试" (test) and "歌手" (singer) in GBK, "測試" in Big5.
const QByteArray GbkTest("\xb2\xe2\xca\xd4");
const QByteArray GbkSinger("\xb8\xe8\xca\xd6");
const QByteArray Big5Test("\xb4\xfa\xb8\xd5");

bool makeFile(const QByteArray &path, const QByteArray &bytes = "x")
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

QByteArray canonicalBytes(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).canonicalFilePath());
}

// Removes the files and folders made under names the toolkit cannot spell
// (the temporary folder's own clean-up cannot), last made first.
struct RawNames
{
    QList<QByteArray> paths;
    ~RawNames()
    {
        for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
            if (::unlink(it->constData()) != 0)
                ::rmdir(it->constData());
        }
    }
};

void setTitles(bool on)
{
    OptionConfig cfg;
    writeKey(cfg, Keys::Titles, on);
}

} // namespace

class TestPlaylistNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void encodedNames_data();
    void encodedNames();
    void encodedFolder();
    void titles_data();
    void titles();
    void titlesSwitchedWhileShown();
    void newListingDropsEarlierTitles();
    void destroyedWhileReading();

private:
    // Copies of one short song, each with the given title and artist (no
    // tags when the title is empty).
    bool makeSongs(const QString &folder, const QStringList &names, const QString &title,
                   const QString &artist = QString());

    QTemporaryDir m_songs;
    QString m_mp3;
    QString m_ogg;
};

void TestPlaylistNames::initTestCase()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("needs ffmpeg to make the test songs (tools/setup.sh installs it)");
    m_mp3 = m_songs.filePath("song.mp3");
    m_ogg = m_songs.filePath("song.ogg");
    const QStringList make{"-v", "quiet", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.2"};
    QCOMPARE(QProcess::execute("ffmpeg", make + QStringList{m_mp3}), 0);
    QCOMPARE(QProcess::execute("ffmpeg", make + QStringList{"-c:a", "libvorbis", m_ogg}), 0);
}

bool TestPlaylistNames::makeSongs(const QString &folder, const QStringList &names,
                                  const QString &title, const QString &artist)
{
    QDir().mkpath(folder);
    for (const QString &name : names) {
        const QString path = folder + "/" + name;
        QFile::remove(path);
        if (!QFile::copy(name.endsWith(".ogg") ? m_ogg : m_mp3, path))
            return false;
        if (title.isEmpty())
            continue;
        songtags::Tags tags;
        tags.title = title.contains("%1") ? title.arg(name) : title;
        tags.artist = artist;
        if (!songtags::write(path, tags))
            return false;
    }
    return true;
}

void TestPlaylistNames::encodedNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("big5Setting");
    QTest::addColumn<QString>("shown");

    QTest::newRow("gbk, default settings")
            << GbkTest + ".mp3" << false << QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95.mp3");
    QTest::newRow("big5 with the Big5 setting")
            << Big5Test + ".mp3" << true << QString::fromUtf8("\xe6\xb8\xac\xe8\xa9\xa6.mp3");
    QTest::newRow("utf-8 as it is")
            << QByteArray("\xe6\xb5\x8b\xe8\xaf\x95.mp3") << false
            << QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95.mp3");
}

void TestPlaylistNames::encodedNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, big5Setting);
    QFETCH(QString, shown);

    TempAppDir app;
    {
        OptionConfig cfg;
        writeKey(cfg, Keys::Textcodec, big5Setting);
    }
    QDir().mkpath("music");
    const QByteArray folder = canonicalBytes("music");
    const QByteArray path = folder + "/" + name;
    RawNames raw{{path}};
    QVERIFY(makeFile(path));
    QVERIFY(makeFile(folder + "/a.mp3"));

    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.setDir("music");
    QCOMPARE(rowTexts(list), QStringList({"a.mp3", shown}));
    QCOMPARE(list.itemPathBytes(1), path);
    QCOMPARE(nativepath::toBytes(list.entries.at(1)), name);
    // The audio player's playlist holds the very bytes of the name.
    QCOMPARE(testutil::readFile(Keys::XmmsPlaylistFile), folder + "/a.mp3\n" + path + "\n");

    // Highlighting the row picks the file (it exists under its bytes).
    QSignalSpy isFile(&list, &MyPlayList::isFilePicked);
    list.setCurrentRow(1);
    QCOMPARE(isFile.size(), 1);
    QCOMPARE(isFile.at(0).at(0).toBool(), true);
    QCOMPARE(nativepath::toBytes(list.pickedFile), path);
}

void TestPlaylistNames::encodedFolder()
{
    // A folder named in GBK is listed, and its files' paths keep the
    // folder's bytes too.
    TempAppDir app;
    const QByteArray folder = QFile::encodeName(app.path()) + "/" + GbkSinger;
    RawNames raw{{folder, folder + "/" + GbkTest + ".ogg"}};
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    QVERIFY(makeFile(folder + "/" + GbkTest + ".ogg"));

    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.setDir(nativepath::fromBytes(folder));
    QCOMPARE(list.count(), 1);
    const QByteArray expected = canonicalBytes(app.path()) + "/" + GbkSinger + "/" + GbkTest + ".ogg";
    QCOMPARE(nativepath::toBytes(list.currentDir), canonicalBytes(app.path()) + "/" + GbkSinger);
    QCOMPARE(list.itemPathBytes(0), expected);
    QCOMPARE(testutil::readFile(Keys::XmmsPlaylistFile), expected + "\n");
    list.setCurrentRow(0);
    QCOMPARE(nativepath::toBytes(list.pickedFile), expected);
}

void TestPlaylistNames::titles_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("rows");

    // Titles that would sort the other way round: the rows keep the order
    // of the files.
    QTest::newRow("off") << false
                         << QStringList{"a.mp3", "b.ogg", "c.mp3",
                                        QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95.mp3")};
    QTest::newRow("on") << true
                        << QStringList{"Zed - Zulu", QString::fromUtf8("\xe6\x9c\x88\xe4\xba\xae"), "c.mp3",
                                       "Someone - Gbk named"};
}

void TestPlaylistNames::titles()
{
    QFETCH(bool, on);
    QFETCH(QStringList, rows);

    TempAppDir app;
    setTitles(on);
    QVERIFY(makeSongs("music", {"a.mp3"}, "Zulu", "Zed"));
    QVERIFY(makeSongs("music", {"b.ogg"}, QString::fromUtf8("\xe6\x9c\x88\xe4\xba\xae")));
    QVERIFY(makeSongs("music", {"c.mp3"}, QString()));
    const QByteArray folder = canonicalBytes("music");
    const QByteArray gbkPath = folder + "/" + GbkTest + ".mp3";
    RawNames raw{{gbkPath}};
    QVERIFY(makeSongs("music", {"d.mp3"}, "Gbk named", "Someone"));
    QCOMPARE(::rename(QFile::encodeName("music/d.mp3").constData(), gbkPath.constData()), 0);

    MyPlayList list(QString::fromLatin1(MediaPatterns));
    QSignalSpy shown(&list, &MyPlayList::titlesShown);
    list.setDir("music");
    const QStringList names{"a.mp3", "b.ogg", "c.mp3",
                            QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95.mp3")};
    // The listing shows the file names at once; titles come later.
    QCOMPARE(rowTexts(list), names);
    QTRY_COMPARE_WITH_TIMEOUT(rowTexts(list), rows, 10000);
    if (on)
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);

    // Everything but the rows' texts stays that of the files.
    const QByteArray playlist = folder + "/a.mp3\n" + folder + "/b.ogg\n" + folder + "/c.mp3\n"
                                + gbkPath + "\n";
    QCOMPARE(testutil::readFile(Keys::XmmsPlaylistFile), playlist);
    QCOMPARE(list.itemPathBytes(0), folder + "/a.mp3");
    QCOMPARE(list.itemPathBytes(3), gbkPath);
    list.setCurrentRow(1);
    QCOMPARE(nativepath::toBytes(list.pickedFile), folder + "/b.ogg");

    // The playing song's name, whether or not the rows show titles.
    QCOMPARE(songtags::displayName(list.tagsOf(0)), QString("Zed - Zulu"));
    QCOMPARE(list.tagsOf(0).artist, QString("Zed"));
    QCOMPARE(songtags::displayName(list.tagsOf(3)), QString("Someone - Gbk named"));
    QVERIFY(list.tagsOf(2).title.isEmpty());
    QVERIFY(list.tagsOf(9).title.isEmpty());
}

void TestPlaylistNames::titlesSwitchedWhileShown()
{
    // The setting changed on the settings page reaches the rows shown
    // without a new listing, both ways.
    TempAppDir app;
    setTitles(false);
    QVERIFY(makeSongs("music", {"a.mp3"}, "Zulu", "Zed"));
    QVERIFY(makeSongs("music", {"b.mp3"}, QString()));
    const QByteArray gbkPath = canonicalBytes("music") + "/" + GbkTest + ".mp3";
    RawNames raw{{gbkPath}};
    QVERIFY(makeSongs("music", {"c.mp3"}, "Gbk named"));
    QCOMPARE(::rename(QFile::encodeName("music/c.mp3").constData(), gbkPath.constData()), 0);
    const QStringList names{"a.mp3", "b.mp3", QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95.mp3")};

    MyPlayList list(QString::fromLatin1(MediaPatterns));
    list.setDir("music");
    list.applyTitlesSetting();   // unchanged: nothing happens
    QTest::qWait(100);
    QCOMPARE(rowTexts(list), names);

    setTitles(true);
    list.applyTitlesSetting();
    QTRY_COMPARE_WITH_TIMEOUT(rowTexts(list), QStringList({"Zed - Zulu", "b.mp3", "Gbk named"}), 10000);
    setTitles(false);
    list.applyTitlesSetting();
    QCOMPARE(rowTexts(list), names);
    QCOMPARE(list.itemPathBytes(2), gbkPath);
    list.titleReader()->wait();
    QCoreApplication::processEvents();
    QCOMPARE(rowTexts(list), names);
}

void TestPlaylistNames::newListingDropsEarlierTitles()
{
    // Two folders with the same file names, the first with titles, the
    // second without: nothing read for the folder left behind reaches the
    // rows of the new one, even what was already on its way.
    TempAppDir app;
    setTitles(true);
    QStringList names;
    for (int i = 0; i < 150; ++i)
        names << QString("song%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
    QVERIFY(makeSongs("first", names, "First %1"));
    QVERIFY(makeSongs("second", names, QString()));

    MyPlayList list(QString::fromLatin1(MediaPatterns));
    QSignalSpy shown(&list, &MyPlayList::titlesShown);
    // The new listing comes once the first batch of titles is shown and
    // every other batch of the first folder waits to be delivered.
    bool relisted = false;
    connect(list.titleReader(), &TitleReader::titlesRead, &list, [&] {
        if (relisted)
            return;
        relisted = true;
        QVERIFY(list.item(0)->text().startsWith("First"));
        list.titleReader()->wait();
        list.setDir("second");
    });
    list.setDir("first");
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 10000);
    QVERIFY(relisted);
    list.titleReader()->wait();
    QCoreApplication::processEvents();
    QCOMPARE(rowTexts(list), names);
    QCOMPARE(shown.size(), 1);
}

void TestPlaylistNames::destroyedWhileReading()
{
    TempAppDir app;
    setTitles(true);
    QStringList names;
    for (int i = 0; i < 150; ++i)
        names << QString("s%1.mp3").arg(i);
    QVERIFY(makeSongs("music", names, "Title %1"));
    for (int round = 0; round < 5; ++round) {
        auto *list = new MyPlayList(QString::fromLatin1(MediaPatterns));
        list->setDir("music");
        if (round % 2)
            QTest::qWait(5);
        delete list;
    }
    // Whatever the reader had posted goes with the list.
    QCoreApplication::processEvents();
    QTest::qWait(20);
}

QTEST_MAIN(TestPlaylistNames)
#include "tst_playlistnames.moc"
