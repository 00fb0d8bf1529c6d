// Start, pause, stop, next and previous, the end of an item, the elapsed
// time and the seeks.

#include "app/mainwindow.h"
#include "app/songlyrics.h"

#include "app/resume.h"

#include "engine/engine.h"
#include "engine/xmmsremote.h"
#include "files/myplaylist.h"
#include "lyrics/ezxlyric.h"
#include "panels/mylock.h"
#include "panels/picview.h"
#include "settings/keys.h"
#include "sound/soundroute.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <cstdlib>

namespace {

// An item whose player ran at least this long counts as started even
// without a start line (videos print none the window sees).
constexpr qint64 MinPlayMs = 3000;

// How long a stop waits for the audio player to end.
constexpr qint64 XmmsStopWaitMs = 1500;

QString tailOf(const QString &path)
{
    return path.right(3).toUpper();
}

} // namespace

void MainWindow::drawPlayButton(const char *image, const char *miniImage)
{
    if (miniMode)
        drawSkinImage(QString::fromLatin1(miniImage), 50, 0);
    else
        drawSkinImage(QString::fromLatin1(image), layout.play_upX, layout.play_upY - belowBarShift());
}

static void setRowIcon(MyPlayList *list, int row, const QPixmap &icon)
{
    if (QListWidgetItem *item = list->item(row))
        item->setIcon(QIcon(icon));
}

