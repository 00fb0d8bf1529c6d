// The phone keys on the main window: the volume steps and their bounds,
// Enter's three cases, seeking or shifting the lyrics, next and pause, and
// nothing at all while a video plays or another window of ours is in front.

#include "appfixture.h"

#include "engine/engine.h"
#include "files/myplaylist.h"
#include "panels/mylock.h"
#include "settings/keys.h"

#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QtTest>

using appfixture::App;

namespace {

// The mixer request that every volume write begins with.
constexpr unsigned long ReadDevMask = 0x80044dfeUL;

QString storedVolume()
{
    OptionConfig options;
    return options.readEntry(QStringLiteral("volume"));
}

// A window with three songs listed and the playing stand-in player.
struct Playing
{
    explicit Playing(QMap<QString, QString> options = {}) : app(withMedia(options))
    {
        app.addMedia({"a.mp3", "b.mp3", "c.mp3", "d.avi"});
        app.setPlayer(appfixture::playingPlayer);
        w = app.open();
    }
    static QMap<QString, QString> withMedia(QMap<QString, QString> options)
    {
        options.insert(appfixture::mediaOptions());
        return options;
    }
    bool startRow(int row)
    {
        w->playList->setCurrentRow(row);
        w->sltPlay();
        return QTest::qWaitFor([&] { return w->secondTimer->isActive(); }, 10000);
    }
    void key(int code) { w->sltKeyPress(code); }
    App app;
    MainWindow *w = nullptr;
};

} // namespace

class TestPhoneKeys : public QObject
{
    Q_OBJECT

private slots:
    void init() { MainWindow::today = [] { return QDate(2026, 3, 14); }; }
    void volumeSteps_data();
    void volumeSteps();
    void enterThreeCases_data();
    void enterThreeCases();
    void enterStartsOneLock();
    void leftRight_data();
    void leftRight();
    void nextAndPause();
    void ignoredWhileVideoPlays();
    void ignoredWhileAnotherWindowIsInFront_data();
    void ignoredWhileAnotherWindowIsInFront();
};

void TestPhoneKeys::volumeSteps_data()
{
    QTest::addColumn<QString>("stored");   // null: absent
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<QString>("after");    // null: unchanged
    QTest::newRow("77 up") << "77" << int(Qt::Key_F11) << false << "80";
    QTest::newRow("78 up") << "78" << int(Qt::Key_F11) << false << QString();
    QTest::newRow("80 up") << "80" << int(Qt::Key_F11) << false << QString();
    QTest::newRow("2 down") << "2" << int(Qt::Key_F12) << false << QString();
    QTest::newRow("3 down") << "3" << int(Qt::Key_F12) << false << "0";
    QTest::newRow("absent up") << QString() << int(Qt::Key_F11) << false << "3";
    QTest::newRow("not a number up") << "loud" << int(Qt::Key_F11) << false << "3";
    QTest::newRow("40 down, windowed") << "40" << int(Qt::Key_F12) << true << "37";
    QTest::newRow("40 up, windowed") << "40" << int(Qt::Key_F11) << true << "43";
    // A stored value beyond the mixer's range is not walked back into it by
    // steps that stay outside: the mixer never gets a value above 80 or
    // below 0.
    QTest::newRow("90 down") << "90" << int(Qt::Key_F12) << false << QString();
    QTest::newRow("83 down") << "83" << int(Qt::Key_F12) << false << "80";
    QTest::newRow("-5 up") << "-5" << int(Qt::Key_F11) << false << QString();
    QTest::newRow("-3 up") << "-3" << int(Qt::Key_F11) << false << "0";
}

