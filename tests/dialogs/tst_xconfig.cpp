// The settings page: its controls, filling and saving, the folder choices
// through the folder dialog, and the two installs from the memory card.

#include "dialogs/xconfig.h"
#include "files/filebrowser.h"
#include "files/mydirview.h"
#include "platform/UTIL_CST.h"
#include "platform/UTIL_PushButton.h"
#include "platform/ZMessageBox.h"
#include "platform/ZMultiLineEdit.h"
#include "platform/ZScrollView.h"
#include "settings/config.h"
#include "common/testutil.h"
#include "tarwriter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

#include <functional>

using testutil::readFile;
using testutil::writeFile;

using Values = QMap<QString, QString>;
// QFETCH and addColumn carry values inside a QVariant, so both types must be declared here before
// any data table uses them as a column.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(QList<tartest::Entry>)

namespace {

// Keys whose control holds text. Saving is expected to write every one of them, with an empty
// value where the field is empty, so a key added here must also be one the page writes.
const QStringList textKeys = {"PATH", "PLIST1", "PLIST2", "PLIST3", "PLIST4", "Icons", "Fontsize",
                              "BColorR", "BColorG", "BColorB", "TColorR", "TColorG", "TColorB",
                              "Clength", "autosyncN"};
// Keys shown as check boxes and stored as "1" or "0". fillAndSave() uses membership in this list
// to decide whether to read a box or a text field.
const QStringList boolKeys = {"framedrop", "supercpu", "autosync", "sltfwd", "Bscrollbarmode", "LRfwd",
                               "Equalizer", "Titles", "Resume"};
// Boxes that are on while their key is missing.
const QStringList onWhenMissing = {"Equalizer", "Resume"};

// The settings as they stand in the file on disk (read past every cache).
Values storedOptions(const QString &appDir)
{
    Configfile cf(appDir + "/tunedeck.conf", Configfile::FilePath);
    cf.setGroup("OPTION");
    Values v;
    // Keys that are absent stay out of the map instead of being entered as empty. Comparing whole
    // maps therefore tells a key that was never written from one written with no value. Keys
    // outside the two lists, such as volume, are not seen here.
    for (const QString &k : textKeys + boolKeys) {
        if (cf.hasKey(k))
            v.insert(k, cf.readEntry(k));
    }
    return v;
}

// Reads a field through whichever of the two text controls it is. Anything else, a null widget
// included, gives a marker text that no test expects, so the comparison fails with a readable
// value.
QString fieldText(ConfigWidget *page, const QString &key)
{
    QWidget *w = page->field(key);
    if (auto *e = qobject_cast<ZMultiLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLineEdit *>(w))
        return l->text();
    return "<no text field>";
}

// Null when the key has no check box, so fillAndSave() tests the result before asking for its
// state.
QCheckBox *box(ConfigWidget *page, const QString &key)
{
    return qobject_cast<QCheckBox *>(page->field(key));
}

// The row of soft keys under the page. In these tests the middle button saves and leaves, and the
// right button leaves without saving.
UTIL_CST *softKeys(ConfigWidget *page)
{
    return qobject_cast<UTIL_CST *>(page->getCSTWidget());
}

// Answers the folder dialog that the page is about to run, from inside its
// event loop. The answer must accept or reject it.
void whenDialogOpens(ConfigWidget *page, std::function<void(ViewDialog *)> answer)
{
    // Call this before the slot that opens the dialog. That slot blocks until the dialog closes,
    // so the zero timer can only fire inside the dialog's own event loop. This is also why callers
    // may capture their locals by reference. With the page as context, the timer is dropped if the
    // page is deleted first.
    QTimer::singleShot(0, page, [page, answer] {
        ViewDialog *d = page->findChild<ViewDialog *>();
        if (!d)
            return;
        answer(d);
        // A dialog that is still open would keep the calling slot blocked for good, so it is
        // closed as a refusal and the test goes on to its comparisons.
        if (d->isVisible())
            d->reject();
    });
}

// Moves the dialog to a folder and confirms without highlighting a row, so the folder itself is
// the answer.
void pickFolder(ViewDialog *d, const QString &dir)
{
    d->browser->setDir(dir);
    d->returned();
}

// Highlights the row whose text is exactly the given name, then confirms. A name that matches no
// row leaves the highlight alone, which the "no file highlighted" case relies on by passing an
// empty name.
void pickFile(ViewDialog *d, const QString &dir, const QString &name)
{
    d->browser->setDir(dir);
    const QList<QListWidgetItem *> rows = d->browser->findItems(name, Qt::MatchExactly);
    if (!rows.isEmpty())
        d->browser->setCurrentRow(d->browser->row(rows.first()));
    d->returned();
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, not just once per function. Each row
// therefore starts with a new program folder and a new card folder, and no row sees files left by
// another.
class TestConfigWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void fillAndSave_data();
    void fillAndSave();
    void browse_data();
    void browse();
    void skinChoice();
    void installs_data();
    void installs();
    void leavingDuringAnInstall();

private:
    ConfigWidget *openPage();

    testutil::TempAppDir *m_app = nullptr;
    QTemporaryDir *m_card = nullptr;
};

void TestConfigWidget::init()
{
    m_app = new testutil::TempAppDir;
    m_card = new QTemporaryDir;
    // Both storage folders point at the temporary card, so the dialog works on files that the test
    // itself has made.
    ViewDialog::setStorageFolders(m_card->path(), m_card->path());
    // Writing this file also creates the skins folder, where skinChoice() expects the folder
    // dialog to start.
    QVERIFY(writeFile(m_app->file("skins/default/skins.conf"), "[SKINS]\n"));
    // The list of shown messages outlives a single test. Without this, installs() would compare
    // its one expected message with those of earlier rows as well.
    ZMessageBox::clearShownTexts();
}

void TestConfigWidget::cleanup()
{
    delete m_card;
    delete m_app;
}

// The page has no parent. It deletes itself after a soft key or a save, otherwise the test must
// delete it. Callers hold it in a QPointer so they can see which has happened. Settings files have
// to be written before this call, because the page is filled from them.
ConfigWidget *TestConfigWidget::openPage()
{
    auto *page = new ConfigWidget(nullptr);
    page->show();
    return page;
}

void TestConfigWidget::layout_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");   // size 0 x 0: the control's own size

