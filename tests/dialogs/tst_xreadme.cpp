// The read-me page: "readme.txt" decoded as its bytes show in a scrolling
// page that never writes anything.

#include "dialogs/xreadme.h"
#include "lyrics/chistring.h"
#include "platform/UTIL_CST.h"
#include "platform/UTIL_PushButton.h"
#include "platform/ZMultiLineEdit.h"
#include "platform/ZScrollView.h"
#include "common/hostilefiles.h"
#include "common/testutil.h"
#include "settings/keys.h"

#include <QDirIterator>
#include <QPointer>
#include <QScrollBar>
#include <QTextCodec>
#include <QtTest>

using testutil::readFile;
using testutil::writeFile;

namespace {

// Every file below a folder with its size and time, to see that nothing
// was written.
QStringList listing(const QString &root)
{
    QStringList out;
    // Folders and hidden entries are listed along with files, so a new empty folder or a dot file
    // shows up as a difference too.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << it.filePath() + " " + QString::number(it.fileInfo().size()) + " "
                   + QString::number(it.fileInfo().lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, so two listings can only be compared once sorted.
    out.sort();
    return out;
}

} // namespace

// Each test makes its own application folder first and puts readme.txt there before building the
// page, because the text is already expected once the constructor returns: encodings() reads it
// without calling show().
class TestXreadme : public QObject
{
    Q_OBJECT

private slots:
    void showsGbkText();
    void longTextScrolls();
    void missingFile();
    void encodings_data();
    void encodings();
    void notATextFile_data();
    void notATextFile();
    void shippedNotes();
    void softKeysWriteNothing_data();
    void softKeysWriteNothing();
};

void TestXreadme::showsGbkText()
{
    testutil::TempAppDir app;
    // "Player notes" and "lyrics" in Chinese, between plain ASCII lines.
    const QString text = QString::fromUtf8("tunedeck\n\xe6\x92\xad\xe6\x94\xbe\xe5\x99\xa8\xe8\xaf\xb4\xe6\x98\x8e\n"
                                           "\xe6\xad\x8c\xe8\xaf\x8d: lyrics\nend\n");
    QVERIFY(writeFile(app.file("readme.txt"), gbk_codec->fromUnicode(text)));

    XreadmeWidget page(nullptr);
    QCOMPARE(page.geometry(), QRect(0, 0, 240, 288));
    page.show();
    QCOMPARE(page.textField()->text(), text);
    QCOMPARE(page.textField()->font().pointSize(), 15);
    QCOMPARE(page.textField()->parentWidget(), page.scrollView()->viewport());
    // The position is relative to the viewport, the field's parent. The field spans x = 4 to 4 +
    // 215 = 219, inside the page's 240 pixels.
    QCOMPARE(page.textField()->pos(), QPoint(4, 4));
    QCOMPARE(page.textField()->width(), 215);
    QCOMPARE(page.getContentWidget(), page.scrollView());
}

void TestXreadme::longTextScrolls()
{
    testutil::TempAppDir app;
    QByteArray text;
    // Even at only 10 pixels a line, 200 lines need 2000 pixels against a page height of 288, so
    // the scroll bar must get a range.
    for (int i = 1; i <= 200; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    QVERIFY(writeFile(app.file("readme.txt"), text));

    XreadmeWidget page(nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The field grows to hold the whole text, and the page scrolls it.
    QTRY_VERIFY(page.textField()->height() > 200 * 10);
    QTRY_VERIFY(page.scrollView()->verticalScrollBar()->maximum() > 0);
    QCOMPARE(page.textField()->text(), QString::fromLatin1(text));
}

void TestXreadme::missingFile()
{
    testutil::TempAppDir app;
    XreadmeWidget page(nullptr);
    // A child of a hidden page is never visible, so the page must be shown for the check on the
    // field's visibility to mean anything.
    page.show();
    QVERIFY(page.textField()->text().isEmpty());
    QVERIFY(!page.textField()->isVisible());
    QCOMPARE(page.getContentWidget(), page.scrollView());
    // Looking for the notes must not create them.
    QVERIFY(!QFileInfo::exists(app.file("readme.txt")));
}

void TestXreadme::encodings_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("text");

    // The field shows CRLF line ends as plain line feeds.
    const QString simplified = QString::fromUtf8("tunedeck 播放器说明\n歌词: 自动识别编码\n"
                                                 "读我文件 readme\n");
    const QString traditional = QString::fromUtf8("tunedeck 播放器說明\n歌詞會自動識別編碼，"
                                                  "繁體中文的說明檔案\n讀我文件 readme\n");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray() << QString() << traditional;
    // The expected text has no mark in it, so the page has to drop these bytes and not show them
    // as a character.
    QTest::newRow("UTF-8, mark") << QByteArray("UTF-8") << QByteArray("\xEF\xBB\xBF") << QString() << simplified;
    QTest::newRow("UTF-16LE, mark") << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE") << QString() << simplified;
    // The added character lies outside the basic plane: it takes a surrogate pair in the QString
    // and four bytes in GB18030.
    QTest::newRow("GB18030") << QByteArray("GB18030") << QByteArray() << QString() << simplified + QString::fromUtf8("𠀀\n");
    QTest::newRow("Big5, default settings") << QByteArray("Big5") << QByteArray() << QString() << traditional;
    QTest::newRow("Big5, MultiLanguage") << QByteArray("Big5") << QByteArray() << "textcodec=1" << traditional;
}

void TestXreadme::encodings()
{
    QFETCH(QByteArray, codec);
    QFETCH(QByteArray, mark);
    QFETCH(QString, options);
    QFETCH(QString, text);
    testutil::TempAppDir app;
    // The setting is written before the page is built. "textcodec=1" splits into the key
    // "textcodec" and the value "1"; a row without options writes nothing.
    if (!options.isEmpty())
        OptionConfig().writeEntry(options.section('=', 0, 0), options.section('=', 1));
    // IgnoreHeader stops the codec from adding a byte order mark of its own. Without it the
    // UTF-16LE row would start with two marks, and rows meant to have none could get one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray bytes = mark + QTextCodec::codecForName(codec)->fromUnicode(text.constData(), int(text.size()), &state);
    QVERIFY(writeFile(app.file("readme.txt"), bytes));
    XreadmeWidget page(nullptr);
    QCOMPARE(page.textField()->text(), text);
}

void TestXreadme::notATextFile_data()
{
    hostilefiles::addRows();
}

// A notes file that is none gives the page of a missing file at once.
void TestXreadme::notATextFile()
{
    QFETCH(int, kind);
    testutil::TempAppDir app;
    QVERIFY(hostilefiles::make(hostilefiles::Kind(kind), app.file("readme.txt")));
    // This has to be running before the page is built, since the constructor itself could block on
    // the file.
    const hostilefiles::Watchdog watchdog(app.file("readme.txt"));
    XreadmeWidget page(nullptr);
    page.show();
    QVERIFY2(!watchdog.fired(), "the page waited for a writer");
    QVERIFY(page.textField()->text().isEmpty());
    QVERIFY(!page.textField()->isVisible());
}

void TestXreadme::shippedNotes()
{
    // The notes that ship with the player are plain ASCII, so they read the
    // same on every machine.
    const QByteArray notes = readFile(QStringLiteral(TUNEDECK_SOURCE_DIR "/readme.txt"));
    // An empty array would pass the loop below without checking a single byte.
    QVERIFY(notes.size() > 1000);
    // The casts matter where char is signed: a byte from 0x80 up would be negative and pass the
    // upper bound. Tabs and carriage returns fail as well, as line feed is the one control
    // character let through below 0x20.
    for (char c : notes)
        QVERIFY2(uchar(c) < 0x80 && (uchar(c) >= 0x20 || c == '\n'), "not plain ASCII text");
    testutil::TempAppDir app;
    QVERIFY(writeFile(app.file("readme.txt"), notes));
    XreadmeWidget page(nullptr);
    QCOMPARE(page.textField()->text(), QString::fromLatin1(notes));
}

void TestXreadme::softKeysWriteNothing_data()
{
    QTest::addColumn<bool>("middle");
    // True clicks the middle soft key, false the right one.
    QTest::newRow("Close") << true;
    QTest::newRow("exit") << false;
}

void TestXreadme::softKeysWriteNothing()
{
    QFETCH(bool, middle);
    testutil::TempAppDir app;
    // The two Chinese characters take four bytes in GBK but six in UTF-8, so saving the text again
    // in another encoding would change the file.
    const QByteArray bytes = gbk_codec->fromUnicode(QString::fromUtf8("\xe8\xaf\xb4\xe6\x98\x8e notes\n"));
    QVERIFY(writeFile(app.file("readme.txt"), bytes));
    const QStringList before = listing(app.path());

    // The page is on the heap because the soft key destroys it, and the QPointer turns null when
    // that happens.
    QPointer<XreadmeWidget> page = new XreadmeWidget(nullptr);
    page->show();
    page->textField()->setFocus();
    QTest::keyClicks(page->textField(), "typed over");
    // The typing must really reach the field; otherwise an unchanged file would prove nothing
    // about edits being dropped.
    QVERIFY(page->textField()->text().contains("typed over"));
    auto *cst = qobject_cast<UTIL_CST *>(page->getCSTWidget());
    QVERIFY(cst);
    QTest::mouseClick(middle ? cst->getMidBtn() : cst->getRightBtn(), Qt::LeftButton);
    // Polling keeps the event loop running, so a deletion that is deferred past the click is seen
    // as well.
    QTRY_VERIFY(page.isNull());
    QCOMPARE(readFile(app.file("readme.txt")), bytes);
    // Beyond the unchanged bytes, this catches extra files and a rewrite with the same content,
    // which would alter the modification time.
    QCOMPARE(listing(app.path()), before);
}

QTEST_MAIN(TestXreadme)
#include "tst_xreadme.moc"
