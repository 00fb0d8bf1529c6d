#pragma once

#include <QPixmap>
#include <QPushButton>

// The framework's push button: an icon, a text or both, drawn in the
// player's look with a clear pressed state. defaultWidth() x defaultHeight()
// is one key of the soft-key row.
class UTIL_PushButton : public QPushButton
{
    Q_OBJECT
public:
    // A text button.
    UTIL_PushButton(QWidget *parent, const QString &text);
    // An icon button (icon by name from RES_ICON_Reader) with optional text.
    UTIL_PushButton(QWidget *parent, const QString &iconName, const QString &text);
    // An icon button from a pixmap.
    UTIL_PushButton(QWidget *parent, const QPixmap &icon, const QString &text = QString());

    static int defaultWidth() { return 80; }
    static int defaultHeight() { return 30; }

    void setPixmap(const QPixmap &pixmap);
    QPixmap pixmap() const { return m_pixmap; }
    QString iconName() const { return m_iconName; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
    QString m_iconName;
};
