// Resuming where the user was: the rule for the first play after a start,
// the "-ss" the stand-in player is given, the folder and row shown at start,
// the time box at once, and the moments the place is written.

#include "appfixture.h"

#include "app/resume.h"
#include "platform/nativepath.h"
#include "engine/engine.h"
#include "files/myplaylist.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using appfixture::App;

class TestResume : public QObject
{
    Q_OBJECT

private slots:
    void init() { MainWindow::today = [] { return QDate(2026, 3, 14); }; }
    void startSecond_data();
    void startSecond();
    void firstPlay_data();
    void firstPlay();
    void stopAndPlayStartFromTheBeginning();
    void timeBoxAndKnobAtOnce();
    void written_data();
    void written();
    void writtenEveryTenSecondsWhilePlaying();
    void videoPlaceComesFromItsPlayer();
    void realPlayerBeginsThere_data();
    void realPlayerBeginsThere();
    void rawNamedPlaceKept();
};

void TestResume::startSecond_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("offerOpen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("route");
    QTest::addColumn<int>("second");
    const QString item = "/m/b.mp3";
    const int audio = int(Route::Audio);
    QTest::newRow("two seconds early") << 83 << true << item << true << audio << 81;
    QTest::newRow("video") << 83 << true << QString("/m/v.avi") << true << int(Route::Video) << 81;
    QTest::newRow("near the start") << 1 << true << item << true << audio << 0;
    QTest::newRow("exactly the lead") << 2 << true << item << true << audio << 0;
    QTest::newRow("three seconds") << 3 << true << item << true << audio << 1;
    QTest::newRow("offer closed") << 83 << false << item << true << audio << 0;
    QTest::newRow("another item") << 83 << true << QString("/m/a.mp3") << true << audio << 0;
    QTest::newRow("file gone") << 83 << true << item << false << audio << 0;
    QTest::newRow("audio player route") << 83 << true << item << true << int(Route::Xmms) << 0;
    QTest::newRow("play-list file") << 83 << true << QString("/m/b.pls") << true << audio << 0;
}

void TestResume::startSecond()
{
    QFETCH(int, position);
    QFETCH(bool, offerOpen);
    QFETCH(QString, path);
    QFETCH(bool, exists);
    QFETCH(int, route);
    QFETCH(int, second);
    resume::Place remembered{"/m", path.endsWith(".mp3") ? "/m/b.mp3" : path, position, 215};
    QCOMPARE(resume::startSecond(remembered, offerOpen, path, exists, Route(route)), second);
    const QStringList expected = second > 0 ? QStringList{"-ss", QString::number(second)} : QStringList();
    QCOMPARE(resume::arguments(second), expected);
}

namespace {

// The recording stand-in behind "./mplayer", songs in "media" (the
// "PATH" folder) and in "music", and optionally a remembered place.
struct Resuming
{
    explicit Resuming(bool resumeOn = true, bool loop = false)
        : app({{"PATH", "media"}, {"Resume", resumeOn ? "1" : "0"}, {"loop", loop ? "1" : "0"}})
    {
        app.addMedia({"a.mp3"});
        for (const char *name : {"a.mp3", "b.mp3", "v.avi"})
            testutil::writeFile(app.dir.file(QStringLiteral("music/") + name), "x");
        const QByteArray script = "#!/bin/sh\nexec " + testutil::testProgram("prog_fakeplayer").toUtf8()
                                  + " \"$@\"\n";
        app.setPlayer(script.constData());
        qputenv("FAKEPLAYER_RECORD", app.dir.file("fake").toUtf8());
        qunsetenv("FAKEPLAYER_SECONDS");
    }
    ~Resuming() { qunsetenv("FAKEPLAYER_RECORD"); }

    QString music() const { return QFileInfo(app.dir.file("music")).canonicalFilePath(); }
    QString media() const { return QFileInfo(app.dir.file("media")).canonicalFilePath(); }

    // A place in group "RESUME", beside the options.
    void remember(const QString &name, int position, int length = 215)
    {
        QFile f(app.dir.file("tunedeck.conf"));
        QVERIFY(f.open(QIODevice::Append));
        f.write(QStringLiteral("[RESUME]\nfolder = %1\nitem = %1/%2\nposition = %3\nlength = %4\n")
                    .arg(music(), name).arg(position).arg(length).toUtf8());
    }

