/*
 * Runs the folder dialog against storage folders made for the test, checking its layout, its
 * starting folder, its two ways of closing and its storage menu. A test creates a TempAppDir, then
 * a Storage that points ViewDialog at folders inside it, and only then the dialog, which picks its
 * starting folder when constructed. Tests that need a result go through runDialog(), which presses
 * a button from inside the dialog's own event loop; the rest act on the dialog directly. The
 * outcome is read from resultDir and from the embedded browser.
 */
#include "files/filebrowser.h"
#include "files/mydirview.h"
#include "platform/UTIL_PushButton.h"

#include "common/testutil.h"
#include "folderfixture.h"

#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTest>

using folderfixture::rowTexts;
using testutil::TempAppDir;

namespace {

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Storage roots inside the test's own folder; "card" is left out when the
// test wants no memory card.
struct Storage
{
    // Must be built before the dialog. Without a card the path is still set but no folder exists
    // there, which is how a missing card looks to the dialog.
    explicit Storage(const TempAppDir &app, bool withCard = true)
    {
        card = app.file("mmc/mmca1");
        disk = app.file("diska");
        if (withCard)
            folderfixture::make(card, {"d:Music", "f:skin.tgz"});
        folderfixture::make(disk, {"d:Video", "f:notes.txt"});
        // The folders are set on the class, not on one dialog, so they outlast this test unless
        // the destructor sets them again.
        ViewDialog::setStorageFolders(card, disk);
    }
    // Keeps the class from holding paths into a temporary folder that is about to be deleted.
    ~Storage() { ViewDialog::setStorageFolders("/mmc/mmca1", "/diska"); }
    QString card;
    QString disk;
};

// Runs the dialog; once it is up, `press` acts on it.
int runDialog(ViewDialog *dialog, const std::function<void()> &press)
{
    QTimer::singleShot(0, dialog, [dialog, press] {
        QVERIFY(dialog->isVisible());
        press();
    });
    return dialog->exec();
}

} // namespace

class TestViewDialog : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void startsOnCard();
    void startsInAppFolderWithoutCard();
    void setAccepts_data();
    void setAccepts();
    void backRejects();
    void storageMenu_data();
    void storageMenu();
    void menuPlacement();
};

void TestViewDialog::layout()
{
    TempAppDir app;
    Storage storage(app);
    ViewDialog dialog(nullptr, nullptr, true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The buttons checked below fill this size exactly: 80 + 76 + 80 = 236 across, and 232 + 28 =
    // 260 down.
    QCOMPARE(dialog.geometry(), QRect(2, 46, 236, 260));
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.at(0)->text(), QString("Select Folder"));
    QCOMPARE(labels.at(0)->geometry().top(), 0);
    QCOMPARE(dialog.browser->objectName(), QString("browser"));
    QCOMPARE(dialog.browser->nameFilter, QString("*"));
    QCOMPARE(dialog.findChild<FileBrowser *>("browser"), dialog.browser);

    // [menu 80][Set 76][back 80] along the bottom, one key high less 2.
    QCOMPARE(dialog.menuButton()->geometry(), QRect(0, 232, 80, 28));
    QCOMPARE(dialog.setButton()->geometry(), QRect(80, 232, 76, 28));
    QCOMPARE(dialog.backButton()->geometry(), QRect(156, 232, 80, 28));
    QCOMPARE(dialog.setButton()->text(), QString("Set  "));
    QCOMPARE(dialog.menuButton()->iconName(), QString("CST_Menu"));
    QCOMPARE(dialog.backButton()->iconName(), QString("CST_Back"));
    QVERIFY(dialog.menuButton()->text().isEmpty());
    QVERIFY(dialog.backButton()->text().isEmpty());
    const QRect browserArea = dialog.browser->geometry();
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge. The
    // browser has to fill the space between the label and the buttons without gap or overlap.
    QCOMPARE(browserArea.bottom() + 1, 232);
    QCOMPARE(browserArea.top(), labels.at(0)->geometry().bottom() + 1);

    // focusWidget() is set only while the window is active, so this wait has to come first.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.browser);
}

void TestViewDialog::startsOnCard()
{
    TempAppDir app;
    Storage storage(app);
    ViewDialog dialog(nullptr);
    QCOMPARE(dialog.browser->currentDir, canonical(storage.card));
    QCOMPARE(rowTexts(*dialog.browser), (QStringList{"..", "Music", "skin.tgz"}));
}

void TestViewDialog::startsInAppFolderWithoutCard()
{
    TempAppDir app;
    Storage storage(app, false);
    ViewDialog dialog(nullptr);
    // With no card to open, the browser stays in the working directory, which is the temporary
    // folder.
    QCOMPARE(dialog.browser->currentDir, canonical(app.path()));

    int result = -1;
    result = runDialog(&dialog, [&] { QTest::mouseClick(dialog.setButton(), Qt::LeftButton); });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.resultDir, canonical(app.path()));
}

