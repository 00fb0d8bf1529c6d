#pragma once
// The layers the main window paints, in drawing order, for its three
// presentation modes: one table, each row saying where its image goes in
// full-screen mode and how windowed mode moves it.

#include "app/skin.h"

#include <QPoint>
#include <QRect>

namespace skin {

enum class PaintMode { FullScreen, Windowed, Mini };

// How a layer moves in windowed mode.
enum class Shift {
    None,          // top-bar coordinates
    BelowBar,      // drawn WindowedShift higher
    OpenButtons,   // BelowBar when the skin puts the open buttons below the top bar
    Split,         // the split line: one pixel left, half the shift higher
};

// Images chosen by the window's state.
enum class Choice { Fixed, PlayOrPause, SoundOnOrOff };

// A coordinate: a skin value (or none) plus a constant.
struct Coord
{
    int SkinLayout::*key;
    int offset;
    int of(const SkinLayout &l) const { return (key ? l.*key : 0) + offset; }
};

struct Layer
{
    unsigned modes;     // bits of PaintMode
    const char *image;  // for Choice::Fixed
    Choice choice;
    Coord x, y;
    Shift shift;
    bool volumeKnob;    // x follows the stored volume
};

inline constexpr unsigned bit(PaintMode m) { return 1u << unsigned(m); }

const Layer *layers(int *count);

// Where a layer is drawn in the mode (volume: the stored volume).
QPoint layerPosition(const Layer &layer, const SkinLayout &l, PaintMode mode, int volume);

// The upper panel's and the play list's places outside mini mode.
QRect upperPanelRect(const SkinLayout &l, PaintMode mode);
QRect playListRect(const SkinLayout &l, PaintMode mode);
// The lyric strip of mini mode.
inline QRect miniLyricRect() { return QRect(0, 20, 240, 24); }

// The image a mini-mode mask comes from.
inline const char *maskImage(bool lyricShown) { return lyricShown ? "mask_d.png" : "mask.png"; }
// What stays visible when the mask picture is missing: the mini strip, and
// the lyric strip below it while lyrics are shown.
inline QRect fallbackMaskRect(bool lyricShown) { return QRect(0, 0, 240, lyricShown ? 44 : 20); }

} // namespace skin