    // Every start's argument list, program first.
    QList<QStringList> starts() const
    {
        QList<QStringList> all;
        const QString program = testutil::testProgram("prog_fakeplayer");
        for (const QString &line : QString::fromUtf8(testutil::readFile(app.dir.file("fake.args")))
                                       .split('\n', Qt::SkipEmptyParts)) {
            if (line == program)
                all.append(QStringList());
            if (!all.isEmpty())
                all.last() << line;
        }
        return all;
    }
    // Plays the row and waits for its player to start.
    bool play(int row)
    {
        const int before = int(starts().size());
        w->playList->setCurrentRow(row);
        w->sltPlay();
        return QTest::qWaitFor([&] { return starts().size() > before; }, 10000);
    }
    // The "-ss" value of the last start, empty without one. It must stand
    // among the options the program adds: after the route's own ones (the
    // video's last are the picture settings) and before the path.
    QString lastSeek() const
    {
        const QStringList args = starts().last();
        const int at = int(args.indexOf("-ss"));
        if (at < 0)
            return QString();
        const int routeOwn = qMax(args.indexOf("-nortc"), args.indexOf("-saturation") + 1);
        const bool placed = at > routeOwn && at + 2 < args.size() && !args.mid(at).contains("-loop");
        return placed ? args[at + 1] : QStringLiteral("misplaced");
    }
    // The settings file as it is on the disk.
    QByteArray saved() const { return testutil::readFile(app.dir.file("tunedeck.conf")); }
    int savedPosition() const
    {
        const QRegularExpressionMatch m =
            QRegularExpression("\\[RESUME\\][^\\[]*position = (\\d+)\n").match(QString::fromUtf8(saved()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    bool savedPlace(const QString &item, int position) const
    {
        const QByteArray text = saved();
        return text.contains("[RESUME]") && text.contains("item = " + item.toUtf8() + "\n")
               && text.contains("position = " + QByteArray::number(position) + "\n");
    }

    App app;
    MainWindow *w = nullptr;
};

} // namespace

void TestResume::firstPlay_data()
{
    QTest::addColumn<bool>("resumeOn");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("itemGone");
    QTest::addColumn<bool>("otherFirst");
    QTest::addColumn<int>("highlighted");   // -1: the "PATH" folder is listed
    QTest::addColumn<bool>("loop");
    QTest::addColumn<QString>("seek");
    QTest::newRow("song") << true << "b.mp3" << 83 << false << false << 1 << false << "81";
    QTest::newRow("video") << true << "v.avi" << 83 << false << false << 2 << false << "81";
    // Every repeat would go back to "-ss": a seek command instead.
    QTest::newRow("repeated video") << true << "v.avi" << 83 << false << false << 2 << true << "81";
    QTest::newRow("never before 0") << true << "b.mp3" << 1 << false << false << 1 << false << "";
    QTest::newRow("file gone") << true << "b.mp3" << 83 << true << false << 0 << false << "";
    QTest::newRow("another item first") << true << "b.mp3" << 83 << false << true << 1 << false << "";
    QTest::newRow("Resume off") << false << "b.mp3" << 83 << false << false << -1 << false << "";
}

void TestResume::firstPlay()
{
    QFETCH(bool, resumeOn);
    QFETCH(QString, item);
    QFETCH(int, position);
    QFETCH(bool, itemGone);
    QFETCH(bool, otherFirst);
    QFETCH(int, highlighted);
    QFETCH(bool, loop);
    QFETCH(QString, seek);
    Resuming r(resumeOn, loop);
    r.remember(item, position);
    if (itemGone)
        QFile::remove(r.app.dir.file("music/" + item));
    r.w = r.app.open();

    QCOMPARE(r.w->playList->currentDir, highlighted < 0 ? r.media() : r.music());
    QCOMPARE(r.w->playList->currentRow(), qMax(0, highlighted));
    if (otherFirst) {
        QVERIFY(r.play(0));
        QCOMPARE(r.lastSeek(), QString());
        r.w->sltStop();
    }
    const int row = itemGone || highlighted < 0 ? 0 : highlighted;
    QVERIFY(r.play(row));
    QCOMPARE(r.lastSeek(), loop ? QString() : seek);
    if (loop) {
        QVERIFY(r.starts().last().contains("-loop"));
        QTRY_VERIFY_WITH_TIMEOUT(testutil::readFile(r.app.dir.file("fake.stdin"))
                                     .startsWith("seek " + seek.toUtf8() + " 2\n"), 10000);
    }
    QCOMPARE(r.w->elapsedSeconds, seek.toInt());
    r.w->sltStop();
}

void TestResume::stopAndPlayStartFromTheBeginning()
{
    Resuming r;
    r.remember("b.mp3", 83);
    r.w = r.app.open();
    QVERIFY(r.play(1));
    QCOMPARE(r.lastSeek(), QString("81"));
    // The start line keeps the count where the player began.
    QTRY_VERIFY_WITH_TIMEOUT(r.w->secondTimer->isActive(), 10000);
    QVERIFY(r.w->elapsedSeconds >= 81);
    r.w->sltStop();
    QVERIFY(r.play(1));
    QCOMPARE(r.lastSeek(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(r.w->secondTimer->isActive(), 10000);
    QVERIFY(r.w->elapsedSeconds < 5);
    r.w->sltStop();
}

void TestResume::timeBoxAndKnobAtOnce()
{
    Resuming r;
    r.remember("b.mp3", 83);
    r.w = r.app.open();
    // A bar of 120 pixels: 81 of 215 seconds puts the knob at x 39.
    const auto knobAt = [&](int x) {
        const QImage shot = r.app.shot();
        return shot.pixelColor(x + 1, 294) == testskin::colorOf("play_position_0.png")
               && shot.pixelColor(x == 2 ? 60 : 3, 294) == testskin::colorOf("play_position_bar.png");
    };
    const auto timeText = [&] {
        const QImage shot = r.app.shot();
        for (int x = 100; x < 150; ++x) {
            for (int y = 1; y < 21; ++y) {
                if (shot.pixelColor(x, y) == QColor(0, 255, 0))
                    return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(knobAt(39), 5000);
    QVERIFY(timeText());
    // Another row highlighted: the remembered place is not this row's.
    r.w->playList->setCurrentRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(knobAt(2), 5000);
    QVERIFY(!timeText());
    r.w->playList->setCurrentRow(1);
    QTRY_VERIFY_WITH_TIMEOUT(knobAt(39), 5000);

    // The play shows the place at once, before its player has said anything.
    r.w->playList->setCurrentRow(1);
    r.w->sltPlay();
    QCOMPARE(r.w->elapsedSeconds, 81);
    QVERIFY(knobAt(39));
    QVERIFY(timeText());
    r.w->sltStop();
}

void TestResume::written_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<bool>("resumeOn");
    QTest::newRow("pause") << "pause" << true;
    QTest::newRow("stop") << "stop" << true;
    QTest::newRow("quit") << "quit" << true;
    // A desktop closing the window ends the event loop without the quit path.
    QTest::newRow("event loop ends") << "loop" << true;
    QTest::newRow("Resume off") << "stop" << false;
}

void TestResume::written()
{
    QFETCH(QString, moment);
    QFETCH(bool, resumeOn);
    Resuming r(resumeOn);
    r.w = r.app.open();
    QVERIFY(r.play(0));
    QTRY_VERIFY_WITH_TIMEOUT(r.w->secondTimer->isActive(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(r.w->engine->getLength(), 215, 10000);
    r.w->elapsedSeconds = 40;
    if (moment == "pause")
        r.w->sltbtn1();
    else if (moment == "stop")
        r.w->sltStop();
    else if (moment == "quit")
        r.w->sltQuit();
    else {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
    }
    const QString item = r.media() + "/a.mp3";
    QCOMPARE(r.savedPlace(item, 40), resumeOn);
    if (!resumeOn) {
        QVERIFY(!r.saved().contains("[RESUME]"));
        return;
    }
    QVERIFY(r.saved().contains("folder = " + r.media().toUtf8() + "\n"));
    QVERIFY(r.saved().contains("length = 215\n"));
    // The other options are still there.
    QVERIFY(r.saved().contains("PATH = media\n"));
    // Nothing is left beside the file.
    QVERIFY(!QFile::exists(r.app.dir.file("tunedeck.conf.new")));
    if (moment == "pause") {
        // Resuming playback and the stop keep the paused second.
        r.w->elapsedSeconds = 99;
        r.w->sltbtn1();
        r.w->sltStop();
        QVERIFY(r.savedPlace(item, 40));
    }
}

void TestResume::writtenEveryTenSecondsWhilePlaying()
{
    Resuming r;
    r.w = r.app.open();
    QVERIFY(r.play(0));
    QTRY_VERIFY_WITH_TIMEOUT(r.w->secondTimer->isActive(), 10000);
    // The item is written as it starts, then not at every tick but every
    // ten seconds.
    const QString item = r.media() + "/a.mp3";
    QVERIFY(r.savedPlace(item, 0));
    r.w->elapsedSeconds = 30;
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(3000);
    QVERIFY(r.savedPlace(item, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!r.savedPlace(item, 0), 20000);
    QVERIFY(clock.elapsed() >= 5000);
    // 30 and the seconds counted since, about ten.
    const int first = r.savedPosition();
    QVERIFY2(first > 30 && first <= 42, qPrintable(QString::number(first)));
    QTRY_VERIFY_WITH_TIMEOUT(r.savedPosition() != first, 20000);
    QVERIFY(r.savedPosition() >= first + 5);
    r.w->sltStop();
}

void TestResume::videoPlaceComesFromItsPlayer()
{
    Resuming r;
    r.remember("v.avi", 50);
    r.w = r.app.open();
    QVERIFY(r.play(2));
    QCOMPARE(r.lastSeek(), QString("48"));
    // The window counts no time for a video; its player is asked, without
    // letting a paused video play on.
    QTRY_VERIFY_WITH_TIMEOUT(r.w->engine->timePosition() >= 49, 10000);
    QVERIFY(testutil::readFile(r.app.dir.file("fake.stdin")).contains("pausing_keep_force get_time_pos\n"));
    QVERIFY(!testutil::readFile(r.app.dir.file("fake.stdin")).contains("\nget_time_pos\n"));
    // Paused, the answers bring no plain command that would let it play on.
    r.w->engine->pause();
    QTest::qWait(3500);
    const QByteArray stdinText = testutil::readFile(r.app.dir.file("fake.stdin"));
    const QByteArray afterPause = stdinText.mid(stdinText.lastIndexOf("pause\n") + 6);
    QVERIFY(afterPause.count("pausing_keep_force get_time_pos\n") >= 2);
    QCOMPARE(afterPause.count('\n'), afterPause.count("pausing_keep_force get_time_pos\n"));
    const int asked = r.w->engine->timePosition();
    r.w->sltStop();
    const resume::Place place = resume::load();
    QCOMPARE(place.item, r.music() + "/v.avi");
    QVERIFY(place.position >= asked && place.position < 60);
}

void TestResume::rawNamedPlaceKept()
{
    // A GBK-named song's path is not UTF-8: it comes back with its bytes.
    testutil::TempAppDir app;
    const QByteArray folder = QFile::encodeName(app.path()) + "/\xd2\xf4\xc0\xd6";
    resume::Place place;
    place.folder = nativepath::fromBytes(folder);
    place.item = nativepath::fromBytes(folder + "/\xb8\xe8.mp3");
    place.position = 83;
    resume::save(place);
    const resume::Place back = resume::load();
    QCOMPARE(nativepath::toBytes(back.folder), folder);
    QCOMPARE(nativepath::toBytes(back.item), folder + "/\xb8\xe8.mp3");
    QCOMPARE(back.position, 83);
    // A plain path stays readable in the file.
    place.item = app.path() + QString::fromUtf8("/\xe6\xad\x8c.mp3");
    resume::save(place);
    QVERIFY(testutil::readFile(app.file("tunedeck.conf")).contains(place.item.toUtf8()));
    QCOMPARE(resume::load().item, place.item);
}

void TestResume::realPlayerBeginsThere_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("input");
    const QStringList sound{"-f", "lavfi", "-i", "sine=frequency=440:duration=40"};
    QTest::newRow("song") << "b.mp3" << sound;
    QTest::newRow("video") << "v.avi"
                           << QStringList{"-f", "lavfi", "-i", "testsrc=size=176x144:rate=10:duration=40"}
                                  + sound + QStringList{"-shortest"};
}

void TestResume::realPlayerBeginsThere()
{
    QFETCH(QString, name);
    QFETCH(QStringList, input);
    if (!QFileInfo::exists("/usr/bin/mplayer") || QStandardPaths::findExecutable("ffmpeg").isEmpty())
        QSKIP("needs /usr/bin/mplayer and ffmpeg (tools/setup.sh installs them)");
    // The player reads its own settings from HOME: no window, no sound device.
    QTemporaryDir home;
    QVERIFY(testutil::writeFile(home.filePath(".mplayer/config"), "vo=null\nao=null\n"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());

    Resuming r;
    QFile::remove(r.app.dir.file("mplayer"));
    QVERIFY(QFile::link("/usr/bin/mplayer", r.app.dir.file("mplayer")));
    const QString file = r.app.dir.file("music/" + name);
    QFile::remove(file);
    QVERIFY(QProcess::execute("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + input
                                            + QStringList{file}) == 0);
    r.remember(name, 22, 40);
    r.w = r.app.open();
    r.w->playList->setCurrentRow(r.w->playList->entries.indexOf(name));
    r.w->sltPlay();
    // Asked like the window asks a video's player; the answer is the second
    // the player is at, which began 2 s before the remembered one.
    QVERIFY(QTest::qWaitFor([&] {
        r.w->engine->send("pausing_keep_force get_time_pos");
        QTest::qWait(200);
        return r.w->engine->timePosition() >= 0;
    }, 20000));
    QVERIFY2(r.w->engine->timePosition() >= 19 && r.w->engine->timePosition() < 30,
             qPrintable(QString::number(r.w->engine->timePosition())));
    r.w->sltStop();
    qputenv("HOME", oldHome);
}

QTEST_MAIN(TestResume)
#include "tst_resume.moc"
