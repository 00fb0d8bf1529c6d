#include "app/mainwindow.h"

#include "app/idmenu.h"
#include "app/resume.h"
#include "dialogs/xreadme.h"
#include "engine/engine.h"
#include "engine/eventhandler.h"
#include "engine/log.h"
#include "files/myplaylist.h"
#include "lyrics/chistring.h"
#include "panels/picview.h"
#include "platform/QWallpaper.h"
#include "platform/imagefile.h"
#include "platform/ZMessageBox.h"
#include "settings/keys.h"
#include "sound/soundroute.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>

const char *const MainWindow::mediaFilter =
    "*.mp3;*.ogg;*.wav;*.asf;*.au;*.avi;*.mpeg;*.mpg;*.mv1;*.mov;*.wmv;*.ram;*.rm;"
    "*.rmvb;*.dat;*.3gp;*.mp4;*.m4a";

std::function<QDate()> MainWindow::today = [] { return QDate::currentDate(); };

namespace {

// An option item: its id, its label and the setting behind its check mark.
struct OptionItem
{
    int id;
    const char *label;
    Keys::Bool key;
};

const OptionItem audioItems[] = {
    {3, "3D    ", Keys::Sound3D},
    {4, "Bass  ", Keys::Tsound},
    {5, "L Ch  ", Keys::Lstereo},
    {6, "R Ch  ", Keys::Rstereo},
};

const OptionItem videoItems[] = {
    {1, "Fullscreen", Keys::Tspeed},
    {2, "ActualSize", Keys::Crop},
    {3, "Width      ", Keys::Scale},
    {4, "Vertical ", Keys::Speed},
    {5, "Shutter    ", Keys::Nidtc},
};

const OptionItem playOptionItems[] = {
    {1, "Mute(Vid)", Keys::Nosound},
    {2, "Repeat1(Vid)", Keys::Loop},
    {3, "Random   ", Keys::Shuffle},
    {4, "Light(Lyric)", Keys::Light},
    {5, "Lyric   ", Keys::Showlrc},
    {6, "Lock   ", Keys::Lock},
    {7, "MultiLanguage", Keys::Textcodec},
    {8, "Karaoke", Keys::Karaoke},
    {9, "Use XMMS", Keys::Enxmms},
};

template <size_t N>
IdMenu *optionMenu(const OptionItem (&items)[N], const OptionConfig &options)
{
    auto *menu = new IdMenu;
    for (const OptionItem &item : items) {
        menu->insertItem(ChineseAndEnglish(item.label), item.id);
        menu->setItemChecked(item.id, readKey(options, item.key));
    }
    return menu;
}

// The folder's own name: the last component of the path, trailing slashes
// aside. A present but empty path names nothing.
QString folderName(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The submenus the main menu and the mini menu share, in their order.
void addSharedSubmenus(IdMenu *menu, IdMenu *audio, IdMenu *video, IdMenu *playOption)
{
    menu->insertItem(ChineseAndEnglish("Audio    "), audio, 1);
    menu->insertItem(ChineseAndEnglish("Video    "), video, 2);
    menu->insertItem(ChineseAndEnglish("PlayOption"), playOption, 3);
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : ZMainWidget(false, parent, nullptr, {})
{
    setAttribute(Qt::WA_OpaquePaintEvent);

    seekTimer = new QTimer(this);
    seekTimer->setSingleShot(true);
    connect(seekTimer, &QTimer::timeout, this, &MainWindow::timeout);
    secondTimer = new QTimer(this);
    connect(secondTimer, &QTimer::timeout, this, &MainWindow::sltpts);

    appDir = QDir::currentPath();
    {
        OptionConfig options;
        const QString icons = readKey(options, Keys::Icons);

        const QString wallpaper = appDir + "/" + icons + "/background.png";
        if (QFile::exists(wallpaper)) {
            QWallpaper::setAppWallpaperMode(1);
            QWallpaper::setAppWallpaperFile(wallpaper);
        }

        skinDir = skin::resolveDir(appDir, icons);
        layout = skin::readLayout(skinDir);
        m_images.setFolder(appDir + "/" + skinDir);

        // The menus and the row icons are made by finishStart(), once the
        // first paint is up: it shows none of them.
        currentRow = 0;
        setUpPlayList(options);

        equalizerPanel = new picWidget(this);
        equalizerPanel->setGeometry(3, 22, 234, 120);
        writeKey(options, Keys::Bshowfull, true);
        equalizerPanel->resize(234, 120);
        equalizerPanel->show();

        keyFilter = new EventHandler;
        engine = new Engine(this, "Engine", keyFilter);
        resumeTracker = new ResumeTracker(
            engine, [this] { return playingNotPaused ? elapsedSeconds : pausedElapsed; }, this);
        resumeTracker->setPlace(resume::load(), readKey(options, Keys::Resume));
        engine->addArgumentSource([this](Route route, const QString &path) {
            return resumeTracker->argumentsFor(route, path);
        });
        // The time box of the remembered item follows its row's highlight.
        connect(playList, &QListWidget::currentRowChanged, this, [this] {
            if (resumeTracker->offerOpen())
                repaintAll();
        });

        seekPending = plsItem = lyricShown = windowedMode = miniMode = false;
        soundOn = true;
        elapsedSeconds = lyricOffset = shownLength = pausedElapsed = 0;
        std::srand(unsigned(std::time(nullptr)));
        volumeRestorePending = false;
        setUpSound();
        SoundRoute::instance().setVolume(readKey(options, Keys::Volume));

        connect(engine, &Engine::onNeedGUI, this, &MainWindow::sltRestoreGUI);
        connect(engine, &Engine::onQuit, this, &MainWindow::sltEngineQuit);
        connect(engine, &Engine::ontimeout, this, &MainWindow::slttimeout);
        connect(keyFilter, &EventHandler::onKeyPress, this, &MainWindow::sltKeyPress);

        showFullScreen();
        // The store is released here, before the 1 June box: its mode switch
        // writes "Bshowfull" = 0, which the write-back of this store's older
        // copy must not undo.
    }
    const QDate now = today();
    if (now.month() == 6 && now.day() == 1)
        sltwarning();
}

void MainWindow::finishStart()
{
    if (m_startFinished)
        return;
    m_startFinished = true;
    {
        const OptionConfig options;
        buildMenus(options);
    }
    rowIconIdle = imagefile::readPixmap(appDir + "/" + skinDir + "/select_no.png");
    rowIconPlaying = imagefile::readPixmap(appDir + "/" + skinDir + "/select_ok.png");
    playList->releaseStart();
    const std::vector<std::function<void()>> work = std::move(m_afterStart);
    m_afterStart.clear();
    for (const std::function<void()> &w : work)
        w();
}

void MainWindow::afterStart(std::function<void()> work)
{
    if (m_startFinished)
        work();
    else
        m_afterStart.push_back(std::move(work));
}

void MainWindow::buildMenus(const OptionConfig &options)
{
    audioMenu = optionMenu(audioItems, options);
    connect(audioMenu, &IdMenu::activated, this, &MainWindow::selectMenurmpp);
    videoMenu = optionMenu(videoItems, options);
    connect(videoMenu, &IdMenu::activated, this, &MainWindow::selectMenuvmpp);

    addMenu = new IdMenu;
    const int addId = addMenu->insertItem(ChineseAndEnglish("Add      "));
    connect(addMenu->action(addId), &QAction::triggered, this, &MainWindow::sltAddDirectory);

    playlistMenu = new IdMenu;
    for (int n = 1; n <= 4; ++n) {
        // The settings page saves all four fields, blank ones as empty
        // values: an empty folder is no folder, not a nameless item that
        // lists the application folder.
        const QString folder = readKey(options, Keys::Plist[n - 1]);
        if (!folder.isEmpty())
            playlistMenu->insertItem(folderName(folder), n, n);
    }
    connect(playlistMenu, &IdMenu::activated, this, &MainWindow::selectMenu1);

    playOptionMenu = optionMenu(playOptionItems, options);
    connect(playOptionMenu, &IdMenu::activated, this, &MainWindow::selectMenuPmpp);

    mainMenu = new IdMenu(this);
    addSharedSubmenus(mainMenu, audioMenu, videoMenu, playOptionMenu);
    const int optionId = mainMenu->insertItem(ChineseAndEnglish("Option  "));
    connect(mainMenu->action(optionId), &QAction::triggered, this, &MainWindow::sltoption);
    mainMenu->insertSeparator();
    const int aboutId = mainMenu->insertItem(ChineseAndEnglish("About    "));
    connect(mainMenu->action(aboutId), &QAction::triggered, this, &MainWindow::sltAbout);
    const int exitId = mainMenu->insertItem(ChineseAndEnglish("Exit    "));
    connect(mainMenu->action(exitId), &QAction::triggered, this, &MainWindow::sltQuit);

    miniMenu = new IdMenu;
    addSharedSubmenus(miniMenu, audioMenu, videoMenu, playOptionMenu);
    miniMenu->insertItem(ChineseAndEnglish("Playlist"), playlistMenu, 4);
    miniMenu->insertSeparator();
    const int miniExitId = miniMenu->insertItem(ChineseAndEnglish("Exit    "));
    connect(miniMenu->action(miniExitId), &QAction::triggered, this, &MainWindow::sltQuit);

    // Closing a menu uncovers the window: it is painted afresh, which also
    // takes away a pressed button image.
    for (IdMenu *menu : {audioMenu, videoMenu, addMenu, playlistMenu, playOptionMenu,
                         mainMenu, miniMenu})
        connect(menu, &QMenu::aboutToHide, this, &MainWindow::repaintAll);
}

void MainWindow::setUpSound()
{
    // main window -> sound route: the route is chosen once, at start.
    SoundRoute::choose();
    SoundRoute &route = SoundRoute::instance();
    // sound route -> engine: commands reach only a player of ours that runs
    // (not the external audio player).
    route.setSender([this](const QString &command) {
        if (!engine->isRunning() || engine->route() == Route::Xmms)
            return false;
        engine->send(command);
        return true;
    });
    // engine -> sound route: the volume and the filters of each start.
    engine->addArgumentSource([](Route r, const QString &) {
        return SoundRoute::instance().startArguments(r == Route::Video);
    });
}

void MainWindow::setStoredVolume(int volume, bool drawKnob)
{
    volume = std::clamp(volume, 0, SoundRoute::VolumeMax);
    SoundRoute::instance().setVolume(volume);
    if (drawKnob)
        drawBarKnob("sound_position_bar.png", layout.sound_position_barX,
                    layout.sound_position_barY - belowBarShift(), volume / 2 + 156);
    OptionConfig options;
    writeKey(options, Keys::Volume, volume);
    emit volumeChanged();
}

void MainWindow::setUpPlayList(const OptionConfig &options)
{
    playList = new MyPlayList(QString::fromLatin1(mediaFilter), this);
    // The first paint shows the rows; their file waits for finishStart().
    playList->holdForStart();
    // With "Resume" on, the folder of the remembered item, and its row.
    const resume::Place remembered = readKey(options, Keys::Resume) ? resume::load() : resume::Place();
    const int resumeRow = resume::listFolder(playList, remembered, readKey(options, Keys::Path));
    if (resumeRow >= 0)
        currentRow = resumeRow;
    playList->setFrameShape(QFrame::NoFrame);
    playList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    playList->setVerticalScrollBarPolicy(readKey(options, Keys::Bscrollbarmode)
                                             ? Qt::ScrollBarAlwaysOn
                                             : Qt::ScrollBarAlwaysOff);
    playList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    playList->setAutoScroll(false);
    playList->setCurrentRow(currentRow);
}

MainWindow::~MainWindow()
{
    tdlog::write(QStringLiteral("~MainWindow"));
    // The sound route outlives the window: it must not call into it.
    SoundRoute::instance().setSender(nullptr);
    // The engine holds the key filter; it goes first. The menus without a
    // parent share submenus, so the menus holding them go before them.
    delete engine;
    engine = nullptr;
    delete keyFilter;
    delete miniMenu;
    delete addMenu;
    delete audioMenu;
    delete videoMenu;
    delete playOptionMenu;
    delete playlistMenu;
}

void MainWindow::runShell(const char *command)
{
    // The commands are fixed texts; a failure is ignored like the program's
    // other external commands.
    const int rc = std::system(command);
    Q_UNUSED(rc);
}

void MainWindow::sltQuit()
{
    quitting = true;
    {
        OptionConfig options;
        if (readKey(options, Keys::Tsound))
            SoundRoute::bassFix(60);
    }
    // Where the user was, while the player still plays.
    resumeTracker->endItem();
    resumeTracker->save();
    engine->terminate();
    runShell("./lcdsleep -r");
    // Only the players this program started are ended: killing by name
    // would also end other programs' players.
    engine->killPlayers();
    qApp->quit();
}

namespace {

// The About text: a title with the version placeholder, then one line each.
const char aboutText[] =
    "<font size=2><b>tunedeck %1</b><br>"
    "Media player for 240x320 touch phones<br>"
    "Made by the tunedeck developers<br>"
    "Contact: the project's issue tracker<br>"
    "<b>Lyrics: the tunedeck LRC reader</b><br>"
    "<b>Default skin: the tunedeck painter</b><br>"
    "Web: the tunedeck project page<br>"
    "<font size=3>Copyright %2</font><br>"
    "Made in the open<br>"
    "2007/5</font>";

// The 1 June text: a harmless joke, nothing is restarted or deleted.
const char warningText[] =
    "<font size=2><b>\xc4\xe3\xb1\xbb\xc6\xad\xc1\xcb\xa3\xa1\xca\xd6\xbb\xfa\xbc\xb4\xbd\xab"
    "\xd6\xd8\xc6\xf4\xa1\xa3</b><br>"
    "\xc4\xe3\xcf\xd6\xd4\xda\xd3\xd0\xc1\xbd\xb8\xf6\xd1\xa1\xd4\xf1\xa3\xba<br>"
    "\xd2\xbb\xb8\xf6\xbf\xc9\xc4\xdc\xc9\xbe\xb3\xfd\xca\xd6\xbb\xfa\xc9\xcf\xb5\xc4\xcb\xf9"
    "\xd3\xd0\xb6\xab\xce\xf7\xa3\xbb<br>"
    "\xc1\xed\xd2\xbb\xb8\xf6\xbf\xc9\xc4\xdc\xca\xb2\xc3\xb4\xd2\xb2\xb2\xbb\xd7\xf6\xa1\xa3<br>"
    "<b>\xc4\xe3\xd1\xa1\xc4\xc4\xd2\xbb\xb8\xf6\xa3\xbf</b><br>"
    "2007/5</font>";
const char warningFirst[] = "\xd0\xa1\xb1\xbf\xb5\xb0";    // little fool
const char warningSecond[] = "\xb4\xf3\xb4\xcf\xc3\xf7";   // big brain

} // namespace

void MainWindow::sltAbout()
{
    shownormal();
    const QString text = ChineseAndEnglish(aboutText)
                             .arg(QStringLiteral("V3.0"), QStringLiteral("the tunedeck developers"));
    const int choice = ZMessageBox::information(this, QPixmap(), text, ChineseAndEnglish("Close"),
                                                ChineseAndEnglish("Notes   "), QString(), 1);
    if (choice == 1)
        (new XreadmeWidget(this))->show();
}

void MainWindow::sltwarning()
{
    shownormal();
    const int choice = ZMessageBox::information(this, QPixmap(), ChineseAndEnglish(warningText),
                                                ChineseAndEnglish(warningFirst),
                                                ChineseAndEnglish(warningSecond), QString(), 1);
    if (choice == 1)
        (new XreadmeWidget(this))->show();
}
