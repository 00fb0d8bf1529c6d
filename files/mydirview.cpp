/*
 * Builds a folder chooser from a file browser, a storage menu and a button row. Menu actions carry
 * indices into a file-wide folder table, which menuSelect turns into a new listing. The browser
 * holds the folder being looked at; resultDir receives it only when the set button accepts the
 * dialog.
 */
#include "files/mydirview.h"

#include "files/filebrowser.h"
#include "lyrics/chistring.h"
#include "platform/UTIL_PushButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

struct StorageRoot
{
    const char *text;
    QString folder;
};

// Menu order: the memory card first, then the internal storage.
StorageRoot storageRoots[] = {
    {"SD/MMC   ", QStringLiteral("/mmc/mmca1")},
    {"Diska    ", QStringLiteral("/diska")},
};

} // namespace

QString ViewDialog::storageFolder(int index)
{
    return storageRoots[index].folder;
}

// The table is shared by all dialogs; an open one uses the new folders at its next menu choice.
void ViewDialog::setStorageFolders(const QString &card, const QString &internal)
{
    storageRoots[0].folder = card;
    storageRoots[1].folder = internal;
}

ViewDialog::ViewDialog(QWidget *parent, const char *name, bool modal, Qt::WindowFlags f)
    : ZBaseDialog(parent, name, modal, f)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setGeometry(2, 46, 236, 260);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(ChineseAndEnglish("Select Folder"), this);
    title->setFixedHeight(title->height() + 4);
    titleRow->addWidget(title);
    layout->addLayout(titleRow);

    auto *browserRow = new QVBoxLayout;
    browser = new FileBrowser(QStringLiteral("*"), this, "browser");
    browserRow->addWidget(browser);
    layout->addLayout(browserRow);
    // Without a memory card the browser stays in the folder it listed first.
    browser->setDir(storageFolder(0));

    // The button row fills the bottom of the dialog:
    //   [menu: one key wide][      "Set  "      ][back: one key wide]
    const int keyWidth = UTIL_PushButton::defaultWidth();
    const int buttonHeight = UTIL_PushButton::defaultHeight() - 2;
    m_menuButton = new UTIL_PushButton(this, QStringLiteral("CST_Menu"), QString());
    m_setButton = new UTIL_PushButton(this, ChineseAndEnglish("Set  "));
    m_backButton = new UTIL_PushButton(this, QStringLiteral("CST_Back"), QString());
    m_menuButton->setFixedSize(keyWidth, buttonHeight);
    // Takes the width two keys leave, so setGeometry must come first: with keys 50 wide, 236 - 100
    // = 136.
    m_setButton->setFixedSize(width() - 2 * keyWidth, buttonHeight);
    m_backButton->setFixedSize(keyWidth, buttonHeight);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(0);
    for (UTIL_PushButton *b : {m_menuButton, m_setButton, m_backButton}) {
        // The browser passes Return on after opening a folder; an auto-default button could then
        // be clicked by that same key press.
        b->setAutoDefault(false);
        buttonRow->addWidget(b);
    }
    layout->addLayout(buttonRow);
    connect(m_menuButton, &QPushButton::clicked, this, &ViewDialog::doShowPopup);
    connect(m_setButton, &QPushButton::clicked, this, &ViewDialog::returned);
    connect(m_backButton, &QPushButton::clicked, this, &QDialog::reject);

    m_menu = new QMenu(this);
    // The id is the index in storageRoots, so the two ids set below must follow the table's order.
    for (int id = 0; id < int(std::size(storageRoots)); ++id)
        m_menu->addAction(ChineseAndEnglish(storageRoots[id].text))->setData(id);
    m_cardId = 0;
    m_internalId = 1;
    connect(m_menu, &QMenu::triggered, this,
            [this](QAction *action) { menuSelect(action->data().toInt()); });

    browser->setFocus();
}

void ViewDialog::returned()
{
    resultDir = browser->currentDir;
    accept();
}

void ViewDialog::menuSelect(int id)
{
    if (id == m_cardId || id == m_internalId)
        browser->setDir(storageFolder(id));
}

void ViewDialog::doShowPopup()
{
    if (!m_menu)
        return;
    // The menu stands just above the button row, its first item at the
    // point given.
    m_menu->adjustSize();
    // Buttons are 2 pixels lower than defaultHeight(), hence the + 2. With top 46, height 260,
    // default height 30 and a menu 60 high, y is 218 and the menu ends at 278, where the buttons
    // start.
    const int y = frameGeometry().top() + height() - UTIL_PushButton::defaultHeight()
            - m_menu->height() + 2;
    m_menu->popup(QPoint(10, y));
}
