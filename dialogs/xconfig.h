#pragma once
// The settings page: one scrolling page of labelled fields and check boxes
// showing the player's main options, written back all at once by the middle
// soft key. Two buttons at its foot install a skin archive or an update of
// the player from the memory card.

#include "platform/ZMainWidget.h"

#include <QHash>
#include <QString>

class ZScrollView;

class ConfigWidget : public ZMainWidget
{
    Q_OBJECT

public:
    ConfigWidget(QWidget *parent, const char *name = nullptr, Qt::WindowFlags f = {});

    // The control that shows a settings key (null for a key the page does
    // not show), and the page's scroll view; for tests and callers.
    QWidget *field(const QString &key) const;
    ZScrollView *scrollView() const { return m_scroll; }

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

    ZScrollView *m_scroll = nullptr;
    // The page's fields by settings key: six ZMultiLineEdit folder fields,
    // nine QLineEdit fields and six QCheckBox boxes, all owned by the page.
    QHash<QString, QWidget *> m_fields;
};
