// The option menus' handlers, the settings page and the folder choice.
//
// Every option item flips one boolean setting and its check mark together,
// and the setting reaches the file before the handler returns; most options
// are only read when the engine starts the next item.

#include "app/mainwindow.h"

#include "app/idmenu.h"
#include "dialogs/xconfig.h"
#include "files/mydirview.h"
#include "files/myplaylist.h"
#include "settings/keys.h"
#include "sound/soundroute.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// What switching an item does besides its own setting and check mark.
enum class Then {
    Nothing,
    Effect3D,       // the hardware's 3D effect follows at once
    BassBoost,      // the hardware's bass boost follows at once
    DropPartner,    // switched on: the partner item goes off (left or right only);
                    // a song playing hears the choice at once
    MirrorShuffle,  // the audio player's own "shuffle" follows
    ArmLock,        // switched on: the lock panel comes at the next audio start
    StopPlayback,   // the next start uses the chosen player
};

struct Toggle
{
    int id;
    Keys::Bool key;
    Then then = Then::Nothing;
    int partner = 0;   // DropPartner: the other item's id
};

const Toggle audioToggles[] = {
    {3, Keys::Sound3D, Then::Effect3D},
    {4, Keys::Tsound, Then::BassBoost},
    {5, Keys::Lstereo, Then::DropPartner, 6},
    {6, Keys::Rstereo, Then::DropPartner, 5},
};

const Toggle videoToggles[] = {
    {5, Keys::Nidtc},
};

const Toggle playToggles[] = {
    {1, Keys::Nosound},
    {2, Keys::Loop},
    {3, Keys::Shuffle, Then::MirrorShuffle},
    {4, Keys::Light},
    {5, Keys::Showlrc},
    {6, Keys::Lock, Then::ArmLock},
    {7, Keys::Textcodec},
    {8, Keys::Karaoke},
    {9, Keys::Enxmms, Then::StopPlayback},
};

// The video scaling choice: exactly one of the four keys is 1. Listed in the
// order the keys are written.
struct Scaling
{
    int id;
    Keys::Bool key;
};

const Scaling scalings[] = {
    {3, Keys::Scale},    // "Width      "
    {2, Keys::Crop},     // "ActualSize"
    {4, Keys::Speed},    // "Vertical "
    {1, Keys::Tspeed},   // "Fullscreen"
};

template <std::size_t N>
const Toggle *findToggle(const Toggle (&table)[N], int id)
{
    for (const Toggle &t : table) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

// Flips the item of the table with the id and carries out what follows from
// it; an id the table does not hold does nothing.
template <std::size_t N>
void switchItem(MainWindow *w, IdMenu *menu, const Toggle (&table)[N], int id)
{
    const Toggle *item = findToggle(table, id);
    if (!item)
        return;

    bool on;
    {
        OptionConfig options;
        on = !readKey(options, item->key);
        menu->setItemChecked(item->id, on);
        writeKey(options, item->key, on);
        if (on && item->then == Then::DropPartner) {
            const Toggle *partner = findToggle(table, item->partner);
            menu->setItemChecked(partner->id, false);
            writeKey(options, partner->key, false);
        }
        if (on && item->then == Then::ArmLock)
            writeKey(options, Keys::Bmylock, true);
    }
    // The store is written back by now, so what runs next reads the new value.

    switch (item->then) {
    case Then::Effect3D:
        // The effect takes the new state of the option: on when switched on.
        SoundRoute::instance().set3D(on);
        break;
    case Then::BassBoost:
        SoundRoute::instance().setBass(on);
        break;
    case Then::MirrorShuffle: {
        Configfile xmms(w->appDir + "/" + Keys::XmmsConfigFile, Configfile::FilePath);
        xmms.setGroup(Keys::XmmsGroup);
        writeKey(xmms, Keys::XmmsShuffle, QString::fromLatin1(on ? "true" : "false"));
        break;
    }
    case Then::StopPlayback:
        w->sltStop();
        break;
    case Then::DropPartner:
        SoundRoute::instance().channelsChanged();
        break;
    case Then::Nothing:
    case Then::ArmLock:
        break;
    }
}

// A folder chosen for the play list; the highlight goes to the second row.
void showFolder(MyPlayList *list, const QString &folder)
{
    list->clear();
    list->setDir(folder);
    list->setCurrentRow(1);
}

} // namespace

void MainWindow::selectMenurmpp(int id)
{
    finishStart();
    switchItem(this, audioMenu, audioToggles, id);
}

void MainWindow::selectMenuvmpp(int id)
{
    finishStart();
    const bool scaling = std::any_of(std::begin(scalings), std::end(scalings),
                                     [id](const Scaling &s) { return s.id == id; });
    if (!scaling) {
        switchItem(this, videoMenu, videoToggles, id);
        return;
    }
    // Choosing the item already chosen keeps it: the choice is never empty.
    OptionConfig options;
    for (const Scaling &s : scalings) {
        videoMenu->setItemChecked(s.id, s.id == id);
        writeKey(options, s.key, s.id == id);
    }
}

void MainWindow::selectMenuPmpp(int id)
{
    finishStart();
    switchItem(this, playOptionMenu, playToggles, id);
}

void MainWindow::selectMenu1(int id)
{
    if (id < 1 || id > int(std::size(Keys::Plist)))
        return;
    QString folder;
    {
        const OptionConfig options;
        folder = readKey(options, Keys::Plist[id - 1]);
    }
    showFolder(playList, folder);
}

void MainWindow::sltoption()
{
    shownormal();
    // The page closes and deletes itself.
    auto *page = new ConfigWidget(this);
    // "Titles" may have changed: the rows follow it at once.
    connect(page, &QObject::destroyed, playList, &MyPlayList::applyTitlesSetting);
    page->show();
}

void MainWindow::sltAddDirectory()
{
    shownormal();
    ViewDialog dialog(this, nullptr, true);
    if (dialog.exec() == QDialog::Accepted && !dialog.resultDir.isNull())
        showFolder(playList, dialog.resultDir);
}
