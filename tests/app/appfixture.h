#pragma once
// The main window's test fixture: a temporary application folder with the
// solid-colour skin as "skins/default", optional settings, a media folder,
// a stand-in "./mplayer", the log kept out of /tmp and a scripted mixer.

#include "app/mainwindow.h"
#include "common/testskin.h"
#include "common/testutil.h"
#include "engine/log.h"
#include "settings/keys.h"
#include "sound/sound.h"

#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTest>

#include <memory>

namespace appfixture {

// Stand-in players. Each start appends a line to "starts.log"; the playing
// one prints the start line, answers the length question (215 seconds) and
// writes every command it gets to "commands.log".
inline const char playingPlayer[] =
    "#!/bin/sh\n"
    "echo start >> starts.log\n"
    "echo 'Starting playback...'\n"
    "while read -r cmd; do\n"
    "  echo \"$cmd\" >> commands.log\n"
    "  case \"$cmd\" in\n"
    "    get_time_length) echo 'ANS_LENGTH=215.35' ;;\n"
    "    quit) exit 0 ;;\n"
    "  esac\n"
    "done\n";
inline const char failingPlayer[] =
    "#!/bin/sh\n"
    "echo start >> starts.log\n"
    "exit 1\n";

// A mixer that accepts every request and records it. It has every
// channel, and its output gain is the last volume written plus gainDrift.
struct Mixer
{
    static int &gainDrift()
    {
        static int d = 0;
        return d;
    }
    static QList<unsigned long> &requests()
    {
        static QList<unsigned long> r;
        return r;
    }
    static std::function<void()> &onRequest()
    {
        static std::function<void()> f;
        return f;
    }
    static int open(const char *, int) { return 77; }
    static int ioctl(int, unsigned long request, int *arg)
    {
        const unsigned long readDevMask = 0x80044dfeUL;
        requests().append(request);
        if (request == readDevMask)
            *arg = 0xffff;
        else if ((request >> 30) == 2)   // any other pure read: the gain
            *arg = def_volume + gainDrift();
        if (onRequest())
            onRequest()();
        return 0;
    }
    static int close(int) { return 0; }
};

class App
{
public:
    explicit App(const QMap<QString, QString> &options = {},
                 const QMap<QString, int> &layout = testskin::defaultLayout())
    {
        testskin::write(dir.path(), "default", layout);
        testskin::writeOptions(dir.path(), options);
        tdlog::setLogPath(dir.file("log"));
        static const MixerDevice device{&Mixer::open, &Mixer::ioctl, &Mixer::close};
        setMixerDevice(&device);
        Mixer::requests().clear();
        Mixer::onRequest() = nullptr;
        Mixer::gainDrift() = 0;
        def_volume = -1;
    }
    ~App()
    {
        window.reset();
        setMixerDevice(nullptr);
    }

    // Media files in "media", and "PATH" pointing there.
    void addMedia(const QStringList &names)
    {
        for (const QString &n : names)
            testutil::writeFile(dir.file("media/" + n), "x");
    }
    void setPlayer(const char *script) { setProgram("mplayer", script); }
    // An executable script at the path relative to the application folder
    // ("bin/xmms", "lcdsleep").
    void setProgram(const QString &path, const char *script)
    {
        testutil::writeFile(dir.file(path), script);
        QFile::setPermissions(dir.file(path), QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ExeOwner);
    }
    int starts() const
    {
        return int(testutil::readFile(dir.file("starts.log")).count('\n'));
    }
    QByteArray commands() const { return testutil::readFile(dir.file("commands.log")); }

    // The window as a user meets it: painted, with the rest of its start
    // (the menus, the play list's file) done after that paint.
    MainWindow *open()
    {
        window = std::make_unique<MainWindow>(nullptr);
        if (!QTest::qWaitFor([this] { return window->startFinished(); }, 10000))
            qWarning("the window's start did not finish");
        return window.get();
    }

    // The window as it shows now.
    QImage shot() { return window->grab().toImage(); }

    testutil::TempAppDir dir;
    std::unique_ptr<MainWindow> window;
};

inline QMap<QString, QString> mediaOptions()
{
    return {{"PATH", "media"}};
}

} // namespace appfixture