    struct Row { const char *text; int x, y, w, h; };
    // The order matters: a row's position is the index of the control among the viewport's
    // children, which Qt lists in the order they were added. A control inserted in the middle of
    // the page needs its row at the same place here.
    const Row rows[] = {
        {"Choose Dir    ", 4, 0, 220, 20}, {"", 4, 25, 175, 50}, {"Browse", 180, 25, 40, 25},
        {"Playlist 1 ", 4, 75, 220, 20}, {"", 4, 100, 175, 50}, {"Browse", 180, 100, 40, 25},
        {"Playlist 2 ", 4, 150, 220, 20}, {"", 4, 175, 175, 50}, {"Browse", 180, 175, 40, 25},
        {"Playlist 3 ", 4, 225, 220, 20}, {"", 4, 250, 175, 50}, {"Browse", 180, 250, 40, 25},
        {"Playlist 4 ", 4, 300, 220, 20}, {"", 4, 325, 175, 50}, {"Browse", 180, 325, 40, 25},
        {"Change Skin", 4, 375, 220, 20}, {"", 4, 400, 175, 50}, {"Browse", 180, 400, 40, 25},
        {"Lyric Size   ", 4, 450, 120, 20}, {"", 120, 450, 50, 20},
        {"LyricBackColor", 4, 475, 120, 20}, {"", 120, 475, 30, 20}, {"", 150, 475, 30, 20}, {"", 180, 475, 30, 20},
        {"Lyric Color", 4, 500, 120, 20}, {"", 120, 500, 30, 20}, {"", 150, 500, 30, 20}, {"", 180, 500, 30, 20},
        {"Lyric Lenght  ", 4, 525, 150, 20}, {"", 150, 525, 40, 20},
        {"Video    ", 4, 550, 220, 20},
        {"Frameskip", 4, 575, 0, 0}, {"Oclock", 4, 600, 0, 0},
        {"Auto A/V Sync", 4, 625, 150, 20}, {"", 150, 625, 50, 20},
        {"Remote Control", 4, 650, 150, 20}, {"PlaylistScrollbar", 4, 675, 150, 20},
        {"Audio up for fast retreat", 4, 700, 220, 20},
        {"Skin    ", 140, 725, 80, 25}, {"OpenDeck  ", 4, 725, 80, 25},
        {"Player    ", 4, 755, 220, 20},
        {"Equalizer", 4, 780, 220, 20}, {"Titles", 4, 805, 220, 20}, {"Resume", 4, 830, 220, 20},
    };
    int i = 0;
    for (const Row &r : rows) {
        // The leading number keeps row names apart where texts repeat or are empty. It counts from
        // one while the index counts from zero, so the first Browse button is "3 Browse" with
        // index 2.
        QTest::addRow("%d %s", i + 1, r.text) << i << QString(r.text) << QRect(r.x, r.y, r.w, r.h);
        ++i;
    }
}

