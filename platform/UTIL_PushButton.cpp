/*
 * Draws a push button by itself: a rounded box, then an optional pixmap and an optional text
 * centred together as one group. The constructors differ in where the pixmap comes from, while
 * sizeHint() and paintEvent() both work from the current pixmap, text and font. A layout may give
 * the key less than its size hint, so painting has to cope with a label that does not fit.
 */
#include "platform/UTIL_PushButton.h"

#include "platform/RES_ICON_Reader.h"
#include "platform/theme.h"

#include <QFontInfo>
#include <QPainter>

namespace {

const int softIconSize = 20;

// drawnIcon() is asked only when getIcon() gives a null pixmap. An empty name gives a null pixmap
// too, which the rest of the class treats as no icon.
QPixmap iconByName(const QString &name)
{
    if (name.isEmpty())
        return QPixmap();
    const QPixmap pm = RES_ICON_Reader().getIcon(name, false);
    return pm.isNull() ? RES_ICON_Reader::drawnIcon(name, softIconSize) : pm;
}

} // namespace

UTIL_PushButton::UTIL_PushButton(QWidget *parent, const QString &text)
    : QPushButton(text, parent)
{
    setFocusPolicy(Qt::TabFocus);
}

UTIL_PushButton::UTIL_PushButton(QWidget *parent, const QString &iconName, const QString &text)
    : QPushButton(text, parent), m_pixmap(iconByName(iconName)), m_iconName(iconName)
{
    setFocusPolicy(Qt::TabFocus);
}

UTIL_PushButton::UTIL_PushButton(QWidget *parent, const QPixmap &icon, const QString &text)
    : QPushButton(text, parent), m_pixmap(icon)
{
    setFocusPolicy(Qt::TabFocus);
}

void UTIL_PushButton::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    // The size hint depends on the pixmap, so the layout has to measure the button again.
    updateGeometry();
    update();
}

QSize UTIL_PushButton::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    int w = 12;
    if (!m_pixmap.isNull())
        w += m_pixmap.width();
    if (!text().isEmpty())
        w += fm.horizontalAdvance(text()) + (m_pixmap.isNull() ? 0 : 4);
    const int h = qMax(fm.height(), m_pixmap.height()) + 8;
    return QSize(qMax(w, 28), qMax(h, defaultHeight() - 2));
}

void UTIL_PushButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const bool down = isDown() || isChecked();
    QColor fill = down ? theme::accentDark() : theme::raised();
    if (!isEnabled())
        fill = theme::surface();
    p.setPen(QPen(hasFocus() || isDefault() ? theme::accent() : theme::line(), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 5, 5);

    const QColor ink = !isEnabled() ? theme::dimText() : down ? Qt::white : theme::text();
    // A label wider than the key is set smaller rather than cut off.
    QFont f = font();
    const int room = width() - 6 - (m_pixmap.isNull() ? 0 : m_pixmap.width() + 4);
    // Each pass takes one pixel off until the text fits or the font is down to 8 pixels, so a very
    // long label can still be too wide. QFontInfo is asked because a font set in points reports -1
    // as its own pixelSize().
    while (!text().isEmpty() && QFontMetrics(f).horizontalAdvance(text()) > room
           && QFontInfo(f).pixelSize() > 8)
        f.setPixelSize(QFontInfo(f).pixelSize() - 1);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int textW = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int gap = (!m_pixmap.isNull() && textW) ? 4 : 0;
    const int total = (m_pixmap.isNull() ? 0 : m_pixmap.width()) + gap + textW;
    // In a key 80 wide, a 20 pixel icon and a 30 pixel text make a total of 54, so the icon starts
    // at 13 and the text at 37. A group that is too wide starts at 3.
    int x = qMax(3, (width() - total) / 2);
    if (!m_pixmap.isNull()) {
        p.drawPixmap(x, (height() - m_pixmap.height()) / 2, m_pixmap);
        x += m_pixmap.width() + gap;
    }
    if (textW) {
        p.setPen(ink);
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}
