/*
 * Checks the folder list against real folders: what it lists and in which order, what highlighting
 * a row records, and what a tap, a double tap or a key press opens. A test builds its entries in a
 * temporary working directory, points a FileBrowser at them with setDir() and compares the row
 * texts with currentDir, pickedFile and pickedDir. Some tests call itemHighlighted() or
 * itemSelected() with a row number; others go through the widget with mouse and key events. Row
 * numbers are positions in the sorted listing, so a change to the entries moves them.
 */
#include "files/filebrowser.h"
#include "platform/RES_ICON_Reader.h"
#include "platform/nativepath.h"

#include "common/testutil.h"
#include "folderfixture.h"

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using folderfixture::doubleTap;
using folderfixture::rowTexts;
using testutil::TempAppDir;

namespace {

// Resolves links so that expected paths match the resolved ones the browser keeps. It returns an
// empty string for a path that does not exist, so it must be called while the entry is still on
// disk.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Brings icons to one size and one pixel format, since QImage's == also compares size and format
// and would otherwise tell equal pictures apart.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test makes its own TempAppDir, so none depends on what another left
// on disk.
class TestFileBrowser : public QObject
{
    Q_OBJECT

private slots:
    void startsInWorkingDirectory();
    void root();
    void oneBelowRoot();
    void rows_data();
    void rows();
    void rowIcons();
    void dotDotThroughLink();
    void unreadableChangesNothing_data();
    void unreadableChangesNothing();
    void highlight();
    void tapOpensFolders();
    void doubleTapOpensOnce();
    void returnKey();
    void gbkNames();
};

void TestFileBrowser::startsInWorkingDirectory()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.path(), {"d:skins", "f:readme.txt"}));
    FileBrowser browser("*");
    QCOMPARE(browser.currentDir, canonical(app.path()));
    // Folders come before files, so "skins" stands ahead of "readme.txt" though it sorts after it
    // by name. The ".xmms" folder is not among the entries made above, yet it is listed in the
    // working directory, and tests that list that directory must count it.
    QCOMPARE(rowTexts(browser), (QStringList{"..", ".xmms", "skins", "readme.txt"}));
    QCOMPARE(browser.pickedFile, QString());
    QCOMPARE(browser.nameFilter, QString("*"));
}

void TestFileBrowser::root()
{
    TempAppDir app;
    FileBrowser browser("*");
    browser.setDir("/");
    QCOMPARE(browser.currentDir, QString("/"));
    const QStringList rows = rowTexts(browser);
    // The root has no parent, so its listing has no ".." row and row 0 is an ordinary entry.
    QVERIFY(!rows.contains(".."));
    QVERIFY(rows.contains("usr"));
    QVERIFY(rows.contains("tmp"));
    // Paths below the root carry a single slash.
    browser.itemHighlighted(rows.indexOf("usr"));
    // Joining the folder and the name with a slash regardless would give "//usr" here.
    QCOMPARE(browser.pickedDir, QString("/usr"));
}

void TestFileBrowser::oneBelowRoot()
{
    TempAppDir app;
    FileBrowser browser("*");
    browser.setDir("/usr");
    QCOMPARE(browser.currentDir, canonical("/usr"));
    QCOMPARE(browser.item(0)->text(), QString(".."));
    // Row 0 is "..", and selecting it from "/usr" must give "/" rather than an empty path.
    browser.itemSelected(0);
    QCOMPARE(browser.currentDir, QString("/"));
    QVERIFY(!rowTexts(browser).contains(".."));
}

