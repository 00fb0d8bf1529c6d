// Start-up from the settings, the menus, the quit path, About and 1 June.

#include "appfixture.h"

#include "app/idmenu.h"
#include "dialogs/xreadme.h"
#include "engine/engine.h"
#include "files/myplaylist.h"
#include "platform/QWallpaper.h"
#include "platform/ZMessageBox.h"

#include <QSignalSpy>
#include <QtTest>

#include <signal.h>

using appfixture::App;

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own App with the stored options, then calls open()
// to start the window, so whatever start-up must find has to be in place before open().
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void checkMarksFromSettings_data();
    void checkMarksFromSettings();
    void menuLabelsAndIds();
    void optionLabels_data();
    void optionLabels();
    void scrollBarMode_data();
    void scrollBarMode();
    void playlistMenuFromPresentKeys();
    void wallpaperWithoutSkinFile();
    void missingSkinFolderUsesDefault();
    void startWritesFullScreenFlag();
    void firstOfJune_data();
    void firstOfJune();
    void aboutOpensReadMeFromSecondButton_data();
    void aboutOpensReadMeFromSecondButton();
    void quitSwitchesBassOffBeforePlayersEnd_data();
    void quitSwitchesBassOffBeforePlayersEnd();
    void destructorLogsItsLine();
    void closingTheWindowQuits();
};

namespace {

// Ties a menu item to the setting that decides its check mark.
struct Item
{
    // A name understood by menuOf().
    const char *menu;
    int id;
    // Also serves as the data row name and as a map key, so it has to be unique within the table.
    const char *key;
};

// Audio ids start at 3 while video and play ids start at 1. Handlers receive these numbers, so
// they are part of what the tests pin down.
const Item optionItems[] = {
    {"audio", 3, "3Dsound"},     {"audio", 4, "Tsound"},    {"audio", 5, "Lstereo"},
    {"audio", 6, "Rstereo"},     {"video", 1, "Tspeed"},    {"video", 2, "crop"},
    {"video", 3, "scale"},       {"video", 4, "speed"},     {"video", 5, "nidtc"},
    {"play", 1, "nosound"},      {"play", 2, "loop"},       {"play", 3, "shuffle"},
    {"play", 4, "Light"},        {"play", 5, "showlrc"},    {"play", 6, "Lock"},
    {"play", 7, "textcodec"},    {"play", 8, "karaoke"},    {"play", 9, "Enxmms"},
};

// Any name other than "audio" and "video" yields the play option menu; the tables write "play" for
// it.
IdMenu *menuOf(MainWindow *w, const QString &name)
{
    if (name == "audio")
        return w->audioMenu;
    if (name == "video")
        return w->videoMenu;
    return w->playOptionMenu;
}

} // namespace

// Runs before every test and again before every data row, which matters because the date, the
// automatic answer and the recorded texts are static and outlive a single window.
void TestMainWindow::init()
{
    // Any day but 1 June will do: on that date start-up shows a box, which would disturb the other
    // tests. firstOfJune() puts its own date here.
    MainWindow::today = [] { return QDate(2026, 3, 14); };
    // Answer 0 stands for the first button, so a box does not wait for a user.
    ZMessageBox::setAutoAnswer([](const QString &) { return 0; });
    ZMessageBox::clearShownTexts();
}

void TestMainWindow::checkMarksFromSettings_data()
{
    QTest::addColumn<QString>("key");
    for (const Item &item : optionItems)
        QTest::newRow(item.key) << QString::fromLatin1(item.key);
}

// After a restart exactly the item whose setting is on carries a check mark.
void TestMainWindow::checkMarksFromSettings()
{
    QFETCH(QString, key);
    QMap<QString, QString> options;
    // Every key is written, one as "1" and the rest as "0". In the "crop" row only video item 2
    // may be checked, so an item wired to a neighbour's key shows up.
    for (const Item &item : optionItems)
        options[item.key] = QLatin1String(item.key) == key ? "1" : "0";
    App app(options);
    MainWindow *w = app.open();
    for (const Item &item : optionItems) {
        IdMenu *menu = menuOf(w, item.menu);
        // Presence is tested separately so that a missing item is reported by its key and not
        // mistaken for an unchecked one.
        QVERIFY2(menu->contains(item.id), item.key);
        QCOMPARE(menu->isItemChecked(item.id), QLatin1String(item.key) == key);
    }
}

