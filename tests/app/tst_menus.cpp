// The option menus: every toggle with its setting, its check mark and its
// immediate effect (mixer, audio player configuration, playback), the
// playlist folders, the folder chooser and the settings page.

#include "appfixture.h"

#include "app/idmenu.h"
#include "dialogs/xconfig.h"
#include "engine/engine.h"
#include "files/filebrowser.h"
#include "files/mydirview.h"
#include "files/myplaylist.h"
#include "platform/UTIL_PushButton.h"
#include "platform/ZMessageBox.h"
#include "settings/configformat.h"

#include <QTimer>
#include <QtTest>

using appfixture::App;
using Settings = QMap<QString, QString>;


namespace {

// The entries of a group as the file on disk holds them now.
ConfigEntries storedGroup(const QString &file, const QString &group)
{
    // Parsing the file afresh, instead of asking the window, shows what has really reached the
    // disk.
    ConfigFormat::Parsed parsed;
    ConfigFormat::parseFile(testutil::readFile(file), parsed);
    return parsed.groups.value(group);
}

ConfigEntries storedOptions(const App &app)
{
    return storedGroup(app.dir.file("tunedeck.conf"), "OPTION");
}

// Names other than the three tested here lead to the play option menu.
IdMenu *menuOf(MainWindow *w, const QString &name)
{
    if (name == "audio")
        return w->audioMenu;
    if (name == "video")
        return w->videoMenu;
    if (name == "playlist")
        return w->playlistMenu;
    return w->playOptionMenu;
}

// Chooses the item the way a tap does; an id the menu lacks reaches the
// handler through the menu's signal all the same.
void choose(IdMenu *menu, int id)
{
    // Audio id 7, for instance, has no action, so its number goes out through the signal and tests
    // how the handler treats an id out of range.
    if (QAction *a = menu->action(id))
        a->trigger();
    else
        emit menu->activated(id);
}

// The result follows the order of ids(), so expected lists have to be written in menu order, such
// as 3 before 5.
QList<int> checkedIds(IdMenu *menu)
{
    QList<int> ids;
    for (int id : menu->ids()) {
        if (menu->isItemChecked(id))
            ids << id;
    }
    return ids;
}

// A mixer that records each request with the value passed.
struct RecordingMixer
{
    struct Call
    {
        unsigned long request;
        // The number the argument pointed to at the time of the call, or 0 if the pointer was
        // null.
        int value;
    };
    // The device functions are plain function pointers without an object, so the record is static.
    // It survives from row to row and has to be cleared before use.
    static QList<Call> &calls()
    {
        static QList<Call> c;
        return c;
    }
    // No device is opened; the fixed descriptor just tells the caller that opening succeeded.
    static int open(const char *, int) { return 78; }
    static int ioctl(int, unsigned long request, int *arg)
    {
        // The value is copied now because the pointer need not be valid once the call returns.
        calls().append({request, arg ? *arg : 0});
        return 0;
    }
    static int close(int) { return 0; }
};

// The 3D effect uses one request and passes its setting as the value, while the bass boost has a
// separate request for on and for off.
const unsigned long request3D = 0xc0044df8;
const unsigned long requestBassOn = 0xc0044de6;
const unsigned long requestBassOff = 0xc0044de7;

// Answers the folder chooser from inside its event loop.
void whenChooserOpens(MainWindow *w, const std::function<void(ViewDialog *)> &answer)
{
    // The dialog blocks its caller, so this has to be called beforehand. The zero timer fires once
    // the dialog's event loop runs. With w as context, the call is dropped if the window is
    // destroyed first.
    QTimer::singleShot(0, w, [w, answer] {
        ViewDialog *d = w->findChild<ViewDialog *>();
        // A failure here leaves just this lambda; the test function itself carries on once the
        // dialog has closed.
        QVERIFY(d && d->isVisible());
        answer(d);
        // An answer that leaves the dialog open would block the test for good, so it is dismissed
        // here.
        if (d->isVisible())
            d->reject();
    });
}

QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

// Most tests follow one pattern: store settings, open the window, choose an item by id, then
// compare the check marks, the files and the side effects. Qt Test calls init() before each data
// row.
class TestMenus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void toggles_data();
    void toggles();
    void randomMirroredForAudioPlayer_data();
    void randomMirroredForAudioPlayer();
    void mixerFollowsAudioItems_data();
    void mixerFollowsAudioItems();
    void useXmmsStopsPlayback();
    void playlistFolders_data();
    void playlistFolders();
    void folderChooser_data();
    void folderChooser();
    void optionOpensSettingsPage();
};

