// What the user hears on a machine without an OSS mixer: the real player
// renders in real time into a FIFO that the test reads at the sample rate,
// and the test measures the levels of the tones it made. The window runs
// on the player's sound route.

#include "appfixture.h"

#include "engine/engine.h"
#include "files/myplaylist.h"
#include "panels/picview.h"
#include "sound/soundroute.h"

#include <QMouseEvent>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using appfixture::App;

namespace {

const char *const mplayerPath = "/usr/bin/mplayer";
constexpr int Rate = 44100;
constexpr double Pi = 3.14159265358979323846;

double bandCentre(int band)
{
    return 31.25 * std::pow(2.0, band);
}

// A 16-bit stereo WAV file: each channel the sum of its tones (frequency,
// peak amplitude as a fraction of full scale).
using Tones = std::vector<std::pair<double, double>>;
bool writeWav(const QString &path, double seconds, const Tones &left, const Tones &right)
{
    const quint32 frames = quint32(seconds * Rate);
    QByteArray data;
    data.resize(int(frames * 4));
    auto *out = reinterpret_cast<qint16 *>(data.data());
    for (quint32 i = 0; i < frames; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            double v = 0;
            for (const auto &[f, a] : ch == 0 ? left : right)
                v += a * std::sin(2 * Pi * f * i / Rate);
            out[2 * i + ch] = qint16(std::lround(v * 32767));
        }
    }
    QByteArray head("RIFF");
    const auto u32 = [&head](quint32 v) { head.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&head](quint16 v) { head.append(reinterpret_cast<const char *>(&v), 2); };
    u32(36 + data.size());
    head += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(Rate);
    u32(Rate * 4);
    u16(4);
    u16(16);
    head += "data";
    u32(data.size());
    return testutil::writeFile(path, head + data);
}

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Reads the player's output from the FIFO at the real sample rate, as a
// sound card would, and keeps each block with the time it arrived. Every
// player opens the FIFO afresh; the reader opens it again after each one.
class Listener
{
public:
    explicit Listener(const QString &fifo) : m_fifo(fifo.toLocal8Bit())
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Listener()
    {
        m_stop = true;
        // A few bytes release the reader waiting for the next player.
        const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            const char wake[4] = {};
            const ssize_t n = ::write(fd, wake, sizeof wake);
            Q_UNUSED(n);
            ::close(fd);
        }
        m_thread.join();
    }

    // The level of one channel in dBFS over the blocks that arrived in
    // [from, from + ms): the whole signal, or one frequency. Waits for the
    // blocks; a missing window is reported as NaN.
    double level(qint64 from, int ms, int channel, double frequency = 0)
    {
        if (!QTest::qWaitFor([&] { return lastArrival() >= from + ms; }, 15000))
            return std::nan("");
        std::vector<double> x;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Block &b : m_blocks) {
                if (b.at < from || b.at >= from + ms)
                    continue;
                for (size_t i = size_t(channel); i < b.samples.size(); i += 2)
                    x.push_back(b.samples[i] / 32768.0);
            }
        }
        if (x.size() < 100)
            return std::nan("");
        double power;
        if (frequency <= 0) {
            double sum = 0;
            for (double v : x)
                sum += v * v;
            power = sum / x.size();
        } else {
            // One frequency: the signal's part at it, with a Hann window so
            // the neighbouring tones an octave away do not leak in.
            double re = 0, im = 0, wsum = 0;
            const size_t n = x.size();
            for (size_t i = 0; i < n; ++i) {
                const double w = 0.5 - 0.5 * std::cos(2 * Pi * i / (n - 1));
                re += w * x[i] * std::cos(2 * Pi * frequency * i / Rate);
                im += w * x[i] * std::sin(2 * Pi * frequency * i / Rate);
                wsum += w;
            }
            const double amplitude = 2 * std::sqrt(re * re + im * im) / wsum;
            power = amplitude * amplitude / 2;
        }
        return 10 * std::log10(std::max(power, 1e-14));
    }
    qint64 lastArrival()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks.empty() ? 0 : m_blocks.back().at;
    }

