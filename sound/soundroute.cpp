#include "sound/soundroute.h"

#include "engine/log.h"
#include "settings/keys.h"
#include "sound/sound.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr double MaxGain = 12.0;    // the player's equalizer takes -12..12 dB
constexpr double BassBoost = 6.0;   // on the two lowest bands
constexpr int BassBands = 2;

std::optional<SoundRoute::Kind> &forced()
{
    static std::optional<SoundRoute::Kind> k;
    return k;
}

// The player's ten-band filter, as it computes: band k is a resonator at
// 31.25 * 2^k Hz (bandwidth 1.2 times the centre), and the bands run one
// after another, each adding its gain times its band's part to the signal.
// So the bands' skirts multiply: ten equal cuts of 12 dB take 13 to 24 dB
// off the band centres, not 12. Modelled at 44.1 kHz.
class PlayerFilter
{
public:
    PlayerFilter()
    {
        const double pi = 3.14159265358979323846;
        constexpr double rate = 44100, q = 1.2;
        for (int k = 0; k < 10; ++k) {
            const double th = 2 * pi * 31.25 * std::pow(2.0, k) / rate;
            const double c = (1 - std::tan(th * q / 2)) / (1 + std::tan(th * q / 2));
            const double a0 = (1 + c) * std::cos(th), a1 = -c, b0 = (1 - c) / 2, b1 = -1.005;
            for (int j = 0; j < 10; ++j) {
                const std::complex<double> z1 =
                    std::polar(1.0, -2 * pi * 31.25 * std::pow(2.0, j) / rate);
                m_band[j][k] = b0 * (1.0 + b1 * z1 * z1) / (1.0 - a0 * z1 - a1 * z1 * z1);
            }
        }
    }
    // The change in dB at each band centre for the gains in dB.
    SoundRoute::Gains response(const SoundRoute::Gains &g) const
    {
        SoundRoute::Gains r{};
        for (int j = 0; j < 10; ++j) {
            for (int k = 0; k < 10; ++k)
                r[j] += 20 * std::log10(std::abs(1.0 + (std::pow(10.0, g[k] / 20) - 1) * m_band[j][k]));
        }
        return r;
    }
    // Gains that move every band centre by the same dB, as near as the
    // filter's range allows.
    SoundRoute::Gains even(double dB) const
    {
        SoundRoute::Gains g;
        g.fill(dB);
        for (int step = 0; step < 60; ++step) {
            const SoundRoute::Gains r = response(g);
            for (int k = 0; k < 10; ++k)
                g[k] = std::clamp(g[k] + 0.8 * (dB - r[k]), -MaxGain, MaxGain);
        }
        return g;
    }

private:
    std::complex<double> m_band[10][10];   // [centre][band]
};

const PlayerFilter &playerFilter()
{
    static const PlayerFilter f;
    return f;
}

// A gain as the player reads it: "7.2", "-12", "0", "-7.63".
QString number(double v)
{
    return QString::number(std::round(v * 100) / 100, 'g', 6);
}

// The channel choice: the left or the right channel on both speakers.
QString channelFilter(const SoundRoute::State &s)
{
    return QString::fromLatin1(s.left ? "channels=2:2:0:0:0:1" : "channels=2:2:1:0:1:1");
}

// Whether a start gets our channel choice filter: on the player's route,
// for a song (a video's channel choice is among its own options already).
bool hasChannelFilter(const SoundRoute::State &s)
{
    return s.kind == SoundRoute::Kind::Player && !s.video && (s.left || s.right);
}

// Whether a start gets the extrastereo filter.
bool hasExtraStereo(const SoundRoute::State &s)
{
    return s.kind == SoundRoute::Kind::Player && s.effect3D;
}

} // namespace

QString SoundRoute::playerVolume(int stored)
{
    // 100 is the top of the player's scale.
    return number(std::clamp(stored, 0, VolumeMax) * 100.0 / VolumeMax);
}

bool SoundRoute::hasEqualizer(const State &s)
{
    // A flat filter leaves the sound as it is and costs the player about a
    // fifth more time; a drag adds it to the running player when needed.
    const Gains g = gains(s);
    return std::any_of(g.begin(), g.end(), [](double dB) { return dB != 0; });
}

SoundRoute::Gains SoundRoute::gains(const State &s)
{
    Gains g{};
    // The preamp's share of each band: what moves every centre by it.
    Gains preamp{};
    if (s.equalizerOn && s.panel[0] != 0)
        preamp = playerFilter().even(s.panel[0] * 12.0 / 20.0);
    for (int band = 0; band < 10; ++band) {
        double dB = 0;
        if (s.equalizerOn)
            dB = preamp[band] + s.panel[band + 1] * 12.0 / 20.0;
        if (s.kind == Kind::Player && s.bass && band < BassBands)
            dB += BassBoost;
        g[band] = std::clamp(dB, -MaxGain, MaxGain);
    }
    return g;
}

QString SoundRoute::gainText(const Gains &g)
{
    QStringList parts;
    for (double v : g)
        parts << number(v);
    return parts.join(QLatin1Char(':'));
}

QStringList SoundRoute::arguments(const State &s)
{
    QStringList out;
    if (s.kind == Kind::Player)
        out << QStringLiteral("-softvol") << QStringLiteral("-volume") << playerVolume(s.volume);
    if (hasChannelFilter(s))
        out << QStringLiteral("-af-add") << channelFilter(s);
    if (hasEqualizer(s))
        out << QStringLiteral("-af-add") << QStringLiteral("equalizer=") + gainText(gains(s));
    if (hasExtraStereo(s))
        out << QStringLiteral("-af-add") << QStringLiteral("extrastereo");
    return out;
}

