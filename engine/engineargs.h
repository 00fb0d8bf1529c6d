#pragma once
// Which program plays a file and with which arguments: plain rules over the
// path and the options, kept apart from starting the child.

#include <QString>
#include <QStringList>

class Config;

enum class Route { Audio, Xmms, Video };

// The options of group "OPTION" that shape a start.
struct EngineOptions
{
    bool karaoke = false;
    bool loop = false;
    bool shuffle = false;
    bool enxmms = false;
    bool nosound = false;
    bool lstereo = false;
    bool rstereo = false;
    bool framedrop = false;
    bool nidtc = false;
    bool autosync = false;
    bool scale = false;
    bool crop = false;
    bool tspeed = false;
    bool speed = false;
    bool supercpu = false;
    QString autosyncN;
    QString brightness;
    QString contrast;
    QString saturation;
    // Options the program adds to each route's own list (sound, resuming):
    // they go just before the path, or for a play-list file before
    // "-shuffle" and "-playlist". The external audio player gets none.
    QStringList added;

    // Reads the options from a store whose group "OPTION" is selected.
    static EngineOptions read(const Config &option);
};

// The text after the last dot of the file name, upper-cased.
QString fileExtension(const QString &path);
// The last three characters of the whole path, upper-cased: "x.rmvb" gives
// "MVB", "x.rm" gives ".RM".
QString pathTail(const QString &path);

// The type tests on the extension alone (no look at the file itself).
bool isVideoExtension(const QString &ext);
bool isAudioExtension(const QString &ext);

// The route for a file that passed the type tests.
Route chooseRoute(const QString &path, bool isVideo, const EngineOptions &opt);

// The complete argument list, program first. windowId, when not empty, is
// given to the player as the window to draw a video into.
QStringList playerArguments(Route route, const QString &path, const EngineOptions &opt,
                            const QString &windowId = QString());