private:
    struct Block
    {
        qint64 at;
        std::vector<qint16> samples;
    };

    void run()
    {
        // Held open for reading and writing, the FIFO never reports an end:
        // each player opens it, plays into it and closes it, and the reader
        // waits for the next. Its pipe is made small while still empty, so
        // what arrives was made a moment ago.
        const int fd = ::open(m_fifo.constData(), O_RDWR);
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETPIPE_SZ, 4096);
        using Clock = std::chrono::steady_clock;
        Clock::time_point start = Clock::now();
        qint64 frames = 0;
        std::vector<qint16> buf(Rate / 100 * 2);
        while (!m_stop) {
            const ssize_t n = ::read(fd, buf.data(), buf.size() * 2);
            if (n <= 0)
                break;
            Block b{nowMs(), std::vector<qint16>(buf.begin(), buf.begin() + n / 2)};
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_blocks.push_back(std::move(b));
            }
            frames += n / 4;
            Clock::time_point due = start + std::chrono::microseconds(frames * 1000000 / Rate);
            // After a pause between players the sound card starts afresh.
            if (Clock::now() - due > std::chrono::milliseconds(50)) {
                start = Clock::now() - std::chrono::microseconds(frames * 1000000 / Rate);
                due = Clock::now();
            }
            std::this_thread::sleep_until(due);
        }
        ::close(fd);
    }

    QByteArray m_fifo;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Block> m_blocks;
};

// A drag step is heard within Settle ms; levels are measured in a window
// of Window ms that starts Measure ms after a change, which leaves a loaded
// machine time to pass the change on.
constexpr int Settle = 300;
constexpr int Measure = 500;
constexpr int Window = 300;

} // namespace

class TestSoundHeard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void volume();
    void equalizerBands();
    void preamp();
    void dragWhilePlaying();
    void channels_data();
    void channels();
    void bassWhilePlaying();
    void effect3DWhilePlaying();

private:
    // Starts the song and waits for its sound; the time the sound came.
    qint64 play(const QString &song);
    // The level of a tone (or of everything) on one channel in the window
    // that starts Measure ms after now.
    double after(int channel, double frequency = 0);
    // The same for a window that starts at a given time.
    double at(qint64 from, int channel, double frequency)
    {
        return listener->level(from, Window, channel, frequency);
    }
    void setPanel(int slider, int value);

    QTemporaryDir mediaDir;
    QTemporaryDir home;
    QString fifo;
    std::unique_ptr<Listener> listener;
    std::unique_ptr<App> app;
    MainWindow *w = nullptr;
};

void TestSoundHeard::initTestCase()
{
    if (!QFileInfo::exists(mplayerPath))
        QSKIP("needs mplayer");
    Tones bands;
    for (int b = 0; b < 10; ++b)
        bands.push_back({bandCentre(b), 0.03});
    QVERIFY(writeWav(mediaDir.filePath("bands.wav"), 60, bands, bands));
    QVERIFY(writeWav(mediaDir.filePath("tone.wav"), 20, {{1000, 0.25}}, {{1000, 0.25}}));
    QVERIFY(writeWav(mediaDir.filePath("sides.wav"), 12, {{440, 0.25}}, {{2500, 0.25}}));

    // The player renders in 16-bit samples into the FIFO; no window.
    fifo = home.filePath("sound.fifo");
    QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QVERIFY(testutil::writeFile(home.filePath(".mplayer/config"),
                                "vo=null\nformat=s16le\nao=pcm:nowaveheader:file=" + fifo.toLocal8Bit()
                                    + "\n"));
    qputenv("HOME", home.path().toLocal8Bit());
    listener = std::make_unique<Listener>(fifo);
}

void TestSoundHeard::cleanupTestCase()
{
    listener.reset();
}

void TestSoundHeard::init()
{
    SoundRoute::force(SoundRoute::Kind::Player);
    app = std::make_unique<App>(QMap<QString, QString>{{"PATH", "media"}, {"volume", "80"}});
    QVERIFY(QFile::link(mplayerPath, app->dir.file("mplayer")));
    QVERIFY(QDir().mkpath(app->dir.file("media")));
    for (const char *song : {"bands.wav", "tone.wav", "sides.wav"})
        QVERIFY(QFile::link(mediaDir.filePath(song), app->dir.file(QString("media/") + song)));
}

void TestSoundHeard::cleanup()
{
    if (w) {
        w->engine->killPlayers();
        w = nullptr;
    }
    app.reset();
    SoundRoute::force(std::nullopt);
}

