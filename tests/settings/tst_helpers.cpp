// The shared helpers: the log and the GBK text helper.

#include "common/testutil.h"
#include "engine/log.h"
#include "lyrics/chistring.h"

#include <QTextCodec>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using testutil::readFile;
using testutil::writeFile;

namespace {

// What `write` prints on standard output, caught in a file.
template <class F>
QByteArray stdoutOf(const QString &captureFile, F write)
{
    // Text already waiting in the stdio buffer has to leave before descriptor 1 is redirected, or
    // it would end up in the capture file.
    std::fflush(stdout);
    // A second descriptor keeps the real standard output reachable, so that it can be put back
    // after write() returns.
    const int saved = dup(STDOUT_FILENO);
    FILE *f = std::fopen(QFile::encodeName(captureFile).constData(), "w");
    dup2(fileno(f), STDOUT_FILENO);
    write();
    // This flush has to come before the restore: text still buffered would otherwise go to the
    // real output and be missing from the file.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(f);
    // Mode "w" empties the file at each capture, so one name can serve several captures in a row,
    // as logAppendsLines does with "out".
    return readFile(captureFile);
}

} // namespace

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    // The log path is global, and logAppendsLines starts by checking for this default. Running
    // after each test and each data row, the reset keeps the tests independent of their order.
    void cleanup() { tdlog::setLogPath(QStringLiteral("/tmp/log")); }

    void logAppendsLines();
    void logRefuses_data();
    void logRefuses();
    void chinese_data();
    void chinese();
};

void TestHelpers::logAppendsLines()
{
    testutil::TempAppDir app;
    const QString log = app.file("log");
    QCOMPARE(tdlog::logPath(), QString("/tmp/log"));
    tdlog::setLogPath(log);
    // Both forms of write are covered, a plain literal and a QString. The one Chinese character
    // comes out as its three UTF-8 bytes, and each call ends its text with a newline.
    const QByteArray out = stdoutOf(app.file("out"), [] {
        tdlog::write("Starting playback...");
        tdlog::write(QString::fromUtf8("\xE4\xB8\xAD"));
    });
    QCOMPARE(out, QByteArray("Starting playback...\n\xE4\xB8\xAD\n"));
    QCOMPARE(readFile(log), out);
    struct stat st;
    QCOMPARE(stat(QFile::encodeName(log).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: reading and writing for the
    // owner, nothing for group or others.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));

    // An existing log is appended to, never truncated.
    stdoutOf(app.file("out"), [] { tdlog::write("again"); });
    // The variable out still holds the first two lines, so the expected content is the old log
    // followed by the new line.
    QCOMPARE(readFile(log), out + "again\n");
}

// Each row: something planted at the log's path. Nothing may be written
// through it, and the message is still printed.
void TestHelpers::logRefuses_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("link to a file") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("hard link to a file") << "hardlink";
    QTest::newRow("another user's file") << "foreign";
}

void TestHelpers::logRefuses()
{
    QFETCH(QString, planted);
    testutil::TempAppDir app;
    const QString log = app.file("log");
    // This file stands behind the symbolic link and the hard link, so text written through either
    // of them would show up in it.
    const QString victim = app.file("victim");
    QVERIFY(writeFile(victim, "precious\n"));
    const QByteArray logName = QFile::encodeName(log);
    if (planted == "link")
        QCOMPARE(symlink(QFile::encodeName(victim).constData(), logName.constData()), 0);
    else if (planted == "dangling")
        QCOMPARE(symlink(QFile::encodeName(app.file("created")).constData(), logName.constData()), 0);
    else if (planted == "hardlink")
        QCOMPARE(link(QFile::encodeName(victim).constData(), logName.constData()), 0);
    else if (planted == "foreign") {
        QVERIFY(writeFile(log, "precious\n"));
        // The effective user id plus one gives an owner other than this process. Without the right
        // to do that, this row is skipped and the others still run.
        if (chown(logName.constData(), geteuid() + 1, getegid()) != 0)
            QSKIP("giving a file to another user needs root");
    } else
        QCOMPARE(mkfifo(logName.constData(), 0600), 0);   // no reader: an open would block
    tdlog::setLogPath(log);

    const QByteArray out = stdoutOf(app.file("out"), [] { tdlog::write("secret"); });
    QCOMPARE(out, QByteArray("secret\n"));
    QCOMPARE(readFile(victim), QByteArray("precious\n"));
    // Here the planted file is the log itself, so the check on victim says nothing about it and
    // its own content is compared.
    if (planted == "foreign")
        QCOMPARE(readFile(log), QByteArray("precious\n"));
    // An open that follows the dangling link and creates its target would leave this file behind.
    QVERIFY(!QFileInfo::exists(app.file("created")));
}

void TestHelpers::chinese_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << QByteArray("Play  ") << "Play  ";
    QTest::newRow("empty") << QByteArray("") << "";
    // Each character takes two bytes in GBK and three in UTF-8, so four bytes go in and the
    // expected text is built from six.
    QTest::newRow("chinese") << QByteArray("\xD6\xD0\xCE\xC4") << QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87");
    QTest::newRow("mixed") << QByteArray("Exit \xCD\xCB\xB3\xF6 ") << QString::fromUtf8("Exit \xE9\x80\x80\xE5\x87\xBA ");
}

void TestHelpers::chinese()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QString, expected);
    // The codec is a pointer, so it is checked before its name is read.
    QVERIFY(gbk_codec);
    QCOMPARE(QByteArray(gbk_codec->name()), QByteArray("GBK"));
    QCOMPARE(ChineseAndEnglish(gbk.constData()), expected);
    // A null pointer has to give a null string. The "empty" row can't show this, as a null and an
    // empty QString compare equal.
    QVERIFY(ChineseAndEnglish(nullptr).isNull());
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
