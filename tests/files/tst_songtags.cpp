// A song's own tags: title, artist and lyrics written and read back for the
// formats people have.

#include "files/songtags.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A one-second song in the format of the path's extension, made by ffmpeg
// with the options given (tags, for one).
bool makeSong(const QString &path, const QStringList &options = {})
{
    const QStringList codec = path.endsWith(".ogg") ? QStringList{"-c:a", "libvorbis"}
                            : path.endsWith(".m4a") ? QStringList{"-c:a", "aac"}
                                                    : QStringList{};
    return QProcess::execute("ffmpeg", QStringList{"-v", "quiet", "-y", "-f", "lavfi", "-i",
                                                   "sine=frequency=440:duration=1"}
                                           + codec + options + QStringList{path})
        == 0;
}

} // namespace

class TestSongTags : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void lyricsWrittenByConverter_data();
    void lyricsWrittenByConverter();
    void unreadable();

private:
    QTemporaryDir m_dir;
};

void TestSongTags::initTestCase()
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("needs ffmpeg to make the test songs (tools/setup.sh installs it)");
}

void TestSongTags::roundTrip_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("timed");
    QTest::newRow("mp3, SYLT") << "mp3" << true;
    QTest::newRow("mp3, USLT") << "mp3" << false;
    QTest::newRow("ogg, LYRICS") << "ogg" << false;
    QTest::newRow("m4a, lyr") << "m4a" << false;
    QTest::newRow("flac, LYRICS") << "flac" << false;
}

void TestSongTags::roundTrip()
{
    QFETCH(QString, extension);
    QFETCH(bool, timed);
    const QString path = m_dir.filePath(QString("song-%1-%2.%3").arg(QTest::currentDataTag()).remove(' ').remove(',').arg(timed).arg(extension));
    QVERIFY(makeSong(path));

    songtags::Tags tags;
    tags.title = QString::fromUtf8("\xe6\x9c\x88\xe4\xba\xae Moon");
    tags.artist = "Someone";
    if (timed)
        tags.timedLyrics = {{0.5, "first"}, {1.25, QString::fromUtf8("\xe7\xac\xac\xe4\xba\x8c")}};
    else
        tags.lyrics = "[00:00.50]first\n[00:01.25]second\n";
    QVERIFY(songtags::write(path, tags));

    const songtags::Tags back = songtags::read(path);
    QCOMPARE(back.title, tags.title);
    QCOMPARE(back.artist, tags.artist);
    QCOMPARE(songtags::displayName(back), "Someone - " + tags.title);
    QCOMPARE(back.lyrics, tags.lyrics);
    QCOMPARE(back.timedLyrics.size(), tags.timedLyrics.size());
    for (int i = 0; i < back.timedLyrics.size(); ++i) {
        QCOMPARE(back.timedLyrics[i].seconds, tags.timedLyrics[i].seconds);
        QCOMPARE(back.timedLyrics[i].text, tags.timedLyrics[i].text);
    }
    QVERIFY(songtags::read(path, false).lyrics.isEmpty());
}

void TestSongTags::lyricsWrittenByConverter_data()
{
    QTest::addColumn<QString>("extension");
    // ffmpeg keeps a song's lyrics when it converts one, under its own
    // names: for an MP3 a user text frame (TXXX) called "USLT".
    QTest::newRow("mp3") << "mp3";
    QTest::newRow("ogg") << "ogg";
    QTest::newRow("m4a") << "m4a";
    QTest::newRow("flac") << "flac";
}

void TestSongTags::lyricsWrittenByConverter()
{
    QFETCH(QString, extension);
    const QString path = m_dir.filePath("converted." + extension);
    const QString lyrics = QString::fromUtf8("[00:00.50]first \xe4\xb8\x80\n[00:01.00]second");
    QVERIFY(makeSong(path, {"-metadata", "lyrics=" + lyrics}));
    QCOMPARE(songtags::read(path).lyrics, lyrics);
}

void TestSongTags::unreadable()
{
    // Missing, a folder, a FIFO and a file that is no song give empty tags
    // without blocking.
    const QString fifo = m_dir.filePath("fifo.mp3");
    QCOMPARE(QProcess::execute("mkfifo", {fifo}), 0);
    QFile text(m_dir.filePath("text.mp3"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a song");
    text.close();
    for (const QString &p : {m_dir.filePath("missing.mp3"), m_dir.path(), fifo, text.fileName()}) {
        const songtags::Tags t = songtags::read(p);
        QVERIFY2(t.title.isEmpty() && !t.hasLyrics(), qPrintable(p));
    }
}

QTEST_GUILESS_MAIN(TestSongTags)
#include "tst_songtags.moc"