void MainWindow::sltPlay()
{
    // The row icons, and the play list's file the audio player reads.
    finishStart();
    const QString path = playList->pickedFile;
    if (path.isEmpty())
        return;
    // A start chosen by the user begins a new count of failed items.
    if (!m_autoAdvance)
        failedRows.clear();
    OptionConfig options;

    const int row = playList->currentRow();
    // After an item that never started the old row still shows the
    // playing icon; only one row is playing.
    if (playingRow != row)
        setRowIcon(playList, playingRow, rowIconIdle);
    setRowIcon(playList, row, rowIconPlaying);
    playingRow = currentRow = row;
    // The row goes to the audio player's configuration. That player reads
    // it as it starts, so with it in use the row is written first; for any
    // other player the save (flushed to the disk) waits until the player
    // runs, so that the next item follows the end of the last one at once.
    const bool xmmsReads = readKey(options, Keys::Enxmms);
    auto writePosition = [this] {
        Configfile xmms(appDir + "/" + Keys::XmmsConfigFile, Configfile::FilePath);
        xmms.setGroup(Keys::XmmsGroup);
        writeKey(xmms, Keys::PlaylistPosition, currentRow);
    };
    if (xmmsReads)
        writePosition();

    // The lyrics of an earlier item that never started (the player was
    // refused) belong to that item, not to this one. Closing them also
    // gives the back-light back to its timer before this item's lyrics
    // keep it on.
    if (lyricShown && lyricView)
        closeLyrics(false);

    const QString tail = tailOf(path);
    plsItem = tail == QLatin1String("PLS");
    const bool lyricType = tail == QLatin1String("MP3") || tail == QLatin1String("OGG")
                           || tail == QLatin1String("W4A")
                           // songs in MP4 boxes keep their lyrics in "\xa9lyr"
                           || tail == QLatin1String("M4A");
    // A lyric file beside the song, or else the lyrics in its tags.
    const SongLyrics lyrics = lyricType && readKey(options, Keys::Showlrc) ? findSongLyrics(path)
                                                                          : SongLyrics();
    if (lyrics.found()) {
        if (!readKey(options, Keys::Light))
            runShell("./lcdsleep 0");
        lyricView = new ezxLyricWidget(this);
        lyricView->setGeometry(skin::upperPanelRect(
            layout, windowedMode ? Mode::Windowed : Mode::FullScreen));
        equalizerPanel->hide();
        lyrics.loadInto(*lyricView);
        lyricView->show();
        lyricShown = true;
        // In mini mode the lyrics take their strip below the bar at once.
        if (miniMode) {
            placePanels();
            installMiniMask();
        }
    }

    // Every new player starts with its sound on: the mute button must not
    // go on showing "muted" (the next tap would then silence the sound).
    if (!soundOn) {
        soundOn = true;
        if (!miniMode)
            drawSkinImage(QStringLiteral("sound_ok.png"), layout.sound_noX,
                          layout.sound_noY - belowBarShift());
    }

    m_itemStarted = false;
    m_itemClock.start();
    playingFile = path;
    // The length is this item's once its player has answered (the next
    // progress update); the previous item's is no scale for a drag or a
    // length shown outside meanwhile, and a video never gives one.
    trackLength = 0;
    const bool offered = resumeTracker->offerOpen();
    resumeTracker->beginItem(path, playList->currentDir);
    engine->play(path);
    if (!xmmsReads)
        writePosition();
    // The names come after the start, off the way from one item to the next.
    {
        const songtags::Tags tags = playList->tagsOf(row);
        m_playingTitle = songtags::displayName(tags);
        if (m_playingTitle.isEmpty())
            m_playingTitle = FolderList::readableName(
                row >= 0 ? playList->itemName(row) : path.section(QLatin1Char('/'), -1));
        m_playingArtist = tags.artist;
        // Without tags the title is the file name less its extension.
        m_playingTrackTitle = !tags.title.isEmpty() ? tags.title
            : m_playingTitle.contains(QLatin1Char('.')) ? m_playingTitle.section(QLatin1Char('.'), 0, -2)
                                                        : m_playingTitle;
        if (lyricShown && lyricView)
            lyricView->setCaption(m_playingTitle);
    }
    // The count begins where the player does; a resumed item shows its
    // place at once, with the length remembered with it.
    elapsedSeconds = resumeTracker->startedAt();
    if (resumeTracker->seeksAfterStart())
        engine->seek(2, elapsedSeconds);
    if (elapsedSeconds > 0 && resumeTracker->current().length > 0) {
        const int length = resumeTracker->current().length;
        drawOnWindow(progressArea(), [&](QPainter &p) { paintProgress(p, elapsedSeconds, length); });
    } else if (offered) {
        repaintAll();   // the remembered place no longer shows
    }
    drawPlayButton("pause_up.png", "m_pause_dn.png");
    playingNotPaused = true;

    if (volumeRestorePending) {
        SoundRoute::instance().setVolume(
            skin::toInt(options.readEntry(QString::fromLatin1(Keys::VolumeName))));
        volumeRestorePending = false;
    }

    if (readKey(options, Keys::Lock) && Engine::isAudioFile(path)
        && readKey(options, Keys::Bmylock)) {
        auto *lock = new MYLOCK(this);
        lock->setGeometry(0, 0, 240, 320);
        lock->resize(240, 320);
        lock->showFullScreen();
        runShell("./lcdsleep 11");
        writeKey(options, Keys::Bmylock, false);
    }
    emit itemChanged();
    emit playbackStateChanged();
}

void MainWindow::sltPause()
{
    {
        OptionConfig options;
        if (readKey(options, Keys::Enxmms))
            runShell("./bin/xmms -u&");
        else
            engine->pause();
    }
    resumeTracker->capture();
    resumeTracker->save();
}

void MainWindow::sltbtn1()
{
    if (!engine->isRunning()) {
        sltPlay();
        return;
    }
    if (!playingNotPaused) {
        sltPause();
        secondTimer->start(1000);
        playingNotPaused = true;
        elapsedSeconds = pausedElapsed;
    } else {
        sltPause();
        secondTimer->stop();
        playingNotPaused = false;
        pausedElapsed = elapsedSeconds;
    }
    drawPlayButton("pause_up.png", "m_pause_dn.png");
    emit playbackStateChanged();
}

void MainWindow::closeLyrics(bool stopping)
{
    // The next start with lyrics makes a new view.
    lyricView->hide();
    lyricView->deleteLater();
    lyricView = nullptr;
    if (stopping)
        equalizerPanel->setGeometry(skin::upperPanelRect(
            layout, windowedMode ? Mode::Windowed : Mode::FullScreen));
    equalizerPanel->show();
    lyricShown = false;
    if (stopping)
        lyricOffset = 0;
    if (miniMode)
        installMiniMask();
    runShell("./lcdsleep -r");
}