SoundRoute &SoundRoute::object()
{
    // Never destroyed: it outlives the application object it times on.
    static SoundRoute *route = new SoundRoute;
    return *route;
}

SoundRoute &SoundRoute::instance()
{
    SoundRoute &route = object();
    // A program part used without the main window (a test of it) gets the
    // route of the machine it runs on.
    if (!route.m_chosen)
        choose();
    return route;
}

SoundRoute::SoundRoute()
{
    m_equalizerTimer.setSingleShot(true);
    // A coarse timer may fire early, which would let more than one command
    // through in an interval.
    m_equalizerTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_equalizerTimer, &QTimer::timeout, this, &SoundRoute::sendEqualizer);
}

void SoundRoute::force(std::optional<Kind> kind)
{
    forced() = kind;
}

void SoundRoute::choose()
{
    SoundRoute &r = object();
    if (forced())
        r.m_kind = *forced();
    else
        r.m_kind = mixer_available() ? Kind::Mixer : Kind::Player;
    r.m_chosen = true;
    r.m_filterRunning = r.m_3DRunning = false;
    r.m_equalizerTimer.stop();
    tdlog::write(r.m_kind == Kind::Mixer
                     ? QStringLiteral("Sound: the OSS mixer /dev/mixer")
                     : QStringLiteral("Sound: the player's own volume and filters (no /dev/mixer)"));
}

SoundRoute::State SoundRoute::state(bool video) const
{
    State s;
    s.kind = m_kind;
    s.video = video;
    {
        const OptionConfig options;
        s.volume = readKey(options, Keys::Volume);
        s.equalizerOn = readKey(options, Keys::EqualizerOn);
        s.bass = readKey(options, Keys::Tsound);
        s.effect3D = readKey(options, Keys::Sound3D);
        s.left = readKey(options, Keys::Lstereo);
        s.right = readKey(options, Keys::Rstereo);
    }
    // Reading only: choosing a group the file lacks would write the file.
    Configfile xmms(QDir::currentPath() + "/" + Keys::XmmsConfigFile, Configfile::FilePath);
    if (xmms.hasGroup(Keys::XmmsGroup)) {
        xmms.setGroup(Keys::XmmsGroup);
        s.panel[0] = readKey(xmms, Keys::EqualizerPreamp);
        for (int band = 0; band < 10; ++band)
            s.panel[band + 1] = readKey(xmms, Keys::equalizerBand(band));
    }
    return s;
}

QStringList SoundRoute::startArguments(bool video)
{
    const State s = state(video);
    m_filterRunning = hasEqualizer(s);
    m_3DRunning = hasExtraStereo(s);
    m_songRunning = !video;
    m_channelRunning = hasChannelFilter(s);
    m_equalizerTimer.stop();
    return arguments(s);
}

bool SoundRoute::send(const QString &command)
{
    return m_sender && m_sender(command);
}

void SoundRoute::setVolume(int stored)
{
    if (usesMixer())
        oss_SetVolume(stored);
    else
        send(QStringLiteral("volume %1 1").arg(playerVolume(stored)));
}

int SoundRoute::gainChange() const
{
    return usesMixer() ? audio_volume_change() : 0;
}

void SoundRoute::set3D(bool on)
{
    if (usesMixer()) {
        ezx3DFixSound(on ? 1 : 0);
        return;
    }
    if (on == m_3DRunning)
        return;
    if (send(on ? QStringLiteral("af_add extrastereo") : QStringLiteral("af_del extrastereo")))
        m_3DRunning = on;
}

void SoundRoute::channelsChanged()
{
    if (usesMixer() || !m_songRunning)
        return;
    const State s = state();
    // "af_del channels" takes one channel filter out of the chain: ours,
    // since the options' own "channels=2" leaves the chain of a stereo song
    // where it has nothing to do. (A mono song sounds alike on both
    // speakers whichever of the two goes.) The new choice is appended.
    if (m_channelRunning) {
        if (!send(QStringLiteral("af_del channels")))
            return;
        m_channelRunning = false;
    }
    if ((s.left || s.right) && send(QStringLiteral("af_add ") + channelFilter(s)))
        m_channelRunning = true;
}

void SoundRoute::setBass(bool on)
{
    if (usesMixer()) {
        // The bass request takes 0 for on and any other value for off.
        ezxTDFixSound(on ? 0 : 60);
        return;
    }
    equalizerChanged();
}

void SoundRoute::equalizerChanged()
{
    // A command waiting for its turn will carry the newest values.
    if (m_equalizerTimer.isActive())
        return;
    const qint64 since = m_lastEqualizer.isValid() ? m_lastEqualizer.elapsed() : CommandInterval;
    if (since >= CommandInterval)
        sendEqualizer();
    else
        m_equalizerTimer.start(int(CommandInterval - since));
}

void SoundRoute::sendEqualizer()
{
    const State s = state();
    m_lastEqualizer.start();
    if (m_filterRunning) {
        // A running filter takes new gains without a restart.
        send(QStringLiteral("af_cmdline equalizer ") + gainText(gains(s)));
    } else if (hasEqualizer(s)) {
        // The player started without the filter (all flat, or the bass
        // boost switched on with the equalizer off): it gets one now.
        if (send(QStringLiteral("af_add equalizer=") + gainText(gains(s))))
            m_filterRunning = true;
    }
}

int SoundRoute::routingFix(int v)
{
    return instance().usesMixer() ? ezxFixSound(v) : 0;
}

int SoundRoute::bassFix(int v)
{
    return instance().usesMixer() ? ezxTDFixSound(v) : 0;
}
