// Stylus input on the main window. There are no button widgets: a press
// draws the pressed image of the area under the stylus, a release acts, a
// move drags the position knob, the volume knob or, in mini mode, the whole
// window. The areas of the three modes are one table, walked by touchAt().

#include "app/mainwindow.h"

#include "app/idmenu.h"
#include "engine/engine.h"
#include "platform/UTIL_PushButton.h"
#include "settings/keys.h"

#include <QMouseEvent>
#include <QTimer>

#include <climits>

namespace {

using S = SkinLayout;
using Action = MainWindow::TouchAction;
using Mode = MainWindow::Mode;

constexpr unsigned Full = skin::bit(Mode::FullScreen);
constexpr unsigned Windowed = skin::bit(Mode::Windowed);
constexpr unsigned Normal = Full | Windowed;
constexpr unsigned Mini = skin::bit(Mode::Mini);

// The four keys of a skin button's touch rectangle; the image goes at its
// left, top.
struct ButtonKeys
{
    int S::*left, S::*top, S::*right, S::*bottom;
};
constexpr ButtonKeys Prev{&S::prev_upX, &S::prev_upY, &S::prev_upX1, &S::prev_upY1};
constexpr ButtonKeys Play{&S::play_upX, &S::play_upY, &S::play_upX1, &S::play_upY1};
constexpr ButtonKeys Stop{&S::stop_upX, &S::stop_upY, &S::stop_upX1, &S::stop_upY1};
constexpr ButtonKeys Next{&S::next_upX, &S::next_upY, &S::next_upX1, &S::next_upY1};
constexpr ButtonKeys Open{&S::open_upX, &S::open_upY, &S::open_upX1, &S::open_upY1};
constexpr ButtonKeys Pl{&S::pl_upX, &S::pl_upY, &S::pl_upX1, &S::pl_upY1};
constexpr ButtonKeys Mute{&S::sound_noX, &S::sound_noY, &S::sound_noX1, &S::sound_noY1};

// "Below 20": a release above the window's top edge counts too.
constexpr int Above = INT_MIN;

struct Area
{
    unsigned modes;
    // A skin button (strict bounds, inset by margin, moved up by the
    // windowed shift when shifted) ...
    ButtonKeys keys;
    int margin;
    bool shifted;
    // ... or a fixed area (keys null): inclusive bounds, and where its
    // pressed image goes.
    int x0, x1, y0, y1;
    QPoint imageAt;
    bool pressable;        // a press on it is taken (and draws pressed)
    const char *pressed;   // the pressed image, if any
    const char *released;  // the up image the release draws, if any
    Action action;
};

constexpr Area button(unsigned modes, ButtonKeys keys, int margin, bool shifted,
                      const char *pressed, const char *released, Action action)
{
    return Area{modes, keys, margin, shifted, 0, 0, 0, 0, QPoint(),
                pressed != nullptr, pressed, released, action};
}

constexpr Area fixed(unsigned modes, int x0, int x1, int y0, int y1, Action action,
                     bool pressable = false, const char *pressed = nullptr,
                     QPoint imageAt = QPoint(), const char *released = nullptr)
{
    return Area{modes, ButtonKeys{nullptr, nullptr, nullptr, nullptr}, 0, false, x0, x1, y0, y1,
                imageAt, pressable, pressed, released, action};
}

// In release order; a press walks the pressable rows in the same order.
//
//   full screen / windowed:  top bar (menu, quit, zoom, mini switch), the six
//                            buttons, mute; windowed mode moves the buttons
//                            46 up and also takes the open and playlist
//                            buttons where a skin may keep them, in the bar
//   mini:                    the strip at the top of the mini window
const Area areas[] = {
    fixed(Normal, 5, 40, 1, 19, Action::Menu, true, "menu_button_dn.png", QPoint(4, 0),
          "menu_button_up.png"),
    fixed(Normal, 202, 238, Above, 19, Action::Quit),
    fixed(Normal, 176, 199, Above, 19, Action::Zoom),
    fixed(Normal, 147, 173, Above, 19, Action::MiniSwitch),
    button(Normal, Prev, 3, true, "prev_dn.png", "prev_up.png", Action::Previous),
    // The play button has no pressed image of its own.
    button(Normal, Play, 3, true, "play_up.png", nullptr, Action::Play),
    button(Normal, Stop, 3, true, "stop_dn.png", "stop_up.png", Action::Stop),
    button(Normal, Next, 3, true, "next_dn.png", "next_up.png", Action::Next),
    button(Normal, Open, 3, true, "open_dn.png", "open_up.png", Action::Open),
    button(Normal, Pl, 3, true, "pl_dn.png", "pl_up.png", Action::Playlist),
    button(Normal, Mute, 2, true, nullptr, nullptr, Action::Mute),
    button(Windowed, Open, 2, false, "open_dn.png", "open_up.png", Action::OpenTopBar),
    button(Windowed, Pl, 2, false, "pl_dn.png", "pl_up.png", Action::PlaylistTopBar),

    fixed(Mini, 1, 25, 1, 19, Action::Menu, true, "m_menu_dn.png", QPoint(0, 0)),
    fixed(Mini, 27, 49, 1, 19, Action::Previous, true, "m_prev_dn.png", QPoint(26, 0)),
    fixed(Mini, 51, 73, 1, 19, Action::Play, true),
    fixed(Mini, 76, 97, 1, 19, Action::Stop, true, "m_stop_dn.png", QPoint(73, 0)),
    fixed(Mini, 99, 111, 1, 19, Action::Next, true, "m_next_dn.png", QPoint(98, 0)),
    fixed(Mini, 202, 238, Above, 19, Action::Quit),
    fixed(Mini, 176, 199, Above, 19, Action::Zoom),
};

int shiftOf(const Area &a, Mode mode)
{
    return a.shifted && mode == Mode::Windowed ? skin::WindowedShift : 0;
}

bool contains(const Area &a, const SkinLayout &l, Mode mode, const QPoint &p)
{
    if (!a.keys.left) {
        return a.x0 <= p.x() && p.x() <= a.x1 && (a.y0 == Above || a.y0 <= p.y())
               && p.y() <= a.y1;
    }
    const int m = a.margin;
    const int dy = shiftOf(a, mode);
    return l.*a.keys.left + m < p.x() && p.x() < l.*a.keys.right - m
           && l.*a.keys.top + m - dy < p.y() && p.y() < l.*a.keys.bottom - m - dy;
}

// The top of the window's own area on the screen, whatever frame a desktop
// adds: menus are placed from it.
int screenTop(const QWidget *w)
{
    return w->mapToGlobal(QPoint(0, 0)).y();
}

// The strict test of a drag bar: x inside the insets, y inside the bar.
bool onBar(int x, int y, int left, int right, int top, int bottom)
{
    return left < x && x < right && top < y && y < bottom;
}

} // namespace