void TestConfigWidget::layout()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QPointer<ConfigWidget> page = openPage();
    // Direct children only, since a multi-line edit or scroll area has inner widgets of its own
    // that would shift the indexes.
    const QList<QWidget *> controls = page->scrollView()->viewport()->findChildren<QWidget *>(
        QString(), Qt::FindDirectChildrenOnly);
    // Checked before at(index), which must stay in range. It also makes every row fail when a
    // control is added without extending the table.
    QCOMPARE(controls.size(), 44);
    QWidget *w = controls.at(index);
    // Stays empty for text fields, which matches the empty text in their rows.
    QString shown;
    if (auto *l = qobject_cast<QLabel *>(w))
        shown = l->text();
    else if (auto *b = qobject_cast<QAbstractButton *>(w))
        shown = b->text();
    QCOMPARE(shown, text);
    QCOMPARE(w->pos(), place.topLeft());
    if (place.width() > 0)
        QCOMPARE(w->size(), place.size());
    delete page;
}

void TestConfigWidget::fillAndSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Values>("shown");    // what the fields and boxes show
    QTest::addColumn<Values>("saved");    // what OK writes

    // What the page shows and saves when the file gives it nothing. The later cases start from
    // copies of these maps and change only the keys they set.
    Values emptyShown, emptySaved;
    for (const QString &k : textKeys) {
        emptyShown.insert(k, "");
        emptySaved.insert(k, "");
    }
    for (const QString &k : boolKeys) {
        emptyShown.insert(k, onWhenMissing.contains(k) ? "on" : "off");
        // Saving writes the defaults out. A missing Equalizer shows as on and is then stored as
        // "1", while a missing framedrop is stored as "0".
        emptySaved.insert(k, onWhenMissing.contains(k) ? "1" : "0");
    }
    QTest::newRow("empty file") << QByteArray() << emptyShown << emptySaved;
    // PATH stands in another group here, so the field must stay empty.
    QTest::newRow("no group") << QByteArray("[OTHER]\nPATH = /x\n") << emptyShown << emptySaved;

    Values shown = emptyShown, saved = emptySaved;
    // Titles = 1 and Resume = 0 are each the opposite of the default, which proves that the stored
    // value wins. The page has no control for volume, so that key tests whether saving leaves
    // foreign keys in place.
    const QByteArray file = "[OPTION]\nPATH = /mmc/mmca1/music\nPLIST3 = /diska/p3\nIcons = skins/blue\n"
                            "Fontsize = big\nTColorG = 255\nautosyncN = 30\nframedrop = 1\nLRfwd = 1\n"
                            "sltfwd = true\nvolume = 40\nTitles = 1\nResume = 0\n";
    for (auto kv : {std::pair<QString, QString>{"PATH", "/mmc/mmca1/music"}, {"PLIST3", "/diska/p3"},
                    {"Icons", "skins/blue"}, {"Fontsize", "big"}, {"TColorG", "255"}, {"autosyncN", "30"}}) {
        shown[kv.first] = kv.second;
        saved[kv.first] = kv.second;
    }
    shown["framedrop"] = shown["LRfwd"] = shown["Titles"] = "on";
    saved["framedrop"] = saved["LRfwd"] = saved["Titles"] = "1";
    shown["Resume"] = "off";
    saved["Resume"] = "0";
    // "true" is not a true value in these files.
    QTest::newRow("stored values") << file << shown << saved;
}

