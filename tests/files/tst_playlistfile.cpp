// How the play list file is replaced: as a whole, keeping what the file
// itself carries (its permissions, a link to it), leaving nothing beside it.

#include "files/myplaylist.h"
#include "settings/keys.h"

#include "common/testutil.h"
#include "folderfixture.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

using testutil::TempAppDir;

class TestPlaylistFile : public QObject
{
    Q_OBJECT

private slots:
    void permissions_data();
    void permissions();
    void linkIsFollowed();
    void leftoverFromACrashIsReplaced();
};

namespace {

// Masks off the file type bits, so 0100644 gives 0644. stat follows links, and a file that cannot
// be examined gives 0.
mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QByteArray expectedList(const TempAppDir &app)
{
    return QFile::encodeName(app.file("music") + "/a.mp3\n");
}

} // namespace

void TestPlaylistFile::permissions_data()
{
    QTest::addColumn<int>("before");   // 0: no file yet
    QTest::newRow("new file") << 0;
    QTest::newRow("private file") << 0600;
    // Under a umask of 022 a newly created file cannot get group write permission, so 0664
    // survives only if the mode is set again on the replacement.
    QTest::newRow("shared file") << 0664;
}

void TestPlaylistFile::permissions()
{
    QFETCH(int, before);
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("music"), {"f:a.mp3"}));
    const QString file = app.file("list.m3u");
    mode_t expected;
    if (before) {
        QVERIFY(testutil::writeFile(file, "old\n"));
        // Set explicitly because the umask may have cut down the mode writeFile created the file
        // with.
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(before)), 0);
        expected = mode_t(before);
    } else {
        // A new file gets what a new file of this process gets.
        QVERIFY(testutil::writeFile(app.file("probe"), ""));
        // Measured on a real file because the umask cannot be read with umask() without also
        // changing it.
        expected = modeOf(app.file("probe"));
    }
    MyPlayList list(QStringLiteral("*.mp3"));
    list.setDir("music");
    QVERIFY(list.savePlayList(list.currentDir, file));
    QCOMPARE(testutil::readFile(file), expectedList(app));
    QCOMPARE(modeOf(file), expected);
}

void TestPlaylistFile::linkIsFollowed()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("music"), {"f:a.mp3"}));
    QVERIFY(testutil::writeFile(app.file("real.m3u"), "old\n"));
    QVERIFY(QFile::link(app.file("real.m3u"), app.file("link.m3u")));
    MyPlayList list(QStringLiteral("*.mp3"));
    list.setDir("music");
    QVERIFY(list.savePlayList(list.currentDir, app.file("link.m3u")));
    // Renaming a new file onto the link's own path would replace the link and leave real.m3u with
    // its old text. The target therefore has to be resolved first, and the content is read through
    // the real name.
    QVERIFY(QFileInfo(app.file("link.m3u")).isSymLink());
    QCOMPARE(testutil::readFile(app.file("real.m3u")), expectedList(app));
}

void TestPlaylistFile::leftoverFromACrashIsReplaced()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("music"), {"f:a.mp3"}));
    // A file beside the list under the name this process would use.
    const QString leftover = app.file(".xmms/xmms.m3u.")
                             + QString::number(QCoreApplication::applicationPid()) + ".new";
    // Has to exist before setDir runs, which writes the playlist. A save that insisted on creating
    // its temporary file afresh would fail on this name and leave no list.
    QVERIFY(testutil::writeFile(leftover, "half a list"));
    MyPlayList list(QStringLiteral("*.mp3"));
    list.setDir("music");
    QCOMPARE(testutil::readFile(Keys::XmmsPlaylistFile), expectedList(app));
    // Only the finished list may remain, so the leftover must be gone as well as ignored.
    QCOMPARE(QDir(".xmms").entryList(QDir::Files | QDir::Hidden), QStringList{"xmms.m3u"});
}

QTEST_MAIN(TestPlaylistFile)
#include "tst_playlistfile.moc"
