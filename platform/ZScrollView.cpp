/*
 * Scrolls over one plain widget whose size follows the controls placed on it. addChild() moves a
 * control into that widget and watches it through the event filter. A watched control that moves
 * or resizes, a removed child and a resize of the view all lead to updateContentsSize(), which
 * fits the widget around its controls but not below the minimum from resizeContents().
 */
#include "platform/ZScrollView.h"

#include <QEvent>
#include <QScrollBar>

ZScrollView::ZScrollView(QWidget *parent, const char *name, Qt::WindowFlags f)
    : QScrollArea(parent), m_contents(new QWidget)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (f)
        setWindowFlags(f);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_contents->setObjectName(QStringLiteral("contents"));
    setWidget(m_contents);
    setWidgetResizable(false);
    m_contents->installEventFilter(this);
    updateContentsSize();
}

void ZScrollView::addChild(QWidget *child, int x, int y)
{
    if (!child)
        return;
    if (child->parentWidget() != m_contents)
        child->setParent(m_contents);
    // Changing the parent hides a widget, so show() has to follow. Installing the same filter
    // again does not double it, which lets moveChild() reuse this function.
    child->move(x, y);
    child->installEventFilter(this);
    child->show();
    updateContentsSize();
}

void ZScrollView::resizeContents(int w, int h)
{
    m_minContents = QSize(w, h);
    updateContentsSize();
}

QSize ZScrollView::contentsSize() const
{
    return m_contents->size();
}

int ZScrollView::contentsX() const
{
    return horizontalScrollBar()->value();
}

int ZScrollView::contentsY() const
{
    return verticalScrollBar()->value();
}

void ZScrollView::setContentsPos(int x, int y)
{
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

bool ZScrollView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // updateContentsSize() resizes the contents widget itself, so reacting to that resize
        // would call it again from within.
        if (watched != m_contents)
            updateContentsSize();
        break;
    case QEvent::ChildRemoved:
        if (watched == m_contents)
            updateContentsSize();
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void ZScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updateContentsSize();
}

void ZScrollView::updateContentsSize()
{
    QRect bounds;
    for (QObject *o : m_contents->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // A child that is a window has its geometry in screen coordinates and takes no room in the
        // contents.
        if (w && !w->isWindow())
            bounds |= w->geometry();
    }
    // A little room below the last control, so it does not touch the edge.
    const int margin = bounds.isValid() ? 4 : 0;
    // A control of 100 x 30 at (10, 20) gives 110 x 54. With no controls, right() and bottom() are
    // -1, so the size starts from 0 x 0.
    const QSize size(qMax(bounds.right() + 1, m_minContents.width()),
               qMax(bounds.bottom() + 1 + margin, m_minContents.height()));
    if (m_contents->size() != size)
        m_contents->resize(size);
}