void TestPhoneKeys::volumeSteps()
{
    QFETCH(QString, stored);
    QFETCH(int, key);
    QFETCH(bool, windowed);
    QFETCH(QString, after);
    QMap<QString, QString> options;
    if (!stored.isNull())
        options["volume"] = stored;
    App app(options);
    MainWindow *w = app.open();
    if (windowed)
        w->shownormal();
    const QImage before = app.shot();
    appfixture::Mixer::requests().clear();

    w->sltKeyPress(key);

    const QImage shot = app.shot();
    const int y = 295 - (windowed ? 46 : 0);
    const QColor knob = testskin::colorOf("play_position_0.png");
    if (after.isNull()) {
        QCOMPARE(storedVolume(), stored);
        QCOMPARE(appfixture::Mixer::requests().count(ReadDevMask), 0);
        QCOMPARE(shot, before);
        return;
    }
    QCOMPARE(storedVolume(), after);
    QCOMPARE(appfixture::Mixer::requests().count(ReadDevMask), 1);
    // The knob is redrawn at v / 2 + 156 on a fresh bar.
    const int knobX = after.toInt() / 2 + 156;
    QCOMPARE(shot.pixelColor(knobX, y), knob);
    QCOMPARE(shot.pixelColor(knobX + 9, y), knob);
    // The bar is drawn afresh: nothing is left of the knob's old place.
    const QColor bar = testskin::colorOf("sound_position_bar.png");
    QCOMPARE(shot.pixelColor(knobX + 10, y), bar);
    if (knobX - 1 >= 158)
        QCOMPARE(shot.pixelColor(knobX - 1, y), bar);
}

