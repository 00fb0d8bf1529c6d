#pragma once
// The player's one top-level window: a page of the phone drawn entirely
// from the skin, with the play list, the upper panel (equalizer or lyrics),
// the popup menus, the key filter and the player engine.
//
// The code is split by concern:
//   mainwindow.cpp            construction, wiring, quit, About, 1 June box
//   mainwindow_paint.cpp      the layer table of the three modes, mode switches
//   mainwindow_transport.cpp  start, pause, stop, next/previous, progress, seeking
//   mainwindow_touch.cpp      stylus press, move and release
//   mainwindow_keys.cpp       phone keys
//   mainwindow_menus.cpp      the option menus' handlers, options page, folders

#include "app/skin.h"
#include "app/skinlayers.h"
#include "platform/ZMainWidget.h"

#include <QBitmap>
#include <QDate>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Engine;
class EventHandler;
class IdMenu;
class MyPlayList;
class OptionConfig;
class QCloseEvent;
class QPainter;
class QTimer;
class ResumeTracker;
class ezxLyricWidget;
class picWidget;

class MainWindow : public ZMainWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The three presentation modes; exactly one is in force.
    using Mode = skin::PaintMode;
    Mode mode() const;

    // What "today" is for the 1 June notice; tests replace it.
    static std::function<QDate()> today;

    // Draws a skin image straight onto the window, outside a full paint; it
    // stays until the next full paint. (x, y) are window coordinates.
    void drawSkinImage(const QString &name, int x, int y);
    // The same for any drawing (the time text): the painter is on the window
    // surface, dirty is what it touched.
    void drawOnWindow(const QRect &dirty, const std::function<void(QPainter &)> &draw);
    // Asks for a full paint from the skin (mode changes, the window uncovered).
    void repaintAll();
    // Paints every layer of the current mode into the painter's device and
    // lays out the upper panel and the play list; the paint handler's work.
    void paintSkin(QPainter &p);
    // Mini mode as the mini-mode switch enters it; the window keeps its
    // place and windowedMode its value.
    void enterMiniMode();
    // The window's y offset of elements below the top bar in the current mode.
    int belowBarShift() const { return windowedMode ? skin::WindowedShift : 0; }
    skin::Images &images() { return m_images; }
    // The item last started as the program names it: "Artist - Title" from
    // its tags, else its file name made readable; empty before any start.
    // currentArtist() is the artist alone, empty when the tags have none.
    QString currentTitle() const { return m_playingTitle; }
    QString currentArtist() const { return m_playingArtist; }
    // The title alone: the tags' title, else the file name made readable
    // without its extension.
    QString currentTrackTitle() const { return m_playingTrackTitle; }
    // Sets the stored volume (0 to 80) and makes it heard, on the mixer or
    // in the player; the knob of the volume bar follows unless the caller
    // drew it. The volume keys, the volume drag and the desktop's media
    // controls all come here.
    void setStoredVolume(int volume, bool drawKnob = true);
    // What the start leaves until the first paint is done, since that paint
    // shows none of it: the menus, the row icons, the play list's file and
    // titles, then the work given to afterStart(). It runs once, just after
    // the first paint, or earlier when something needs it (a touch, a menu
    // choice, a start of an item).
    void finishStart();
    void afterStart(std::function<void()> work);
    bool startFinished() const { return m_startFinished; }

public slots:
    void sltwarning();
    void sltAddDirectory();
    void sltPlay();
    void sltPause();
    void sltStop();
    void sltAbout();
    void sltQuit();
    void sltRestoreGUI();
    void sltProgress(int seconds);
    void sltEngineQuit();
    void sltKeyPress(int key);
    void sltbtn1();
    void sltrew();
    void sltfwd();
    void sltoption();
    void selectMenurmpp(int id);
    void selectMenuvmpp(int id);
    void selectMenuPmpp(int id);
    void selectMenu1(int id);
    void shownormal();
    void showfullscreen();
    void timeout();
    void slttimeout();
    void sltpts();

