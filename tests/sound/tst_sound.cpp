// The mixer requests and values, checked against a scripted device.

#include <QMap>
#include <QStringList>
#include <QTemporaryFile>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include "sound/sound.h"

namespace {

// What the scripted device answers to one request: the call's result and,
// for reads, the value it puts into the argument.
struct Answer
{
    // The defaults describe a request that succeeds and leaves its argument alone. A request
    // without a scripted answer gets exactly this.
    int result = 0;
    bool fills = false;
    int value = 0;
};

using Answers = QMap<unsigned long, Answer>;

// State shared by the fake device functions and the tests: a test fills in the answers first, the
// code under test runs, and the recorded calls are compared afterwards.
struct Script
{
    bool missing = false;              // no device at all
    Answers answers;
    QStringList calls;                 // what the functions asked for
    int openFds = 0;
};

// MixerDevice takes plain function pointers, which can't carry an object along, so the script is a
// global that init() replaces before each row.
Script script;

const char *accessName(int flags)
{
    // The access mode is masked out, so that further flags such as O_CLOEXEC don't disturb the
    // comparison.
    switch (flags & O_ACCMODE) {
    case O_RDONLY: return "ro";
    case O_WRONLY: return "wo";
    default: return "rw";
    }
}

int fakeOpen(const char *path, int flags)
{
    script.calls << QString("open %1 %2").arg(path, accessName(flags));
    // No expected list contains this extra entry, so leaving out the flag fails the tests that
    // compare the calls. Without it the descriptor would be passed on to programs started by exec.
    if (!(flags & O_CLOEXEC))
        script.calls << "without close-on-exec";
    // A failed open is still recorded, but it doesn't raise the count of open descriptors, since
    // there is nothing to close.
    if (script.missing) {
        errno = ENOENT;
        return -1;
    }
    ++script.openFds;
    // A fixed number that the expected lists repeat, as in "ioctl 42" and "close 42", which shows
    // that the opened descriptor is the one used and closed.
    return 42;
}

int fakeIoctl(int fd, unsigned long request, int *arg)
{
    // The argument is recorded before an answer can overwrite it, so the entry shows what the
    // caller passed in. The request is written as eight hexadecimal digits.
    script.calls << QString("ioctl %1 %2 %3").arg(fd).arg(request, 8, 16, QChar('0')).arg(*arg);
    const Answer a = script.answers.value(request);
    if (a.fills)
        *arg = a.value;
    // errno is set as a real ioctl would do it, so the message printed by the caller has a reason
    // to append.
    if (a.result < 0)
        errno = EINVAL;
    return a.result;
}

int fakeClose(int fd)
{
    script.calls << QString("close %1").arg(fd);
    --script.openFds;
    return 0;
}

const MixerDevice scripted = {fakeOpen, fakeIoctl, fakeClose};

// Standard error of the calls made inside run().
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        // Text buffered earlier must go to the real standard error and not into the capture.
        fflush(stderr);
        m_saved = dup(2);
        dup2(m_file.handle(), 2);
    }
    // A failed QCOMPARE returns from the test at once; restoring here gives standard error back in
    // that case too.
    ~StderrCapture() { restore(); }
    QString text()
    {
        // Reading ends the capture: the restore flushes the last text into the file, and later
        // output goes to the real standard error again.
        restore();
        // The redirected descriptor shares its file offset with m_file, so after the writes it
        // stands at the end and has to go back to the start.
        m_file.seek(0);
        return QString::fromLocal8Bit(m_file.readAll());
    }

private:
    void restore()
    {
        // The value -1 marks a capture that has already ended, so the destructor does nothing
        // after text() has restored the descriptor.
        if (m_saved >= 0) {
            fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
        }
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

Answer reads(int value) { return {0, true, value}; }
Answer fails() { return {-1, false, 0}; }


} // namespace

// Lets a data column hold an Answer and QFETCH take it out again. The macro has to stand outside
// every namespace.
Q_DECLARE_METATYPE(Answer)