void TestMainWindow::menuLabelsAndIds()
{
    App app;
    MainWindow *w = app.open();
    QCOMPARE(w->audioMenu->ids(), QList<int>({3, 4, 5, 6}));
    QCOMPARE(w->audioMenu->text(3), QString("3D    "));
    QCOMPARE(w->videoMenu->text(3), QString("Width      "));
    QCOMPARE(w->videoMenu->text(4), QString("Vertical "));
    QCOMPARE(w->playOptionMenu->text(3), QString("Random   "));
    QCOMPARE(w->playOptionMenu->text(6), QString("Lock   "));

    QStringList mainTexts;
    // Separators become "-" so that one list comparison covers labels, order and grouping.
    for (QAction *a : w->mainMenu->actions())
        mainTexts << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(mainTexts, QStringList({"Audio    ", "Video    ", "PlayOption", "Option  ", "-",
                                     "About    ", "Exit    "}));
    // action() takes an item id, not a position: id 1 is the first entry, "Audio    ", which sits
    // at index 0 of actions().
    QCOMPARE(w->mainMenu->action(1)->menu(), w->audioMenu);
    QCOMPARE(w->mainMenu->action(3)->menu(), w->playOptionMenu);
    // As a child of the window the menu is destroyed along with it.
    QCOMPARE(w->mainMenu->parent(), w);

    QStringList miniTexts;
    for (QAction *a : w->miniMenu->actions())
        miniTexts << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(miniTexts, QStringList({"Audio    ", "Video    ", "PlayOption", "Playlist", "-",
                                     "Exit    "}));
    QCOMPARE(w->miniMenu->action(4)->menu(), w->playlistMenu);
    QCOMPARE(w->addMenu->count(), 1);
    QCOMPARE(w->addMenu->actions().first()->text(), QString("Add      "));

    // The audio menu reports its ids to its handler's signal.
    QSignalSpy spy(w->audioMenu, &IdMenu::activated);
    w->audioMenu->action(5)->trigger();
    QCOMPARE(spy.count(), 1);
    // The first index picks the emission, the second its argument, which is the id of the
    // triggered item.
    QCOMPARE(spy.at(0).at(0).toInt(), 5);
}

void TestMainWindow::optionLabels_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("label");
    const struct
    {
        const char *menu;
        int id;
        const char *label;
    } rows[] = {
        {"audio", 3, "3D    "},         {"audio", 4, "Bass  "},
        {"audio", 5, "L Ch  "},         {"audio", 6, "R Ch  "},
        {"video", 1, "Fullscreen"},     {"video", 2, "ActualSize"},
        {"video", 3, "Width      "},    {"video", 4, "Vertical "},
        {"video", 5, "Shutter    "},    {"play", 1, "Mute(Vid)"},
        {"play", 2, "Repeat1(Vid)"},    {"play", 3, "Random   "},
        {"play", 4, "Light(Lyric)"},    {"play", 5, "Lyric   "},
        {"play", 6, "Lock   "},         {"play", 7, "MultiLanguage"},
        {"play", 8, "Karaoke"},         {"play", 9, "Use XMMS"},
    };
    // Rows are named after menu and id, such as "audio 3". Qt Test stores a C string as a QString,
    // which fits the columns declared above.
    for (const auto &r : rows)
        QTest::addRow("%s %d", r.menu, r.id) << r.menu << r.id << r.label;
}

// Every option item's label, trailing blanks included, at its fixed id.
void TestMainWindow::optionLabels()
{
    QFETCH(QString, menu);
    QFETCH(int, id);
    QFETCH(QString, label);
    App app;
    MainWindow *w = app.open();
    QCOMPARE(menuOf(w, menu)->text(id), label);
}

void TestMainWindow::scrollBarMode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("policy");
    QTest::newRow("on") << "1" << int(Qt::ScrollBarAlwaysOn);
    QTest::newRow("off") << "0" << int(Qt::ScrollBarAlwaysOff);
    // A null string marks a key that is left out of the settings, as opposed to one stored with an
    // empty value.
    QTest::newRow("missing") << QString() << int(Qt::ScrollBarAlwaysOff);
}