void TestMenus::init()
{
    // A date other than 1 June keeps the start-up box of that day away.
    MainWindow::today = [] { return QDate(2026, 3, 14); };
    ZMessageBox::setAutoAnswer([](const QString &) { return 0; });
}

void TestMenus::toggles_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<Settings>("before");
    // The ids are chosen one after another in the same window, so a row can test how a later
    // choice acts on an earlier one.
    QTest::addColumn<QList<int>>("chosen");
    // The keys to look at afterwards; "-" stands for a key that is absent.
    QTest::addColumn<Settings>("after");
    QTest::addColumn<QList<int>>("checked");

    const Settings none;
    // The channels exclude each other: choosing 5 sets Lstereo, then choosing 6 clears it and sets
    // Rstereo.
    QTest::newRow("left then right")
        << "audio" << none << QList<int>{5, 6}
        << Settings{{"Lstereo", "0"}, {"Rstereo", "1"}} << QList<int>{6};
    QTest::newRow("right then left")
        << "audio" << none << QList<int>{6, 5}
        << Settings{{"Lstereo", "1"}, {"Rstereo", "0"}} << QList<int>{5};
    // Choosing the checked channel switches it off, leaving neither channel selected. The other
    // key was never stored and must not be created.
    QTest::newRow("right while checked")
        << "audio" << Settings{{"Rstereo", "1"}} << QList<int>{6}
        << Settings{{"Rstereo", "0"}, {"Lstereo", "-"}} << QList<int>{};
    QTest::newRow("left while checked")
        << "audio" << Settings{{"Lstereo", "1"}} << QList<int>{5}
        << Settings{{"Lstereo", "0"}, {"Rstereo", "-"}} << QList<int>{};
    QTest::newRow("3D on")
        << "audio" << none << QList<int>{3} << Settings{{"3Dsound", "1"}} << QList<int>{3};
    QTest::newRow("3D on and off")
        << "audio" << none << QList<int>{3, 3} << Settings{{"3Dsound", "0"}} << QList<int>{};
    // The bass boost is independent of the channels, so Lstereo keeps its value and its check
    // mark.
    QTest::newRow("bass off, channels kept")
        << "audio" << Settings{{"Tsound", "1"}, {"Lstereo", "1"}} << QList<int>{4}
        << Settings{{"Tsound", "0"}, {"Lstereo", "1"}} << QList<int>{5};
    // Valid audio ids run from 3 to 6. Ids on either side must write nothing at all, not even a
    // "0".
    QTest::newRow("audio ids out of range")
        << "audio" << none << QList<int>{0, 1, 2, 7}
        << Settings{{"3Dsound", "-"}, {"Tsound", "-"}, {"Lstereo", "-"}, {"Rstereo", "-"}}
        << QList<int>{};

    // The arguments follow the order scale, crop, speed, Tspeed, which belong to video ids 3, 2, 4
    // and 1.
    const auto scaling = [](const char *scale, const char *crop, const char *speed,
                            const char *tspeed) {
        return Settings{{"scale", scale}, {"crop", crop}, {"speed", speed}, {"Tspeed", tspeed}};
    };
    // Unlike a channel, a scaling choice cannot be switched off by choosing it again; one leaves
    // only when another takes its place.
    QTest::newRow("width twice")
        << "video" << none << QList<int>{3, 3} << scaling("1", "0", "0", "0") << QList<int>{3};
    // Item 1 sets Tspeed to "1"; item 4 then resets it to "0" and sets speed.
    QTest::newRow("fullscreen then vertical")
        << "video" << none << QList<int>{1, 4} << scaling("0", "0", "1", "0") << QList<int>{4};
    QTest::newRow("actual size after stored width")
        << "video" << scaling("1", "0", "0", "0") << QList<int>{2}
        << scaling("0", "1", "0", "0") << QList<int>{2};
    QTest::newRow("fullscreen")
        << "video" << none << QList<int>{1} << scaling("0", "0", "0", "1") << QList<int>{1};
    // Item 5 is outside the scaling group. The absent scaling keys stay absent, which shows that
    // the group is not rewritten.
    QTest::newRow("shutter independent")
        << "video" << Settings{{"scale", "1"}} << QList<int>{5}
        << Settings{{"nidtc", "1"}, {"scale", "1"}, {"crop", "-"}, {"speed", "-"}, {"Tspeed", "-"}}
        << QList<int>{3, 5};
    QTest::newRow("shutter on and off after a choice")
        << "video" << none << QList<int>{4, 5, 5}
        << Settings{{"nidtc", "0"}, {"speed", "1"}} << QList<int>{4};
    QTest::newRow("video ids out of range")
        << "video" << none << QList<int>{0, 6}
        << Settings{{"nidtc", "-"}, {"scale", "-"}, {"Tspeed", "-"}} << QList<int>{};

    // Items whose toggle is tested here by its own key alone. Items 3, 6 and 9 also affect other
    // state and are covered by separate rows or tests.
    struct Plain
    {
        int id;
        const char *key;
    };
    const Plain plain[] = {{1, "nosound"}, {2, "loop"},      {4, "Light"},
                           {5, "showlrc"}, {7, "textcodec"}, {8, "karaoke"}};
    for (const Plain &p : plain) {
        // Each key yields two rows, such as "loop on" from empty settings and "loop off" from a
        // stored "1".
        QTest::addRow("%s on", p.key)
            << "play" << none << QList<int>{p.id} << Settings{{p.key, "1"}} << QList<int>{p.id};
        QTest::addRow("%s off", p.key)
            << "play" << Settings{{p.key, "1"}} << QList<int>{p.id} << Settings{{p.key, "0"}}
            << QList<int>{};
    }
    // Switching Lock on also sets Bmylock; the next two rows show that switching it off leaves
    // Bmylock alone, whether stored or absent.
    QTest::newRow("lock on arms the panel")
        << "play" << none << QList<int>{6} << Settings{{"Lock", "1"}, {"Bmylock", "1"}}
        << QList<int>{6};
    QTest::newRow("lock off leaves Bmylock")
        << "play" << Settings{{"Lock", "1"}, {"Bmylock", "0"}} << QList<int>{6}
        << Settings{{"Lock", "0"}, {"Bmylock", "0"}} << QList<int>{};
    QTest::newRow("lock off leaves Bmylock absent")
        << "play" << Settings{{"Lock", "1"}} << QList<int>{6}
        << Settings{{"Lock", "0"}, {"Bmylock", "-"}} << QList<int>{};
    // The first choice switches Lock off with Bmylock still "0"; the second switches it on and
    // sets both to "1".
    QTest::newRow("lock on again rearms")
        << "play" << Settings{{"Lock", "1"}, {"Bmylock", "0"}} << QList<int>{6, 6}
        << Settings{{"Lock", "1"}, {"Bmylock", "1"}} << QList<int>{6};
    QTest::newRow("play ids out of range")
        << "play" << none << QList<int>{0, 10, -1}
        << Settings{{"nosound", "-"}, {"Enxmms", "-"}, {"shuffle", "-"}} << QList<int>{};
}

