#pragma once
// The media controls' player interface: start, pause, stop, next and
// previous, seeking, the volume and what is playing. Each method is the
// main window's own entry point of the matching button or key; times on
// the bus are in microseconds, the window counts whole seconds.

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QVariantMap>

class MainWindow;
class Mpris;

class MprisPlayer : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate CONSTANT)
    Q_PROPERTY(double MaximumRate READ rate CONSTANT)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoNext)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canPause)
    Q_PROPERTY(bool CanControl READ canControl CONSTANT)

public:
    MprisPlayer(Mpris *parent, MainWindow *window);

    // "Playing", "Paused" or "Stopped".
    QString playbackStatus() const;
    // The player plays at its own speed only.
    double rate() const { return 1.0; }
    void setRate(double) {}
    bool shuffle() const;
    void setShuffle(bool on);
    QVariantMap metadata() const;
    // The stored volume, 0 to 80, as 0.0 to 1.0.
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    bool canGoNext() const;
    bool canPlay() const;
    // A player runs: it can be paused and moved in.
    bool canPause() const;
    bool canControl() const { return true; }

    // The item's id on the bus, from its row in the play list.
    QDBusObjectPath trackId() const;

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position);
    // Plays a file of the play list shown; anything else is refused.
    void OpenUri(const QString &uri);

    // The window's elapsed seconds jumped: Seeked with the new position.
    void announceSeek();

signals:
    void Seeked(qlonglong position);

private:
    bool running() const;

    Mpris *m_mpris;
    MainWindow *m_window;
};
