#pragma once
// The screen lock: a full-screen blue cover with the skin's lock picture,
// put over everything when an audio track starts with the lock option on,
// so that touches in a pocket do nothing. It goes away only after "Unlock"
// and then "Back  "; leaving it arms the lock for the next track.
//
//   locked --"Unlock"--> armed --"Back  "--> closed ("Bmylock" written 1)
//   ("Back  " while locked does nothing)

#include "platform/ZBaseDialog.h"

class QPushButton;

class MYLOCK : public ZBaseDialog
{
    Q_OBJECT

public:
    // A closed lock deletes itself.
    explicit MYLOCK(QWidget *parent, const char *name = nullptr, bool modal = false,
                    Qt::WindowFlags f = {});
    ~MYLOCK() override;

    // Whether a lock is on the screen now.
    static bool isShown();

    // The picture drawn on the cover, centred on a 240 x 320 screen.
    static QString picturePath();
    static QPoint pictureOrigin(const QSize &picture);

    bool isArmed() const { return unlockArmed != 0; }
    QPushButton *unlockButton() const { return m_unlock; }
    QPushButton *backButton() const { return m_back; }

public slots:
    void openbut();
    void openbut1();
    // Only "Unlock" and then "Back  " take the cover away: Escape and a
    // request to close the window do nothing.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int unlockArmed = 0;
    bool m_counted = false;
    QPushButton *m_unlock;
    QPushButton *m_back;
};