// The check marks and the stored settings move together, each choice
// reaching the file at once.
void TestMenus::toggles()
{
    QFETCH(QString, menu);
    QFETCH(Settings, before);
    QFETCH(QList<int>, chosen);
    QFETCH(Settings, after);
    QFETCH(QList<int>, checked);

    App app(before);
    MainWindow *w = app.open();
    IdMenu *m = menuOf(w, menu);
    for (int id : chosen)
        choose(m, id);

    const ConfigEntries stored = storedOptions(app);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // An absent key is tested explicitly, since value() would return an empty string for it
        // and hide the difference from a key stored empty.
        if (it.value() == "-")
            QVERIFY2(!stored.contains(it.key()), qPrintable(it.key()));
        else
            QCOMPARE(stored.value(it.key()), it.value());
    }
    // Comparing the whole list also catches a mark left on an item that should have lost it.
    QCOMPARE(checkedIds(m), checked);
}

void TestMenus::randomMirroredForAudioPlayer_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("xmms");
    QTest::newRow("on") << "0" << 1 << "1" << "true";
    QTest::newRow("off") << "1" << 1 << "0" << "false";
    // An even number of choices returns to the starting value, so both files have to follow every
    // change and not just the first.
    QTest::newRow("on and off") << "0" << 2 << "0" << "false";
    QTest::newRow("off and on") << "1" << 2 << "1" << "true";
}