qint64 TestSoundHeard::play(const QString &song)
{
    w = app->open();
    for (int row = 0; row < w->playList->count(); ++row) {
        if (w->playList->itemPath(row).endsWith("/" + song))
            w->playList->setCurrentRow(row);
    }
    if (!w->playList->itemPath(w->playList->currentRow()).endsWith("/" + song))
        qWarning("no row for %s", qPrintable(song));
    const qint64 before = listener->lastArrival();
    w->sltPlay();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(listener->lastArrival() > before + 500, 15000); }();
    return listener->lastArrival();
}

double TestSoundHeard::after(int channel, double frequency)
{
    return listener->level(nowMs() + Measure, Window, channel, frequency);
}

void TestSoundHeard::setPanel(int slider, int value)
{
    // The panel's value is 84 - screen y in full-screen mode.
    picWidget *panel = w->equalizerPanel;
    const int x = picWidget::sliders[slider].knobX + 2;
    const int screenY = 84 - value;
    const QPointF local(x, screenY - panel->mapToGlobal(QPoint()).y());
    QMouseEvent e(QEvent::MouseMove, local, QPointF(panel->mapToGlobal(QPoint(x, 0)).x(), screenY),
                  Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &e);
}

void TestSoundHeard::volume()
{
    play("tone.wav");
    double last = -200;
    double at20 = 0;
    for (int v : {20, 40, 60, 80}) {
        w->setStoredVolume(v);
        const double level = after(0);
        QVERIFY2(level > last + 1, qPrintable(QString("%1 at %2 after %3").arg(level).arg(v).arg(last)));
        if (v == 20)
            at20 = level;
        last = level;
    }
    QVERIFY2(last - at20 >= 10, qPrintable(QString("80: %1, 20: %2").arg(last).arg(at20)));

    w->setStoredVolume(0);
    const double silent = after(0);
    QVERIFY2(silent < -60, qPrintable(QString::number(silent)));
    w->setStoredVolume(80);
    const double loud = after(0);
    QVERIFY2(loud > -30, qPrintable(QString::number(loud)));
    // The mute button: silence, and sound again.
    const QPoint mute(210, 310);
    for (bool silent : {true, false}) {
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, mute, w->mapToGlobal(mute), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        }
        const double level = after(1);
        QVERIFY2(silent ? level < -60 : level > -30, qPrintable(QString::number(level)));
    }
}

void TestSoundHeard::equalizerBands()
{
    play("bands.wav");
    const pid_t player = w->engine->childPid();
    for (int band = 0; band < 10; ++band) {
        const double f = bandCentre(band);
        const double away = bandCentre(band < 8 ? band + 2 : band - 2);
        qint64 t = nowMs() + Measure;
        const double own = at(t, 0, f);
        const double far = at(t, 0, away);
        setPanel(band + 1, 19);
        t = nowMs() + Measure;
        const double ownUp = at(t, 0, f) - own;
        const double farUp = at(t, 0, away) - far;
        setPanel(band + 1, -20);
        const double ownDown = after(0, bandCentre(band)) - own;
        setPanel(band + 1, 0);
        const QString report = QString("band %1: +19 gives %2 dB (two bands away %3), -20 gives %4")
                                   .arg(band).arg(ownUp).arg(farUp).arg(ownDown);
        QVERIFY2(std::abs(ownUp - 11.4) <= 1.5, qPrintable(report));
        // The player's top band reaches far down (it raises 4 kHz by 11 dB),
        // and its two lowest bands cut at most 6 and 10 dB at their centres.
        if (band < 9)
            QVERIFY2(farUp < ownUp / 2, qPrintable(report));
        if (band >= 2)
            QVERIFY2(std::abs(ownDown + 12) <= 1.5, qPrintable(report));
    }
    // All of it without a restart.
    QCOMPARE(w->engine->childPid(), player);
    QCOMPARE(w->engine->livePlayers(), 1);
}

void TestSoundHeard::preamp()
{
    play("bands.wav");
    double before[10];
    qint64 t = nowMs() + Measure;
    for (int band = 0; band < 10; ++band)
        before[band] = at(t, 0, bandCentre(band));
    setPanel(0, -20);
    t = nowMs() + Measure;
    // 31 Hz lies out of the filter's reach (see the bands).
    for (int band = 1; band < 10; ++band) {
        const double change = at(t, 0, bandCentre(band)) - before[band];
        QVERIFY2(std::abs(change + 12) <= 1.5,
                 qPrintable(QString("band %1: %2 dB").arg(band).arg(change)));
    }
}

