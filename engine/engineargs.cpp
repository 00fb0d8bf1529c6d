/*
 * Turns a path and a set of stored options into a route and then into the argument list for the
 * program of that route. The audio and video lists come from tables whose rows pair fixed
 * arguments with a condition; addRows walks a table in order, so row order is command-line order.
 * Extension tests look at the text after the last dot, while route and row conditions look at the
 * last three characters of the path. Nothing is kept between calls.
 */
#include "engine/engineargs.h"

#include "settings/keys.h"

#include <QFileInfo>

#include <initializer_list>

namespace {

// 3GP, MP4 and RM stand in both lists, so the two type tests do not exclude each other.
const char *const videoExtensions[] = {"AVI", "3GP", "WMV", "MPG", "ASF", "RM", "RMVB",
                                       "DAT", "MP4", "WOV", "MPEG", "SWF"};
const char *const audioExtensions[] = {"AMR", "OGG", "3GP", "WMA", "MP3", "PLS",
                                       "MP4", "RM", "M4A", "ACC", "WAV", "RAM"};

// The comparison is case-sensitive and the lists are upper-case, so ext must come upper-cased, as
// fileExtension gives it.
template <size_t N>
bool inList(const QString &ext, const char *const (&list)[N])
{
    for (const char *e : list) {
        if (ext == QLatin1String(e))
            return true;
    }
    return false;
}

// What a row of an argument list looks at.
struct ArgContext
{
    // A reference: the context must not outlive the options it was built from.
    const EngineOptions &opt;
    QString tail;
};

using Condition = bool (*)(const ArgContext &);

// One row: fixed arguments, then optionally the stored text of a key, added
// when the condition holds (no condition: always).
struct ArgRow
{
    std::initializer_list<const char *> args;
    // addRows calls this without testing for null, so a row without a restriction names the
    // function always.
    Condition when;
    QString EngineOptions::*value;
};

bool always(const ArgContext &) { return true; }
bool isWma(const ArgContext &c) { return c.tail == QLatin1String("WMA"); }
bool isPlaylist(const ArgContext &c) { return c.tail == QLatin1String("PLS") && !c.opt.enxmms; }
// Builds on isPlaylist, so "-shuffle" is added only where "-playlist" follows it.
bool isShuffledPlaylist(const ArgContext &c) { return isPlaylist(c) && c.opt.shuffle; }
bool hasLavcTail(const ArgContext &c)
{
    for (const char *t : {"AVI", "WMV", "ASF", "MP4"}) {
        if (c.tail == QLatin1String(t))
            return true;
    }
    return false;
}
// "clip.wmv" with nidtc set gets both "-lavdopts" rows, idct=7 first; without nidtc only the
// skipframe row, and "clip.mpg" gets neither.
bool lavcNidtc(const ArgContext &c) { return hasLavcTail(c) && c.opt.nidtc; }

// The lambda captures nothing, which is what lets it convert to the plain function pointer
// Condition.
#define OPTION(field) [](const ArgContext &c) { return c.opt.field; }

const ArgRow audioRows[] = {
    {{"./mplayer", "-slave", "-quiet", "-nortc"}, always, nullptr},
    {{"-af", "channels=2"}, always, nullptr},
    {{"-af", "karaoke=1"}, OPTION(karaoke), nullptr},
    {{"-af", "resample=11025:0:1,volume=10"}, isWma, nullptr},
    {{"-loop", "0"}, OPTION(loop), nullptr},
};

// The play-list options stand last, right before the path.
const ArgRow playlistRows[] = {
    {{"-shuffle"}, isShuffledPlaylist, nullptr},
    {{"-playlist"}, isPlaylist, nullptr},
};

const ArgRow videoRows[] = {
    {{"./mplayer"}, always, nullptr},
    {{"-af", "channels=2"}, always, nullptr},
    {{"-nosound"}, OPTION(nosound), nullptr},
    {{"-slave", "-quiet", "-nortc"}, always, nullptr},
    {{"-af", "channels=2:2:0:0:0:1,volume=-15"}, OPTION(lstereo), nullptr},
    {{"-af", "channels=2:2:1:0:1:1,volume=-15"}, OPTION(rstereo), nullptr},
    {{"-framedrop"}, OPTION(framedrop), nullptr},
    {{"-lavdopts", "idct=7"}, lavcNidtc, nullptr},
    {{"-lavdopts", "skipframe=bidir"}, hasLavcTail, nullptr},
    {{"-autosync"}, OPTION(autosync), &EngineOptions::autosyncN},
    {{"-loop", "0"}, OPTION(loop), nullptr},
    {{"-vf", "scale=-3:240:0:0,expand=320:240:::1,rotate=2"}, OPTION(scale), nullptr},
    {{"-vf", "crop=320:240:-1:-1,expand=320:240:::1,rotate=2"}, OPTION(crop), nullptr},
    {{"-vf", "scale=320:240,expand=0:0:::1,rotate=2"}, OPTION(tspeed), nullptr},
    {{"-vf", "rotate=4,scale=240:-2:0:0,"}, OPTION(speed), nullptr},
    {{"-brightness"}, always, &EngineOptions::brightness},
    {{"-contrast"}, always, &EngineOptions::contrast},
    {{"-saturation"}, always, &EngineOptions::saturation},
};

#undef OPTION

template <size_t N>
void addRows(QStringList &out, const ArgRow (&rows)[N], const ArgContext &c)
{
    for (const ArgRow &row : rows) {
        if (!row.when(c))
            continue;
        for (const char *a : row.args)
            out << QString::fromLatin1(a);
        // Option and value go out as a pair, or the player would take the next argument as the
        // value: autosync on without a stored number gives "-autosync" "0". Only a null string is
        // replaced; an empty one that is not null is passed as it is.
        if (row.value) {
            // A missing setting has no value to pass; 0 leaves the player's
            // picture and synchronisation as they are.
            const QString &v = c.opt.*row.value;
            out << (v.isNull() ? QStringLiteral("0") : v);
        }
    }
}

} // namespace

