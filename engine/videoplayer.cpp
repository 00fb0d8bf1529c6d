#include "engine/videoplayer.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QBitmap>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <cstring>

#include <dlfcn.h>
#include <xcb/xcb.h>

#include "engine/engine.h"
#include "lyrics/chistring.h"
#include "settings/keys.h"
#include "sound/soundroute.h"

const AdjParam adjParam[] = {
    {"Volume", "volume", 0, 0, 100, 4, 100},
    {"Brightness", "brightness", 1, 0, 100, 2, 50},
    {"Contrast", "contrast", 1, 0, 100, 2, 50},
    {"saturation", "saturation", 1, 0, 100, 2, 50},
    {"", "", -1, 0, 0, 0, 0},
};

const AdjAction adjAction[] = {
    {"Pause", "pause"},
    {"Restart", "seek 0 2"},
    {"Stop", "quit"},
    {"", ""},
};

namespace {

// The picture properties count key presses within these bounds.
const int PropertyHigh = 39;
const int PropertyLow = -40;
// The volume moves by this per press, within 0 to VolumeHigh.
const int VolumeStep = 3;
const int VolumeHigh = 80;

const QRect VolumeTextRect(80, 150, 100, 30);

// The stored key of a player property: the property's own command word.
Keys::Int propertyKey(const char *command)
{
    for (Keys::Int k : {Keys::Brightness, Keys::Contrast, Keys::Saturation}) {
        if (std::strcmp(k.name, command) == 0)
            return k;
    }
    return Keys::Int{command, -1};
}

// Whether the X input focus lies in the window tree below `surface`: the
// player's own window inside the surface has it. libxcb is in the process
// already whenever the display is X; nothing else of it is needed here.
bool xFocusInside(WId surface)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    void *lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        return false;
    using GetFocus = xcb_get_input_focus_cookie_t (*)(xcb_connection_t *);
    using GetFocusReply = xcb_get_input_focus_reply_t *(*)(xcb_connection_t *, xcb_get_input_focus_cookie_t,
                                                           xcb_generic_error_t **);
    using QueryTree = xcb_query_tree_cookie_t (*)(xcb_connection_t *, xcb_window_t);
    using QueryTreeReply = xcb_query_tree_reply_t *(*)(xcb_connection_t *, xcb_query_tree_cookie_t,
                                                       xcb_generic_error_t **);
    auto getFocus = reinterpret_cast<GetFocus>(dlsym(lib, "xcb_get_input_focus"));
    auto getFocusReply = reinterpret_cast<GetFocusReply>(dlsym(lib, "xcb_get_input_focus_reply"));
    auto queryTree = reinterpret_cast<QueryTree>(dlsym(lib, "xcb_query_tree"));
    auto queryTreeReply = reinterpret_cast<QueryTreeReply>(dlsym(lib, "xcb_query_tree_reply"));
    bool inside = false;
    if (getFocus && getFocusReply && queryTree && queryTreeReply) {
        xcb_connection_t *c = x11->connection();
        xcb_window_t w = XCB_WINDOW_NONE;
        if (xcb_get_input_focus_reply_t *r = getFocusReply(c, getFocus(c), nullptr)) {
            w = r->focus;
            free(r);
        }
        // A short walk up: the player's window sits a level or two below.
        for (int depth = 0; depth < 8 && w > xcb_window_t(XCB_INPUT_FOCUS_POINTER_ROOT); ++depth) {
            if (w == surface) {
                inside = true;
                break;
            }
            xcb_query_tree_reply_t *t = queryTreeReply(c, queryTree(c, w), nullptr);
            if (!t)
                break;
            w = t->parent == t->root ? xcb_window_t(XCB_WINDOW_NONE) : t->parent;
            free(t);
        }
    }
    dlclose(lib);
    return inside;
}

bool onX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

// The volume text over the video. A window of its own inside the surface:
// the player draws into the surface's window, around this one, so the text
// stays readable while the video plays. Only the letters are shown.
class VolumeText : public QWidget
{
public:
    explicit VolumeText(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_NativeWindow);
        setGeometry(VolumeTextRect);
        hide();
    }

    QString text() const { return m_text; }

    void showText(const QString &text)
    {
        m_text = text;
        QBitmap shape(size());
        shape.fill(Qt::color0);
        QPainter p(&shape);
        draw(p, Qt::color1);
        p.end();
        setMask(shape);
        show();
        raise();
        repaint();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        draw(p, QColor(0, 255, 0));
    }

private:
    void draw(QPainter &p, const QColor &colour)
    {
        QFont f = font();
        f.setPixelSize(23);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(colour);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

    QString m_text;
};

VideoTap videoTapArea(int x, int y)
{
    if (x >= 191 && x <= 238 && y <= 39)
        return VideoTap::QuitVideo;
    if (x >= 81 && x <= 159 && y >= 101 && y <= 199)
        return VideoTap::Action;
    if (x >= 3 && x <= 99 && y <= 39)
        return VideoTap::Quit;
    return VideoTap::None;
}

VideoPlayer::VideoPlayer(QWidget *parent, Engine *engine)
    : QWidget(parent)
{
    m_target.send = [engine](const QString &cmd) { engine->send(cmd); };
    m_target.seek = [engine](int type, int value) { engine->seek(type, value); };
    m_target.quitvideo = [engine] { engine->quitvideo(); };
    m_target.stop = [engine] { engine->stop(); };
    init();
}

VideoPlayer::VideoPlayer(QWidget *parent, Target target)
    : QWidget(parent),
      m_target(std::move(target))
{
    init();
}

