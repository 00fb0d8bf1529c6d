// File names with their exact bytes: text that gives the same bytes back,
// whatever the encoding of the name, and the file system asked by them.

#include "platform/nativepath.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestNativePath : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void fileSystem();
};

void TestNativePath::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // True when the whole name is valid UTF-8; only then must the text be free of raw bytes and
    // equal to Qt's own decoding.
    QTest::addColumn<bool>("utf8");

    QTest::newRow("ascii") << QByteArray("/media/song 01.mp3") << true;
    QTest::newRow("utf-8 chinese") << QByteArray("/m/\xe6\xb5\x8b\xe8\xaf\x95.mp3") << true;
    QTest::newRow("utf-8 four-byte") << QByteArray("\xf0\x9f\x8e\xb5.ogg") << true;
    QTest::newRow("gbk") << QByteArray("/m/\xb2\xe2\xca\xd4.mp3") << false;
    QTest::newRow("big5") << QByteArray("/m/\xb4\xfa\xb8\xd5.mp3") << false;
    // One bad stretch marks the whole name as raw, yet the valid characters around it must survive
    // too.
    QTest::newRow("gbk beside utf-8")
            << QByteArray("\xe6\xb5\x8b/\xb2\xe2\xca\xd4 \xe6\xb5\x8b.mp3") << false;
    QTest::newRow("latin-1") << QByteArray("caf\xe9.mp3") << false;
    // C0 AF spells "/" in two bytes where one is enough, which UTF-8 forbids. The literal is split
    // because "b" is a hex digit and would otherwise join the escape before it.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << false;
    // ED A0 80 works out to U+D800, a surrogate, which has no valid UTF-8 form.
    QTest::newRow("encoded surrogate") << QByteArray("a\xed\xa0\x80z") << false;
    // These bytes work out to U+110000, one past the last code point.
    QTest::newRow("beyond unicode") << QByteArray("\xf4\x90\x80\x80") << false;
    // E6 opens a three-byte character, but only two bytes are there.
    QTest::newRow("cut at the end") << QByteArray("song\xe6\xb5") << false;
    QTest::newRow("lone continuation bytes") << QByteArray("\x80\xbf\xff\xfe") << false;
    QTest::newRow("empty") << QByteArray() << true;
}

void TestNativePath::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);

    const QString text = nativepath::fromBytes(bytes);
    QCOMPARE(nativepath::toBytes(text), bytes);
    QCOMPARE(nativepath::hasRawBytes(text), !utf8);
    // UTF-8 names read as the toolkit reads them, so nothing else changes
    // for them.
    if (utf8)
        QCOMPARE(text, QFile::decodeName(bytes));
    // Joined with UTF-8 text, both parts keep their bytes.
    const QString joined = nativepath::fromBytes("/\xe6\xb5\x8b/") + text;
    QCOMPARE(nativepath::toBytes(joined), QByteArray("/\xe6\xb5\x8b/") + bytes);
}

void TestNativePath::fileSystem()
{
    // Declared before the guard below and so destroyed after it: the raw names are gone by the
    // time this folder is removed.
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray folder = root + "/\xb8\xe8\xca\xd6";        // GBK "singer"
    const QByteArray song = folder + "/\xb2\xe2\xca\xd4.mp3";    // GBK "test"
    // Made with plain system calls, which take the bytes as they are.
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    // The temporary folder's clean-up cannot spell these names.
    const auto removeRaw = qScopeGuard([&] {
        ::unlink(song.constData());
        ::rmdir(folder.constData());
    });
    const int fd = ::open(song.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    QCOMPARE(::symlink(folder.constData(), (root + "/link").constData()), 0);

    const QString songText = nativepath::fromBytes(song);
    const QString folderText = nativepath::fromBytes(folder);
    QVERIFY(nativepath::exists(songText));
    QVERIFY(nativepath::isFile(songText));
    QVERIFY(!nativepath::isDir(songText));
    QVERIFY(nativepath::isDir(folderText));
    QVERIFY(!nativepath::isFile(folderText));
    QVERIFY(!nativepath::exists(folderText + "/missing.mp3"));
    QVERIFY(!nativepath::exists(QString()));
    // The toolkit's own conversion loses the name.
    QVERIFY(!QFile::exists(songText));

    // The temporary path may itself run through a symbolic link, so the expected result starts
    // from its resolved form.
    const QByteArray canonicalRoot = QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath());
    // "link" leads to the folder, ".." from there to the root, and the second "link" back into the
    // folder, so the result names the folder itself and no link.
    QCOMPARE(nativepath::toBytes(nativepath::canonical(
                     nativepath::fromBytes(root + "/link/../link/\xb2\xe2\xca\xd4.mp3"))),
             canonicalRoot + "/\xb8\xe8\xca\xd6/\xb2\xe2\xca\xd4.mp3");
    // A path that does not exist has no canonical form and comes back empty.
    QVERIFY(nativepath::canonical(folderText + "/missing").isEmpty());
}

// No widgets are involved, so the test runs without a display.
QTEST_GUILESS_MAIN(TestNativePath)
#include "tst_nativepath.moc"
