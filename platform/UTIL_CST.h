#pragma once

#include <QWidget>

class UTIL_PushButton;

// The soft-key bar: three keys in a row of defaultHeight() pixels. The
// framework's argument order is the middle key first, then the left and the
// right key: UTIL_CST(this, "OK", "CST_Menu", "CST_Exit") shows
// [menu] [OK] [exit]. An argument naming an icon (the "CST_..." names, or
// any icon RES_ICON_Reader finds) draws that icon; anything else is a text.
// An empty argument leaves its key blank and disabled.
class UTIL_CST : public QWidget
{
    Q_OBJECT
public:
    UTIL_CST(QWidget *parent, const QString &mid, const QString &left = QStringLiteral("CST_Menu"),
             const QString &right = QStringLiteral("CST_Exit"));

    UTIL_PushButton *getLeftBtn() const { return m_left; }
    UTIL_PushButton *getMidBtn() const { return m_mid; }
    UTIL_PushButton *getRightBtn() const { return m_right; }

    // Whether a soft-key argument names an icon rather than a text.
    static bool isIconName(const QString &arg);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UTIL_PushButton *makeKey(const QString &arg);

    UTIL_PushButton *m_left;
    UTIL_PushButton *m_mid;
    UTIL_PushButton *m_right;
};