MainWindow::TouchHit MainWindow::touchAt(const SkinLayout &l, Mode mode, const QPoint &pos,
                                         bool press)
{
    for (const Area &a : areas) {
        if (!(a.modes & skin::bit(mode)) || (press && !a.pressable) || !contains(a, l, mode, pos))
            continue;
        TouchHit hit;
        hit.action = a.action;
        hit.pressed = QString::fromLatin1(a.pressed);
        hit.released = QString::fromLatin1(a.released);
        hit.imageAt = a.keys.left ? QPoint(l.*a.keys.left, l.*a.keys.top - shiftOf(a, mode))
                                  : a.imageAt;
        return hit;
    }
    return TouchHit();
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const TouchHit hit = touchAt(layout, mode(), pos, true);
    if (!hit.pressed.isEmpty())
        drawSkinImage(hit.pressed, hit.imageAt.x(), hit.imageAt.y());
    pressX = pos.x();
    pressY = pos.y();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint screen = event->globalPosition().toPoint();
    if (miniMode)
        placeAt(screen - QPoint(pressX, pressY));

    // Mini mode keeps the flag it was entered with, and the bars follow it.
    const int shift = windowedMode ? skin::WindowedShift : 0;
    const SkinLayout &l = layout;

    if (onBar(pos.x(), pos.y(), l.play_position_barX + 10, l.play_position_barX1 - 10,
              l.play_position_barY - shift, l.play_position_barY1 - shift)) {
        drawBarKnob("play_position_bar.png", l.play_position_barX, l.play_position_barY - shift,
                    screen.x() - 15);
        // Each movement restarts the wait: one seek goes out, 300 ms after
        // the stylus comes to rest.
        seekTimer->setSingleShot(true);
        seekTimer->start(300);
        seekPending = true;
        seekTarget = trackLength * (screen.x() - l.play_position_barX)
                     / (l.play_position_barX1 - l.play_position_barX);
    }

    const int rightInset = windowedMode ? 10 : 5;
    if (onBar(pos.x(), pos.y(), l.sound_position_barX + 10, l.sound_position_barX1 - rightInset,
              l.sound_position_barY - shift, l.sound_position_barY1 - shift)) {
        drawBarKnob("sound_position_bar.png", l.sound_position_barX,
                    l.sound_position_barY - shift, screen.x() - 12);
        const int volume = (screen.x() - l.sound_position_barX) * 2 - 20;
        if (volume > 0 && volume < 81)
            setStoredVolume(volume, false);   // the knob is where the stylus is
    }
}