// The list "added" is not read from the store; it stays empty until the caller fills it.
EngineOptions EngineOptions::read(const Config &c)
{
    EngineOptions o;
    o.karaoke = readKey(c, Keys::Karaoke);
    o.loop = readKey(c, Keys::Loop);
    o.shuffle = readKey(c, Keys::Shuffle);
    o.enxmms = readKey(c, Keys::Enxmms);
    o.nosound = readKey(c, Keys::Nosound);
    o.lstereo = readKey(c, Keys::Lstereo);
    o.rstereo = readKey(c, Keys::Rstereo);
    o.framedrop = readKey(c, Keys::Framedrop);
    o.nidtc = readKey(c, Keys::Nidtc);
    o.autosync = readKey(c, Keys::Autosync);
    o.scale = readKey(c, Keys::Scale);
    o.crop = readKey(c, Keys::Crop);
    o.tspeed = readKey(c, Keys::Tspeed);
    o.speed = readKey(c, Keys::Speed);
    o.supercpu = readKey(c, Keys::Supercpu);
    o.autosyncN = readKey(c, Keys::AutosyncN);
    o.brightness = readKey(c, Keys::BrightnessText);
    o.contrast = readKey(c, Keys::ContrastText);
    o.saturation = readKey(c, Keys::SaturationText);
    return o;
}

// Cutting to the file name first keeps a dot in a directory from counting: "a.b/song" gives a null
// string, which matches neither list, and "a.b/song.x.mp3" gives "MP3".
QString fileExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

QString pathTail(const QString &path)
{
    return path.right(3).toUpper();
}

bool isVideoExtension(const QString &ext)
{
    return inList(ext, videoExtensions);
}

bool isAudioExtension(const QString &ext)
{
    return inList(ext, audioExtensions);
}

Route chooseRoute(const QString &path, bool isVideo, const EngineOptions &opt)
{
    if (isVideo)
        return Route::Video;
    const QString tail = pathTail(path);
    // With enxmms set, "a.ogg" goes to Xmms, while "a.wav" stays on Audio.
    if (opt.enxmms && (tail == QLatin1String("MP3") || tail == QLatin1String("OGG")))
        return Route::Xmms;
    return Route::Audio;
}

QStringList playerArguments(Route route, const QString &path, const EngineOptions &opt,
                            const QString &windowId)
{
    const ArgContext c{opt, pathTail(path)};
    QStringList out;
    switch (route) {
    case Route::Xmms:
        out << QStringLiteral("./bin/xmms") << QStringLiteral("-p");
        break;
    case Route::Audio:
        addRows(out, audioRows, c);
        // Placed between the two tables so that "-playlist" stays directly before its path: a
        // shuffled "list.pls" ends in the added options, "-shuffle", "-playlist", "list.pls".
        out << opt.added;
        addRows(out, playlistRows, c);
        break;
    case Route::Video:
        addRows(out, videoRows, c);
        out << opt.added;
        if (!windowId.isEmpty())
            out << QStringLiteral("-wid") << windowId;
        break;
    }
    // The path is one list element of its own, last on each route, so spaces in it need no
    // quoting.
    out << path;
    return out;
}