signals:
    // For whatever follows the player from outside the window (the
    // desktop's media controls): playing, paused or stopped changed; the
    // playing item or its length changed; a seek moved the elapsed seconds;
    // the stored volume changed.
    void playbackStateChanged();
    void itemChanged();
    void positionJumped();
    void volumeChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Closed by the desktop (the window's close button): the quit path.
    void closeEvent(QCloseEvent *event) override;

public:
    // The window's state, shared by the handlers of every file above (and
    // read by the tests), in the order the handlers were designed around.
    SkinLayout layout;
    bool quitting = false;   // the quit path has run; a close follows it
    QTimer *seekTimer = nullptr;
    QTimer *secondTimer = nullptr;
    QString skinDir;
    QString appDir;
    int currentRow = 0;
    int playingRow = 0;
    MyPlayList *playList = nullptr;
    picWidget *equalizerPanel = nullptr;
    Engine *engine = nullptr;
    EventHandler *keyFilter = nullptr;
    QPixmap rowIconIdle;
    QPixmap rowIconPlaying;
    IdMenu *playlistMenu = nullptr;
    IdMenu *mainMenu = nullptr;
    IdMenu *addMenu = nullptr;
    IdMenu *audioMenu = nullptr;
    IdMenu *videoMenu = nullptr;
    IdMenu *miniMenu = nullptr;
    IdMenu *playOptionMenu = nullptr;
    int pressX = 0;
    int pressY = 0;
    std::unique_ptr<QBitmap> windowMask;
    ezxLyricWidget *lyricView = nullptr;
    bool lyricShown = false;
    bool playingNotPaused = false;
    bool windowedMode = false;
    bool seekPending = false;
    bool plsItem = false;
    bool miniMode = false;
    bool soundOn = true;
    int seekTarget = 0;
    int trackLength = 0;
    bool volumeRestorePending = false;
    int elapsedSeconds = 0;
    int lyricOffset = 0;
    int shownLength = 0;
    int pausedElapsed = 0;

    // The play list's file patterns.
    static const char *const mediaFilter;

    // ---- transport helpers (mainwindow_transport.cpp) ----
    // Moves by d seconds (the Left and Right keys): a relative seek, and the
    // counter follows.
    void seekBy(int seconds);
    // Moves to an absolute second at once, as the dragged knob does when the
    // stylus comes to rest.
    void seekTo(int seconds);
    // The path of the item last started, empty before the first start.
    QString playingFile;
    // The time text: "00:5/3:35" below a minute, "1:5/3:35" above.
    static QString elapsedText(int seconds, int length);
    // Rows that failed one after another without a playback start; once it
    // holds every row, auto-advance stops.
    QSet<int> failedRows;
    // Follows the item being played and writes where the user was
    // (app/resume.h).
    ResumeTracker *resumeTracker = nullptr;
    // The time box and the position knob at second s of an item of that
    // length, painted with p; progressArea() is what that covers.
    void paintProgress(QPainter &p, int s, int length);
    QRect progressArea();

    // ---- touch helpers (mainwindow_touch.cpp) ----
    // What a touch area does when the stylus is lifted on it.
    enum class TouchAction {
        None, Menu, Quit, Zoom, MiniSwitch, Previous, Play, Stop, Next,
        Open, OpenTopBar, Playlist, PlaylistTopBar, Mute
    };
    // The area of the mode's table under a window position: the first row
    // that reacts to a press (press) or to a release, with the images the
    // press and the release draw at the button's place.
    struct TouchHit
    {
        TouchAction action = TouchAction::None;
        QString pressed;    // drawn by the press; empty: nothing
        QString released;   // the up image drawn by the release
        QPoint imageAt;     // where both go
    };
    static TouchHit touchAt(const SkinLayout &l, Mode mode, const QPoint &pos, bool press);
    // What the stop button does besides drawing itself: stop, and the play
    // button shows its play image.
    void stopButton();

    // ---- key helpers (mainwindow_keys.cpp) ----
    // The stored volume, 0 to 80 (setStoredVolume() changes it).
    int volume() const;

    // ---- menu helpers (mainwindow_menus.cpp) ----

private:
    void buildMenus(const OptionConfig &options);
    void setUpPlayList(const OptionConfig &options);
    void setUpSound();
    void closeLyrics(bool stopping);
    void step(int direction);
    void showUpperPanel(QWidget *panel);
    void drawPlayButton(const char *image, const char *miniImage);
    void installMiniMask();
    void placePanels();
    void placeAt(const QPoint &topLeft);
    void renderFull();
    QWidget *upperPanel() const;
    void runShell(const char *command);

    // ---- private touch helpers (mainwindow_touch.cpp) ----
    // Where the open button's and the playlist button's menus open (screen
    // coordinates): below the top bar, or just above the soft-key row.
    QPoint addMenuPlace();
    QPoint playlistMenuPlace();
    // Redraws a bar with its knob at knobX (window coordinates).
    void drawBarKnob(const char *bar, int barX, int barY, int knobX);
    void toggleMute();

    // ---- private key helpers (mainwindow_keys.cpp) ----
    // The key table: each key's handler and its argument.
    struct KeyCommand;
    static const KeyCommand keyTable[];
    void keyVolume(int step);
    void keyNext(int);
    void keyEnter(int);
    void keySeekOrShift(int direction);
    void keyResetOffset(int);
    void keyPause(int);

    // ---- private menu helpers (mainwindow_menus.cpp) ----

    skin::Images m_images;
    QPixmap m_surface;            // what the window shows
    bool m_fullPaintPending = true;
    QElapsedTimer m_itemClock;    // since the last start of an item
    bool m_itemStarted = false;   // a start line came for the current item
    bool m_autoAdvance = false;   // sltEngineQuit is moving on
    QString m_playingTitle;       // currentTitle()
    QString m_playingTrackTitle;  // currentTrackTitle()
    QString m_playingArtist;      // currentArtist()
    bool m_startFinished = false;  // finishStart() has run
    bool m_finishQueued = false;   // the first paint has asked for it
    std::vector<std::function<void()>> m_afterStart;
};
