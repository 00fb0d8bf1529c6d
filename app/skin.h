#pragma once
// The skin: a folder of PNG images and "skins.conf", the coordinates of the
// buttons, bars and separators the main window draws and hit-tests.

#include <QBitmap>
#include <QHash>
#include <QPixmap>
#include <QRegion>
#include <QString>

// One signed int per key of "skins.conf", named after the key.
struct SkinLayout
{
    int prev_upX = 0, prev_upY = 0;
    int play_upX = 0, play_upY = 0;
    int stop_upX = 0, stop_upY = 0;
    int next_upX = 0, next_upY = 0;
    int open_upX = 0, open_upY = 0;
    int pl_upX = 0, pl_upY = 0;
    int prev_upX1 = 0, prev_upY1 = 0;
    int play_upX1 = 0, play_upY1 = 0;
    int stop_upX1 = 0, stop_upY1 = 0;
    int next_upX1 = 0, next_upY1 = 0;
    int open_upX1 = 0, open_upY1 = 0;
    int pl_upX1 = 0, pl_upY1 = 0;
    int bottombarY = 0;
    int splitX = 0;
    int splitY = 0;
    int sound_noX = 0, sound_noY = 0;
    int sound_noX1 = 0, sound_noY1 = 0;
    int play_position_barX = 0, play_position_barY = 0;
    int sound_position_barX = 0, sound_position_barY = 0;
    int play_position_barX1 = 0, play_position_barY1 = 0;
    int sound_position_barX1 = 0, sound_position_barY1 = 0;
    int menu_button_upX = 0, menu_button_upY = 0;
    int timeX = 0, timeY = 0;
    int timetextX = 0, timetextY = 0;
};

namespace skin {

// In windowed mode the window sits this much lower on the screen, and the
// elements below the top bar are drawn this much higher to stay in place.
inline constexpr int WindowedShift = 46;
// The open and playlist buttons follow that shift only when the skin puts
// them below the top bar.
inline bool openButtonsShifted(const SkinLayout &l) { return l.open_upY > 29; }

inline constexpr const char *DefaultDir = "skins/default";
inline constexpr const char *ConfName = "skins.conf";

// The keys of "skins.conf" in reading order, with the field each one fills.
struct Key
{
    const char *name;
    int SkinLayout::*field;
};
extern const Key keys[45];

// The folder of "Icons" when it holds "skins.conf", the default skin otherwise.
QString resolveDir(const QString &appDir, const QString &icons);

// Decimal text as the skin file holds it; anything else is 0.
int toInt(const QString &text);

// Reads "skins.conf" of the folder (relative to the working directory) into
// a layout; missing keys and non-numbers are 0. The file is never written.
SkinLayout readLayout(const QString &skinDir);

// The images of one skin folder. The folder does not change while a window
// lives, so each image is read once and kept for the life of this object;
// setHolding(false) makes every lookup read the file again (the benchmark
// compares both).
class Images
{
public:
    explicit Images(const QString &folder = QString());

    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    QString path(const QString &name) const { return m_folder + "/" + name; }

    // An empty pixmap when the file is missing or unreadable.
    const QPixmap &pixmap(const QString &name);
    // The set pixels of the picture mark the visible part; null when missing.
    const QBitmap &mask(const QString &name);
    // The same as a region (empty when the picture is missing).
    const QRegion &maskRegion(const QString &name);

    static void setHolding(bool hold);
    static bool holding();

private:
    QString m_folder;
    struct Mask
    {
        QBitmap bitmap;
        QRegion region;
    };
    const Mask &maskEntry(const QString &name);

    QHash<QString, QPixmap> m_cache;
    QHash<QString, Mask> m_masks;
    QPixmap m_scratch;
    Mask m_scratchMask;
};

} // namespace skin
