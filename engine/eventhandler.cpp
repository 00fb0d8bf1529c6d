#include "engine/eventhandler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace {

// Whether `later` lies on the road a key event takes after `earlier`: from
// the window to a widget inside it, or from a widget up to its parents.
bool deliveredAfter(const QObject *earlier, const QObject *later)
{
    if (!earlier || !later || earlier == later)
        return false;
    const QWidget *w = qobject_cast<const QWidget *>(later);
    if (!w)
        return false;
    if (qobject_cast<const QWindow *>(earlier))
        return w->window()->windowHandle() == earlier;
    const QWidget *from = qobject_cast<const QWidget *>(earlier);
    return from && w->isAncestorOf(from);
}

} // namespace

EventHandler::EventHandler(QWidget *parent)
    : QWidget(parent),
      m_timer(new QTimer(this))
{
    setObjectName("EventHandler");
    connect(m_timer, &QTimer::timeout, this, &EventHandler::sltTimerTimeout);
    qApp->installEventFilter(this);
}

EventHandler::~EventHandler()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool EventHandler::eventFilter(QObject *watched, QEvent *event)
{
    // The release of a held key goes to the window that is active next,
    // perhaps another program's: the hold ends when the active window goes,
    // or the key would repeat on and on.
    if (event->type() == QEvent::WindowDeactivate) {
        keyReleased();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;

    // The application sees one key event several times on its way (the
    // window, the focus widget, then its parents while it is ignored); it
    // counts once.
    if (event == m_lastEvent && event->type() == m_lastType && deliveredAfter(m_lastReceiver, watched)) {
        m_lastReceiver = watched;
        return m_swallow;
    }
    m_lastEvent = event;
    m_lastType = event->type();
    m_lastReceiver = watched;

    auto *key = static_cast<QKeyEvent *>(event);
    // The window system's own auto-repeat would run beside ours; the held
    // key repeats at our pace only.
    if (!key->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress)
            keyPressed(key->key());
        else
            keyReleased();
    }
    return m_swallow;
}

void EventHandler::keyPressed(int key)
{
    if (m_repeatState == -1)
        m_repeatState = 1;
    m_heldKey = key;
    m_timer->start(FirstRepeatMs);
    emit onKeyPress(key);
}

void EventHandler::keyReleased()
{
    m_heldKey = 0;
    m_timer->stop();
    m_repeatState = -1;
}

void EventHandler::sltTimerTimeout()
{
    if (m_heldKey == 0)
        return;
    if (m_repeatState != 0) {
        m_repeatState = 0;
        m_timer->setInterval(RepeatMs);
    }
    emit onKeyPress(m_heldKey);
}
