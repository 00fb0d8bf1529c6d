#pragma once
// The modal "Select Folder" dialog: a title, a file browser and a row of
// three buttons (storage menu, "Set  ", back). "Set  " accepts the folder
// the browser shows; callers then read the browser's currentDir, or its
// pickedFile when they asked for a file.

#include "platform/ZBaseDialog.h"

#include <QString>

class FileBrowser;
class QMenu;
class UTIL_PushButton;

class ViewDialog : public ZBaseDialog
{
    Q_OBJECT

public:
    ViewDialog(QWidget *parent, const char *name = nullptr, bool modal = true,
               Qt::WindowFlags f = {});

    // The folders behind the storage menu: the memory card and the internal
    // storage. Tests point them at folders of their own.
    static QString storageFolder(int index);
    static void setStorageFolders(const QString &card, const QString &internal);

    QString resultDir;        // the browser's folder when "Set  " was pressed
    FileBrowser *browser;     // object name "browser"

    QMenu *storageMenu() const { return m_menu; }
    UTIL_PushButton *menuButton() const { return m_menuButton; }
    UTIL_PushButton *setButton() const { return m_setButton; }
    UTIL_PushButton *backButton() const { return m_backButton; }
    int cardMenuId() const { return m_cardId; }
    int internalMenuId() const { return m_internalId; }

public slots:
    void returned();
    void menuSelect(int id);
    void doShowPopup();

private:
    QMenu *m_menu = nullptr;
    int m_cardId = -1;
    int m_internalId = -1;
    UTIL_PushButton *m_menuButton = nullptr;
    UTIL_PushButton *m_setButton = nullptr;
    UTIL_PushButton *m_backButton = nullptr;
};
