// The program ended from outside while a song plays: SIGTERM, SIGINT and
// SIGHUP take its ordinary way out, and after SIGKILL the player still
// ends. The stand-in player has started a background child of its own.

#include "appfixture.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// Running: present and not a zombie waiting for the system to reap it.
bool running(pid_t pid)
{
    const QByteArray stat = testutil::readFile(QString("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

pid_t pidIn(const QString &file)
{
    return pid_t(testutil::readFile(file).trimmed().toInt());
}

} // namespace

class TestQuitSignals : public QObject
{
    Q_OBJECT

private slots:
    void playerEndsWithTheProgram_data();
    void playerEndsWithTheProgram();
};

void TestQuitSignals::playerEndsWithTheProgram_data()
{
    QTest::addColumn<int>("sig");
    QTest::addColumn<bool>("orderly");
    QTest::addColumn<bool>("nohup");   // started with SIGHUP ignored
    QTest::newRow("SIGTERM") << int(SIGTERM) << true << false;
    QTest::newRow("SIGINT") << int(SIGINT) << true << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << true << false;
    QTest::newRow("SIGKILL") << int(SIGKILL) << false << false;
    // SIGHUP goes by unnoticed; SIGTERM then ends the program as ever.
    QTest::newRow("SIGHUP under nohup") << int(SIGHUP) << true << true;
}

void TestQuitSignals::playerEndsWithTheProgram()
{
    QFETCH(int, sig);
    QFETCH(bool, orderly);
    QFETCH(bool, nohup);
    appfixture::App app(appfixture::mediaOptions());
    app.addMedia({"a.mp3"});
    QVERIFY(QFile::link(testutil::testProgram("prog_fakeplayer"), app.dir.file("mplayer")));
    app.setProgram("lcdsleep", "#!/bin/sh\necho \"$@\" >> lcdsleep.log\n");
    const QString record = app.dir.file("rec");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FAKEPLAYER_RECORD", record);
    env.insert("FAKEPLAYER_MODE", "background");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(app.dir.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (nohup)
        program.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    program.start(testutil::testProgram("prog_window"));
    QVERIFY(program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record + ".bgpid"), 20000);
    const pid_t player = pidIn(record + ".pid");
    const pid_t background = pidIn(record + ".bgpid");
    QVERIFY(running(player));
    QVERIFY(running(background));
    QTRY_VERIFY_WITH_TIMEOUT(testutil::readFile(record + ".stdin").contains("get_time_length"), 10000);

    QCOMPARE(::kill(pid_t(program.processId()), sig), 0);
    if (nohup) {
        QVERIFY(!program.waitForFinished(1000));
        QVERIFY(running(player));
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    }
    QVERIFY(program.waitForFinished(15000));
    if (orderly) {
        // The quit path ran: the player was told to quit, the back light
        // given back, the window and the engine taken down in order.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(testutil::readFile(record + ".stdin").contains("quit\n"));
        QVERIFY(testutil::readFile(app.dir.file("lcdsleep.log")).split('\n').contains("-r"));
        const QByteArray log = testutil::readFile(app.dir.file("log"));
        QVERIFY2(log.contains("~MainWindow") && log.contains("~Engine"), log.constData());
        // Nothing of the player is left once the program has gone.
        QVERIFY(!running(player));
        QVERIFY(!running(background));
    } else {
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        // No quit path ran, yet the player ends within a second or so.
        QTRY_VERIFY_WITH_TIMEOUT(!running(player), 5000);
        ::kill(background, SIGKILL);   // left to the system: nothing of ours saw it
    }
}

QTEST_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
