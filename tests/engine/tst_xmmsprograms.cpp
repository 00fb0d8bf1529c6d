// The programs of the application folder that stand in for the phone's:
// the audio player "./bin/xmms" with its remote control, and "./lcdsleep".

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

#include "common/testutil.h"
#include "engine/xmmsremote.h"

namespace {

// The folder is fixed by the build, because the tests work in a temporary folder where the
// programs can't be found by a relative name.
QString tool(const QString &name)
{
    return QStringLiteral(TUNEDECK_BINARY_DIR) + "/" + name;
}

// A media player that notes its arguments and plays for as long as asked.
void fakePlayer(const QString &seconds = "30")
{
    // Writes one argument per line, so an argument with spaces would still be one entry. exec
    // replaces the shell by sleep, which keeps the process id: the recorded pid is then the very
    // process that "plays", and ending it leaves no sleep behind.
    QVERIFY(testutil::writeFile("mplayer", "#!/bin/sh\nprintf '%s\\n' \"$@\" > mplayer.args\nexec sleep "
                                               + seconds.toLatin1() + "\n"));
    QFile::setPermissions("mplayer", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A killed process stays in the process table as a zombie, state 'Z', until its parent collects
// it. It counts as dead here, or the waits for its end could hang on a slow parent.
bool alive(pid_t pid)
{
    char state = 0;
    return xmmsplayer::processInfo(pid, &state, nullptr) && state != 'Z';
}

// Gives 0 if processInfo() fills in no state. That also differs from 'T', so a test for "not
// stopped" needs alive() beside it, as in pauseToggle().
char stateOf(pid_t pid)
{
    char state = 0;
    xmmsplayer::processInfo(pid, &state, nullptr);
    return state;
}

} // namespace

// Runs the built programs as real processes in a temporary application folder, with a shell script
// in place of the media player. startPlaying() returns once "OK!" has arrived; from then on the
// tests find the player's pid through the record and look at the process itself. Pausing, stopping
// and replacing are thus judged by process states, not by what the programs say.
class TestXmmsPrograms : public QObject
{
    Q_OBJECT

private slots:
    // The process is only prepared here. Its working directory is the temporary folder, where the
    // fake player, its argument list and the record are found.
    void init()
    {
        m_app = new testutil::TempAppDir;
        m_xmms = new QProcess;
        m_xmms->setWorkingDirectory(m_app->path());
    }
    void cleanup()
    {
        // Read before anything is ended, since the record may go with the program. Without it a
        // player that outlived a failed test could no longer be found.
        const xmmsplayer::Record r = xmmsplayer::readRecord();
        if (m_xmms->state() != QProcess::NotRunning) {
            m_xmms->kill();
            m_xmms->waitForFinished(5000);
        }
        delete m_xmms;
        // isRunning() is asked first, so that a pid which now belongs to another process isn't
        // killed.
        if (r.pid > 0 && xmmsplayer::isRunning(r))
            ::kill(r.pid, SIGKILL);
        // Last, as the record and the script lie in this folder.
        delete m_app;
    }

    // "-p" starts the player on the file, says "OK!" and records the player.
    void play()
    {
        fakePlayer();
        // The name starts with a dash on purpose: only the "--" in the argument list checked below
        // keeps a player from reading it as an option.
        QVERIFY(startPlaying("-song.mp3"));
        const xmmsplayer::Record r = xmmsplayer::readRecord();
        QVERIFY(r.pid > 0);
        QVERIFY(xmmsplayer::isRunning(r));
        // "OK!" may arrive before the script has written its file, hence the wait. The comparison
        // is retried too, as the file exists for a moment before its text is in it.
        QTRY_VERIFY(QFile::exists("mplayer.args"));
        QTRY_COMPARE(QString::fromLatin1(testutil::readFile("mplayer.args")),
                     QString("-really-quiet\n-noconsolecontrols\n-nolirc\n-novideo\n--\n-song.mp3\n"));
        QFileInfo rec(xmmsplayer::RecordFile);
        QVERIFY(!rec.isSymLink());
        // Other users may neither read nor change the record, whose pid decides which process gets
        // stopped.
        QCOMPARE(rec.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::Permissions());
        QVERIFY(m_xmms->state() == QProcess::Running);   // plays for as long as the file lasts
    }

    // However it is told to end, no player of it is left and its record goes.
    void ending_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("quit") << "quit";
        QTest::newRow("input closed") << "close";
        QTest::newRow("SIGTERM") << "term";
        QTest::newRow("SIGKILL") << "kill";
        QTest::newRow("paused, then quit") << "pause quit";
        QTest::newRow("remote stop") << "remote";
        QTest::newRow("paused, then remote stop") << "pause remote";
    }
    void ending()
    {
        QFETCH(QString, how);
        fakePlayer();
        QVERIFY(startPlaying("song.mp3"));
        const xmmsplayer::Record r = xmmsplayer::readRecord();
        QVERIFY(alive(r.pid));
        // A stopped process acts on an ordinary signal such as SIGTERM only after it is continued,
        // so the paused rows would catch a stop that forgets to wake the player.
        if (how.startsWith("pause")) {
            m_xmms->write("pause\n");
            QTRY_COMPARE(stateOf(r.pid), 'T');
        }
        // The ends of the names are compared, so "pause quit" first runs the step above and then
        // this one.
        if (how.endsWith("quit")) {
            m_xmms->write("qu");   // a command split over two writes
            m_xmms->waitForBytesWritten();
            m_xmms->write("it\n");
        } else if (how == "close")
            m_xmms->closeWriteChannel();
        else if (how == "term")
            m_xmms->terminate();
        else if (how == "kill")
            m_xmms->kill();
        else if (how.endsWith("remote"))
            xmms_remote_stop(0);
        // The program and its player are awaited separately: the program may be gone while the
        // player is still on its way out.
        QVERIFY(m_xmms->waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(r.pid), 10000);
        // SIGKILL can't be caught, so in that row the program has no chance to remove its record;
        // only the end of the player is required.
        if (how != "kill")
            QVERIFY(!QFile::exists(xmmsplayer::RecordFile));
    }

    // A media player that left a background child: the child goes with it.
    void playersChildEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("quit") << "quit";
        QTest::newRow("remote stop") << "remote";
        QTest::newRow("ends by itself") << "end";
    }
    void playersChildEnds()
    {
        QFETCH(QString, how);
        // "$!" is the pid of the background sleep. It is a separate process that doesn't end just
        // because its parent does, so stopping the recorded pid alone would leave it running for
        // 30 seconds.
        QVERIFY(testutil::writeFile("mplayer", "#!/bin/sh\nsleep 30 &\necho $! > bg.pid\nexec sleep "
                                                   + QByteArray(how == "end" ? "0.5" : "30") + "\n"));
        QFile::setPermissions("mplayer", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(startPlaying("song.mp3"));
        // The shell creates bg.pid before echo has written to it, so the test waits for content
        // and not just for the file.
        QTRY_VERIFY(!testutil::readFile("bg.pid").trimmed().isEmpty());
        const pid_t child = pid_t(testutil::readFile("bg.pid").trimmed().toInt());
        QVERIFY(alive(child));
        // The "end" row does nothing here: its player finishes after half a second, and the
        // background child must go then too.
        if (how == "quit")
            m_xmms->write("quit\n");
        else if (how == "remote")
            xmms_remote_stop(0);
        QVERIFY(m_xmms->waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(child), 5000);
    }

    void endsWithTheFile()
    {
        fakePlayer("0.2");
        QVERIFY(startPlaying("song.ogg"));
        QVERIFY(m_xmms->waitForFinished(10000));
        // When the file is over, the program has to leave by itself with code 0, without any
        // command and not through a signal.
        QCOMPARE(m_xmms->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_xmms->exitCode(), 0);
        QVERIFY(!QFile::exists(xmmsplayer::RecordFile));
    }

    // "-u" pauses the running player and resumes it the next time.
    void pauseToggle()
    {
        fakePlayer();
        QVERIFY(startPlaying("song.mp3"));
        const pid_t pid = xmmsplayer::readRecord().pid;
        // Each call is a new process that knows the player only through the record in the current
        // folder, so the second one must see from there, or from the process itself, that it
        // should resume.
        QCOMPARE(QProcess::execute(tool("xmms"), {"-u"}), 0);
        QTRY_COMPARE(stateOf(pid), 'T');
        QCOMPARE(QProcess::execute(tool("xmms"), {"-u"}), 0);
        QTRY_VERIFY(stateOf(pid) != 'T');
        // stateOf() would also differ from 'T' if the player had ended, so this shows that it was
        // really resumed.
        QVERIFY(alive(pid));
    }

    void pauseWithoutPlayer()
    {
        // Nothing was started, so there is no record. The code is 1, and asking must not create a
        // record either.
        QCOMPARE(QProcess::execute(tool("xmms"), {"-u"}), 1);
        QVERIFY(!QFile::exists(xmmsplayer::RecordFile));
    }

    void missingPlayer()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No fake player is written in this test and the search path names a folder that was never
        // made, so no player can be started, not even one installed on the machine.
        env.insert("PATH", m_app->file("nowhere"));
        m_xmms->setProcessEnvironment(env);
        m_xmms->start(tool("xmms"), {"-p", "song.mp3"});
        QVERIFY(m_xmms->waitForFinished(10000));
        QCOMPARE(m_xmms->exitCode(), 1);
        // "OK!" is a promise that the player runs, so it may not be printed before the start has
        // failed or succeeded.
        QVERIFY(!m_xmms->readAllStandardOutput().contains("OK!"));
        QVERIFY(!QFile::exists(xmmsplayer::RecordFile));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList();
        QTest::newRow("no file") << QStringList{"-p"};
        QTest::newRow("unknown") << QStringList{"-x"};
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        // Wrong usage gives 2, which keeps it apart from the 1 of a player that is missing or
        // can't be started.
        QCOMPARE(QProcess::execute(tool("xmms"), args), 2);
    }