void TestFileBrowser::rows_data()
{
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("rows");

    // One set of entries serves two filters. It mixes upper and lower case, hidden names, a folder
    // named like an archive, links to a folder, to a file and to nothing, and a pipe whose name
    // fits "*.tgz".
    const QStringList mixed{"d:Beta", "d:alpha", "d:.hidden", "d:cases.tgz", "f:b.tgz",
                            "f:A.TGZ", "f:.skin.tgz", "f:notes.txt", "l:linkdir>alpha",
                            "l:link.tgz>b.tgz", "l:dead.tgz>gone", "p:pipe.tgz"};
    // The patterns apply to files only: "alpha" stays without matching, and "cases.tgz" is sorted
    // among the folders. Links go by their target, so "linkdir" is a folder and "link.tgz" a file,
    // while "dead.tgz" and "pipe.tgz" are left out although their names match. Sorting ignores
    // case, which puts "A.TGZ" before "b.tgz".
    QTest::newRow("archives")
            << "*.tgz" << mixed
            << QStringList{"..", ".hidden", "alpha", "Beta", "cases.tgz", "linkdir",
                           ".skin.tgz", "A.TGZ", "b.tgz", "link.tgz"};
    // Even "*" leaves out the dead link and the pipe; compared with the archives row, only
    // "notes.txt" is added.
    QTest::newRow("every file")
            << "*" << mixed
            << QStringList{"..", ".hidden", "alpha", "Beta", "cases.tgz", "linkdir",
                           ".skin.tgz", "A.TGZ", "b.tgz", "link.tgz", "notes.txt"};
    // A semicolon separates the patterns. "c.tgz" is dropped because "*.gz" needs a dot right
    // before "gz".
    QTest::newRow("two patterns")
            << "*.txt;*.gz" << QStringList{"f:a.txt", "f:b.gz", "f:c.tgz", "d:z"}
            << QStringList{"..", "z", "a.txt", "b.gz"};
    // The "?" stands for exactly one character, so "skin12.tgz" fails, and matching ignores case,
    // so "SKIN2.tgz" passes.
    QTest::newRow("a pattern that is not a plain tail")
            << "skin?.tgz" << QStringList{"f:skin1.tgz", "f:skin12.tgz", "f:SKIN2.tgz"}
            << QStringList{"..", "skin1.tgz", "SKIN2.tgz"};
    QTest::newRow("empty folder") << "*" << QStringList{} << QStringList{".."};
}

void TestFileBrowser::rows()
{
    QFETCH(QString, patterns);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, rows);
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("card"), entries));
    FileBrowser browser(patterns);
    // The relative name is resolved against the working directory, which is the temporary folder;
    // currentDir then holds the absolute path.
    browser.setDir("card");
    QCOMPARE(rowTexts(browser), rows);
    QCOMPARE(browser.currentDir, canonical(app.file("card")));
}

void TestFileBrowser::rowIcons()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("card"), {"d:sub", "f:file.tgz"}));
    FileBrowser browser("*");
    browser.setDir("card");
    QCOMPARE(rowTexts(browser), (QStringList{"..", "sub", "file.tgz"}));
    const RES_ICON_Reader reader;
    const QImage folder = iconImage(QIcon(reader.getIcon("FMMS_Personal_Folder_S.gif")));
    const QImage file = iconImage(QIcon(reader.getIcon("FMMS_Personal_File_S.gif")));
    QVERIFY(!folder.isNull());
    // Without this check the comparisons below would also pass if both names gave the same
    // picture.
    QVERIFY(folder != file);
    QCOMPARE(iconImage(browser.item(0)->icon()), folder);
    QCOMPARE(iconImage(browser.item(1)->icon()), folder);
    QCOMPARE(iconImage(browser.item(2)->icon()), file);
}

void TestFileBrowser::dotDotThroughLink()
{
    TempAppDir app;
    // The order matters: symlink() makes no parents, so "links" has to exist before the link in
    // it. The target is read from the link's own folder, hence the leading "../".
    QVERIFY(folderfixture::make(app.path(), {"d:store/music/albums", "d:links",
                                             "l:links/albums>../store/music/albums"}));
    FileBrowser browser("*");
    browser.setDir("links/albums");
    QCOMPARE(browser.currentDir, canonical(app.file("store/music/albums")));
    browser.itemSelected(0);   // ".."
    // Cutting the last part off the path as typed would lead to "links" instead. That folder also
    // lists just "albums", so it is the path, not the rows, that tells the two apart.
    QCOMPARE(browser.currentDir, canonical(app.file("store/music")));
    QCOMPARE(rowTexts(browser), (QStringList{"..", "albums"}));

    // Walking in through a folder row given as a link resolves it as well.
    browser.setDir("links");
    QCOMPARE(rowTexts(browser), (QStringList{"..", "albums"}));
    browser.itemSelected(1);
    QCOMPARE(browser.currentDir, canonical(app.file("store/music/albums")));
}

void TestFileBrowser::unreadableChangesNothing_data()
{
    QTest::addColumn<QString>("bad");
    // The three rows fail in different ways: no such path, a path that exists but is no folder,
    // and a link whose target is absent.
    QTest::newRow("missing card") << QString("/nonexistent-card/mmca1");
    QTest::newRow("a file") << QString("card/a.tgz");
    QTest::newRow("dangling link") << QString("card/dead");
}