void MainWindow::sltStop()
{
    // The place is taken before the count goes back to 0.
    resumeTracker->endItem();
    bool xmms;
    {
        OptionConfig options;
        xmms = readKey(options, Keys::Enxmms);
    }
    engine->stop();
    if (xmms) {
        // The audio player gets 1.5 seconds to go, in all: the time spent
        // ending our own players is part of it, so the window never stands
        // still for longer.
        QElapsedTimer waited;
        waited.start();
        xmms_remote_stop(0);
        // Only the audio players this program started are ended, never
        // another program's of the same name.
        engine->killPlayers();
        // Moving on from an item that ended by itself, with nothing of the
        // audio player left, there is nothing to wait for: the next item
        // follows at once.
        const bool gone = m_autoAdvance && engine->livePlayers() == 0
                && !xmmsplayer::isRunning(xmmsplayer::readRecord());
        const qint64 left = XmmsStopWaitMs - waited.elapsed();
        if (left > 0 && !gone)
            QThread::msleep(left);
    }
    secondTimer->stop();
    elapsedSeconds = 0;
    if (lyricShown && lyricView)
        closeLyrics(true);
    resumeTracker->save();

    if (miniMode) {
        drawSkinImage(QStringLiteral("m_play_up.png"), 50, 0);
    } else {
        const int shift = belowBarShift();
        drawSkinImage(QStringLiteral("play_position_bar.png"), layout.play_position_barX,
                      layout.play_position_barY - shift);
        drawSkinImage(QStringLiteral("play_up.png"), layout.play_upX, layout.play_upY - shift);
        drawSkinImage(QStringLiteral("play_position_0.png"), 2, layout.play_position_barY - shift);
    }
    setRowIcon(playList, playingRow, rowIconIdle);
    emit playbackStateChanged();
}

void MainWindow::step(int direction)
{
    if (plsItem) {
        // Inside a PLS list the player moves by itself.
        engine->send(QStringLiteral("pt_step %1").arg(direction));
        secondTimer->stop();
        elapsedSeconds = 0;
        return;
    }
    sltStop();
    sltProgress(0);

    bool shuffle;
    {
        OptionConfig options;
        shuffle = readKey(options, Keys::Shuffle);
    }
    const int rows = playList->count();
    int row;
    if (shuffle) {
        row = rows > 0 ? std::rand() % rows : 0;
    } else {
        row = currentRow + direction;
        if (direction > 0 && row >= rows)
            row = 0;
        if (row < 0) {
            // Before the first row: a further previous stays there, and the
            // next one starts the first row.
            currentRow = -1;
            return;
        }
    }
    playList->setCurrentRow(row);
    sltPlay();
}

void MainWindow::sltfwd()
{
    step(1);
}

void MainWindow::sltrew()
{
    step(-1);
}

void MainWindow::sltEngineQuit()
{
    // A video gives no ontimeout, so the engine is asked whether its player
    // began; a short clip that played through is not a failed start.
    const bool started = m_itemStarted || engine->playbackBegan()
            || m_itemClock.elapsed() >= MinPlayMs;
    if (lyricShown && lyricView)
        closeLyrics(false);
    secondTimer->stop();
    elapsedSeconds = 0;
    // The player has gone: stopped, unless the next item starts below.
    emit playbackStateChanged();
    sltProgress(0);

    if (!plsItem) {
        if (started)
            failedRows.clear();
        else
            failedRows.insert(playingRow);
        // Every row failed one after another: moving on would only start
        // a failing player every second, for ever.
        if (failedRows.size() >= playList->count()) {
            failedRows.clear();
            qWarning("tunedeck: no item of the play list could be started");
            sltStop();
            return;
        }
    }
    m_autoAdvance = true;
    sltfwd();
    m_autoAdvance = false;
}

void MainWindow::sltRestoreGUI()
{
    show();
    sltStop();
}

void MainWindow::slttimeout()
{
    m_itemStarted = true;
    failedRows.clear();
    elapsedSeconds = resumeTracker->startedAt();
    secondTimer->start(1000);
}

void MainWindow::sltpts()
{
    ++elapsedSeconds;
    sltProgress(elapsedSeconds);
}

