/*
 * Answers bus calls and property reads straight from the main window and its engine; no playback
 * state is kept here, so a read shows the window as it is at that moment. Whether the engine runs
 * is tested before the window's playing flag, which tells playing from paused. Play, Pause and
 * PlayPause share one window slot, so the first two check the state before calling it. Seconds
 * become microseconds on the way out and are rounded back on the way in.
 */
#include "mpris/mprisplayer.h"

#include "app/mainwindow.h"
#include "engine/engine.h"
#include "files/myplaylist.h"
#include "mpris/mpris.h"
#include "platform/nativepath.h"
#include "settings/keys.h"
#include "sound/soundroute.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr qlonglong MicrosPerSecond = 1000000;
constexpr int VolumeMax = SoundRoute::VolumeMax;
// The play option menu's "Random" item.
constexpr int RandomItem = 3;

// Rounds to the nearest second, halves away from zero: 1500000 gives 2, -1500000 gives -2, and
// 400000 gives 0.
int toSeconds(qlonglong micros)
{
    return int(std::llround(double(micros) / MicrosPerSecond));
}

} // namespace

MprisPlayer::MprisPlayer(Mpris *parent, MainWindow *window)
    : QDBusAbstractAdaptor(parent), m_mpris(parent), m_window(window)
{
}

bool MprisPlayer::running() const
{
    return m_window->engine->isRunning();
}

QString MprisPlayer::playbackStatus() const
{
    // Tested first, so that a playing flag left set cannot show as "Playing" with no engine
    // running.
    if (!running())
        return QStringLiteral("Stopped");
    return m_window->playingNotPaused ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

bool MprisPlayer::shuffle() const
{
    const OptionConfig options;
    return readKey(options, Keys::Shuffle);
}

void MprisPlayer::setShuffle(bool on)
{
    // Through the menu item, so its check mark and the audio player's copy
    // of the choice follow.
    if (on != shuffle())
        m_window->selectMenuPmpp(RandomItem);
    // Called even when the choice already stood: only a real difference is sent, so a needless set
    // stays silent.
    m_mpris->changed();
}

QDBusObjectPath MprisPlayer::trackId() const
{
    // Row 4 gives "/org/tunedeck/track/4". The id names a place in the list and not a file, so it
    // may mean another item once the list changes.
    return QDBusObjectPath(QStringLiteral("/org/tunedeck/track/%1").arg(m_window->playingRow));
}

QVariantMap MprisPlayer::metadata() const
{
    if (m_window->playingFile.isEmpty())
        return {};
    QVariantMap data{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId())},
        {QStringLiteral("xesam:url"),
         // From the name's exact bytes: a GBK name stays that file's name.
         QStringLiteral("file://")
             + QString::fromLatin1(nativepath::toBytes(m_window->playingFile).toPercentEncoding("/"))},
        {QStringLiteral("xesam:title"), m_window->currentTrackTitle()},
    };
    if (!m_window->currentArtist().isEmpty())
        data.insert(QStringLiteral("xesam:artist"), QStringList{m_window->currentArtist()});
    // An unknown length is left out instead of being sent as 0. The value needs 64 bits: 3600
    // seconds are 3600000000 microseconds.
    if (m_window->trackLength > 0)
        data.insert(QStringLiteral("mpris:length"),
                    qlonglong(m_window->trackLength) * MicrosPerSecond);
    return data;
}

double MprisPlayer::volume() const
{
    return double(m_window->volume()) / VolumeMax;
}

void MprisPlayer::setVolume(double volume)
{
    // NaN would pass through the clamp unchanged, and rounding it gives no usable integer.
    if (std::isnan(volume))
        return;
    // Out-of-range values stop at the ends, so 1.7 stores 80. The steps are coarse: 0.33 times 80
    // is 26.4, stored as 26 and read back as 0.325.
    const int stored = int(std::lround(std::clamp(volume, 0.0, 1.0) * VolumeMax));
    if (stored != m_window->volume())
        m_window->setStoredVolume(stored);
}

qlonglong MprisPlayer::position() const
{
    if (!running())
        return 0;
    return qlonglong(std::max(m_window->elapsedSeconds, 0)) * MicrosPerSecond;
}

bool MprisPlayer::canGoNext() const
{
    // Also the answer for CanGoPrevious; the row being played does not matter.
    return m_window->playList->count() > 0;
}

bool MprisPlayer::canPlay() const
{
    // A running item can still be resumed after the list has become empty.
    return running() || m_window->playList->count() > 0;
}

bool MprisPlayer::canPause() const
{
    return running();
}

void MprisPlayer::Next()
{
    m_window->sltfwd();
}

void MprisPlayer::Previous()
{
    m_window->sltrew();
}

void MprisPlayer::Pause()
{
    // Without the test, a Pause sent to a paused or stopped player would start it.
    if (running() && m_window->playingNotPaused)
        m_window->sltbtn1();
}

void MprisPlayer::PlayPause()
{
    m_window->sltbtn1();
}

void MprisPlayer::Stop()
{
    m_window->stopButton();
}

void MprisPlayer::Play()
{
    // Starts a stopped player and resumes a paused one; one already playing is left alone, since
    // the slot would pause it.
    if (!running() || !m_window->playingNotPaused)
        m_window->sltbtn1();
}

void MprisPlayer::Seek(qlonglong offset)
{
    if (!running())
        return;
    const int seconds = toSeconds(offset);
    // Offsets under half a second round to nothing and are dropped.
    if (seconds == 0)
        return;
    // At 10 seconds an offset of -15 s gives -5, hence the start. At 195 of 200 seconds, +10 s
    // gives 205, hence the next item; exactly 200 is still a seek. With no known length there is
    // no upper limit here.
    const int target = m_window->elapsedSeconds + seconds;
    // Before the start means the start; past the end means the next item.
    if (target < 0)
        m_window->seekTo(0);
    else if (m_window->trackLength > 0 && target > m_window->trackLength)
        m_window->sltfwd();
    else
        m_window->seekBy(seconds);
}

void MprisPlayer::SetPosition(const QDBusObjectPath &track, qlonglong position)
{
    // A position meant for another item, or outside this one, is ignored.
    if (!running() || track != trackId() || position < 0)
        return;
    // Compared in microseconds, before rounding: in a 180-second item 180000000 is accepted and
    // 180000001 is not.
    if (m_window->trackLength > 0 && position > qlonglong(m_window->trackLength) * MicrosPerSecond)
        return;
    m_window->seekTo(toSeconds(position));
}

void MprisPlayer::OpenUri(const QString &uri)
{
    const QUrl url(uri);
    // Empty when the file does not exist. The test below needs that, as a missing file in the list
    // also gives an empty path and the two would compare equal.
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    MyPlayList *list = m_window->playList;
    int row = -1;
    if (url.isLocalFile() && !path.isEmpty()) {
        // Stops at the first match, so a file listed twice plays from its upper row.
        for (int r = 0; r < list->count() && row < 0; ++r) {
            // Both sides are canonical, so a symbolic link or a ".." in either path still matches.
            if (QFileInfo(list->itemPath(r)).canonicalFilePath() == path)
                row = r;
        }
    }
    if (row < 0) {
        m_mpris->refuseCall(QDBusError::NotSupported,
                       QStringLiteral("Only files of the play list shown can be opened"));
        return;
    }
    // As the centre key on another row: stop, highlight, start.
    m_window->stopButton();
    // The list is touched only once a row is known, so a refused address leaves the current item
    // playing.
    list->setCurrentRow(row);
    m_window->sltPlay();
}

void MprisPlayer::announceSeek()
{
    emit Seeked(position());
}