VideoPlayer::~VideoPlayer()
{
    if (windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
}

void VideoPlayer::init()
{
    setObjectName("VideoPlayer");
    // The player draws into this window, so it must be a window of its own
    // and Qt paints nothing but black under the video.
    setAttribute(Qt::WA_NativeWindow);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(0, 0, 240, 320);

    m_overlayTimer = new QTimer(this);
    m_overlayTimer->setSingleShot(true);
    m_overlayTimer->setInterval(OverlayMs);
    m_volumeText = new VolumeText(this);
    connect(m_overlayTimer, &QTimer::timeout, m_volumeText, &QWidget::hide);
}

void VideoPlayer::sltKeyPress(int key)
{
    parseKey(key);
}

void VideoPlayer::parseKey(int key)
{
    if (m_menuMode) {
        menuKey(key);
        return;
    }
    switch (key) {
    case Qt::Key_F9:
        nextParam();
        break;
    case Qt::Key_F7:
        m_target.quitvideo();
        break;
    case Qt::Key_Enter:
        m_target.send(adjAction[m_actionIndex].command);
        break;
    case Qt::Key_F6:
        toggleSlow();
        break;
    case Qt::Key_F11:
        adjust(1);
        break;
    case Qt::Key_F12:
        adjust(-1);
        break;
    case Qt::Key_Left:
        m_target.seek(0, -60);
        break;
    case Qt::Key_Right:
        m_target.seek(0, 60);
        break;
    case Qt::Key_Up:
        m_target.seek(0, 10);
        break;
    case Qt::Key_Down:
        m_target.seek(0, -10);
        break;
    case Qt::Key_F2:
        m_target.send("set_menu main");
        m_menuMode = true;
        break;
    case Qt::Key_F10:
        m_target.send("osd");
        break;
    default:
        break;
    }
}

void VideoPlayer::menuKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        m_target.send("menu up");
        break;
    case Qt::Key_Down:
        m_target.send("menu down");
        break;
    case Qt::Key_Enter:
        m_target.send("menu ok");
        break;
    case Qt::Key_F7:
        m_target.send("menu cancel");
        break;
    case Qt::Key_F2:
        m_target.send("menu hide");
        m_menuMode = false;
        break;
    default:
        break;
    }
}

void VideoPlayer::nextParam()
{
    ++m_paramIndex;
    if (adjParam[m_paramIndex].name[0] == '\0')
        m_paramIndex = 0;
    // Both lines in one write, so the display is switched on before the text.
    m_target.send(QString("osd 1\nosd_show_text \"%1\"").arg(QLatin1String(adjParam[m_paramIndex].name)));
}

void VideoPlayer::toggleSlow()
{
    m_target.send(m_slow ? "speed_set -0.05" : "speed_set 1");
    m_target.send("mute");
    m_slow = !m_slow;
}

void VideoPlayer::adjust(int direction)
{
    const AdjParam &row = adjParam[m_paramIndex];
    OptionConfig cfg;
    if (row.kind == 1) {
        const Keys::Int key = propertyKey(row.command);
        const int v = readKey(cfg, key) + direction;
        if (v > PropertyHigh || v < PropertyLow)
            return;
        m_target.send(QString("%1 %2").arg(QLatin1String(row.command)).arg(direction * row.step));
        writeKey(cfg, key, v);
    } else if (row.kind == 0) {
        const int v = readKey(cfg, Keys::VideoVolume) + direction * VolumeStep;
        if (v > VolumeHigh || v < 0)
            return;
        SoundRoute::instance().setVolume(v);
        writeKey(cfg, Keys::VideoVolume, v);
        showVolume(v);
    }
}

void VideoPlayer::showVolume(int v)
{
    m_volumeText->showText(ChineseAndEnglish("Vol  ") + QString::number(v));
    m_overlayTimer->start();
}

QString VideoPlayer::overlayText() const
{
    return m_volumeText->isHidden() ? QString() : m_volumeText->text();
}

void VideoPlayer::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    switch (videoTapArea(pos.x(), pos.y())) {
    case VideoTap::QuitVideo:
        m_target.quitvideo();
        break;
    case VideoTap::Action:
        m_target.send(adjAction[m_actionIndex].command);
        break;
    case VideoTap::Quit:
        m_target.send("quit");
        break;
    case VideoTap::None:
        break;
    }
}

void VideoPlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    m_grabTries = 0;
    grabKeys();
}

void VideoPlayer::hideEvent(QHideEvent *event)
{
    if (windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
    QWidget::hideEvent(event);
}

// On X the player's window inside ours would get the keys under the
// pointer; holding the keyboard keeps them ours. The grab needs the window
// mapped, which comes a little after the show.
void VideoPlayer::grabKeys()
{
    if (!onX() || !isVisible() || !windowHandle())
        return;
    if (windowHandle()->setKeyboardGrabEnabled(true))
        return;
    if (++m_grabTries < 20)
        QTimer::singleShot(50, this, &VideoPlayer::grabKeys);
}

// The focus may leave for a moment (the window system's grab, the player's
// window being mapped inside ours); only a loss that lasts ends the video.
// The decision is made later, outside the focus change, because ending the
// video removes this surface.
void VideoPlayer::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (m_focusCheckPending)
        return;
    m_focusCheckPending = true;
    QTimer::singleShot(FocusGraceMs, this, &VideoPlayer::checkFocusLoss);
}

void VideoPlayer::checkFocusLoss()
{
    m_focusCheckPending = false;
    if (!isVisible() || hasFocus())
        return;
    if (onX() && xFocusInside(winId())) {
        // The player's own window took the focus: take it back.
        activateWindow();
        setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    // Stopping removes this surface: nothing of it is touched afterwards.
    const std::function<void()> stop = m_target.stop;
    stop();
}