void MainWindow::stopButton()
{
    sltStop();
    drawPlayButton("play_up.png", "m_play_dn.png");
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // The menus a release may open.
    finishStart();
    const Mode m = mode();
    // A release anywhere in mini mode takes away a pressed image.
    if (m == Mode::Mini)
        drawSkinImage(QStringLiteral("m_background.png"), 0, 0);

    const TouchHit hit = touchAt(layout, m, event->position().toPoint(), false);
    const auto drawUp = [&] {
        if (!hit.released.isEmpty())
            drawSkinImage(hit.released, hit.imageAt.x(), hit.imageAt.y());
    };
    switch (hit.action) {
    case TouchAction::None:
        break;
    case TouchAction::Menu:
        drawUp();
        (miniMode ? miniMenu : mainMenu)->popup(QPoint(0, screenTop(this) + 22));
        break;
    case TouchAction::Quit:
        sltQuit();
        break;
    case TouchAction::Zoom:
        if (m == Mode::FullScreen)
            shownormal();
        else
            showfullscreen();
        break;
    case TouchAction::MiniSwitch:
        enterMiniMode();
        break;
    case TouchAction::Previous:
        drawUp();
        sltrew();
        break;
    case TouchAction::Play:
        sltbtn1();
        break;
    case TouchAction::Stop:
        stopButton();
        drawUp();
        break;
    case TouchAction::Next:
        sltfwd();
        drawUp();
        break;
    case TouchAction::Open:
        drawUp();
        addMenu->popup(addMenuPlace());
        break;
    case TouchAction::OpenTopBar:
        drawUp();
        addMenu->popup(QPoint(layout.open_upX, screenTop(this) + 22));
        break;
    case TouchAction::Playlist:
        drawUp();
        playlistMenu->popup(playlistMenuPlace());
        break;
    case TouchAction::PlaylistTopBar:
        drawUp();
        playlistMenu->popup(QPoint(layout.pl_upX, screenTop(this) + 22));
        break;
    case TouchAction::Mute:
        toggleMute();
        break;
    }
}

QPoint MainWindow::addMenuPlace()
{
    if (layout.open_upY < 30)
        return QPoint(layout.open_upX, screenTop(this) + 22);
    // The menu's bottom just above the soft-key row.
    const QSize menu = addMenu->sizeHint();
    return QPoint(layout.open_upX,
                  screenTop(this) + height() - UTIL_PushButton::defaultHeight() - menu.height() + 2);
}

QPoint MainWindow::playlistMenuPlace()
{
    if (layout.pl_upY <= 29)
        return QPoint(layout.pl_upX, screenTop(this) + 22);
    // Right-aligned to the screen edge, above the soft-key row.
    const QSize menu = playlistMenu->sizeHint();
    return QPoint(240 - menu.width(),
                  screenTop(this) + height() - UTIL_PushButton::defaultHeight() - menu.height() + 2);
}

void MainWindow::drawBarKnob(const char *bar, int barX, int barY, int knobX)
{
    drawSkinImage(QString::fromLatin1(bar), barX, barY);
    drawSkinImage(QStringLiteral("play_position_0.png"), knobX, barY);
}

void MainWindow::toggleMute()
{
    // The player's own mute flips with each "mute"; soundOn only mirrors it
    // for the button's image.
    const int shift = belowBarShift();
    drawSkinImage(QString::fromLatin1(soundOn ? "sound_no.png" : "sound_ok.png"), layout.sound_noX,
                  layout.sound_noY - shift);
    engine->send(QStringLiteral("mute"));
    soundOn = !soundOn;
}