void TestSoundHeard::dragWhilePlaying()
{
    play("tone.wav");
    const pid_t player = w->engine->childPid();
    // Band 5 is centred on 1 kHz: one drag step to the top. A machine busy
    // with other work can hold the player back for a moment, so the step is
    // tried up to three times; once heard within the time is enough.
    QString tries;
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
        if (attempt > 0) {
            setPanel(6, 0);
            QTest::qWait(Measure + Window);
        }
        const double before = at(nowMs(), 0, 1000);
        const qint64 step = nowMs();
        setPanel(6, 19);
        const double within = at(step + Settle, 0, 1000);
        heard = within - before > 9;
        tries += QString(" %1 -> %2;").arg(before).arg(within);
    }
    QVERIFY2(heard, qPrintable(tries));
    QCOMPARE(w->engine->childPid(), player);
    QCOMPARE(w->engine->livePlayers(), 1);
}

void TestSoundHeard::channels_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<double>("kept");
    QTest::addColumn<double>("dropped");
    QTest::addColumn<bool>("whilePlaying");
    QTest::addColumn<int>("earlier");   // chosen while playing before item; 0 none
    QTest::newRow("L Ch") << 5 << 440.0 << 2500.0 << false << 0;
    QTest::newRow("R Ch") << 6 << 2500.0 << 440.0 << false << 0;
    QTest::newRow("L Ch while playing") << 5 << 440.0 << 2500.0 << true << 0;
    QTest::newRow("L Ch, then R Ch while playing") << 6 << 2500.0 << 440.0 << true << 5;
}

void TestSoundHeard::channels()
{
    QFETCH(int, item);
    QFETCH(double, kept);
    QFETCH(double, dropped);
    QFETCH(bool, whilePlaying);
    QFETCH(int, earlier);
    if (whilePlaying) {
        play("sides.wav");
        if (earlier)
            w->selectMenurmpp(earlier);
        w->selectMenurmpp(item);
    } else {
        // The choice is made before the song starts, as in the menu.
        w = app->open();
        w->selectMenurmpp(item);
        w->engine->killPlayers();
        w = nullptr;
        play("sides.wav");
    }
    const qint64 t = nowMs() + Measure;
    for (int channel : {0, 1}) {
        const double keptLevel = at(t, channel, kept);
        const double droppedLevel = at(t, channel, dropped);
        const QString report = QString("channel %1: kept %2, dropped %3")
                                   .arg(channel).arg(keptLevel).arg(droppedLevel);
        QVERIFY2(keptLevel > -30, qPrintable(report));
        QVERIFY2(droppedLevel < -60, qPrintable(report));
    }
}

void TestSoundHeard::bassWhilePlaying()
{
    // The player's filter takes some of the middle down when its lowest
    // bands are raised; what is heard is the low end standing out.
    play("bands.wav");
    const auto lift = [this](qint64 t, int band) {
        return at(t, 0, bandCentre(band)) - at(t, 0, bandCentre(5));
    };
    qint64 t = nowMs() + Measure;
    const double before[2] = {lift(t, 0), lift(t, 1)};
    w->selectMenurmpp(4);
    t = nowMs() + Measure;
    for (int band : {0, 1}) {
        const double up = lift(t, band) - before[band];
        QVERIFY2(up > 4, qPrintable(QString("band %1 against 1 kHz: %2 dB").arg(band).arg(up)));
    }
}

void TestSoundHeard::effect3DWhilePlaying()
{
    // The wide-stereo effect puts each side's difference from the other
    // into it: the right channel's tone comes out on the left too.
    play("sides.wav");
    const double before = at(nowMs() + Measure, 0, 2500);
    QVERIFY2(before < -60, qPrintable(QString::number(before)));
    w->selectMenurmpp(3);
    const double after3D = at(nowMs() + Measure, 0, 2500);
    QVERIFY2(after3D > -30, qPrintable(QString::number(after3D)));
}

QTEST_MAIN(TestSoundHeard)
#include "tst_soundheard.moc"