void TestMainWindow::scrollBarMode()
{
    QFETCH(QString, value);
    QFETCH(int, policy);
    QMap<QString, QString> options;
    if (!value.isNull())
        options["Bscrollbarmode"] = value;
    App app(options);
    MainWindow *w = app.open();
    // The policy column holds an int, so the enum is converted before the comparison.
    QCOMPARE(int(w->playList->verticalScrollBarPolicy()), policy);
    QCOMPARE(w->playList->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(w->playList->frameShape(), QFrame::NoFrame);
}

void TestMainWindow::playlistMenuFromPresentKeys()
{
    // PLIST2 is absent and PLIST4 is empty. The remaining items keep the number of their key,
    // giving ids 1 and 3 and not 1 and 2.
    App app({{"PLIST1", "/mmc/mmca1/Rock"}, {"PLIST3", "/diska/Jazz/"}, {"PLIST4", ""}});
    MainWindow *w = app.open();
    // Present but empty (a settings page saved with the field blank): no item.
    QCOMPARE(w->playlistMenu->ids(), QList<int>({1, 3}));
    QCOMPARE(w->playlistMenu->text(1), QString("Rock"));
    // The label is the last part of the path, even when the path ends in a slash.
    QCOMPARE(w->playlistMenu->text(3), QString("Jazz"));
}

// "Icons" names a folder with a wallpaper but no "skins.conf": the wallpaper
// comes from there, the skin from the default folder.
void TestMainWindow::wallpaperWithoutSkinFile()
{
    // The wallpaper and its mode are static, so what an earlier test left behind has to be cleared
    // for the checks below to mean anything.
    QWallpaper::setAppWallpaperMode(0);
    QWallpaper::setAppWallpaper(QPixmap());
    App app({{"Icons", "themes/plain"}});
    QImage wall(240, 320, QImage::Format_RGB32);
    // An unusual colour identifies this image later. PNG is lossless, so the pixel can be compared
    // exactly.
    wall.fill(QColor(1, 2, 3));
    QDir().mkpath(app.dir.file("themes/plain"));
    QVERIFY(wall.save(app.dir.file("themes/plain/background.png")));
    MainWindow *w = app.open();
    QCOMPARE(w->skinDir, QString("skins/default"));
    QCOMPARE(QWallpaper::appWallpaperMode(), 1);
    QCOMPARE(QWallpaper::appWallpaper().toImage().pixelColor(5, 5), QColor(1, 2, 3));
    QCOMPARE(w->layout.splitY, 150);
}

void TestMainWindow::missingSkinFolderUsesDefault()
{
    QWallpaper::setAppWallpaperMode(0);
    QWallpaper::setAppWallpaper(QPixmap());
    App app({{"Icons", "skins/nowhere"}});
    MainWindow *w = app.open();
    QCOMPARE(w->skinDir, QString("skins/default"));
    // The mode is still the 0 set above, which shows that no wallpaper was installed for a folder
    // that does not exist.
    QCOMPARE(QWallpaper::appWallpaperMode(), 0);
    QVERIFY(!w->rowIconIdle.isNull());
}

void TestMainWindow::startWritesFullScreenFlag()
{
    // The flag is stored as "0" beforehand, so finding "1" afterwards proves that start-up wrote
    // it.
    App app({{"Bshowfull", "0"}, {"volume", "40"}});
    MainWindow *w = app.open();
    QVERIFY(!w->windowedMode);
    QVERIFY(!w->miniMode);
    QVERIFY(testutil::readFile(app.dir.file("tunedeck.conf")).contains("Bshowfull = 1\n"));
    QCOMPARE(def_volume, 40);
}

void TestMainWindow::firstOfJune_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("shown");
    // Both answers are tried on the day itself. The last two rows change just the day or just the
    // month, so a check of one part alone would fail.
    QTest::newRow("1 June, first button") << QDate(2027, 6, 1) << 0 << true;
    QTest::newRow("1 June, second button") << QDate(2027, 6, 1) << 1 << true;
    QTest::newRow("2 June") << QDate(2027, 6, 2) << 1 << false;
    QTest::newRow("1 July") << QDate(2027, 7, 1) << 1 << false;
}

void TestMainWindow::firstOfJune()
{
    QFETCH(QDate, day);
    QFETCH(int, answer);
    QFETCH(bool, shown);
    // The day is captured by value because the function stays installed after this test returns,
    // until init() replaces it.
    MainWindow::today = [day] { return day; };
    bool windowedWhileShown = false;
    MainWindow *w = nullptr;
    // The box appears while open() is still running and w is still null, so the window has to be
    // looked up among the top-level widgets.
    ZMessageBox::setAutoAnswer([&](const QString &) {
        // The window under construction is the only top-level MainWindow.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *mw = qobject_cast<MainWindow *>(top))
                windowedWhileShown = mw->windowedMode;
        }
        return answer;
    });
    App app;
    w = app.open();
    QCOMPARE(ZMessageBox::shownTexts().size(), shown ? 1 : 0);
    QCOMPARE(w->windowedMode, shown);
    QCOMPARE(windowedWhileShown, shown);
    // The read-me needs both the box and the second button: 1 June with answer 1 gives one widget,
    // 2 June with answer 1 gives none.
    QCOMPARE(w->findChildren<XreadmeWidget *>().size(), shown && answer == 1 ? 1 : 0);
    // Whatever was chosen, the program goes on as usual.
    QVERIFY(w->engine && !w->engine->isRunning());
    // The mode the box left is the one stored.
    QVERIFY(testutil::readFile(app.dir.file("tunedeck.conf"))
                .contains(shown ? "Bshowfull = 0\n" : "Bshowfull = 1\n"));
}

