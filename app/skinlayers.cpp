/*
 * Describes the main window's picture layers as a constant table and works out where they go in
 * each paint mode. A caller gets the table from layers(), then passes a row with the skin's layout
 * to layerPosition(), which resolves the coordinates and applies the windowed shift. The two
 * rectangle functions use the same shift, so the panels keep meeting the split and the bottom bar
 * in both normal modes.
 */
#include "app/skinlayers.h"

namespace skin {

namespace {

using S = SkinLayout;
constexpr unsigned Normal = bit(PaintMode::FullScreen) | bit(PaintMode::Windowed);
constexpr unsigned Mini = bit(PaintMode::Mini);
// A literal 0 also converts to a null member pointer, but int is the exact match, so at(0) picks
// this overload.
constexpr Coord at(int v) { return Coord{nullptr, v}; }
// Storing which field to read, not its value, lets one constant table serve any skin.
constexpr Coord at(int S::*k, int v = 0) { return Coord{k, v}; }

// Knobs come after their bars, so that painting from first row to last puts them on top. A null
// file name goes with a Choice that depends on state.
const Layer table[] = {
    {Mini, "m_background.png", Choice::Fixed, at(0), at(0), Shift::None, false},
    {Normal, "top_bar_with_button.png", Choice::Fixed, at(0), at(0), Shift::None, false},
    {Normal, "menu_button_up.png", Choice::Fixed, at(4), at(0), Shift::None, false},
    {Normal, "zoom_button_dn.png", Choice::Fixed, at(178), at(0), Shift::None, false},
    {Normal, "leftedge.png", Choice::Fixed, at(0), at(22), Shift::None, false},
    {Normal, "split.png", Choice::Fixed, at(2), at(&S::splitY), Shift::Split, false},
    {Normal, "leftedge.png", Choice::Fixed, at(238), at(22), Shift::None, false},
    {Normal, "bottombar.png", Choice::Fixed, at(0), at(&S::bottombarY), Shift::BelowBar, false},
    {Normal, "play_position_bar.png", Choice::Fixed, at(&S::play_position_barX),
     at(&S::play_position_barY), Shift::BelowBar, false},
    {Normal, "sound_position_bar.png", Choice::Fixed, at(&S::sound_position_barX),
     at(&S::sound_position_barY), Shift::BelowBar, false},
    {Normal, "play_position_0.png", Choice::Fixed, at(2), at(&S::play_position_barY),
     Shift::BelowBar, false},
    {Normal, "play_position_0.png", Choice::Fixed, at(156), at(&S::sound_position_barY),
     Shift::BelowBar, true},
    {Normal, "prev_up.png", Choice::Fixed, at(&S::prev_upX), at(&S::prev_upY), Shift::BelowBar,
     false},
    {Normal, nullptr, Choice::PlayOrPause, at(&S::play_upX), at(&S::play_upY), Shift::BelowBar,
     false},
    {Normal, "stop_up.png", Choice::Fixed, at(&S::stop_upX), at(&S::stop_upY), Shift::BelowBar,
     false},
    {Normal, "next_up.png", Choice::Fixed, at(&S::next_upX), at(&S::next_upY), Shift::BelowBar,
     false},
    {Normal, "open_up.png", Choice::Fixed, at(&S::open_upX), at(&S::open_upY), Shift::OpenButtons,
     false},
    {Normal, "pl_up.png", Choice::Fixed, at(&S::pl_upX), at(&S::pl_upY), Shift::OpenButtons, false},
    {Normal, nullptr, Choice::SoundOnOrOff, at(&S::sound_noX), at(&S::sound_noY),
     Shift::BelowBar, false},
};

} // namespace

const Layer *layers(int *count)
{
    *count = int(sizeof(table) / sizeof(table[0]));
    return table;
}

QPoint layerPosition(const Layer &layer, const SkinLayout &l, PaintMode mode, int volume)
{
    QPoint p(layer.x.of(l), layer.y.of(l));
    // The knob moves one pixel per two volume steps: at volume 50, x goes from 156 to 181.
    if (layer.volumeKnob)
        p.rx() += volume / 2;
    if (mode != PaintMode::Windowed)
        return p;
    switch (layer.shift) {
    case Shift::None:
        break;
    case Shift::OpenButtons:
        // Both the open and playlist buttons are decided by open_upY alone: at 29 they stay, at 30
        // they move up with the bar.
        if (!openButtonsShifted(l))
            break;
        Q_FALLTHROUGH();
    case Shift::BelowBar:
        p.ry() -= WindowedShift;
        break;
    case Shift::Split:
        // The split moves up by half the shift, 23 pixels, and one pixel left.
        p += QPoint(-1, -WindowedShift / 2);
        break;
    }
    return p;
}

QRect upperPanelRect(const SkinLayout &l, PaintMode mode)
{
    // Windowed mode gives half of its shift to the upper panel and half to
    // the play list.
    const int lost = mode == PaintMode::Windowed ? WindowedShift / 2 : 0;
    // With splitY 200 the height is 178, ending at the split; windowed it is 155, ending 23 pixels
    // higher, where the split is then drawn.
    return QRect(3, 22, 234, l.splitY - 22 - lost);
}

QRect playListRect(const SkinLayout &l, PaintMode mode)
{
    const int lost = mode == PaintMode::Windowed ? WindowedShift / 2 : 0;
    // The loss counts twice, in the top and in the height, so the bottom edge rises by the full
    // 46. With splitY 200 and bottombarY 300, the list spans 206 to 300, or 183 to 254 when
    // windowed.
    return QRect(3, l.splitY + 6 - lost, 234, l.bottombarY - l.splitY - 6 - lost);
}

} // namespace skin
