#pragma once

#include <QRect>
#include <QWidget>

class QVBoxLayout;

// A page of the phone: always its own top-level window (the parent only
// owns it), with a content area and a soft-key bar at the bottom. On a bare
// X server without a window manager the window appears exactly where it is
// asked to: showFullScreen() covers the whole screen at (0,0), showNormal()
// gives back the normal geometry (by default the area below the 46 pixel
// status bar), and move()/setGeometry() are honoured as given.
class ZMainWidget : public QWidget
{
    Q_OBJECT
public:
    ZMainWidget(bool editMode, QWidget *parent, const char *name = nullptr,
                Qt::WindowFlags f = {});

    bool editMode() const { return m_editMode; }

    // Both take ownership; a previous widget is hidden and deleted.
    void setContentWidget(QWidget *content);
    void setCSTWidget(QWidget *cst);
    QWidget *getContentWidget() const { return m_content; }
    QWidget *getCSTWidget() const { return m_cst; }

    // These hide QWidget's own so that the geometry is set explicitly.
    void showFullScreen();
    void showNormal();

    // The phone's screen: 240 x 320 at the top left of the screen the
    // program runs on (all of it on the device).
    static QRect screenRect();
    // The geometry showNormal() restores.
    static QRect defaultNormalGeometry();
    // Shows w over the whole phone screen. On a screen of the phone's size
    // the window is also put in the full-screen state; on a bigger desktop
    // screen it only takes the phone's area.
    static void showOnWholeScreen(QWidget *w);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *ensureLayout();

    bool m_editMode;
    QWidget *m_content = nullptr;
    QWidget *m_cst = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QRect m_normalGeometry;
    bool m_fullScreen = false;
};