// The audio player keeps its own "shuffle" as text; the rest of its
// configuration stays as it was.
void TestMenus::randomMirroredForAudioPlayer()
{
    QFETCH(QString, before);
    QFETCH(int, times);
    QFETCH(QString, option);
    QFETCH(QString, xmms);

    App app({{"shuffle", before}});
    const QString config = app.dir.file(".xmms/config");
    // "maybe" is neither of the expected words, so a correct result must come from the choice. The
    // other key and the second group show that the rest survives the rewrite.
    QVERIFY(testutil::writeFile(config, "[xmms]\nplaylist_position = 2\nshuffle = maybe\n"
                                        "[eq]\nband = 3\n"));
    MainWindow *w = app.open();
    for (int i = 0; i < times; ++i)
        choose(w->playOptionMenu, 3);

    QCOMPARE(storedOptions(app).value("shuffle"), option);
    QCOMPARE(w->playOptionMenu->isItemChecked(3), option == "1");
    const ConfigEntries player = storedGroup(config, "xmms");
    QCOMPARE(player.value("shuffle"), xmms);
    QCOMPARE(player.value("playlist_position"), QString("2"));
    QCOMPARE(storedGroup(config, "eq").value("band"), QString("3"));
}

void TestMenus::mixerFollowsAudioItems_data()
{
    QTest::addColumn<Settings>("before");
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<unsigned long>>("requests");
    QTest::addColumn<int>("value3D");   // -1: not looked at

    using Requests = QList<unsigned long>;
    // The value passed is 3 for on and 0 for off, under the same request.
    QTest::newRow("3D on") << Settings{} << 3 << Requests{request3D} << 3;
    QTest::newRow("3D off") << Settings{{"3Dsound", "1"}} << 3 << Requests{request3D} << 0;
    QTest::newRow("bass on") << Settings{} << 4 << Requests{requestBassOn} << -1;
    QTest::newRow("bass off") << Settings{{"Tsound", "1"}} << 4 << Requests{requestBassOff} << -1;
    // An empty list demands that choosing a channel sends nothing to the mixer.
    QTest::newRow("left channel") << Settings{} << 5 << Requests{} << -1;
    QTest::newRow("right channel") << Settings{{"Rstereo", "1"}} << 6 << Requests{} << -1;
}

// The 3D effect and the bass boost reach the hardware at once; the channel
// choice waits for the next start.
void TestMenus::mixerFollowsAudioItems()
{
    QFETCH(Settings, before);
    QFETCH(int, id);
    QFETCH(QList<unsigned long>, requests);
    QFETCH(int, value3D);

    App app(before);
    MainWindow *w = app.open();
    // Static storage keeps the pointer given to setMixerDevice() valid after the test returns.
    static const MixerDevice device{&RecordingMixer::open, &RecordingMixer::ioctl,
                                    &RecordingMixer::close};
    // Installed after open() so that requests made during start-up are not counted as effects of
    // the choice.
    setMixerDevice(&device);
    RecordingMixer::calls().clear();

    choose(w->audioMenu, id);

    QList<unsigned long> made;
    for (const RecordingMixer::Call &c : RecordingMixer::calls())
        made << c.request;
    QCOMPARE(made, requests);
    // first() needs a non-empty list. The comparison above ensures that, because each row with a
    // value also expects a request.
    if (value3D >= 0)
        QCOMPARE(RecordingMixer::calls().first().value, value3D);
}