void TestConfigWidget::fillAndSave()
{
    QFETCH(QByteArray, file);
    QFETCH(Values, shown);
    QFETCH(Values, saved);
    QVERIFY(writeFile(m_app->file("tunedeck.conf"), file));

    QPointer<ConfigWidget> page = openPage();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (boolKeys.contains(it.key())) {
            QVERIFY2(box(page, it.key()), qPrintable(it.key()));
            QCOMPARE(box(page, it.key())->isChecked() ? "on" : "off", it.value());
        } else {
            QCOMPARE(fieldText(page, it.key()), it.value());
        }
    }
    // The page goes away once control returns to the event loop, so the file is read only after
    // the pointer has become null.
    QTest::mouseClick(softKeys(page)->getMidBtn(), Qt::LeftButton);
    QTRY_VERIFY(page.isNull());
    QCOMPARE(storedOptions(m_app->path()), saved);
    // Keys the page does not show are kept.
    if (file.contains("volume"))
        QVERIFY(readFile(m_app->file("tunedeck.conf")).contains("volume"));
}

void TestConfigWidget::browse_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("save");

    // The accept column says whether the dialog is confirmed or left by its back button, and save
    // says whether the page is left by the middle or the right soft key. In the PLIST2 row the
    // field shows the new folder, yet the file must keep the old one.
    QTest::newRow("PATH, OK") << QByteArray("openbutPATH") << "PATH" << true << true;
    QTest::newRow("PLIST1, OK") << QByteArray("openbutPLST1") << "PLIST1" << true << true;
    QTest::newRow("PLIST2, cancel") << QByteArray("openbutPLST2") << "PLIST2" << true << false;
    QTest::newRow("PLIST3, OK") << QByteArray("openbutPLST3") << "PLIST3" << true << true;
    QTest::newRow("PLIST4, back then OK") << QByteArray("openbutPLST4") << "PLIST4" << false << true;
    QTest::newRow("PATH, back then cancel") << QByteArray("openbutPATH") << "PATH" << false << false;
}

void TestConfigWidget::browse()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, key);
    QFETCH(bool, accept);
    QFETCH(bool, save);
    // Kept as exact bytes for the cancel rows. A save would add all the other keys, so an
    // unchanged file proves that nothing was written.
    const QByteArray before = "[OPTION]\n" + key.toLatin1() + " = /old/folder\n";
    QVERIFY(writeFile(m_app->file("tunedeck.conf"), before));
    QVERIFY(QDir().mkpath(m_card->path() + "/music/rock"));
    // The temporary folder may be reached through a symbolic link, so the expected path is
    // resolved before it is compared with the one the dialog returns.
    const QString chosen = QFileInfo(m_card->path() + "/music/rock").canonicalFilePath();

    QPointer<ConfigWidget> page = openPage();
    whenDialogOpens(page, [&](ViewDialog *d) {
        d->browser->setDir(chosen);
        if (accept)
            d->returned();
        else
            QTest::mouseClick(d->backButton(), Qt::LeftButton);
    });
    // Calls the slot by name and fails if there is none. It returns only after the dialog has
    // closed, so the field already holds the result on the next line.
    QVERIFY(QMetaObject::invokeMethod(page, slot.constData()));
    QCOMPARE(fieldText(page, key), accept ? chosen : QString("/old/folder"));

    QTest::mouseClick(save ? softKeys(page)->getMidBtn() : softKeys(page)->getRightBtn(), Qt::LeftButton);
    QTRY_VERIFY(page.isNull());
    if (save)
        QCOMPARE(storedOptions(m_app->path()).value(key), accept ? chosen : QString("/old/folder"));
    else
        QCOMPARE(readFile(m_app->file("tunedeck.conf")), before);   // not even rewritten
}