    void equalizer()
    {
        fakePlayer();
        // The values are scaled by 0.6: band 0 with 10 gives 6.0, band 9 with -20 gives -12.0 and
        // the preamp's 19 gives 11.4. Band 4 with 50 would give 30 and is held at 12.0. Bands not
        // named count as 0.0, and the order in the file doesn't matter.
        QVERIFY(testutil::writeFile(".xmms/config", "[xmms]\nequalizer_band0 = 10\nequalizer_band9 = -20\n"
                                                    "equalizer_band4 = 50\nequalizer_preamp = 19\n"));
        const QByteArray before = testutil::readFile(".xmms/config");
        QVERIFY(startPlaying("song.mp3"));
        QTRY_VERIFY(QFile::exists("mplayer.args"));
        // The file name is the last argument, so once it is there the list is complete and can be
        // split.
        QTRY_VERIFY(testutil::readFile("mplayer.args").endsWith("song.mp3\n"));
        const QStringList args = QString::fromLatin1(testutil::readFile("mplayer.args")).split('\n');
        const int af = args.indexOf("-af");
        // indexOf() gives -1 when "-af" is missing, which would make the next line compare the
        // wrong argument.
        QVERIFY(af > 0);
        QCOMPARE(args[af + 1], QString("equalizer=6.0:0.0:0.0:0.0:12.0:0.0:0.0:0.0:0.0:-12.0,volume=11.4"));
        QCOMPARE(testutil::readFile(".xmms/config"), before);   // only read
    }