class TestSound : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Besides the script, the sound code's own globals are reset: def_volume of -1 means that
        // no volume was written yet, mfd of -1 that no mixer is held open.
        script = Script();
        def_volume = -1;
        mfd = -1;
        setMixerDevice(&scripted);
    }
    void cleanup()
    {
        QCOMPARE(script.openFds, 0);   // no descriptor stays open between calls
        QCOMPARE(mfd, -1);
        setMixerDevice(nullptr);
    }

    void setVolume_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("defVolume");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("message");

        const QString open = "open /dev/mixer rw";
        // The argument is still 0 here because the entry is made before the device fills in its
        // mask.
        const QString mask = "ioctl 42 80044dfe 0";
        const QString close = "close 42";
        QTest::newRow("45 written unchanged")
            << 45 << Answers{{0x80044dfeUL, reads(1)}} << 0 << 45
            << QStringList{open, mask, "ioctl 42 c0044d00 45", close} << QString();
        // The mask 0x7fff has bit 0 set, the bit for the master volume, so 80 is written as it is.
        // The lower end, 0, is covered by the next row.
        QTest::newRow("0 and 80 are the ends of the range")
            << 80 << Answers{{0x80044dfeUL, reads(0x7fff)}} << 0 << 80
            << QStringList{open, mask, "ioctl 42 c0044d00 80", close} << QString();
        // If the mask can't be read, the write goes ahead as though the control were there, and no
        // message is expected.
        QTest::newRow("mask unreadable counts as every control")
            << 0 << Answers{{0x80044dfeUL, fails()}} << 0 << 0
            << QStringList{open, mask, "ioctl 42 c0044d00 0", close} << QString();
        // The part above 16 bits, 0x10000, moved down by 8 is 0x100. That bit is already set in
        // 0x2345, so the device gets 0x2345, 9029 in decimal, while def_volume keeps the full
        // 0x12345.
        QTest::newRow("bits above 16 are moved down by 8")
            << 0x12345 << Answers{{0x80044dfeUL, reads(1)}} << 0 << 0x12345
            << QStringList{open, mask, QString("ioctl 42 c0044d00 %1").arg(0x100 | 0x2345), close}
            << QString();
        // Bit 0 is clear in 0xfffe, so no write follows the mask. The call returns -1 and
        // def_volume stays at its initial -1.
        QTest::newRow("no master volume")
            << 45 << Answers{{0x80044dfeUL, reads(0xfffe)}} << -1 << -1
            << QStringList{open, mask, close} << "Unable to open mixer device 2.";
        // The call reports failure, yet def_volume becomes 30: it holds the volume requested, not
        // one the device has confirmed.
        QTest::newRow("write refused keeps the volume asked for")
            << 30
            << Answers{{0x80044dfeUL, reads(1)}, {0xc0044d00UL, fails()}}
            << -1 << 30 << QStringList{open, mask, "ioctl 42 c0044d00 30", close}
            << "Unable to open mixer device 3.";
    }
    void setVolume()
    {
        QFETCH(int, volume);
        QFETCH(Answers, answers);
        QFETCH(int, result);
        QFETCH(int, defVolume);
        QFETCH(QStringList, calls);
        QFETCH(QString, message);

        script.answers = answers;
        StderrCapture err;
        QCOMPARE(oss_SetVolume(volume), result);
        const QString printed = err.text();
        QCOMPARE(script.calls, calls);
        QCOMPARE(def_volume, defVolume);
        if (message.isEmpty())
            QVERIFY2(printed.isEmpty(), qPrintable(printed));
        else
            QVERIFY2(printed.startsWith(message + ": "), qPrintable(printed));
    }

    void volumeChange_data()
    {
        QTest::addColumn<int>("written");     // -1: nothing written yet
        QTest::addColumn<Answer>("gain");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("calls");

        // The gain is read through a descriptor opened for writing only, so the expected mode is
        // "wo".
        const QStringList read{"open /dev/mixer wo", "ioctl 42 80044d0d 0", "close 42"};
        // With nothing written there is no value to compare against, so the device isn't even
        // opened.
        QTest::newRow("nothing written yet") << -1 << reads(60) << 0 << QStringList();
        QTest::newRow("gain unchanged") << 45 << reads(45) << 0 << read;
        // The result is the device's gain minus the volume last written: 60 - 45 = 15 here, and 40
        // - 45 = -5 in the next row.
        QTest::newRow("gain raised elsewhere") << 45 << reads(60) << 15 << read;
        QTest::newRow("gain lowered elsewhere") << 45 << reads(40) << -5 << read;
        QTest::newRow("gain unreadable") << 45 << fails() << 0 << read;
    }
    void volumeChange()
    {
        QFETCH(int, written);
        QFETCH(Answer, gain);
        QFETCH(int, result);
        QFETCH(QStringList, calls);

        def_volume = written;
        script.answers[0x80044d0dUL] = gain;
        StderrCapture err;
        QCOMPARE(audio_volume_change(), result);
        const QString printed = err.text();
        QCOMPARE(script.calls, calls);
        // The difference is reported but not adopted; def_volume still holds the volume last
        // written.
        QCOMPARE(def_volume, written);
        if (gain.result < 0)
            QVERIFY2(printed.startsWith("volume "), qPrintable(printed));
    }

    void routing_data()
    {
        QTest::addColumn<Answer>("state");
        QTest::addColumn<int>("path");
        QTest::addColumn<QString>("message");

        // State 1 selects path 4 and state 2 selects path 0. Both other values tried here, 7 and
        // 0, fall back to path 6.
        QTest::newRow("state 1") << reads(1) << 4 << QString();
        QTest::newRow("state 2") << reads(2) << 0 << QString();
        QTest::newRow("state 7") << reads(7) << 6 << QString();
        QTest::newRow("state 0") << reads(0) << 6 << QString();
        // A failed read prints a message but doesn't stop the call: the fallback path 6 is still
        // written.
        QTest::newRow("state unreadable") << fails() << 6 << "error input setting";
    }
    void routing()
    {
        QFETCH(Answer, state);
        QFETCH(int, path);
        QFETCH(QString, message);

        script.answers[0x80044dedUL] = state;
        StderrCapture err;
        QCOMPARE(ezxFixSound(0), 0);
        const QString printed = err.text();
        // The order matters: the state is read first because the path written afterwards depends
        // on it.
        QCOMPARE(script.calls, (QStringList{"open /dev/mixer rw", "ioctl 42 80044ded 0",
                                            QString("ioctl 42 c0044dfa %1").arg(path),
                                            "close 42"}));
        if (message.isEmpty())
            QVERIFY2(printed.isEmpty(), qPrintable(printed));
        else
            QVERIFY2(printed.startsWith(message + ": "), qPrintable(printed));
    }

    void routingWriteRefused()
    {
        // The state is readable here, so the only message can come from the refused write. The
        // call still returns 0 and closes the device.
        script.answers[0x80044dedUL] = reads(1);
        script.answers[0xc0044dfaUL] = fails();
        StderrCapture err;
        QCOMPARE(ezxFixSound(0), 0);
        QVERIFY(err.text().startsWith("error setting output: "));
        QCOMPARE(script.calls.last(), QString("close 42"));
    }

    void requests_data()
    {
        QTest::addColumn<int>("which");   // 0: 3D effect, 1: bass
        QTest::addColumn<int>("argument");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("failure");

        QTest::newRow("3D on") << 0 << 1 << "ioctl 42 c0044df8 3" << "error setting output77";
        QTest::newRow("3D on, any non-zero") << 0 << -5 << "ioctl 42 c0044df8 3"
                                             << "error setting output77";
        QTest::newRow("3D off") << 0 << 0 << "ioctl 42 c0044df8 0" << "error setting output77";
        // The bass argument works the other way round from the 3D one: 0 sends the request for
        // bass on, and 60 the one for bass off.
        QTest::newRow("bass on") << 1 << 0 << "ioctl 42 c0044de6 0" << "error setting output2";
        QTest::newRow("bass off") << 1 << 60 << "ioctl 42 c0044de7 0" << "error setting output2";
    }
    void requests()
    {
        QFETCH(int, which);
        QFETCH(int, argument);
        QFETCH(QString, request);
        QFETCH(QString, failure);

        // The call is kept in a lambda because it runs twice, first on a device that accepts the
        // request and then on one that refuses it.
        auto call = [&] { return which == 0 ? ezx3DFixSound(argument) : ezxTDFixSound(argument); };
        QCOMPARE(call(), 0);
        QCOMPARE(script.calls, (QStringList{"open /dev/mixer ro", request, "close 42"}));

        // A refused request is reported and the device still closed.
        script.calls.clear();
        // The third word of the expected entry is the request number. For "ioctl 42 c0044df8 3"
        // that is c0044df8, read as hexadecimal and used as the key of the refusal.
        const unsigned long number = request.section(' ', 2, 2).toULong(nullptr, 16);
        script.answers[number] = fails();
        StderrCapture err;
        QCOMPARE(call(), 0);
        QVERIFY2(err.text().startsWith(failure + ": "), qPrintable(failure));
        QCOMPARE(script.calls.last(), QString("close 42"));
    }

    // Without a device every function says so, returns and leaves nothing open.
    void noDevice()
    {
        script.missing = true;
        // A volume must count as written, or audio_volume_change would return before it tries the
        // device.
        def_volume = 45;
        StderrCapture err;
        QCOMPARE(oss_SetVolume(50), -1);
        // When the open fails, def_volume keeps its old value, unlike after a refused write, where
        // it takes the new one.
        QCOMPARE(def_volume, 45);
        QCOMPARE(audio_volume_change(), 0);
        QCOMPARE(ezxFixSound(0), 1);
        QCOMPARE(ezx3DFixSound(1), 1);
        QCOMPARE(ezxTDFixSound(60), 1);
        QCOMPARE(mixer_open(), -1);
        mixer_close();
        const QStringList lines = err.text().split('\n', Qt::SkipEmptyParts);
        // Seven calls leave four lines: oss_SetVolume has a wording of its own, and three of the
        // later calls share the other one.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith("Unable to open mixer device 1.: "));
        for (int i = 1; i < 4; ++i)
            QVERIFY(lines[i].startsWith("Can't open mixer device: "));
        QVERIFY(!script.calls.join(' ').contains("ioctl"));
    }

    void mixerOpenClose()
    {
        QCOMPARE(mixer_open(), 42);
        // mixer_open leaves its descriptor in mfd, and mixer_close puts -1 back, by which a second
        // close knows that nothing is open.
        QCOMPARE(mfd, 42);
        mixer_close();
        QCOMPARE(mfd, -1);
        mixer_close();   // closing twice closes once
        QCOMPARE(script.calls, (QStringList{"open /dev/mixer wo", "close 42"}));
    }

    // The machine's own device: whatever it is (usually none), nothing breaks.
    void systemDevice()
    {
        // A null device selects the real one, so the results depend on the machine and both
        // outcomes of each call are accepted.
        setMixerDevice(nullptr);
        StderrCapture err;
        const int r = oss_SetVolume(40);
        QVERIFY(r == 0 || r == -1);
        QVERIFY(ezxFixSound(0) == 0 || ezxFixSound(0) == 1);
        audio_volume_change();
        QCOMPARE(mfd, -1);
    }
};

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
