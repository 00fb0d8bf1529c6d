// Phone keys on the main window: volume, pause, next item, play or switch
// item, seeking or shifting the lyrics. The key filter reports every press
// and every repeat of a held key.

#include "app/mainwindow.h"

#include "engine/engine.h"
#include "files/myplaylist.h"
#include "panels/mylock.h"
#include "settings/keys.h"
#include "sound/soundroute.h"

#include <QApplication>

#include <algorithm>

struct MainWindow::KeyCommand
{
    int key;
    void (MainWindow::*run)(int);
    int arg;
};

namespace {

// The mixer takes 0 to 80; a step that would leave that range is dropped.
constexpr int VolumeStep = 3;
constexpr int VolumeMax = SoundRoute::VolumeMax;
// Left and Right seek this far when they seek.
constexpr int SeekStep = 10;

// The lock covers the window against stray touches only: the phone keys
// still work under it.
bool takesKeysOfItsOwn(const QWidget *window)
{
    return window->isVisible() && window->windowType() != Qt::ToolTip
           && !qobject_cast<const MYLOCK *>(window);
}

// The key filter sees the keys of every window of the program; those typed
// into a dialog, a menu or a page in front of the main window are not ours.
// Activation cannot tell which window is in front: without a window manager
// the main window stays the active one under a page shown after it. Our
// pages, dialogs and menus cover the main window while they are shown.
bool keysReachMainWindow(const QWidget *main)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(), [main](const QWidget *w) {
        return w != main && takesKeysOfItsOwn(w);
    });
}

} // namespace

const MainWindow::KeyCommand MainWindow::keyTable[] = {
    {Qt::Key_F11, &MainWindow::keyVolume, VolumeStep},
    {Qt::Key_F12, &MainWindow::keyVolume, -VolumeStep},
    {Qt::Key_F5, &MainWindow::keyNext, 0},
    {Qt::Key_Enter, &MainWindow::keyEnter, 0},
    // The application turns Return into Enter; a filter that reports the
    // raw key still means the centre key.
    {Qt::Key_Return, &MainWindow::keyEnter, 0},
    {Qt::Key_Left, &MainWindow::keySeekOrShift, -1},
    {Qt::Key_Right, &MainWindow::keySeekOrShift, 1},
    {Qt::Key_Up, &MainWindow::keyResetOffset, 0},
    {Qt::Key_F10, &MainWindow::keyPause, 0},
};

void MainWindow::sltKeyPress(int key)
{
    // While a video plays the keys belong to its surface.
    if (engine->videoPlayer() || !keysReachMainWindow(this))
        return;
    for (const KeyCommand &command : keyTable) {
        if (command.key == key) {
            (this->*command.run)(command.arg);
            return;
        }
    }
}

void MainWindow::keyVolume(int step)
{
    const int volume = this->volume() + step;
    if (volume < 0 || volume > VolumeMax)
        return;
    setStoredVolume(volume);
}

int MainWindow::volume() const
{
    const OptionConfig options;
    return readKey(options, Keys::Volume);
}

void MainWindow::keyNext(int)
{
    bool next;
    {
        OptionConfig options;
        next = readKey(options, Keys::Sltfwd);
    }
    if (next)
        sltfwd();
}

void MainWindow::keyEnter(int)
{
    const int row = playList->currentRow();
    if (!engine->isRunning() || row == playingRow) {
        sltbtn1();
        return;
    }
    // Another row is highlighted: switch to it.
    sltStop();
    playList->setCurrentRow(row);
    sltPlay();
}

void MainWindow::keySeekOrShift(int direction)
{
    bool seek;
    {
        OptionConfig options;
        seek = readKey(options, Keys::LRfwd);
    }
    if (seek && engine->isRunning())
        seekBy(direction * SeekStep);
    else
        lyricOffset += direction;
}

void MainWindow::keyResetOffset(int)
{
    lyricOffset = 0;
}

void MainWindow::keyPause(int)
{
    // Only the player pauses: the counter keeps running, unlike the
    // play/pause button.
    sltPause();
}