void TestFileBrowser::unreadableChangesNothing()
{
    QFETCH(QString, bad);
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("card"), {"f:a.tgz", "l:dead>gone"}));
    FileBrowser browser("*");
    browser.setDir("card");
    // The dangling link is not listed, so the rows are ".." and "a.tgz", and row 1 is the file.
    // Picking it gives the later comparison a value that is not empty.
    browser.itemHighlighted(1);
    const QString picked = browser.pickedFile;
    QCOMPARE(picked, canonical(app.file("card/a.tgz")));
    const QStringList before = rowTexts(browser);

    browser.setDir(bad);

    QCOMPARE(rowTexts(browser), before);
    QCOMPARE(browser.currentDir, canonical(app.file("card")));
    QCOMPARE(browser.pickedFile, picked);
}

void TestFileBrowser::highlight()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("card"), {"d:sub", "f:skin.tgz"}));
    FileBrowser browser("*");
    browser.setDir("card");
    const QString card = browser.currentDir;
    // The spies are connected after setDir(), so they count only signals sent by the highlights
    // below.
    QSignalSpy picked(&browser, &FolderList::picked);
    QSignalSpy filePicked(&browser, &FolderList::isFilePicked);
    QSignalSpy dirPicked(&browser, &FolderList::dirpicked);
    QSignalSpy isDir(&browser, &FolderList::isDirPicked);

    browser.setCurrentRow(2);   // skin.tgz
    QCOMPARE(browser.pickedFile, card + "/skin.tgz");
    QCOMPARE(browser.pickedDir, QString());
    QCOMPARE(picked.count(), 1);
    // takeFirst() removes the recorded signal, so the next takeFirst() on this spy reads the next
    // highlight. The picked spy is never emptied and its count runs on.
    QCOMPARE(filePicked.takeFirst().at(0).toBool(), true);
    QCOMPARE(isDir.takeFirst().at(0).toBool(), false);
    QCOMPARE(browser.currentDir, card);   // nothing opened

    browser.setCurrentRow(1);   // sub
    QCOMPARE(browser.pickedFile, QString());
    QCOMPARE(browser.pickedDir, card + "/sub");
    // Still 1 from the file above: highlighting a folder sends dirpicked instead of picked.
    QCOMPARE(picked.count(), 1);
    QCOMPARE(filePicked.takeFirst().at(0).toBool(), false);
    QCOMPARE(dirPicked.count(), 1);
    QCOMPARE(dirPicked.at(0).at(0).toString(), card + "/sub");
    QCOMPARE(isDir.takeFirst().at(0).toBool(), true);
    QCOMPARE(browser.currentDir, card);   // highlighting opens nothing

    browser.setCurrentRow(0);   // ".." is a folder too
    // The path is recorded as joined, with ".." left unresolved; only opening the row resolves it.
    QCOMPARE(browser.pickedDir, card + "/..");
}

void TestFileBrowser::tapOpensFolders()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("card"), {"d:sub/deeper", "f:skin.tgz"}));
    FileBrowser browser("*");
    // The height leaves empty space below the few rows, which the tap at y = 190 further down
    // relies on.
    browser.resize(236, 200);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    browser.setDir("card");
    const QString card = browser.currentDir;

    // A tap on a file highlights it and opens nothing.
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {},
                      browser.visualItemRect(browser.item(2)).center());
    QCOMPARE(browser.currentDir, card);
    QCOMPARE(browser.pickedFile, card + "/skin.tgz");

    // A tap on a folder opens it at once.
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {},
                      browser.visualItemRect(browser.item(1)).center());
    QCOMPARE(browser.currentDir, card + "/sub");
    QCOMPARE(rowTexts(browser), (QStringList{"..", "deeper"}));
    QCOMPARE(browser.pickedFile, QString());   // the folder row was highlighted
    // The press highlights the row before the click opens it, so the pick still names the folder
    // just entered, now the one shown.
    QCOMPARE(browser.pickedDir, card + "/sub");

    // ".." goes back up.
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {},
                      browser.visualItemRect(browser.item(0)).center());
    QCOMPARE(browser.currentDir, card);

    // A tap beside the rows lists the folder again.
    QVERIFY(folderfixture::make(card, {"f:new.tgz"}));
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, QPoint(20, 190));
    // "new.tgz" was created after the last listing, so it can appear only if the tap read the
    // folder again.
    QCOMPARE(rowTexts(browser), (QStringList{"..", "sub", "new.tgz", "skin.tgz"}));
}

