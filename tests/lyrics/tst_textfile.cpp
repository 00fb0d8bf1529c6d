// Reading a text file whole: only regular files of a bounded size, never
// blocking on what the name leads to.

#include "lyrics/textfile.h"

#include "common/hostilefiles.h"
#include "common/testutil.h"

#include <QtTest>

#include <memory>

using hostilefiles::Kind;

// Runs textfile::read() over files it must hand back byte for byte and over names it must turn
// down, each row in a fresh TempAppDir. The output buffer starts as "stale" in both tests, so a
// success has to replace it and a refusal has to empty it.
class TestTextFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<testutil::TempAppDir>(); }
    void cleanup() { m_dir.reset(); }
    void regular_data();
    void regular();
    void refused_data();
    void refused();

private:
    std::unique_ptr<testutil::TempAppDir> m_dir;
};

void TestTextFile::regular_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("throughLink");

    QTest::newRow("text") << QByteArray("[00:01.00]line\n") << textfile::MaxBytes << false;
    QTest::newRow("empty") << QByteArray() << textfile::MaxBytes << false;
    // The explicit length 4 keeps both NULs; without it the array would end at the first one and
    // hold just "a".
    QTest::newRow("NUL bytes kept") << QByteArray("a\0b\0", 4) << textfile::MaxBytes << false;
    // The limit is inclusive: 1000 bytes pass a limit of 1000, while the 1001 bytes of over.txt
    // are refused.
    QTest::newRow("exactly the limit") << QByteArray(1000, 'x') << qint64(1000) << false;
    QTest::newRow("link to a regular file") << QByteArray("linked\n") << textfile::MaxBytes << true;
}

void TestTextFile::regular()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    QFETCH(bool, throughLink);
    QVERIFY(testutil::writeFile("real.txt", bytes));
    if (throughLink)
        QVERIFY(QFile::link("real.txt", "file.txt"));
    QByteArray got = "stale";
    QVERIFY(textfile::read(throughLink ? "file.txt" : "real.txt", &got, limit));
    QCOMPARE(got, bytes);
}

void TestTextFile::refused_data()
{
    QTest::addColumn<int>("kind");   // a hostilefiles::Kind, or -1 for the cases below
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("limit");

    for (Kind kind : {Kind::Fifo, Kind::DevZero, Kind::Oversized})
        QTest::newRow(hostilefiles::name(kind)) << int(kind) << "file.txt" << textfile::MaxBytes;
    QTest::newRow("one byte over the limit") << -1 << "over.txt" << qint64(1000);
    QTest::newRow("missing") << -1 << "missing.txt" << textfile::MaxBytes;
    QTest::newRow("a folder") << -1 << "." << textfile::MaxBytes;
    QTest::newRow("a device") << -1 << "/dev/null" << textfile::MaxBytes;
    QTest::newRow("no name") << -1 << "" << textfile::MaxBytes;
}

void TestTextFile::refused()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(qint64, limit);
    // Rows with -1 name a path that needs no special file made for it.
    if (kind >= 0)
        QVERIFY(hostilefiles::make(Kind(kind), path));
    QVERIFY(testutil::writeFile("over.txt", QByteArray(1001, 'x')));

    // Opening a FIFO that has no writer can block, so the watchdog has to exist before the read
    // starts.
    const hostilefiles::Watchdog watchdog(path);
    QByteArray got = "stale";
    QVERIFY(!textfile::read(path, &got, limit));
    // Returning false is not enough: old content must not survive a refused read.
    QVERIFY(got.isEmpty());
    QVERIFY2(!watchdog.fired(), "the read waited for a writer");
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