void TestMainWindow::aboutOpensReadMeFromSecondButton_data()
{
    QTest::addColumn<int>("answer");
    // The answer is also the expected number of read-me widgets, 0 or 1.
    QTest::newRow("Close") << 0;
    QTest::newRow("Notes") << 1;
}

void TestMainWindow::aboutOpensReadMeFromSecondButton()
{
    QFETCH(int, answer);
    App app;
    MainWindow *w = app.open();
    ZMessageBox::setAutoAnswer([answer](const QString &) { return answer; });
    w->sltAbout();
    QVERIFY(w->windowedMode);
    QCOMPARE(ZMessageBox::shownTexts().size(), 1);
    QVERIFY(ZMessageBox::lastText().contains("V3.0"));
    // A leftover "%1" would mean that the text was shown without its argument filled in.
    QVERIFY(!ZMessageBox::lastText().contains("%1"));
    QCOMPARE(w->findChildren<XreadmeWidget *>().size(), answer);
}


namespace {
// The state letter in /proc/<pid>/stat follows the command name in parentheses. The name may
// itself contain a parenthesis, hence the search from the end. In "123 (sh) S 1" the last one is
// at index 7 and the state at 9. A zombie counts as ended, since it has exited and merely waits to
// be reaped. Empty content gives index -1 and so false.
bool processAlive(pid_t pid)
{
    const QByteArray stat = testutil::readFile(QString("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}
} // namespace

void TestMainWindow::quitSwitchesBassOffBeforePlayersEnd_data()
{
    QTest::addColumn<bool>("bass");
    QTest::newRow("bass on") << true;
    QTest::newRow("bass off") << false;
}

// "Exit" with the bass boost on switches it off while the player still runs,
// then ends the players.
void TestMainWindow::quitSwitchesBassOffBeforePlayersEnd()
{
    QFETCH(bool, bass);
    const unsigned long bassOffRequest = 0xc0044de7UL;
    App app({{"PATH", "media"}, {"Tsound", bass ? "1" : "0"}});
    app.addMedia({"a.mp3"});
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    w->sltPlay();
    // The player starts asynchronously, so its process id is read only once the engine reports it
    // running.
    QTRY_VERIFY_WITH_TIMEOUT(w->engine->isRunning(), 10000);
    const pid_t pid = w->engine->childPid();
    QVERIFY(pid > 0);

    QList<bool> aliveAtBassOff;
    // The request list is static and already holds what start-up and playing sent; clearing it
    // leaves just the requests made by quitting.
    appfixture::Mixer::requests().clear();
    // The hook samples the process at the moment of the request. Checking after sltQuit() could
    // not tell which of the two came first.
    appfixture::Mixer::onRequest() = [&] {
        if (appfixture::Mixer::requests().last() == bassOffRequest)
            aliveAtBassOff.append(processAlive(pid));
    };
    w->sltQuit();
    // The hook refers to local variables, so it is removed before they go out of scope.
    appfixture::Mixer::onRequest() = nullptr;

    // One entry, true, means a single switch-off with the player still alive. With the boost off
    // no such request may be made at all.
    QCOMPARE(aliveAtBassOff, bass ? QList<bool>{true} : QList<bool>{});
    // The process may take a while to end after sltQuit() returns, so this polls for up to ten
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w->engine->livePlayers(), 0, 10000);
}

void TestMainWindow::destructorLogsItsLine()
{
    App app;
    app.open();
    // Destroys the window alone; app stays alive, and with it the folder that holds the log.
    app.window.reset();
    QVERIFY(testutil::readFile(app.dir.file("log")).split('\n').contains("~MainWindow"));
}

void TestMainWindow::closingTheWindowQuits()
{
    // On a desktop the window's close button, or the desktop's own quit of
    // the program, is the usual way out: the same way as the quit button.
    App app(appfixture::mediaOptions());
    app.addMedia({"a.mp3"});
    app.setPlayer(appfixture::playingPlayer);
    app.setProgram("lcdsleep", "#!/bin/sh\necho \"$@\" >> lcdsleep.log\n");
    MainWindow *w = app.open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->playList->setCurrentRow(0);
    w->sltPlay();
    QTRY_VERIFY_WITH_TIMEOUT(w->engine->isRunning(), 10000);
    const pid_t pid = w->engine->childPid();

    // close() returns true only if the window accepts the close event.
    QVERIFY(w->close());
    // Neither this check nor the next one waits: the command and the script call have to be
    // complete when close() returns.
    QVERIFY(app.commands().contains("quit\n"));
    QVERIFY(testutil::readFile(app.dir.file("lcdsleep.log")).split('\n').contains("-r"));
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 10000);
    QCOMPARE(w->engine->livePlayers(), 0);
}

// Generates main() with a QApplication. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