    // A second file replaces the one playing.
    void secondPlayReplacesFirst()
    {
        fakePlayer();
        QVERIFY(startPlaying("one.mp3"));
        const xmmsplayer::Record first = xmmsplayer::readRecord();
        QProcess second;
        second.setWorkingDirectory(m_app->path());
        second.start(tool("xmms"), {"-p", "two.mp3"});
        QVERIFY(second.waitForReadyRead(10000));
        // Nobody tells the first program to quit: it has to end because the second one took its
        // player away.
        QVERIFY(m_xmms->waitForFinished(10000));
        QTRY_VERIFY(!alive(first.pid));
        const xmmsplayer::Record now = xmmsplayer::readRecord();
        QVERIFY(now.pid != first.pid);
        QVERIFY(alive(now.pid));
        // cleanup() kills only m_xmms and a recorded player, so the second program is ended here.
        second.write("quit\n");
        QVERIFY(second.waitForFinished(10000));
    }

    // The remote stop returns at once when nothing plays, and ends nothing
    // but the player it recorded.
    void remoteStopWithoutPlayer()
    {
        QElapsedTimer t;
        t.start();
        xmms_remote_stop(0);
        // Far below the time a real stop may take, so a wait for a player that doesn't exist would
        // show.
        QVERIFY(t.elapsed() < 1000);
    }