void TestConfigWidget::skinChoice()
{
    QVERIFY(QDir().mkpath(m_app->file("skins/blue")));
    QPointer<ConfigWidget> page = openPage();
    QString startedIn;
    whenDialogOpens(page, [&](ViewDialog *d) {
        // Must be read before pickFolder(), which moves the browser away from its starting folder.
        startedIn = d->browser->currentDir;
        pickFolder(d, startedIn + "/blue");
    });
    page->openbutICONS();
    QCOMPARE(startedIn, QFileInfo(m_app->file("skins")).canonicalFilePath());
    // The dialog was given an absolute path, but a skin below the program folder is kept relative
    // to it.
    QCOMPARE(fieldText(page, "Icons"), QString("skins/blue"));
    delete page;
}

void TestConfigWidget::installs_data()
{
    using namespace tartest;
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("message");     // empty: nothing shown
    QTest::addColumn<QString>("installed");   // a file that must then exist, or must not

    // The number of entries matters too: the progress bar is expected to end at it, 3 for this
    // archive and 2 for the update.
    const QList<Entry> skin = {folder("blue/"), regular("blue/skins.conf", "[SKINS]\n"), regular("blue/play.png", "p")};
    const QList<Entry> update = {regular("tunedeck", "new program"), regular("bin/xmms", "new xmms")};
    // The link points out of the skin folder and the last entry would be written through it. The
    // first entry is harmless by itself, but it must not remain on disk either, because the
    // archive is refused as a whole.
    const QList<Entry> hostile = {regular("blue/skins.conf", "x"), softLink("blue/out", "../../.."),
                                  regular("blue/out/evil", "x")};
    QTest::newRow("skin.tgz") << QByteArray("openbutskins") << "skin.tgz" << skin << "Skin Installed."
                              << "skins/blue/skins.conf";
    QTest::newRow("SKIN.TGZ") << QByteArray("openbutskins") << "SKIN.TGZ" << skin << "Skin Installed."
                              << "skins/blue/skins.conf";
    // Only the ending .tgz is accepted, in either case. The same content under .tar.gz installs
    // nothing and shows no message.
    QTest::newRow("skin.tar.gz") << QByteArray("openbutskins") << "skin.tar.gz" << skin << "" << "skins/blue/skins.conf";
    QTest::newRow("hostile skin") << QByteArray("openbutskins") << "evil.tgz" << hostile << "" << "skins/blue/skins.conf";
    QTest::newRow("tunedeck.tgz") << QByteArray("openbutdeck") << "tunedeck.tgz" << update
                                  << "Restart Applications?   .." << "bin/xmms";
    QTest::newRow("MY-TUNEDECK.TGZ") << QByteArray("openbutdeck") << "MY-TUNEDECK.TGZ" << update
                                     << "Restart Applications?   .." << "bin/xmms";
    QTest::newRow("TUNEDECK.TAR.GZ") << QByteArray("openbutdeck") << "TUNEDECK.TAR.GZ" << update << "" << "bin/xmms";
    QTest::newRow("skin archive as update") << QByteArray("openbutdeck") << "skin.tgz" << skin << "" << "skins/blue/skins.conf";
    QTest::newRow("no file highlighted") << QByteArray("openbutskins") << "" << skin << "" << "skins/blue/skins.conf";
}

