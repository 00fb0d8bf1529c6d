#pragma once
// The full-screen video surface: turns keys and taps into player commands,
// drives the player's on-screen display and menu, and adjusts the volume
// and three picture properties.

#include <QWidget>

#include <functional>

class Engine;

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

class VideoPlayer : public QWidget
{
    Q_OBJECT
public:
    // What the surface asks of the player; the engine's own calls unless a
    // test records them.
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

    // The native window the player draws into (an X window id).
    WId videoWindow();

public slots:
    void sltKeyPress(int key);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void init();
    void nextParam();
    void adjust(int direction);
    void adjustVolume(int direction);
    void adjustProperty(const AdjParam &row, int direction);
    void showVolume(int v);
    void toggleSlow();
    void checkFocusLoss();
    void grabKeys();

    Target m_target;
    int m_paramIndex = 0;
    int m_actionIndex = 0;
    bool m_slow = true;
    bool m_menuMode = false;
    QString m_overlay;        // the transient volume text, painted once
    bool m_grabbed = false;
};
