// Painting the window from the skin, and the switches between the three
// presentation modes.

#include "app/mainwindow.h"

#include "app/resume.h"

#include "files/myplaylist.h"
#include "engine/engine.h"
#include "lyrics/ezxlyric.h"
#include "panels/picview.h"
#include "settings/keys.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

MainWindow::Mode MainWindow::mode() const
{
    if (miniMode)
        return Mode::Mini;
    return windowedMode ? Mode::Windowed : Mode::FullScreen;
}

QWidget *MainWindow::upperPanel() const
{
    if (lyricShown && lyricView)
        return lyricView;
    return equalizerPanel;
}

void MainWindow::placePanels()
{
    const Mode m = mode();
    if (m == Mode::Mini) {
        if (lyricShown && lyricView)
            lyricView->setGeometry(skin::miniLyricRect());
        return;
    }
    if (QWidget *panel = upperPanel())
        panel->setGeometry(skin::upperPanelRect(layout, m));
    if (playList)
        playList->setGeometry(skin::playListRect(layout, m));
}

void MainWindow::paintSkin(QPainter &p)
{
    int volume;
    {
        OptionConfig options;
        volume = readKey(options, Keys::Volume);
    }
    const Mode m = mode();
    const bool running = engine && engine->isRunning();
    int count = 0;
    const skin::Layer *table = skin::layers(&count);
    for (int i = 0; i < count; ++i) {
        const skin::Layer &layer = table[i];
        if (!(layer.modes & skin::bit(m)))
            continue;
        const char *name = layer.image;
        if (layer.choice == skin::Choice::PlayOrPause)
            name = running ? "pause_up.png" : "play_up.png";
        else if (layer.choice == skin::Choice::SoundOnOrOff)
            name = soundOn ? "sound_ok.png" : "sound_no.png";
        const QPixmap &pixmap = m_images.pixmap(QString::fromLatin1(name));
        if (!pixmap.isNull())
            p.drawPixmap(skin::layerPosition(layer, layout, m, volume), pixmap);
    }
    // Until the first play, the remembered item's row shows where it resumes.
    if (!running && m != Mode::Mini && resumeTracker && playList) {
        const int length = resumeTracker->offeredLength(playList->pickedFile);
        if (length > 0)
            paintProgress(p, resumeTracker->offeredStart(), length);
    }
    placePanels();
    if (m == Mode::Mini)
        installMiniMask();
}

void MainWindow::installMiniMask()
{
    const QString name = QString::fromLatin1(skin::maskImage(lyricShown));
    const QBitmap &bitmap = m_images.mask(name);
    if (!windowMask || windowMask->cacheKey() != bitmap.cacheKey())
        windowMask = std::make_unique<QBitmap>(bitmap);
    const QRegion region = bitmap.isNull() ? QRegion(skin::fallbackMaskRect(lyricShown))
                                           : m_images.maskRegion(name);
    // Setting the same shape again would only cost the window system work.
    if (mask() != region)
        setMask(region);
}

void MainWindow::renderFull()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = size() * dpr;
    if (m_surface.size() != pixels) {
        m_surface = QPixmap(pixels);
        m_surface.setDevicePixelRatio(dpr);
    }
    m_surface.fill(palette().color(QPalette::Window));
    QPainter p(&m_surface);
    paintSkin(p);
    m_fullPaintPending = false;
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    if (m_fullPaintPending || m_surface.deviceIndependentSize().toSize() != size())
        renderFull();
    else
        placePanels();
    QPainter p(this);
    const qreal dpr = m_surface.devicePixelRatio();
    // One copy per rectangle of the region, each clipped to its rectangle:
    // within one rectangle the painter copies whole lines, while across a
    // region of several (the window less its children) it blends span by
    // span and hands the spans to a pool of threads, which it first starts.
    for (const QRect &r : event->region()) {
        p.setClipRect(r);
        p.drawPixmap(r, m_surface, QRectF(r.topLeft() * dpr, r.size() * dpr));
    }
    // The rest of the start follows once this paint, the children's
    // included, has reached the screen, and what was waiting by then (a
    // first touch, say) has been handled.
    if (!m_finishQueued) {
        m_finishQueued = true;
        QTimer::singleShot(0, this, [this] {
            QTimer::singleShot(0, this, &MainWindow::finishStart);
        });
    }
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    ZMainWidget::resizeEvent(event);
    repaintAll();
}

void MainWindow::showEvent(QShowEvent *event)
{
    ZMainWidget::showEvent(event);
    repaintAll();
}

void MainWindow::changeEvent(QEvent *event)
{
    ZMainWidget::changeEvent(event);
    // Coming back to the front after a page or a box closed: the window is
    // uncovered and painted afresh.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        repaintAll();
}

void MainWindow::repaintAll()
{
    // The children are placed before the paint as well: a paint computes
    // what it covers from where they stand when it begins.
    placePanels();
    m_fullPaintPending = true;
    update();
}

void MainWindow::drawOnWindow(const QRect &dirty, const std::function<void(QPainter &)> &draw)
{
    // What is drawn here lasts until the next full paint, so a full paint
    // that is still due happens first.
    if (m_fullPaintPending || m_surface.deviceIndependentSize().toSize() != size())
        renderFull();
    {
        QPainter p(&m_surface);
        draw(p);
    }
    update(dirty);
}

void MainWindow::drawSkinImage(const QString &name, int x, int y)
{
    // A copy: a full paint that is still due may look up other images first.
    const QPixmap pixmap = m_images.pixmap(name);
    if (pixmap.isNull())
        return;
    const QRect dirty(QPoint(x, y), pixmap.deviceIndependentSize().toSize());
    drawOnWindow(dirty, [&](QPainter &p) { p.drawPixmap(x, y, pixmap); });
}

void MainWindow::enterMiniMode()
{
    drawSkinImage(QStringLiteral("m_background.png"), 0, 0);
    if (lyricShown && lyricView)
        lyricView->setGeometry(skin::miniLyricRect());
    installMiniMask();
    miniMode = true;
}

void MainWindow::placeAt(const QPoint &topLeft)
{
    // The window's own area goes there, whatever frame a desktop adds.
    setGeometry(QRect(topLeft, size()));
}

void MainWindow::showfullscreen()
{
    if (windowedMode) {
        OptionConfig options;
        writeKey(options, Keys::Bshowfull, true);
        showFullScreen();
    }
    placeAt(QPoint(0, 0));
    if (miniMode) {
        clearMask();
        windowMask.reset();
        miniMode = false;
    }
    windowedMode = false;
    repaintAll();
}

void MainWindow::shownormal()
{
    {
        OptionConfig options;
        writeKey(options, Keys::Bshowfull, false);
    }
    showNormal();
    placeAt(QPoint(0, skin::WindowedShift));
    windowedMode = true;
    repaintAll();
}