void TestConfigWidget::installs()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, archive);
    QFETCH(QList<tartest::Entry>, entries);
    QFETCH(QString, message);
    QFETCH(QString, installed);
    // A known old content, so that a refused archive or a skin install can be seen to leave the
    // program alone.
    QVERIFY(writeFile(m_app->file("tunedeck"), "old program"));
    // For the row without a name the archive still lies on the card. What is missing is only the
    // highlight in the dialog.
    const QString name = archive.isEmpty() ? QString("skin.tgz") : archive;
    QVERIFY(writeFile(m_card->path() + "/" + name, tartest::tgz(entries)));
    // The test also fails if this warning does not appear, so it checks the reason for the refusal
    // as well as hiding the output.
    if (archive == "evil.tgz")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("archive not installed: .*evil.tgz: .*leads outside"));

    QPointer<ConfigWidget> page = openPage();
    // Attached before the install starts, so that no step of the bar is missed.
    QSignalSpy progress(page->installProgress(), &QProgressBar::valueChanged);
    whenDialogOpens(page, [&](ViewDialog *d) { pickFile(d, m_card->path(), archive); });
    QVERIFY(QMetaObject::invokeMethod(page, slot.constData()));
    // The install runs beside the page, which shows how far it got.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isInstalling(), 60000);
    QVERIFY(page->installProgress()->isHidden());

    // An empty message column marks the rows where nothing may be installed.
    const bool ok = !message.isEmpty();
    if (ok) {
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toInt(), int(entries.size()));
        QCOMPARE(page->installProgress()->maximum(), int(entries.size()));
    }
    QCOMPARE(ZMessageBox::shownTexts(), ok ? QStringList{message} : QStringList());
    QCOMPARE(QFileInfo::exists(m_app->file(installed)), ok);
    QCOMPARE(readFile(m_app->file("tunedeck")), QByteArray(ok && slot == "openbutdeck" ? "new program" : "old program"));
    // The names begin with a dot, so the Hidden filter is needed to find a work folder left behind
    // after success or refusal.
    QVERIFY(QDir(m_app->path()).entryList({".tunedeck-install-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());

    // A skin that installed can then be chosen, and OK stores the choice.
    if (ok && slot == "openbutskins") {
        // The page is still open after the install, and a second dialog starts in the skins
        // folder, where the unpacked "blue" must now be found.
        whenDialogOpens(page, [&](ViewDialog *d) { pickFolder(d, d->browser->currentDir + "/blue"); });
        page->openbutICONS();
        QCOMPARE(fieldText(page, "Icons"), QString("skins/blue"));
        page->doSave();
        QTRY_VERIFY(page.isNull());
        QCOMPARE(storedOptions(m_app->path()).value("Icons"), QString("skins/blue"));
    }
    // Rows that saved have lost their page already, and deleting a null pointer does nothing. The
    // other rows still own theirs.
    delete page;
}

void TestConfigWidget::leavingDuringAnInstall()
{
    // The right soft key while an update unpacks: the update still lands
    // whole, its message is shown, and then the page goes.
    using namespace tartest;
    QVERIFY(writeFile(m_app->file("tunedeck"), "old program"));
    // With the loop below this makes 301 entries, enough work for the install to be still running
    // when the soft key is pressed.
    QList<Entry> update{regular("tunedeck", "new program")};
    for (int i = 0; i < 300; ++i)
        update.append(regular("skins/big/img" + QByteArray::number(i) + ".png", QByteArray(1000, 'x')));
    QVERIFY(writeFile(m_card->path() + "/tunedeck.tgz", tgz(update)));
    QPointer<ConfigWidget> page = openPage();
    whenDialogOpens(page, [&](ViewDialog *d) { pickFile(d, m_card->path(), "tunedeck.tgz"); });
    page->openbutdeck();
    QVERIFY(page->isInstalling());
    QVERIFY(page->installProgress()->isVisible());
    softKeys(page)->getRightBtn()->click();
    // The click only asks the page to leave. It has to stay alive until the running install has
    // finished.
    QVERIFY(!page.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 60000);
    QCOMPARE(ZMessageBox::shownTexts(), QStringList{"Restart Applications?   .."});
    QCOMPARE(readFile(m_app->file("tunedeck")), QByteArray("new program"));
    // The last entry of the archive, so its presence shows that unpacking went through to the end.
    QVERIFY(QFileInfo::exists(m_app->file("skins/big/img299.png")));
}

// The class is defined in this source file, so its generated meta-object code has to be included
// below.
QTEST_MAIN(TestConfigWidget)
#include "tst_xconfig.moc"
