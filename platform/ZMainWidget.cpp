/*
 * Places a page at explicit screen positions and stacks its two parts, content above soft keys, in
 * a layout made on demand. The positions come from screenRect(), which limits the phone's size to
 * the host screen. showFullScreen() remembers the geometry of a visible page and showNormal() puts
 * it back, with m_fullScreen telling the two states apart. A wallpaper, when switched on, is
 * stretched over the page behind its children.
 */
#include "platform/ZMainWidget.h"

#include "platform/QWallpaper.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Height of the phone's status bar, which a normal window stays below.
const int statusBarHeight = 46;
const QSize phoneSize(240, 320);

QRect hostScreen()
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(QPoint(0, 0), phoneSize);
}

} // namespace

QRect ZMainWidget::screenRect()
{
    const QRect host = hostScreen();
    return QRect(host.topLeft(), phoneSize.boundedTo(host.size()));
}

void ZMainWidget::showOnWholeScreen(QWidget *w)
{
    // Without a window manager the full-screen request alone moves nothing,
    // so the geometry is always set as well.
    const QRect phone = screenRect();
    // Set before the window appears and again at the end, since showing it or changing its state
    // can move or resize it.
    w->setGeometry(phone);
    if (hostScreen().size() == phone.size()) {
        w->QWidget::showFullScreen();
    } else {
        w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
        w->show();
    }
    w->setGeometry(phone);
}

ZMainWidget::ZMainWidget(bool editMode, QWidget *parent, const char *name, Qt::WindowFlags f)
    : QWidget(parent, f | Qt::Window), m_editMode(editMode)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setAutoFillBackground(true);
    setGeometry(screenRect());
    m_normalGeometry = defaultNormalGeometry();
}

QRect ZMainWidget::defaultNormalGeometry()
{
    const QRect s = screenRect();
    // On a 240 x 320 screen at (0, 0) this is 240 x 274 at (0, 46).
    return QRect(s.x(), s.y() + statusBarHeight, s.width(), s.height() - statusBarHeight);
}

QVBoxLayout *ZMainWidget::ensureLayout()
{
    // Created on first use: a page that paints itself and places its own
    // children keeps full control of its geometry.
    if (!m_layout) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
    }
    return m_layout;
}

void ZMainWidget::setContentWidget(QWidget *content)
{
    // Setting the same widget again has to stop here, or the widget would be deleted while still
    // in use.
    if (content == m_content)
        return;
    QVBoxLayout *l = ensureLayout();
    if (m_content) {
        l->removeWidget(m_content);
        m_content->hide();
        // The deletion waits for the event loop, so a widget can be replaced from a handler of its
        // own signal.
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        // Index 0 keeps the content above the bar whichever of the two is set first, and stretch 1
        // gives it the height the bar leaves.
        l->insertWidget(0, content, 1);
        content->show();
    }
}

void ZMainWidget::setCSTWidget(QWidget *cst)
{
    if (cst == m_cst)
        return;
    QVBoxLayout *l = ensureLayout();
    if (m_cst) {
        l->removeWidget(m_cst);
        m_cst->hide();
        m_cst->deleteLater();
    }
    m_cst = cst;
    if (cst) {
        cst->setParent(this);
        l->addWidget(cst, 0);
        cst->show();
    }
}

void ZMainWidget::showFullScreen()
{
    // A second call while already full must not store the full-screen geometry, or showNormal()
    // would have nothing else to return to.
    if (!m_fullScreen && isVisible())
        m_normalGeometry = geometry();
    m_fullScreen = true;
    showOnWholeScreen(this);
}

void ZMainWidget::showNormal()
{
    const bool wasFull = m_fullScreen;
    m_fullScreen = false;
    QWidget::showNormal();
    if (wasFull)
        setGeometry(m_normalGeometry);
}

void ZMainWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const QPixmap wall = QWallpaper::appWallpaper();
    if (QWallpaper::appWallpaperMode() != 0 && !wall.isNull()) {
        QPainter p(this);
        p.drawPixmap(rect(), wall);
    }
}