void TestViewDialog::setAccepts_data()
{
    QTest::addColumn<int>("highlight");   // row highlighted before "Set  ", -1: none
    QTest::addColumn<QString>("folder");   // relative to the card
    QTest::addColumn<QString>("picked");

    // With a card the rows are "..", "Music" and "skin.tgz", so 1 highlights the folder and 2 the
    // file. The folder column is empty in all three cases because the result is the folder being
    // shown, not the one highlighted.
    QTest::newRow("without moving: the card root") << -1 << "" << "";
    QTest::newRow("a file highlighted: its folder, the file kept") << 2 << "" << "skin.tgz";
    QTest::newRow("a folder highlighted: the folder shown") << 1 << "" << "";
}

void TestViewDialog::setAccepts()
{
    QFETCH(int, highlight);
    QFETCH(QString, folder);
    QFETCH(QString, picked);
    TempAppDir app;
    Storage storage(app);
    ViewDialog dialog(nullptr, nullptr, true);
    // This only highlights; opening a folder would take a tap, a key or itemSelected().
    if (highlight >= 0)
        dialog.browser->setCurrentRow(highlight);

    const int result = runDialog(&dialog, [&] {
        QTest::mouseClick(dialog.setButton(), Qt::LeftButton);
    });

    const QString card = canonical(storage.card);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.resultDir, folder.isEmpty() ? card : card + "/" + folder);
    QCOMPARE(dialog.browser->currentDir, dialog.resultDir);
    // The picked file survives the dialog's closing, so a caller can read it beside resultDir. It
    // is empty when a folder or nothing was highlighted.
    QCOMPARE(dialog.browser->pickedFile, picked.isEmpty() ? QString() : card + "/" + picked);
}

void TestViewDialog::backRejects()
{
    TempAppDir app;
    Storage storage(app);
    ViewDialog dialog(nullptr, nullptr, true);
    // Moves off the starting folder first, so the empty resultDir below shows that Back drops the
    // folder the user had reached.
    dialog.browser->setDir(storage.card + "/Music");
    const int result = runDialog(&dialog, [&] {
        QTest::mouseClick(dialog.backButton(), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(dialog.resultDir, QString());
    QVERIFY(!dialog.isVisible());
}

void TestViewDialog::storageMenu_data()
{
    QTest::addColumn<int>("action");   // index in the menu
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("root");  // "card" or "disk"

    // The trailing spaces are part of the menu texts and are compared exactly.
    QTest::newRow("SD/MMC") << 0 << "SD/MMC   " << "card";
    QTest::newRow("Diska") << 1 << "Diska    " << "disk";
}

void TestViewDialog::storageMenu()
{
    QFETCH(int, action);
    QFETCH(QString, text);
    QFETCH(QString, root);
    TempAppDir app;
    Storage storage(app);
    ViewDialog dialog(nullptr);
    // The dialog already starts on the card, so it is moved away first; otherwise the card entry
    // would pass without doing anything.
    dialog.browser->setDir(app.path());

    const QList<QAction *> actions = dialog.storageMenu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(action)->text(), text);
    actions.at(action)->trigger();

    // Resolved now, while the folder exists. It is deleted further down, and canonical() would
    // then give an empty string.
    const QString folder = canonical(root == "card" ? storage.card : storage.disk);
    QCOMPARE(dialog.browser->currentDir, folder);
    QCOMPARE(dialog.browser->item(0)->text(), QString(".."));
    dialog.browser->itemSelected(0);
    // The storage root is no upper limit: ".." leads out of it, from "mmc/mmca1" to "mmc", or from
    // "diska" to the temporary folder.
    QCOMPARE(dialog.browser->currentDir, QFileInfo(folder).path());

    // An id of neither root does nothing; a root that cannot be read
    // leaves the browser where it stood.
    dialog.menuSelect(7);
    QCOMPARE(dialog.browser->currentDir, QFileInfo(folder).path());
    // The browser already stands in the parent, so deleting the root leaves its current folder
    // intact and only the menu's target is gone.
    QVERIFY(QDir(folder).removeRecursively());
    actions.at(action)->trigger();
    QCOMPARE(dialog.browser->currentDir, QFileInfo(folder).path());
}

void TestViewDialog::menuPlacement()
{
    TempAppDir app;
    Storage storage(app);
    ViewDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTest::mouseClick(dialog.menuButton(), Qt::LeftButton);
    QMenu *menu = dialog.storageMenu();
    // The menu may appear a little after the click, so its visibility is polled before its
    // geometry is read.
    QTRY_VERIFY(menu->isVisible());
    // Just above the button row, 10 pixels from the screen's left edge.
    const QRect r = menu->geometry();
    QCOMPARE(r.left(), 10);
    // With the dialog's top at 46 and a key height of 30, this is 46 + 260 - 30 + 2 = 278, the
    // screen line where the button row begins (46 + 232).
    QCOMPARE(r.bottom() + 1, dialog.frameGeometry().top() + dialog.height()
                                     - UTIL_PushButton::defaultHeight() + 2);
    menu->hide();
}

QTEST_MAIN(TestViewDialog)
#include "tst_mydirview.moc"
