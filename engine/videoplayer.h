#pragma once
// The full-screen video surface: turns keys and taps into player commands,
// drives the player's on-screen display and menu, and adjusts the volume
// and three picture properties.
//
// On an X display the player draws into this widget's own native window;
// the surface holds the keyboard while it is shown, so that the keys reach
// the program and not the player's window.

#include <QWidget>

#include <functional>

class Engine;
class QTimer;
class VolumeText;

// The adjustable parameters; the table ends at the first empty name.
struct AdjParam
{
    char name[100];
    char command[100];
    int kind;     // 0 mixer volume, 1 player property, -1 end of table
    int low;
    int high;
    int step;     // the player property's change per press
    int deflt;
};
extern const AdjParam adjParam[];

// The tap actions; the table ends at the first empty name.
struct AdjAction
{
    char name[100];
    char command[100];
};
extern const AdjAction adjAction[];

// The areas of the surface that answer a tap.
enum class VideoTap { None, QuitVideo, Action, Quit };
VideoTap videoTapArea(int x, int y);

class VideoPlayer : public QWidget
{
    Q_OBJECT
public:
    // What the surface asks of the player: the engine's own calls, or a
    // recorder in the tests.
    struct Target
    {
        std::function<void(const QString &)> send;
        std::function<void(int type, int value)> seek;
        std::function<void()> quitvideo;
        std::function<void()> stop;
    };

    VideoPlayer(QWidget *parent, Engine *engine);
    VideoPlayer(QWidget *parent, Target target);
    ~VideoPlayer() override;

    void parseKey(int key);

    int paramIndex() const { return m_paramIndex; }
    bool menuMode() const { return m_menuMode; }
    // The text painted over the video just now; empty when none.
    QString overlayText() const;

    // A lost focus that has not come back after this ends the video.
    static constexpr int FocusGraceMs = 300;
    // How long the volume text stays over the video.
    static constexpr int OverlayMs = 1000;

public slots:
    void sltKeyPress(int key);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void init();
    void menuKey(int key);
    void nextParam();
    void adjust(int direction);
    void showVolume(int v);
    void toggleSlow();
    void checkFocusLoss();
    void grabKeys();

    Target m_target;
    int m_paramIndex = 0;
    int m_actionIndex = 0;
    bool m_slow = true;
    bool m_menuMode = false;
    VolumeText *m_volumeText = nullptr;
    QTimer *m_overlayTimer = nullptr;
    bool m_focusCheckPending = false;
    int m_grabTries = 0;
};
