/*
 * Runs the cover from showing to unlocking. Show and hide events keep a count of visible locks
 * that isShown() reads without needing an instance. The two button slots form the only way out:
 * the first arms, the second stores the option and closes the dialog, which then deletes itself.
 */
#include "panels/mylock.h"

#include "lyrics/chistring.h"
#include "settings/keys.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>

namespace {

// Shared by all locks; each adds at most one, tracked by its m_counted.
int shownLocks = 0;

} // namespace

MYLOCK::MYLOCK(QWidget *parent, const char *name, bool modal, Qt::WindowFlags f)
    : ZBaseDialog(parent, name, modal, f),
      m_unlock(new QPushButton(ChineseAndEnglish("Unlock"), this)),
      m_back(new QPushButton(ChineseAndEnglish("Back  "), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_unlock->setGeometry(180, 290, 60, 30);
    m_back->setGeometry(0, 290, 60, 30);
    // Neither button may be pressed by a stray Return.
    m_unlock->setAutoDefault(false);
    m_back->setAutoDefault(false);
    connect(m_unlock, &QPushButton::clicked, this, &MYLOCK::openbut);
    connect(m_back, &QPushButton::clicked, this, &MYLOCK::openbut1);
}

MYLOCK::~MYLOCK()
{
    // For a lock destroyed while visible: the base destructor can no longer reach this class's
    // hideEvent, and the count would stay too high.
    if (m_counted)
        --shownLocks;
}

bool MYLOCK::isShown()
{
    return shownLocks > 0;
}

void MYLOCK::showEvent(QShowEvent *event)
{
    // A widget may get several show events in a row; the flag makes them count once.
    if (!m_counted) {
        m_counted = true;
        ++shownLocks;
    }
    ZBaseDialog::showEvent(event);
}

void MYLOCK::hideEvent(QHideEvent *event)
{
    if (m_counted) {
        m_counted = false;
        --shownLocks;
    }
    ZBaseDialog::hideEvent(event);
}

void MYLOCK::openbut()
{
    // Stays set for the rest of this lock's life; a new lock starts unarmed.
    unlockArmed = 1;
}

void MYLOCK::openbut1()
{
    if (!unlockArmed)
        return;
    {
        OptionConfig options;
        options.writeEntry(Keys::Bmylock.name, 1);
    }   // on disk before anyone hears that the lock has gone
    accept();
}

void MYLOCK::reject()
{
}

QString MYLOCK::picturePath()
{
    const OptionConfig options;
    const QString skin = readKey(options, Keys::Icons);
    // No skin stored: the main window then shows the default skin, and so
    // does the cover (rather than "/iphone.png" at the root).
    return (skin.isEmpty() ? QString::fromLatin1(Keys::DefaultSkin) : skin) + "/iphone.png";
}

QPoint MYLOCK::pictureOrigin(const QSize &picture)
{
    // A picture 200 wide starts at x 20; one 260 wide starts at -10 and loses 10 pixels on both
    // sides.
    return QPoint((240 - picture.width()) / 2, (320 - picture.height()) / 2);
}

void MYLOCK::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), Qt::blue);
    const QString path = picturePath();
    const QPixmap picture = path.isEmpty() ? QPixmap() : QPixmap(path);
    // With no readable picture the plain blue cover still does its work.
    if (!picture.isNull())
        p.drawPixmap(pictureOrigin(picture.size()), picture);
}