// Switching the player over while a track plays stops it, so that the next
// start uses the player chosen.
void TestMenus::useXmmsStopsPlayback()
{
    App app(appfixture::mediaOptions());
    app.addMedia({"a.mp3", "b.mp3"});
    app.setPlayer(appfixture::playingPlayer);
    MainWindow *w = app.open();
    w->playList->setCurrentRow(0);
    w->sltPlay();
    // The running second timer is awaited first; otherwise its being stopped later would prove
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(w->secondTimer->isActive(), 10000);
    QVERIFY(w->engine->isRunning());

    choose(w->playOptionMenu, 9);

    QCOMPARE(storedOptions(app).value("Enxmms"), QString("1"));
    QVERIFY(w->playOptionMenu->isItemChecked(9));
    // Checked without waiting: the engine has to report the stop as soon as the choice returns,
    // though the process itself may end later.
    QVERIFY(!w->engine->isRunning());
    QVERIFY(!w->secondTimer->isActive());
    QCOMPARE(w->elapsedSeconds, 0);
    QTRY_COMPARE_WITH_TIMEOUT(w->engine->livePlayers(), 0, 10000);
    // One start in total means that the track was stopped and not restarted with the other player.
    QCOMPARE(app.starts(), 1);
}

void TestMenus::playlistFolders_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("folder");   // relative to the application folder
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("1") << 1 << "one" << QStringList{"a1.mp3", "b1.mp3", "c1.mp3"};
    // With PLIST2 unset the choice falls back to the application folder. Only the files directly
    // in it are listed, not those in "one" or "three".
    QTest::newRow("2 missing: the application folder")
        << 2 << "." << QStringList{"x.mp3", "y.mp3"};
    QTest::newRow("3") << 3 << "three" << QStringList{"a3.ogg", "b3.ogg"};
    QTest::newRow("4") << 4 << "four/deep" << QStringList{"a4.wav", "b4.wav"};
    QTest::newRow("0 out of range") << 0 << "media" << QStringList{"m1.mp3", "m2.mp3", "m3.mp3"};
    QTest::newRow("5 out of range") << 5 << "media" << QStringList{"m1.mp3", "m2.mp3", "m3.mp3"};
}

// A playlist folder replaces the list and highlights its second row.
void TestMenus::playlistFolders()
{
    QFETCH(int, id);
    QFETCH(QString, folder);
    QFETCH(QStringList, listed);

    App app({{"PATH", "media"}, {"PLIST1", "one"}, {"PLIST3", "three"}, {"PLIST4", "four/deep"}});
    app.addMedia({"m1.mp3", "m2.mp3", "m3.mp3"});
    for (const char *f : {"one/a1.mp3", "one/b1.mp3", "one/c1.mp3", "three/a3.ogg",
                          "three/b3.ogg", "four/deep/a4.wav", "four/deep/b4.wav", "x.mp3",
                          "y.mp3"})
        QVERIFY(testutil::writeFile(app.dir.file(f), "x"));
    MainWindow *w = app.open();
    QCOMPARE(w->playlistMenu->ids(), QList<int>({1, 3, 4}));
    // Ids 0 and 5 have no folder, so the list from PATH has to stay.
    const bool changes = id >= 1 && id <= 4;
    // Sets a known row that differs from the second one, which a load would highlight.
    if (!changes)
        w->playList->setCurrentRow(0);

    choose(w->playlistMenu, id);

    // The canonical form removes "." and resolves symbolic links, so that it can be compared with
    // currentDir.
    const QString dir = QDir(app.dir.file(folder)).canonicalPath();
    QCOMPARE(w->playList->currentDir, dir);
    QCOMPARE(rows(w->playList), listed);
    QCOMPARE(w->playList->currentRow(), changes ? 1 : 0);
    // The picked file follows the highlighted row: for id 1 that is row 1, "b1.mp3", and for id 5
    // row 0, "m1.mp3".
    QCOMPARE(w->playList->pickedFile, dir + "/" + listed.at(changes ? 1 : 0));
    QStringList m3u;
    for (const QString &name : listed)
        m3u << dir + "/" + name;
    // The list file holds one full path per line, including a newline after the last. For ids out
    // of range it is still the one for the media folder.
    QCOMPARE(QString::fromUtf8(testutil::readFile(app.dir.file(".xmms/xmms.m3u"))),
             m3u.join('\n') + '\n');
}