void TestPhoneKeys::enterThreeCases_data()
{
    QTest::addColumn<int>("key");
    // The application turns Return into Enter; the raw key means the same.
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

void TestPhoneKeys::enterThreeCases()
{
    QFETCH(int, key);
    Playing p;
    // Nothing plays: the highlighted row starts.
    p.w->playList->setCurrentRow(1);
    p.key(key);
    QVERIFY(p.w->engine->isRunning());
    QCOMPARE(p.w->playingRow, 1);
    QTRY_VERIFY_WITH_TIMEOUT(p.w->secondTimer->isActive(), 10000);

    // On the playing row: pause, then resume.
    p.key(key);
    QVERIFY(!p.w->playingNotPaused);
    QVERIFY(!p.w->secondTimer->isActive());
    p.key(key);
    QVERIFY(p.w->playingNotPaused);
    QVERIFY(p.w->secondTimer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(p.app.commands().count("pause\n"), 2, 10000);
    QCOMPARE(p.app.starts(), 1);

    // Another row highlighted: stop and switch to it.
    p.w->playList->setCurrentRow(2);
    p.key(key);
    QCOMPARE(p.w->playingRow, 2);
    QCOMPARE(p.w->playList->currentRow(), 2);
    QVERIFY(p.w->playList->pickedFile.endsWith("/c.mp3"));
    QVERIFY(p.w->playingNotPaused);
    QTRY_COMPARE_WITH_TIMEOUT(p.app.starts(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p.w->engine->livePlayers() == 1, 10000);
}

void TestPhoneKeys::enterStartsOneLock()
{
    Playing p({{"Lock", "1"}, {"Bmylock", "1"}});
    const auto shownLocks = [&] {
        int n = 0;
        for (MYLOCK *lock : p.w->findChildren<MYLOCK *>())
            n += lock->isVisible();
        return n;
    };
    p.w->playList->setCurrentRow(0);
    p.key(Qt::Key_Enter);
    QCOMPARE(shownLocks(), 1);
    {
        OptionConfig options;
        QVERIFY(!readKey(options, Keys::Bmylock));
    }
    // Switching to another song while the lock is up puts up no second one.
    p.w->playList->setCurrentRow(1);
    p.key(Qt::Key_Enter);
    QCOMPARE(p.w->playingRow, 1);
    QCOMPARE(shownLocks(), 1);
}

void TestPhoneKeys::leftRight_data()
{
    QTest::addColumn<bool>("lrfwd");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("seek");   // empty: no seek
    QTest::addColumn<int>("elapsed");    // from 50
    QTest::addColumn<int>("offset");     // from 2
    QTest::newRow("seek forward") << true << true << int(Qt::Key_Right) << "seek 10 0" << 60 << 2;
    QTest::newRow("seek back") << true << true << int(Qt::Key_Left) << "seek -10 0" << 40 << 2;
    QTest::newRow("seek option, nothing plays")
        << true << false << int(Qt::Key_Left) << "" << 50 << 1;
    QTest::newRow("shift later") << false << true << int(Qt::Key_Right) << "" << 50 << 3;
    QTest::newRow("shift earlier") << false << true << int(Qt::Key_Left) << "" << 50 << 1;
    QTest::newRow("up resets the shift") << true << true << int(Qt::Key_Up) << "" << 50 << 0;
    QTest::newRow("down does nothing") << true << true << int(Qt::Key_Down) << "" << 50 << 2;
}

void TestPhoneKeys::leftRight()
{
    QFETCH(bool, lrfwd);
    QFETCH(bool, playing);
    QFETCH(int, key);
    QFETCH(QString, seek);
    QFETCH(int, elapsed);
    QFETCH(int, offset);
    Playing p({{"LRfwd", lrfwd ? "1" : "0"}});
    if (playing) {
        QVERIFY(p.startRow(0));
        p.w->secondTimer->stop();
    }
    p.w->elapsedSeconds = 50;
    p.w->lyricOffset = 2;
    p.key(key);
    QCOMPARE(p.w->elapsedSeconds, elapsed);
    QCOMPARE(p.w->lyricOffset, offset);
    if (!playing)
        return;
    // A command after the key shows that the player has read all before it.
    p.w->engine->send(QStringLiteral("marker"));
    QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().contains("marker\n"), 10000);
    QCOMPARE(p.app.commands().contains("seek"), !seek.isEmpty());
    if (!seek.isEmpty())
        QVERIFY(p.app.commands().contains(seek.toLatin1() + "\n"));
}

void TestPhoneKeys::nextAndPause()
{
    Playing p({{"sltfwd", "1"}});
    QVERIFY(p.startRow(0));
    p.key(Qt::Key_F5);
    QCOMPARE(p.w->playingRow, 1);
    QTRY_COMPARE_WITH_TIMEOUT(p.app.starts(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p.w->secondTimer->isActive(), 10000);

    // F10 pauses the player only: the counter keeps running.
    p.key(Qt::Key_F10);
    QVERIFY(p.w->playingNotPaused);
    QVERIFY(p.w->secondTimer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(p.app.commands().count("pause\n"), 1, 10000);

    // Without the option F5 does nothing.
    {
        OptionConfig options;
        writeKey(options, Keys::Sltfwd, false);
    }
    p.key(Qt::Key_F5);
    QCOMPARE(p.w->playingRow, 1);
    QTest::qWait(200);
    QCOMPARE(p.app.starts(), 2);
}

void TestPhoneKeys::ignoredWhileVideoPlays()
{
    Playing p({{"volume", "40"}, {"LRfwd", "1"}, {"sltfwd", "1"}});
    int videoRow = -1;
    for (int i = 0; i < p.w->playList->count(); ++i) {
        if (p.w->playList->item(i)->text().endsWith("d.avi"))
            videoRow = i;
    }
    QVERIFY(videoRow >= 0);
    p.w->playList->setCurrentRow(videoRow);
    p.w->sltPlay();
    QVERIFY(p.w->engine->videoPlayer());
    QTRY_COMPARE_WITH_TIMEOUT(p.app.starts(), 1, 10000);
    p.w->elapsedSeconds = 50;
    p.w->lyricOffset = 2;
    p.w->playList->setCurrentRow(0);
    appfixture::Mixer::requests().clear();

    for (int key : {Qt::Key_F11, Qt::Key_F12, Qt::Key_F5, Qt::Key_Enter, Qt::Key_Return,
                    Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_F10})
        p.key(key);

    QCOMPARE(storedVolume(), QStringLiteral("40"));
    QCOMPARE(appfixture::Mixer::requests().count(ReadDevMask), 0);
    QCOMPARE(p.w->lyricOffset, 2);
    QCOMPARE(p.w->elapsedSeconds, 50);
    QCOMPARE(p.w->playingRow, videoRow);
    QVERIFY(p.w->playingNotPaused);
    p.w->engine->send(QStringLiteral("marker"));
    QTRY_VERIFY_WITH_TIMEOUT(p.app.commands().contains("marker\n"), 10000);
    QVERIFY(!p.app.commands().contains("pause"));
    QVERIFY(!p.app.commands().contains("seek"));
    QCOMPARE(p.app.starts(), 1);
    p.w->sltStop();
}

void TestPhoneKeys::ignoredWhileAnotherWindowIsInFront_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("active");  // the window made active: "front", "main" or none
    QTest::addColumn<bool>("reaches");    // the keys still act on the main window
    // The folder chooser and the message boxes run modal.
    QTest::newRow("modal dialog") << "dialog" << "" << false;
    QTest::newRow("modal dialog, active") << "dialog" << "front" << false;
    // The settings page and the read-me viewer are pages of their own.
    QTest::newRow("page") << "page" << "" << false;
    QTest::newRow("page, active") << "page" << "front" << false;
    // Without a window manager the main window stays active under the page.
    QTest::newRow("page, main window active") << "page" << "main" << false;
    QTest::newRow("open menu") << "menu" << "" << false;
    QTest::newRow("lock") << "lock" << "" << true;
    QTest::newRow("lock, active") << "lock" << "front" << true;
    QTest::newRow("lock, main window active") << "lock" << "main" << true;
    QTest::newRow("main window alone") << "" << "" << true;
    QTest::newRow("main window alone, active") << "" << "main" << true;
}

void TestPhoneKeys::ignoredWhileAnotherWindowIsInFront()
{
    QFETCH(QString, front);
    QFETCH(QString, active);
    QFETCH(bool, reaches);
    Playing p({{"volume", "40"}});
    p.w->playList->setCurrentRow(0);
    std::unique_ptr<QWidget> other;
    if (front == "dialog") {
        auto *dialog = new QDialog(p.w);
        dialog->setModal(true);
        other.reset(dialog);
    } else if (front == "page") {
        other = std::make_unique<QWidget>();
    } else if (front == "menu") {
        auto *menu = new QMenu;
        menu->addAction(QStringLiteral("Exit"));
        other.reset(menu);
    } else if (front == "lock") {
        other = std::make_unique<MYLOCK>(p.w);
    }
    QWidget *target = other ? other.get() : p.w;
    if (front == "menu")
        static_cast<QMenu *>(target)->popup(QPoint(10, 10));
    else
        target->show();
    QVERIFY(QTest::qWaitForWindowExposed(target));
    if (!active.isEmpty()) {
        QWidget *activated = active == "main" ? p.w : target;
        if (!activated->isVisible())
            activated->show();
        activated->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(activated));
    }

    // Real key events through the application's key filter, into the window
    // in front.
    QTest::keyClick(target, Qt::Key_F11);
    QTest::keyClick(target, Qt::Key_Return);

    QCOMPARE(storedVolume(), reaches ? QStringLiteral("43") : QStringLiteral("40"));
    QCOMPARE(p.w->engine->isRunning(), reaches);
    if (reaches) {
        p.w->sltStop();
        return;
    }
    // Once the other window is gone the keys are the main window's again.
    other.reset();
    QTest::keyClick(p.w, Qt::Key_F11);
    QCOMPARE(storedVolume(), QStringLiteral("43"));
}

QTEST_MAIN(TestPhoneKeys)
#include "tst_phonekeys.moc"
