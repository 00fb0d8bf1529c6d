#pragma once
// The index of every settings key: each name is written here once, with the
// type it is stored as and the value a missing key gives its readers. Readers
// and writers go through these declarations (readKey/writeKey below), so the
// two sides cannot drift apart.

#include "settings/config.h"

namespace Keys {

struct Bool { const char *name; bool deflt; };
struct Int  { const char *name; int deflt; };
struct Text { const char *name; };          // missing: null string

// Files and groups.
inline constexpr const char *MainName = "tunedeck";        // Config, AppSetting
inline constexpr const char *MainFile = "tunedeck.conf";   // the same file by path
inline constexpr const char *OptionGroup = "OPTION";
inline constexpr const char *XmmsConfigFile = ".xmms/config";   // Configfile, FilePath
inline constexpr const char *XmmsGroup = "xmms";
inline constexpr const char *XmmsPlaylistFile = ".xmms/xmms.m3u";
inline constexpr const char *SkinGroup = "SKINS";

// Group "OPTION" of "tunedeck".
inline constexpr Text Path{"PATH"};
inline constexpr Text Plist[4] = {{"PLIST1"}, {"PLIST2"}, {"PLIST3"}, {"PLIST4"}};
inline constexpr Text Icons{"Icons"};
inline constexpr const char *DefaultSkin = "skins/default";
inline constexpr Bool Bscrollbarmode{"Bscrollbarmode", false};
inline constexpr Bool Bshowfull{"Bshowfull", false};
// "volume": the main window reads 0 when it is missing, the video surface -1.
inline constexpr const char *VolumeName = "volume";
inline constexpr Int Volume{VolumeName, 0};
inline constexpr Int VideoVolume{VolumeName, -1};
inline constexpr Bool Sound3D{"3Dsound", false};
inline constexpr Bool Tsound{"Tsound", false};
inline constexpr Bool Lstereo{"Lstereo", false};
inline constexpr Bool Rstereo{"Rstereo", false};
inline constexpr Bool Tspeed{"Tspeed", false};     // "Fullscreen"
inline constexpr Bool Crop{"crop", false};         // "ActualSize"
inline constexpr Bool Scale{"scale", false};       // "Width"
inline constexpr Bool Speed{"speed", false};       // "Vertical"
inline constexpr Bool Nidtc{"nidtc", false};
inline constexpr Bool Nosound{"nosound", false};
inline constexpr Bool Loop{"loop", false};
// "shuffle" lives in both files: a number in "OPTION", the text "true" or
// "false" for the external audio player in "xmms".
inline constexpr const char *ShuffleName = "shuffle";
inline constexpr Bool Shuffle{ShuffleName, false};
inline constexpr Bool Light{"Light", false};
inline constexpr Bool Showlrc{"showlrc", false};
inline constexpr Bool Lock{"Lock", false};
inline constexpr Bool Bmylock{"Bmylock", false};
inline constexpr Bool Textcodec{"textcodec", false};   // true: Big5 lyrics, false: GBK
inline constexpr Bool Karaoke{"karaoke", false};
inline constexpr Bool Enxmms{"Enxmms", false};
inline constexpr Bool Framedrop{"framedrop", false};
inline constexpr Bool Supercpu{"supercpu", false};
inline constexpr Bool Autosync{"autosync", false};
inline constexpr Text AutosyncN{"autosyncN"};
inline constexpr Bool Sltfwd{"sltfwd", false};
inline constexpr Bool LRfwd{"LRfwd", false};
// Added to the player: the equalizer heard through the player's filter,
// play-list rows titled from the songs' tags, resuming where the user was.
inline constexpr Bool EqualizerOn{"Equalizer", true};
inline constexpr Bool Titles{"Titles", false};
inline constexpr Bool Resume{"Resume", true};
inline constexpr Int Fontsize{"Fontsize", -1};
inline constexpr Int Clength{"Clength", -1};
inline constexpr Int TColorR{"TColorR", 0};
inline constexpr Int TColorG{"TColorG", 0};
inline constexpr Int TColorB{"TColorB", 0};
inline constexpr Int BColorR{"BColorR", 0};
inline constexpr Int BColorG{"BColorG", 0};
inline constexpr Int BColorB{"BColorB", 0};
// Picture settings: the engine passes the stored text (null when missing),
// the video surface reads -1 when missing.
inline constexpr const char *BrightnessName = "brightness";
inline constexpr const char *ContrastName = "contrast";
inline constexpr const char *SaturationName = "saturation";
inline constexpr Text BrightnessText{BrightnessName};
inline constexpr Text ContrastText{ContrastName};
inline constexpr Text SaturationText{SaturationName};
inline constexpr Int Brightness{BrightnessName, -1};
inline constexpr Int Contrast{ContrastName, -1};
inline constexpr Int Saturation{SaturationName, -1};

// Group "RESUME" of "tunedeck": where the user was, written while playing.
inline constexpr const char *ResumeGroup = "RESUME";
inline constexpr Text ResumeFolder{"folder"};      // canonical folder of the play list
inline constexpr Text ResumeItem{"item"};          // full path of the item
inline constexpr Int ResumePosition{"position", 0};   // seconds
inline constexpr Int ResumeLength{"length", 0};       // seconds, 0 when unknown

// Group "xmms" of ".xmms/config".
inline constexpr Text XmmsShuffle{ShuffleName};            // "true" or "false"
inline constexpr Int PlaylistPosition{"playlist_position", 0};
inline constexpr Int EqualizerPreamp{"equalizer_preamp", 0};
inline constexpr const char *EqualizerBand[10] = {
    "equalizer_band0", "equalizer_band1", "equalizer_band2", "equalizer_band3",
    "equalizer_band4", "equalizer_band5", "equalizer_band6", "equalizer_band7",
    "equalizer_band8", "equalizer_band9"};
// The panel reads the bands as numbers; a missing one counts as 0.
inline constexpr Int equalizerBand(int band) { return {EqualizerBand[band], 0}; }

} // namespace Keys

template <class S> bool readKey(const S &c, Keys::Bool k) { return c.readBoolEntry(k.name, k.deflt); }
template <class S> int readKey(const S &c, Keys::Int k) { return c.readNumEntry(k.name, k.deflt); }
template <class S> QString readKey(const S &c, Keys::Text k) { return c.readEntry(k.name); }
template <class S> void writeKey(S &c, Keys::Bool k, bool v) { c.writeEntry(k.name, v); }
template <class S> void writeKey(S &c, Keys::Int k, int v) { c.writeEntry(k.name, v); }
template <class S> void writeKey(S &c, Keys::Text k, const QString &v) { c.writeEntry(k.name, v); }

// The player's own options, group "OPTION" already selected.
class OptionConfig : public Config
{
public:
    OptionConfig() : Config(Keys::MainName, Config::AppSetting) { setGroup(Keys::OptionGroup); }
};
