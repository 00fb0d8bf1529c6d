#pragma once
// The settings page: one scrolling page of labelled fields and check boxes
// showing the player's main options, written back all at once by the middle
// soft key. Two buttons at its foot install a skin archive or an update of
// the player from the memory card; an install runs beside the page, which
// shows how far it got and stays usable meanwhile.

#include "platform/ZMainWidget.h"

#include <QHash>
#include <QString>

class QProgressBar;
class QThread;
class ZScrollView;

class ConfigWidget : public ZMainWidget
{
    Q_OBJECT

public:
    ConfigWidget(QWidget *parent, const char *name = nullptr, Qt::WindowFlags f = {});
    // Waits for an install still running, so that it never stops half way.
    ~ConfigWidget() override;

    // The control that shows a settings key (null for a key the page does
    // not show), and the page's scroll view; for tests and callers.
    QWidget *field(const QString &key) const;
    ZScrollView *scrollView() const { return m_scroll; }
    // While an install runs: true, and the bar shows the members unpacked out
    // of the archive's members.
    bool isInstalling() const { return m_install != nullptr; }
    QProgressBar *installProgress() const { return m_progress; }

    // What the "Change Skin" field gets for the folder chosen: "skins/"
    // followed by the folder's own name.
    static QString skinEntry(const QString &chosenDir);

public slots:
    void doSave();
    void doCancel();
    void openbutPATH();
    void openbutPLST1();
    void openbutPLST2();
    void openbutPLST3();
    void openbutPLST4();
    void openbutICONS();
    void openbutskins();
    void openbutdeck();

private:
    // Runs the folder dialog, first showing startDir when one is given;
    // true when the user pressed "Set  ".
    bool runFolderDialog(const QString &startDir, QString *currentDir, QString *pickedFile = nullptr);
    void chooseFolder(const char *key);
    void installArchive(int kind);
    void installFinished(int kind, bool ok, const QString &file, const QString &reason);
    // Closes the page, or once the running install has ended.
    void leave();

    ZScrollView *m_scroll = nullptr;
    // The page's fields by settings key: six ZMultiLineEdit folder fields,
    // nine QLineEdit fields and six QCheckBox boxes, all owned by the page.
    QHash<QString, QWidget *> m_fields;
    QThread *m_install = nullptr;
    QProgressBar *m_progress = nullptr;
    bool m_leaveWhenInstalled = false;
};