void TestMenus::folderChooser_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("loads");
    QTest::newRow("cancelled") << "back" << false;
    QTest::newRow("accepted") << "set" << true;
    // Accepting the dialog directly, without entering a folder, must not count as choosing the
    // folder it opened on.
    QTest::newRow("accepted without a folder") << "accept" << false;
}

// The chooser opens in windowed mode on the memory card; only a folder
// chosen with "Set  " replaces the play list.
void TestMenus::folderChooser()
{
    QFETCH(QString, answer);
    QFETCH(bool, loads);

    App app(appfixture::mediaOptions());
    app.addMedia({"m1.mp3", "m2.mp3", "m3.mp3"});
    // The text file must not appear in the list, which is expected to hold just the two tracks.
    for (const char *f : {"card/Music/s1.mp3", "card/Music/s2.mp3", "card/Music/notes.txt"})
        QVERIFY(testutil::writeFile(app.dir.file(f), "x"));
    // The storage folders are static, so the test points them at its own folder and puts the usual
    // ones back after the dialog.
    ViewDialog::setStorageFolders(app.dir.file("card"), app.dir.file("diska"));
    MainWindow *w = app.open();
    // Row 2 differs from the row 1 that a load highlights, so an unwanted reload is noticed.
    w->playList->setCurrentRow(2);
    const QString listedDir = w->playList->currentDir;
    const QByteArray m3u = testutil::readFile(app.dir.file(".xmms/xmms.m3u"));
    const QString music = QDir(app.dir.file("card/Music")).canonicalPath();

    // Stays false if the dialog never opens, so the check below also covers that case.
    bool startedOnCard = false;
    whenChooserOpens(w, [&](ViewDialog *d) {
        startedOnCard = d->browser->currentDir == QDir(app.dir.file("card")).canonicalPath();
        if (answer == "set") {
            d->browser->setDir(music);
            d->setButton()->click();
        } else if (answer == "accept") {
            d->accept();
        } else {
            d->backButton()->click();
        }
    });
    // Returns only after the dialog has closed, which keeps the local variables used by the lambda
    // above alive long enough.
    w->sltAddDirectory();
    // Restored before the checks, because a failing check returns at once and would leave the test
    // folder set for later rows.
    ViewDialog::setStorageFolders("/mmc/mmca1", "/diska");

    QVERIFY(startedOnCard);
    QVERIFY(w->windowedMode);
    if (loads) {
        QCOMPARE(w->playList->currentDir, music);
        QCOMPARE(rows(w->playList), QStringList({"s1.mp3", "s2.mp3"}));
        QCOMPARE(w->playList->currentRow(), 1);
        QCOMPARE(w->playList->pickedFile, music + "/s2.mp3");
        QVERIFY(testutil::readFile(app.dir.file(".xmms/xmms.m3u")).contains("s2.mp3"));
    } else {
        QCOMPARE(w->playList->currentDir, listedDir);
        QCOMPARE(rows(w->playList), QStringList({"m1.mp3", "m2.mp3", "m3.mp3"}));
        QCOMPARE(w->playList->currentRow(), 2);
        // The playlist file must be unchanged byte for byte, so rewriting it with other content
        // would fail here.
        QCOMPARE(testutil::readFile(app.dir.file(".xmms/xmms.m3u")), m3u);
    }
}

// "Option  " shows the settings page over the windowed main window and
// returns while the page is up.
void TestMenus::optionOpensSettingsPage()
{
    App app;
    MainWindow *w = app.open();
    QAction *option = nullptr;
    for (QAction *a : w->mainMenu->actions()) {
        if (a->text() == "Option  ")
            option = a;
    }
    // Stops here if no entry has that exact label, before the null pointer is used.
    QVERIFY(option);
    option->trigger();

    QVERIFY(w->windowedMode);
    // The page can be examined right away because trigger() returns while it is still open.
    auto *page = w->findChild<ConfigWidget *>();
    QVERIFY(page);
    QVERIFY(page->isVisible());
    page->doCancel();
    // The page may be deleted later from the event loop, so its disappearance is awaited.
    QTRY_VERIFY(!w->findChild<ConfigWidget *>());
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
