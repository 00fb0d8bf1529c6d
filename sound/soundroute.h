#pragma once
// How sound is controlled, decided in one place: on the OSS mixer
// "/dev/mixer" where one can be opened (the phone), otherwise through the
// player we run, with its own software volume and audio filters (desktops,
// Linux phones, small boards). The route is chosen once at start and
// logged; the volume keys, the volume drag, the audio menu, the equalizer
// panel and the engine all ask this object. Tests force either route.
//
// On the player's route:
//   volume   "-softvol -volume V" at start, "volume V 1" on every change
//            (stored 0..80 onto the player's 0..100)
//   filters  "-af-add channels=..." (left or right channel on both
//            speakers), "-af-add equalizer=G0:..:G9", "-af-add extrastereo"
// The equalizer goes to the player on both routes, unless switched off.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

class SoundRoute : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Mixer, Player };

    // What shapes the sound of a start: the stored settings.
    struct State
    {
        Kind kind = Kind::Player;
        bool video = false;
        int volume = 0;             // stored, 0..80
        bool equalizerOn = true;    // "Equalizer"
        std::array<int, 11> panel{};   // preamp, then bands 0..9 (-20..19)
        bool bass = false;          // "Tsound"
        bool effect3D = false;      // "3Dsound"
        bool left = false;          // "Lstereo"
        bool right = false;         // "Rstereo"
    };
    using Gains = std::array<double, 10>;

    // The top of the stored volume, whose bottom is 0.
    static constexpr int VolumeMax = 80;
    // The stored volume 0..80 on the player's scale 0..100.
    static QString playerVolume(int stored);
    // The filter's ten gains in dB: a panel value v is v * 12 / 20 dB, the
    // preamp shifts every band centre alike, the bass boost adds 6 dB to the
    // two lowest bands on the player's route; all held within the filter's
    // +-12 dB. Without the equalizer only the bass boost remains.
    static Gains gains(const State &s);
    // Whether the player gets the equalizer filter at all: not when it
    // would leave every band as it is.
    static bool hasEqualizer(const State &s);
    // "G0:G1:...:G9".
    static QString gainText(const Gains &g);
    // The options a start of the player gets, in order; they go just before
    // the path.
    static QStringList arguments(const State &s);

    static SoundRoute &instance();

    // Probes the mixer, unless a test forced a route, and logs the choice.
    static void choose();
    // A test's choice, kept by every later choose(); none: probe again.
    static void force(std::optional<Kind> kind);
    Kind kind() const { return m_kind; }
    bool usesMixer() const { return m_kind == Kind::Mixer; }

    // Sends one command to the running player of ours; false when none
    // runs (nothing to tell: the next start carries the settings).
    using Sender = std::function<bool(const QString &command)>;
    void setSender(Sender sender) { m_sender = std::move(sender); }

    // The settings as stored now (the application folder is the current
    // folder).
    State state(bool video = false) const;
    // What the engine asks at every start of the player.
    QStringList startArguments(bool video);

    // The stored volume changed (keys, drag, the restore at a start).
    void setVolume(int stored);
    // The hardware's gain minus the volume written; 0 on the player's
    // route, where nobody else can change the player's own volume.
    int gainChange() const;
    // The audio menu's "3D" and "Bass", switched to on.
    void set3D(bool on);
    void setBass(bool on);
    // "L Ch" or "R Ch" switched: a song playing on the player's route hears
    // the stored choice at once (a video, and the mixer's route, at the next
    // start, as their options carry it).
    void channelsChanged();
    // An equalizer value changed: the running player hears it, with at
    // most one command per CommandInterval.
    void equalizerChanged();
    static constexpr int CommandInterval = 100;   // ms

    // The engine's calls into the mixer: on the player's route there is no
    // hardware to route.
    static int routingFix(int);
    static int bassFix(int v);

private:
    SoundRoute();
    static SoundRoute &object();
    bool send(const QString &command);
    void sendEqualizer();

    Kind m_kind = Kind::Player;
    bool m_chosen = false;
    Sender m_sender;
    QTimer m_equalizerTimer;
    QElapsedTimer m_lastEqualizer;
    bool m_filterRunning = false;   // the running player has the equalizer
    bool m_3DRunning = false;       // ... and the extrastereo filter
    bool m_songRunning = false;     // ... and plays a song, not a video
    bool m_channelRunning = false;  // ... and our channel choice filter
};