QString MainWindow::elapsedText(int s, int length)
{
    const QString total = QStringLiteral("%1:%2").arg(length / 60).arg(length % 60);
    if (s < 60)
        return QStringLiteral("00:%1/").arg(s) + total;
    return QStringLiteral("%1:%2/").arg(s / 60).arg(s % 60) + total;
}

void MainWindow::sltProgress(int s)
{
    OptionConfig options;
    if (SoundRoute::instance().gainChange() != 0) {
        // Someone else set the gain (a call, another program): stop, and
        // write the stored volume again at the next start.
        sltStop();
        volumeRestorePending = true;
    }
    shownLength = readKey(options, Keys::Enxmms) ? 480 : engine->getLength();
    if (shownLength == 0)
        return;
    if (s > shownLength)
        s = 0;
    const bool lengthChanged = trackLength != shownLength;
    trackLength = shownLength;
    if (lengthChanged)
        emit itemChanged();

    if (lyricShown && lyricView) {
        const int t = s + lyricOffset;
        lyricView->seekTo(t / 60, t % 60);
    }

    drawOnWindow(progressArea(), [&](QPainter &p) { paintProgress(p, s, shownLength); });
    if (miniMode)
        drawSkinImage(QStringLiteral("m_pause_dn.png"), 50, 0);
}

namespace {

// The time image, the time text and the position bar with its knob, in the
// window's coordinates.
struct ProgressPlaces
{
    QPoint timeAt;
    QRect textBox;
    QPoint barAt;
};

ProgressPlaces progressPlaces(const SkinLayout &layout, bool miniMode, int shift)
{
    return {miniMode ? QPoint(120, 0) : QPoint(layout.timeX, layout.timeY),
            miniMode ? QRect(122, 0, 50, 22) : QRect(layout.timetextX, layout.timetextY, 50, 22),
            QPoint(layout.play_position_barX, layout.play_position_barY - shift)};
}

} // namespace

QRect MainWindow::progressArea()
{
    const ProgressPlaces at = progressPlaces(layout, miniMode, belowBarShift());
    const auto sizeOf = [this](const char *name) {
        return m_images.pixmap(QString::fromLatin1(name)).deviceIndependentSize().toSize();
    };
    // The knob goes anywhere on the bar's row, from x 0.
    const QSize bar = sizeOf("play_position_bar.png");
    const QSize knob = sizeOf("play_position_0.png");
    return QRect(at.timeAt, sizeOf("time.png")) | at.textBox
           | QRect(0, at.barAt.y(), at.barAt.x() + qMax(bar.width(), layout.play_position_barX1),
                   qMax(bar.height(), knob.height()));
}

void MainWindow::paintProgress(QPainter &p, int s, int length)
{
    const ProgressPlaces at = progressPlaces(layout, miniMode, belowBarShift());
    p.save();
    p.drawPixmap(at.timeAt, m_images.pixmap(QStringLiteral("time.png")));
    QFont font = p.font();
    font.setPixelSize(9);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(QColor(0, 255, 0));
    p.drawText(at.textBox, Qt::AlignCenter, elapsedText(s, length));
    p.restore();

    p.drawPixmap(at.barAt, m_images.pixmap(QStringLiteral("play_position_bar.png")));
    const int knobX = ((layout.play_position_barX1 - layout.play_position_barX) - 15) * s / length;
    p.drawPixmap(knobX, at.barAt.y(), m_images.pixmap(QStringLiteral("play_position_0.png")));
}

void MainWindow::timeout()
{
    if (seekPending) {
        engine->seek(2, seekTarget);
        seekPending = false;
        elapsedSeconds = seekTarget;
        emit positionJumped();
    }
    seekTimer->stop();
}

void MainWindow::seekBy(int seconds)
{
    engine->seek(0, seconds);
    elapsedSeconds += seconds;
    emit positionJumped();
}

void MainWindow::seekTo(int seconds)
{
    seekTarget = seconds;
    seekPending = true;
    timeout();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The application's quit closes its windows too: then the quit path has
    // run already.
    if (!quitting)
        sltQuit();
    event->accept();
}