void TestFileBrowser::doubleTapOpensOnce()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("card"), {"d:a/b/c"}));
    FileBrowser browser("*");
    browser.resize(236, 200);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    browser.setDir("card");
    const QString card = browser.currentDir;

    // Row 1 of "card" is "a"; row 1 of "a" would be "b".
    QSignalSpy chosen(&browser, &FolderList::isFileClicked);
    const QPoint row1 = browser.visualItemRect(browser.item(1)).center();
    // The first click already replaces the rows, so the second half of the double tap lands on
    // "b", at the same point. It must be swallowed, or the user would end up two levels down.
    doubleTap(browser.viewport(), row1);
    QCOMPARE(browser.currentDir, card + "/a");
    QCOMPARE(chosen.count(), 0);

    // The next tap is an ordinary one again.
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, row1, 1000);
    // The tap came after a delay of 1000 ms, so it does not count as part of the double tap. The
    // point taken from the old listing still hits row 1, which is now "b".
    QCOMPARE(browser.currentDir, card + "/a/b");
}

void TestFileBrowser::returnKey()
{
    TempAppDir app;
    QVERIFY(folderfixture::make(app.file("card"), {"d:sub", "f:skin.tgz"}));
    FileBrowser browser("*");
    browser.show();
    browser.setDir("card");
    const QString card = browser.currentDir;
    QSignalSpy chosen(&browser, &FolderList::isFileClicked);

    browser.setCurrentRow(2);
    // Highlighting has already filled pickedFile. Clearing it shows that the Return key sets the
    // path itself.
    browser.pickedFile.clear();
    QTest::keyClick(&browser, Qt::Key_Return);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toBool(), true);
    QCOMPARE(browser.pickedFile, card + "/skin.tgz");
    QCOMPARE(browser.currentDir, card);

    browser.setCurrentRow(1);
    QTest::keyClick(&browser, Qt::Key_Enter);
    QCOMPARE(chosen.count(), 2);
    // On a folder the same signal carries false, and the folder is opened as well.
    QCOMPARE(chosen.at(1).at(0).toBool(), false);
    QCOMPARE(browser.currentDir, card + "/sub");
}

void TestFileBrowser::gbkNames()
{
    // A folder and a file named in GBK ("歌手", "测试.mp3") show readable;
    // the folder opens and the file is picked under their exact bytes.
    TempAppDir app;
    // Paths are built as raw bytes and created with system calls, since going through QString
    // could re-encode the names.
    const QByteArray root = QFile::encodeName(canonical(app.path()));
    const QByteArray folder = root + "/\xb8\xe8\xca\xd6";
    const QByteArray song = folder + "/\xb2\xe2\xca\xd4.mp3";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const int fd = ::open(song.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The temporary folder's clean-up cannot spell these names.
    // Beside them a name that ends in half a character: the names around
    // it still read right.
    const QByteArray cut = root + "/a\xb2";
    const QByteArray whole = root + "/\xb2\xe2\xca\xd4";
    for (const QByteArray &name : {cut, whole}) {
        const int nfd = ::open(name.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(nfd >= 0);
        ::close(nfd);
    }
    // Declared after app, so it runs before the temporary folder is removed, also when a check
    // below returns early. The song goes first because rmdir() takes only an empty folder.
    const auto removeRaw = qScopeGuard([&] {
        ::unlink(song.constData());
        ::rmdir(folder.constData());
        ::unlink(cut.constData());
        ::unlink(whole.constData());
    });

    FileBrowser browser("*");
    const QString singer = QString::fromUtf8("\xe6\xad\x8c\xe6\x89\x8b");
    const QStringList rows = rowTexts(browser);
    // The five rows are "..", ".xmms", the folder and the two files beside it.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.mid(0, 3), (QStringList{"..", ".xmms", singer}));
    // Only the first letter is checked, as the stray byte has no proper character to show.
    QVERIFY(rows.at(3).startsWith("a"));
    QCOMPARE(rows.at(4), QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95"));
    // The row text cannot be turned back into this name, so the row has to give the exact bytes
    // for the file to be opened.
    QCOMPARE(browser.itemPathBytes(3), cut);
    browser.itemSelected(2);
    QCOMPARE(nativepath::toBytes(browser.currentDir), folder);
    QCOMPARE(rowTexts(browser), (QStringList{"..", QString::fromUtf8("\xe6\xb5\x8b\xe8\xaf\x95.mp3")}));
    browser.setCurrentRow(1);
    QCOMPARE(nativepath::toBytes(browser.pickedFile), song);
    browser.itemSelected(0);
    // Going up through ".." has to bring back the parent's exact path too.
    QCOMPARE(nativepath::toBytes(browser.currentDir), root);
}

QTEST_MAIN(TestFileBrowser)
#include "tst_filebrowser.moc"
