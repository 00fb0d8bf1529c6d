#pragma once
// The equalizer panel: a preamplifier and ten band sliders over a picture.
// It processes no sound: it shows and edits the equalizer entries of the
// audio player's configuration ".xmms/config", read on every paint and
// written on every drag step.

#include <QFrame>
#include <QPixmap>
#include <QString>

class picWidget : public QFrame
{
    Q_OBJECT

public:
    struct Slider
    {
        const char *key;   // entry in group "xmms"
        int knobX;         // where the knob image is drawn
        int stripX;        // where the column strip is drawn
        int firstX;        // pointer x range that catches the slider
        int lastX;
    };
    static const Slider sliders[11];   // preamp, then bands 0 to 9

    // Pointer heights inside the panel that move a knob.
    static constexpr int TopY = 43;
    static constexpr int BottomY = 82;
    static constexpr int StripY = 27;

    explicit picWidget(QWidget *parent = nullptr);

    // The slider under the pointer at panel (x, y), or -1.
    static int sliderAt(int x, int y);
    // The pointer's height inside the panel, from its height on the screen:
    // the panel sits 22 pixels below the top of the main window, which is
    // at the top of the screen in full-screen mode and 46 pixels lower
    // (below the status bar) otherwise.
    static int panelY(int screenY, bool fullScreen) { return screenY - (fullScreen ? 22 : 68); }
    // A slider's value for a pointer height: 43 gives 19, 62 gives 0, 82 gives -20.
    static int valueAt(int y) { return 62 - y; }
    // A stored value as the panel reads it: a base-10 integer, anything else 0.
    static int storedValue(const QString &text);
    // Where a knob of value v is drawn by a full paint.
    static int knobY(int value) { return 52 - value; }

    QString skinDir;   // always the default skin
    QString appDir;    // the application folder at construction

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QString xmmsConfigPath() const;
    QString imagePath(const char *name) const;
    void readStrip();

    QPixmap m_background;
    QPixmap m_knob;
    QPixmap m_strip;   // read after the first paint, or by the first drag step
    bool m_stripRead = false;
    // The slider being redrawn by a drag step, and the pointer height.
    int m_dragSlider = -1;
    int m_dragY = 0;
};
