#pragma once
// The colours of the player's dark look, shared by the platform widgets and
// the skin painter so that pages, dialogs and the skin match.

#include <QColor>

namespace theme {

inline QColor background() { return QColor(0x12, 0x14, 0x18); }
inline QColor surface() { return QColor(0x1c, 0x20, 0x27); }
inline QColor raised() { return QColor(0x27, 0x2c, 0x35); }
inline QColor line() { return QColor(0x34, 0x3a, 0x46); }
inline QColor text() { return QColor(0xe9, 0xec, 0xf1); }
inline QColor dimText() { return QColor(0x8b, 0x94, 0xa3); }
inline QColor accent() { return QColor(0x3c, 0xdc, 0x78); }
inline QColor accentDark() { return QColor(0x1d, 0x7a, 0x45); }

} // namespace theme