    void remoteStopLeavesOthers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("pid reused by another process") << 0;
        QTest::newRow("record through a link") << 1;
        QTest::newRow("garbled record") << 2;
    }
    void remoteStopLeavesOthers()
    {
        QFETCH(int, kind);
        // A harmless process of the test's own, which every one of the broken records points to by
        // its pid.
        QProcess other;
        other.start("sleep", {"30"});
        QVERIFY(other.waitForStarted());
        const pid_t pid = pid_t(other.processId());
        // The folder may be there already, which is fine; any other failure is not.
        QVERIFY(::mkdir(xmmsplayer::RecordDir, 0700) == 0 || errno == EEXIST);
        xmmsplayer::Record r = xmmsplayer::recordOf(pid);
        if (kind == 0) {
            // The pid is right but the start time is off by one, just as if the player had ended
            // and its pid had gone to a later process.
            r.start += 1;
            QVERIFY(xmmsplayer::writeRecord(r));
        } else if (kind == 1) {
            // Both numbers are right here, so only the link can be the reason to refuse the
            // record.
            QVERIFY(testutil::writeFile("elsewhere", QByteArray::number(pid) + " "
                                                         + QByteArray::number(r.start) + "\n"));
            QVERIFY(QFile::link(m_app->file("elsewhere"), xmmsplayer::RecordFile));
        } else {
            // The pid is readable but the start time is not, so the record as a whole must not be
            // used.
            QVERIFY(testutil::writeFile(xmmsplayer::RecordFile, QByteArray::number(pid) + " x\n"));
        }
        xmms_remote_stop(0);
        QCOMPARE(QProcess::execute(tool("xmms"), {"-u"}), 1);
        // A signal sent by mistake needs a moment to show its effect; without the wait the checks
        // below could pass too early.
        QTest::qWait(200);
        QCOMPARE(other.state(), QProcess::Running);
        // Also not paused: the "-u" call above must leave the foreign process alone just as the
        // stop does.
        QVERIFY(stateOf(pid) != 'T');
        if (kind == 0)
            QVERIFY(!QFile::exists(xmmsplayer::RecordFile));   // stale: gone
        if (kind == 1)
            QVERIFY(QFile::exists("elsewhere"));
        other.kill();
        other.waitForFinished();
    }

    // The record is put in place whole, replacing a link, never through it.
    void recordReplacesLink()
    {
        fakePlayer();
        QVERIFY(::mkdir(xmmsplayer::RecordDir, 0700) == 0 || errno == EEXIST);
        QVERIFY(testutil::writeFile("target", "keep\n"));
        QVERIFY(QFile::link(m_app->file("target"), xmmsplayer::RecordFile));
        QVERIFY(startPlaying("song.mp3"));
        // Writing through the link would have put the pid into this file.
        QCOMPARE(testutil::readFile("target"), QByteArray("keep\n"));
        QVERIFY(!QFileInfo(xmmsplayer::RecordFile).isSymLink());
        QVERIFY(xmmsplayer::readRecord().pid > 0);
    }

    void lcdsleep_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QList<int>>("levels");   // after each call

        // From 0 the light goes to the maximum of 100, and "-r" brings back the 0 that was there
        // before.
        QTest::newRow("dark, lit for a video, then back")
            << 0 << QStringList{"0", "-r"} << QList<int>{100, 0};
        // A light that is already on is not raised to the maximum: 40 stays 40, and "-r" has
        // nothing else to go back to.
        QTest::newRow("already lit stays so") << 40 << QStringList{"0", "-r"} << QList<int>{40, 40};
        // If the second "0" saved the level again, it would save 100 and "-r" would leave the
        // light on.
        QTest::newRow("a second 0 keeps the first level")
            << 0 << QStringList{"0", "0", "-r"} << QList<int>{100, 100, 0};
        QTest::newRow("the lock panel lets it sleep again")
            << 0 << QStringList{"0", "11"} << QList<int>{100, 0};
        QTest::newRow("-r alone changes nothing") << 30 << QStringList{"-r"} << QList<int>{30};
        QTest::newRow("unknown argument changes nothing") << 0 << QStringList{"x"} << QList<int>{0};
    }
    void lcdsleep()
    {
        QFETCH(int, level);
        QFETCH(QStringList, calls);
        QFETCH(QList<int>, levels);
        // A made-up backlight of two plain files, so the test never touches the light of the
        // machine it runs on.
        const QString light = m_app->file("sys/bl0");
        QVERIFY(testutil::writeFile(light + "/brightness", QByteArray::number(level) + "\n"));
        QVERIFY(testutil::writeFile(light + "/max_brightness", "100\n"));
        for (int i = 0; i < calls.size(); ++i) {
            QCOMPARE(runLcdsleep(calls[i], m_app->file("sys")), 0);
            // Checked after every call, so a wrong step in the middle can't be hidden by a later
            // one.
            QCOMPARE(testutil::readFile(light + "/brightness").trimmed().toInt(), levels[i]);
        }
        if (calls.last() != "0")
            QVERIFY(!QFile::exists(".lcdsleep"));
    }

    void lcdsleepWithoutBacklight()
    {
        // A machine without a backlight is no error: the exit code is 0, and no state file is left
        // for a later "-r" to act on.
        for (const char *arg : {"0", "-r", "11"})
            QCOMPARE(runLcdsleep(arg, m_app->file("none")), 0);
        QVERIFY(!QFile::exists(".lcdsleep"));
    }

private:
    // Starts the program and waits up to about ten seconds for its first line. The output may come
    // in pieces, so it is gathered until a line feed is in it. True only if that line is exactly
    // "OK!"; the program is then left running for the test.
    bool startPlaying(const QString &file)
    {
        m_xmms->start(tool("xmms"), {"-p", file});
        if (!m_xmms->waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains('\n') && t.elapsed() < 10000) {
            m_xmms->waitForReadyRead(500);
            out += m_xmms->readAllStandardOutput();
        }
        return out.startsWith("OK!\n");
    }

    // Runs the tool once to its end, with the folder of backlights given through the environment.
    // A crash, a failed start or a time-out gives -1, which no row expects.
    int runLcdsleep(const QString &arg, const QString &root)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LCDSLEEP_BACKLIGHT_ROOT", root);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_app->path());
        p.start(tool("lcdsleep"), {arg});
        if (!p.waitForFinished(10000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    testutil::TempAppDir *m_app = nullptr;
    QProcess *m_xmms = nullptr;
};

QTEST_GUILESS_MAIN(TestXmmsPrograms)
#include "tst_xmmsprograms.moc"
