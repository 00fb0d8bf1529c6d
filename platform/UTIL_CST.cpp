/*
 * Builds a bar of three keys from three strings and paints a plain background with a line along
 * its top edge. The constructor passes each string through makeKey(), which asks isIconName() what
 * kind of key to make, then lays the results out left, middle, right. The side keys have a fixed
 * width, so the middle key takes what is left.
 */
#include "platform/UTIL_CST.h"

#include "platform/RES_ICON_Reader.h"
#include "platform/UTIL_PushButton.h"
#include "platform/theme.h"

#include <QHBoxLayout>
#include <QPainter>

UTIL_CST::UTIL_CST(QWidget *parent, const QString &mid, const QString &left, const QString &right)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CST"));
    setFixedHeight(UTIL_PushButton::defaultHeight());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 0, 1, 0);
    row->setSpacing(1);
    m_left = makeKey(left);
    m_mid = makeKey(mid);
    m_right = makeKey(right);
    m_left->setObjectName(QStringLiteral("left"));
    m_mid->setObjectName(QStringLiteral("mid"));
    m_right->setObjectName(QStringLiteral("right"));
    m_left->setFixedWidth(UTIL_PushButton::defaultWidth() - 16);
    m_right->setFixedWidth(UTIL_PushButton::defaultWidth() - 16);
    row->addWidget(m_left);
    row->addWidget(m_mid, 1);
    row->addWidget(m_right);
}

bool UTIL_CST::isIconName(const QString &arg)
{
    // The prefix is tested first, so a CST_ name counts as an icon even when no icon file exists
    // for it.
    return arg.startsWith(QLatin1String("CST_")) || !RES_ICON_Reader::iconFile(arg).isEmpty();
}

UTIL_PushButton *UTIL_CST::makeKey(const QString &arg)
{
    UTIL_PushButton *b = isIconName(arg) ? new UTIL_PushButton(this, arg, QString())
                                         : new UTIL_PushButton(this, arg);
    // At 28 of the bar's 30 pixels the key sits one pixel down and leaves the line drawn by
    // paintEvent() uncovered.
    b->setFixedHeight(UTIL_PushButton::defaultHeight() - 2);
    b->setEnabled(!arg.isEmpty());
    // Soft keys answer taps and keys of their own; they never take the focus
    // from the page's fields.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void UTIL_CST::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), theme::surface());
    p.setPen(theme::line());
    p.drawLine(0, 0, width() - 1, 0);
}
