#include "panels/picview.h"

#include "platform/imagefile.h"
#include "settings/keys.h"
#include "sound/soundroute.h"

#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

// Panel x positions: the preamp at the left edge, the bands every 18 pixels
// from 61. A column catches the pointer from one pixel left of its knob to
// eight pixels right of it (the preamp from 6 to 14).
const picWidget::Slider picWidget::sliders[11] = {
    {Keys::EqualizerPreamp.name, 4, 2, 6, 14},
    {Keys::EqualizerBand[0], 61, 59, 60, 69},
    {Keys::EqualizerBand[1], 79, 77, 78, 87},
    {Keys::EqualizerBand[2], 97, 95, 96, 105},
    {Keys::EqualizerBand[3], 115, 113, 114, 123},
    {Keys::EqualizerBand[4], 133, 131, 132, 141},
    {Keys::EqualizerBand[5], 151, 149, 150, 159},
    {Keys::EqualizerBand[6], 169, 167, 168, 177},
    {Keys::EqualizerBand[7], 187, 185, 186, 195},
    {Keys::EqualizerBand[8], 205, 203, 204, 213},
    {Keys::EqualizerBand[9], 223, 221, 222, 231},
};

picWidget::picWidget(QWidget *parent)
    : QFrame(parent),
      skinDir(QString::fromLatin1(Keys::DefaultSkin)),
      appDir(QDir::currentPath())
{
    // The panel is up at the window's first paint: its two pictures are read
    // now, by the PNG reader alone (detecting the format would load every
    // image plugin first). The strip is drawn only by a drag step, so it is
    // read once the first paint is done.
    m_background = imagefile::readPixmap(imagePath("EQ.png"));
    m_knob = imagefile::readPixmap(imagePath("EQpos.png"));
}

QString picWidget::imagePath(const char *name) const
{
    return appDir + "/" + skinDir + "/" + QLatin1String(name);
}

void picWidget::readStrip()
{
    if (m_stripRead)
        return;
    m_stripRead = true;
    m_strip = imagefile::readPixmap(imagePath("eqcontr.png"));
}

int picWidget::sliderAt(int x, int y)
{
    if (y < TopY || y > BottomY)
        return -1;
    for (int i = 0; i < int(std::size(sliders)); ++i) {
        if (x >= sliders[i].firstX && x <= sliders[i].lastX)
            return i;
    }
    return -1;
}

int picWidget::storedValue(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

QString picWidget::xmmsConfigPath() const
{
    return appDir + "/" + Keys::XmmsConfigFile;
}

void picWidget::paintEvent(QPaintEvent *)
{
    // Painting only reads: choosing a group the file lacks would create it
    // and write the file.
    Configfile xmms(xmmsConfigPath(), Configfile::FilePath);
    const bool stored = xmms.hasGroup(Keys::XmmsGroup);
    if (stored)
        xmms.setGroup(Keys::XmmsGroup);
    if (!m_stripRead)
        QTimer::singleShot(0, this, &picWidget::readStrip);
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);
    for (int i = 0; i < int(std::size(sliders)); ++i) {
        const Slider &s = sliders[i];
        if (i == m_dragSlider) {
            // A drag step erases the column and draws the knob under the
            // pointer, two pixels lower than a full paint puts that value.
            p.drawPixmap(s.stripX, StripY, m_strip);
            p.drawPixmap(s.knobX, m_dragY - 8, m_knob);
        } else {
            const int value = stored ? storedValue(xmms.readEntry(s.key)) : 0;
            p.drawPixmap(s.knobX, knobY(value), m_knob);
        }
    }
}

void picWidget::mouseMoveEvent(QMouseEvent *event)
{
    bool fullScreen;
    {
        Configfile options(appDir + "/" + Keys::MainFile, Configfile::FilePath);
        options.setGroup(Keys::OptionGroup);
        fullScreen = readKey(options, Keys::Bshowfull);
    }
    const int y = panelY(qRound(event->globalPosition().y()), fullScreen);
    const int slider = sliderAt(qRound(event->position().x()), y);
    if (slider < 0)
        return;
    const Slider &s = sliders[slider];
    readStrip();
    {
        Configfile xmms(xmmsConfigPath(), Configfile::FilePath);
        xmms.setGroup(Keys::XmmsGroup);
        xmms.writeEntry(s.key, valueAt(y));
    }   // written here when the value changed
    // The running player hears the step (coalesced by the sound route).
    SoundRoute::instance().equalizerChanged();

    // Redraw just this column now, with the knob where the pointer is.
    QRect column(s.stripX, StripY, m_strip.width(), m_strip.height());
    column |= QRect(s.knobX, y - 8, m_knob.width(), m_knob.height());
    m_dragSlider = slider;
    m_dragY = y;
    repaint(column);
    m_dragSlider = -1;
}
