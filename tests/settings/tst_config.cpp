// The settings store: reading, writing, the readers' defaults, the
// translation lookup and the ways a save can fail.

#include "common/testutil.h"
#include "settings/config.h"
#include "settings/configcache.h"
#include "settings/configformat.h"

#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testutil::readFile;
using testutil::writeFile;

namespace {

// Records what the store asks the application's translation lookup.
class RecordingTranslator : public QTranslator
{
public:
    // The fixed answer "Hallo" appears in no settings file of these tests, so a reader that
    // returns it must have gone through the translation lookup and not through a stored value or a
    // default.
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int) const override
    {
        // fromLatin1() turns a null pointer into a null string, so a lookup without a
        // disambiguation is recorded too. The order kept here, context, source text,
        // disambiguation, is the one translation() compares against.
        calls.append(QStringList{QString::fromLatin1(context), QString::fromLatin1(sourceText),
                                 QString::fromLatin1(disambiguation)});
        return QStringLiteral("Hallo");
    }
    // A QTranslator with no catalogue loaded reports itself as empty, and installTranslator() asks
    // for this. The override makes this one count as filled although nothing was loaded into it.
    bool isEmpty() const override { return false; }

    // Mutable because translate() is const in the base class and still has to record each call.
    mutable QList<QStringList> calls;
};

// Each skipped line is named, up to five; the rest are counted.
void expectBadLines(int count)
{
    // Must run before the store is opened, since loading prints the warnings. QTest fails a test
    // whose expected message does not arrive, so too few warnings are caught as well. With count 7
    // this expects five named lines and then one "skipping 2 more".
    for (int i = 0; i < count && i < 5; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(":\\d+: skipping malformed line `.*'$"));
    if (count > 5)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QString(": skipping %1 more malformed lines$").arg(count - 5)));
}

// The new files that saves left beside their targets in `folder`.
QStringList leftovers(const QString &folder)
{
    // Hidden and System are needed to see dot files and links whose target is missing. The pattern
    // also matches a name that ends in plain ".new", which saveKeeps() relies on for its planted
    // link. The result is sorted by name.
    return QDir(folder).entryList({"*.new*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A save's message naming its own new file beside `target`.
QRegularExpression savePattern(const QString &message, const QString &target)
{
    // A save's new file is named after the target, the process id and eight hex digits. The digits
    // cannot be foreseen, so the message is matched as a pattern, and the path is escaped because
    // its dots would otherwise match any character.
    const QString newFile = QRegularExpression::escape(target) + "\\.new-\\d+-[0-9a-f]{8}";
    // A message with %2 gets both names in one arg() call, so a percent sign inside the first path
    // is not taken for a place marker. The other messages get one name, because arg() warns when
    // an argument has no marker to fill.
    const QString text = message.contains("%2") ? message.arg(newFile, QRegularExpression::escape(target))
                                                : message.arg(newFile);
    return QRegularExpression("^" + text + "$");
}

} // namespace

// Tests of what the store leaves on disk mostly share one shape: write a file into a fresh folder,
// change a store inside an inner block so that its release saves, then look at the folder after
// the block.
class TestConfig : public QObject
{
    Q_OBJECT

private slots:
    // The cache is shared by the whole process and outlives each store. QTest calls init() before
    // every data row, so no row is answered from a copy that an earlier row left behind.
    void init() { ConfigCache::instance()->clear(); }

    void loadAndSave_data();
    void loadAndSave();
    void readers_data();
    void readers();
    void withoutGroup();
    void writers_data();
    void writers();
    void changedFlag_data();
    void changedFlag();
    void translation();
    void translationNeedsContext();
    void paths();
    void saveSucceeds();
    void saveFails_data();
    void saveFails();
    void leadingLinesNamed();
    void saveKeeps_data();
    void saveKeeps();
    void concurrentSaves();
    void abandonedSaves();
};

// Each row: the file as it stands, what a save writes back after loading it,
// the group that loading leaves current, and how many lines are skipped.
void TestConfig::loadAndSave_data()
{
    // The values of a row must follow in the order of these columns and with these types, because
    // QFETCH looks them up by name and type. A null "current" marks content that is not taken as a
    // settings file.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("badLines");

    // The second [OPTION] discards the entries gathered under the first, so a=1 is gone and b
    // alone is saved.
    QTest::newRow("repeated header starts afresh")
        << QByteArray("[OPTION]\na=1\n[OPTION]\nb=2\n") << QByteArray("[OPTION]\nb = 2\n") << "OPTION" << 0;
    QTest::newRow("no spaces") << QByteArray("[G]\nk=v\n") << QByteArray("[G]\nk = v\n") << "G" << 0;
    QTest::newRow("single spaces") << QByteArray("[G]\nk = v\n") << QByteArray("[G]\nk = v\n") << "G" << 0;
    QTest::newRow("runs of blanks and tabs")
        << QByteArray("[G]\n  k \t=\t  v  \n") << QByteArray("[G]\nk = v\n") << "G" << 0;
    QTest::newRow("second = kept in the value")
        << QByteArray("[G]\nk=a=b\n") << QByteArray("[G]\nk = a=b\n") << "G" << 0;
    QTest::newRow("empty key and value") << QByteArray("[G]\n=\nPATH=\n")
                                         << QByteArray("[G]\n = \nPATH = \n") << "G" << 0;
    QTest::newRow("last value of a key wins") << QByteArray("[G]\na=1\na=2\n") << QByteArray("[G]\na = 2\n")
                                               << "G" << 0;
    QTest::newRow("entry first: not a settings file") << QByteArray("k=v\n[G]\na=1\n") << QByteArray()
                                                       << QString() << 0;
    // Ahead of the first group even a blank line counts as skipped, while blank lines inside a
    // group cost nothing, as the "blank and white lines ignored" row shows.
    QTest::newRow("blank line first: skipped")
        << QByteArray("\n[G]\na=1\n") << QByteArray("[G]\na = 1\n") << "G" << 1;
    // The four skipped lines are the one of white space, the two comments and the empty one. The
    // indented header is still recognised.
    QTest::newRow("white space and comments before the first group")
        << QByteArray("  \t\n# my settings\n; written by hand\n\n  [G]\na=1\n")
        << QByteArray("[G]\na = 1\n") << "G" << 4;
    QTest::newRow("second byte-order mark on its own line")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\n[G]\na=1\n") << QByteArray("[G]\na = 1\n") << "G" << 1;
    // One mark at the start of the file is dropped silently. A further one counts as a skipped
    // line of its own even when the header follows on the same line, and that header still opens
    // the group.
    QTest::newRow("second byte-order mark before the header")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[G]\na=1\n") << QByteArray("[G]\na = 1\n") << "G" << 1;
    QTest::newRow("byte-order mark after a comment")
        << QByteArray("#x\n\xEF\xBB\xBF[G]\na=1\n") << QByteArray("[G]\na = 1\n") << "G" << 2;
    // Lines passed over on the way to a first group are reported only if a group follows. Here
    // none does, so the count is 0 and not 3.
    QTest::newRow("comments but no group: not a settings file")
        << QByteArray("# nothing\n\n;here\n") << QByteArray() << QString() << 0;
    QTest::newRow("comment then an entry first: not a settings file")
        << QByteArray("# x\nk=v\n[G]\na=1\n") << QByteArray() << QString() << 0;
    QTest::newRow("byte-order mark accepted")
        << QByteArray("\xEF\xBB\xBF[G]\na=1\n") << QByteArray("[G]\na = 1\n") << "G" << 0;
    // The literal is split because a hex escape takes every hex digit after it: written in one
    // piece, the "a" of "a=1" would become part of \xBF.
    QTest::newRow("byte-order mark before an entry")
        << QByteArray("\xEF\xBB\xBF" "a=1\n") << QByteArray() << QString() << 0;
    QTest::newRow("bad line skipped, the rest kept")
        << QByteArray("[G]\na=1\nbroken\nb=2\n[H]\nc=3\n") << QByteArray("[G]\na = 1\nb = 2\n[H]\nc = 3\n")
        << "H" << 1;
    QTest::newRow("many bad lines") << QByteArray("[G]\n1\n2\n3\n4\n5\n6\n7\na=1\n") << QByteArray("[G]\na = 1\n")
                                    << "G" << 7;
    // Inside a group "#" has no special meaning. "# note" is skipped because it has no "=", while
    // "#k=v" becomes an entry whose key is "#k".
    QTest::newRow("hash line without = is bad, with = an entry")
        << QByteArray("[G]\n# note\n#k=v\n") << QByteArray("[G]\n#k = v\n") << "G" << 1;
    QTest::newRow("blank and white lines ignored")
        << QByteArray("[G]\n\n   \n\t\na=1\n\n") << QByteArray("[G]\na = 1\n") << "G" << 0;
    QTest::newRow("carriage returns") << QByteArray("[G]\r\na=1\r\n\r\n") << QByteArray("[G]\na = 1\n")
                                      << "G" << 0;
    // The name is what follows the first "[", less a "]" at the very end of the line. So "[H] x"
    // gives the name "H] x", saved as "[H] x]", which reads back to the same name, and "[I" gives
    // "I".
    QTest::newRow("header names kept as written")
        << QByteArray("[ G ]\n[H] x\n[]\n[I\n") << QByteArray("[]\n[ G ]\n[H] x]\n[I]\n") << "I" << 0;
    // Capitals sort before small letters, so B comes before a. The current group is "B" because
    // its header was read last, not because it sorts first.
    QTest::newRow("sorted by character code")
        << QByteArray("[b]\nz=1\nB=2\na=3\n[a]\n[B]\n") << QByteArray("[B]\n[a]\n[b]\nB = 2\na = 3\nz = 1\n")
        << "B" << 0;
    // Of the four entries in this group File and Context come back. Comment[de] and Other are both
    // dropped, yet one skipped line is reported for the two.
    QTest::newRow("translation group")
        << QByteArray("[Translation]\nFile=app\nContext=Ctx\nComment[de]=x\nOther=y\n[G]\na=1\n")
        << QByteArray("[G]\na = 1\n[Translation]\nContext = Ctx\nFile = app\n") << "G" << 1;
    QTest::newRow("UTF-8 text") << QByteArray("[G]\nname=\xE4\xB8\xAD\xE6\x96\x87\n")
                                << QByteArray("[G]\nname = \xE4\xB8\xAD\xE6\x96\x87\n") << "G" << 0;
    QTest::newRow("no final line feed") << QByteArray("[G]\na=1") << QByteArray("[G]\na = 1\n") << "G" << 0;
}

void TestConfig::loadAndSave()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    QFETCH(QString, current);
    QFETCH(int, badLines);
    testutil::TempAppDir app;
    QVERIFY(writeFile(app.file("in.conf"), file));

    // Set up ahead of the constructor, which is where the file is parsed and the warnings are
    // printed.
    expectBadLines(badLines);
    Config c(app.file("in.conf"), Config::FilePath);
    QCOMPARE(c.group(), current);
    // A null name means no group, while an empty one is legal, since "[]" makes a group with an
    // empty name. QCOMPARE treats null and empty strings as equal, so this line is what tells the
    // two apart.
    QCOMPARE(c.isValid(), !current.isNull());
    QVERIFY(!c.isChanged());
    // Given another file name, write() saves even though the store is unchanged, and it must leave
    // the file it was loaded from as it was.
    c.write(app.file("out.conf"));
    QCOMPARE(readFile(app.file("out.conf")), saved);
    QCOMPARE(readFile(app.file("in.conf")), file);

    // What was saved reads back to itself.
    ConfigFormat::Parsed again;
    // For rows with nothing saved, parseFile() must refuse the empty text and leave "again"
    // without groups, so the comparison below holds for them too.
    QCOMPARE(ConfigFormat::parseFile(saved, again), !saved.isEmpty());
    QVERIFY(again.badLines.isEmpty());
    QCOMPARE(ConfigFormat::serialize(again.groups), saved);
}

// There is a single group on purpose: loading from the disk makes the last header current and a
// cache hit the first group by name. With one group both are G, so readers() can do without
// setGroup().
static const QByteArray ReaderFile("[G]\nnum=12\nneg=-3\nblank=  7  \ntext=abc\nempty=\ntrue=true\n"
                                   "one=1\nzero=0\nlist=a,,b,\n");

// Each row: which reader, the key, the default given, the result as text.
void TestConfig::readers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("deflt");
    QTest::addColumn<QString>("expected");

    QTest::newRow("entry") << "entry" << "text" << "d" << "abc";
    QTest::newRow("entry missing") << "entry" << "nope" << "d" << "d";
    // An empty value is still an entry, so readEntry() returns it and not the default. The number
    // and bool readers differ: for them an empty value gives the default.
    QTest::newRow("entry present but empty") << "entry" << "empty" << "d" << "";
    QTest::newRow("direct missing") << "direct" << "nope" << "d" << "d";
    QTest::newRow("num") << "num" << "num" << "5" << "12";
    QTest::newRow("num negative") << "num" << "neg" << "5" << "-3";
    QTest::newRow("num trimmed") << "num" << "blank" << "5" << "7";
    // Text that is not a number reads as 0, not as the default. The bool reader goes the same way,
    // which is why "true" reads as false, while 12 reads as true.
    QTest::newRow("num not a number") << "num" << "text" << "5" << "0";
    QTest::newRow("num empty") << "num" << "empty" << "5" << "5";
    QTest::newRow("num missing") << "num" << "nope" << "5" << "5";
    QTest::newRow("bool \"true\" is false") << "bool" << "true" << "1" << "0";
    QTest::newRow("bool 1") << "bool" << "one" << "0" << "1";
    QTest::newRow("bool 0") << "bool" << "zero" << "1" << "0";
    QTest::newRow("bool other number") << "bool" << "num" << "0" << "1";
    QTest::newRow("bool empty") << "bool" << "empty" << "1" << "1";
    QTest::newRow("bool missing") << "bool" << "nope" << "1" << "1";
    // Empty items are dropped: "a,,b," holds two separators in a row and one at the end, and gives
    // just a and b.
    QTest::newRow("list") << "list" << "list" << "" << "a|b";
    QTest::newRow("list empty") << "list" << "empty" << "" << "";
    QTest::newRow("list missing") << "list" << "nope" << "" << "";
    QTest::newRow("has empty") << "has" << "empty" << "" << "1";
    QTest::newRow("has missing") << "has" << "nope" << "" << "0";
}

void TestConfig::readers()
{
    QFETCH(QString, reader);
    QFETCH(QString, key);
    QFETCH(QString, deflt);
    QFETCH(QString, expected);
    testutil::TempAppDir app;
    QVERIFY(writeFile(app.file("r.conf"), ReaderFile));
    // Both from the disk and from the cache.
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass reads the disk and fills the cache, the second finds the unchanged file
        // there. Both must answer alike.
        const Config c(app.file("r.conf"), Config::FilePath);
        QString got;
        if (reader == "entry")
            got = c.readEntry(key, deflt);
        else if (reader == "direct")
            got = c.readEntryDirect(key, deflt);
        else if (reader == "num")
            got = QString::number(c.readNumEntry(key, deflt.toInt()));
        else if (reader == "bool")
            got = QString::number(c.readBoolEntry(key, deflt.toInt()));
        else if (reader == "list")
            got = c.readListEntry(key, ',').join('|');
        else if (reader == "has")
            got = QString::number(c.hasKey(key));
        QCOMPARE(got, expected);
    }
}

void TestConfig::withoutGroup()
{
    testutil::TempAppDir app;
    Config c(app.file("missing.conf"), Config::FilePath);
    QVERIFY(!c.isValid());
    QCOMPARE(c.readEntryDirect("a", "d"), QString("d"));
    QCOMPARE(c.readEntry("a", "d"), QString("d"));
    QCOMPARE(c.readNumEntry("a", 4), 4);
    QVERIFY(!c.hasKey("a"));
    // One warning each for writeEntry(), removeEntry() and clearGroup() below. Without a group
    // they change nothing, so the store must also stay unmarked, or its release would go on to
    // save.
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtWarningMsg, "no group set");
    c.writeEntry("a", QString("1"));
    c.removeEntry("a");
    c.clearGroup();
    QVERIFY(!c.isChanged());
    QVERIFY(c.groupList().isEmpty());
}

// Each row: the value written through one overload and the line saved.
void TestConfig::writers_data()
{
    // The overload is chosen when the test is compiled, so a row cannot carry the value itself. It
    // carries a number that picks a case in writers().
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("text") << 0 << QByteArray("k = some text");
    QTest::newRow("8-bit text is UTF-8") << 1 << QByteArray("k = \xC3\xA9t\xC3\xA9");
    QTest::newRow("int") << 2 << QByteArray("k = -42");
    QTest::newRow("bool true") << 3 << QByteArray("k = 1");
    QTest::newRow("bool false") << 4 << QByteArray("k = 0");
    // Each item is followed by the separator, the last one included, so a and b give "a;b;" and an
    // empty list gives an empty value.
    QTest::newRow("list") << 5 << QByteArray("k = a;b;");
    QTest::newRow("empty list") << 6 << QByteArray("k = ");
    // Line feeds in a value become blanks. Written as they are, they would end the line early, and
    // the rest would read back as a group [OPTION] with an entry of its own.
    QTest::newRow("line feed cannot add a line") << 7 << QByteArray("k = x [OPTION] Enxmms=1");
}

void TestConfig::writers()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, line);
    testutil::TempAppDir app;
    {
        // No case calls write(): the store saves its changes when the block ends, so the file can
        // be checked only after it.
        Config c(app.file("w.conf"), Config::FilePath);
        c.setGroup("G");
        switch (kind) {
        case 0: c.writeEntry("k", QString("some text")); break;
        // This needs an overload that takes a char pointer. Without one, C++ prefers turning the
        // literal into a bool over building a QString, and the saved line would be "k = 1".
        case 1: c.writeEntry("k", "\xC3\xA9t\xC3\xA9"); break;
        case 2: c.writeEntry("k", -42); break;
        case 3: c.writeEntry("k", true); break;
        case 4: c.writeEntry("k", false); break;
        case 5: c.writeEntry("k", QStringList{"a", "b"}, ';'); break;
        case 6: c.writeEntry("k", QStringList(), ';'); break;
        case 7: c.writeEntry("k", QString("x\n[OPTION]\nEnxmms=1")); break;
        }
        QVERIFY(c.isChanged());
    }
    QCOMPARE(readFile(app.file("w.conf")), "[G]\n" + line + "\n");
}

// Each row: one operation on a store loaded from "[G] a=1, [E] (empty)",
// and whether it leaves the store changed.
void TestConfig::changedFlag_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("changed");
    QTest::newRow("select existing group") << "setGroup E" << false;
    // Selecting a group that does not exist creates it, and that alone counts as a change.
    // Removing a key that is not there counts too, but clearing a group that is already empty does
    // not.
    QTest::newRow("select missing group") << "setGroup New" << true;
    QTest::newRow("write the same value") << "write a=1" << false;
    QTest::newRow("write a new value") << "write a=2" << true;
    QTest::newRow("write a new key") << "write b=1" << true;
    QTest::newRow("remove a key") << "remove a" << true;
    QTest::newRow("remove a missing key") << "remove zz" << true;
    QTest::newRow("clear a group with entries") << "clear G" << true;
    QTest::newRow("clear an empty group") << "clear E" << false;
}

void TestConfig::changedFlag()
{
    QFETCH(QString, op);
    QFETCH(bool, changed);
    testutil::TempAppDir app;
    const QByteArray before("[E]\n[G]\na = 1\n");
    QVERIFY(writeFile(app.file("c.conf"), before));
    {
        Config c(app.file("c.conf"), Config::FilePath);
        // Selecting a group that exists does not mark the store, so the operation under test alone
        // decides the flag.
        c.setGroup("G");
        const QStringList parts = op.split(' ');
        // "write a=2" splits into "write" and "a=2", and the latter into key "a" and value "2".
        // For the other operations the second split is not used.
        const QStringList kv = parts.value(1).split('=');
        if (parts[0] == "setGroup") {
            c.setGroup(parts[1]);
        } else if (parts[0] == "write") {
            c.writeEntry(kv[0], kv[1]);
        } else if (parts[0] == "remove") {
            c.removeEntry(parts[1]);
        } else if (parts[0] == "clear") {
            c.setGroup(parts[1]);
            c.clearGroup();
        }
        QCOMPARE(c.isChanged(), changed);
    }
    // An unchanged store leaves the file alone.
    if (!changed)
        QCOMPARE(readFile(app.file("c.conf")), before);
    QCOMPARE(leftovers(app.path()), QStringList());
}

void TestConfig::translation()
{
    testutil::TempAppDir app;
    // A key ending in "[]" holds text to be translated. Name has just that form, Both has a plain
    // entry beside it, which wins, and Empty shows that an empty plain entry also stops the
    // lookup.
    QVERIFY(writeFile(app.file("t.conf"), "[Translation]\nFile=myapp\nContext=Ctx\n"
                                          "[G]\nName[]=Hello\nPlain=p\nBoth=b\nBoth[]=x\nEmpty=\n"));
    RecordingTranslator tr;
    QCoreApplication::installTranslator(&tr);
    for (int pass = 0; pass < 2; ++pass) {   // from the disk, then from the cache
        tr.calls.clear();
        // On the second pass the file and context names must come out of the cached copy, or the
        // lookup would not take place.
        Config c(app.file("t.conf"), Config::FilePath);
        c.setGroup("G");
        QCOMPARE(c.readEntry("Plain", "d"), QString("p"));
        QCOMPARE(c.readEntry("Both", "d"), QString("b"));
        QCOMPARE(c.readEntry("Empty", "d"), QString(""));
        QCOMPARE(c.readEntry("Missing", "d"), QString("d"));
        QVERIFY(tr.calls.isEmpty());
        QCOMPARE(c.readEntry("Name", "d"), QString("Hallo"));
        QCOMPARE(tr.calls.size(), 1);
        // The names are passed in an unusual order: File is the context, Context is the source
        // text, and the entry's own text is the disambiguation.
        QCOMPARE(tr.calls.first(), (QStringList{"myapp", "Ctx", "Hello"}));
        QVERIFY(c.hasKey("Name"));
        QVERIFY(!c.hasKey("Missing"));
        QCOMPARE(tr.calls.size(), 1);   // hasKey asks no translation
        QCOMPARE(c.readEntryDirect("Name", "d"), QString("d"));
        // The number reader goes through the translation as well. The result is therefore 0, as
        // for any text that is no number, and not the default 3.
        QCOMPARE(c.readNumEntry("Name", 3), 0);   // "Hallo" is no number
    }
    QCoreApplication::removeTranslator(&tr);
}

// With File but no Context the lookup is off. "Name[]" is then an ordinary key, found only under
// its full name, and readEntry("Name") gives the default, not the untranslated text.
void TestConfig::translationNeedsContext()
{
    testutil::TempAppDir app;
    QVERIFY(writeFile(app.file("t.conf"), "[Translation]\nFile=myapp\n[G]\nName[]=Hello\n"));
    Config c(app.file("t.conf"), Config::FilePath);
    c.setGroup("G");
    QCOMPARE(c.readEntry("Name", "d"), QString("d"));
    QVERIFY(!c.hasKey("Name"));
    QCOMPARE(c.readEntryDirect("Name[]"), QString("Hello"));
}

void TestConfig::paths()
{
    testutil::TempAppDir app;
    // Taken after the application folder is set up, since AppSetting names are resolved against
    // the current directory and get ".conf" added. FilePath names are used as they stand.
    const QString cwd = QDir::currentPath();
    QCOMPARE(Config::configFilename("tunedeck", Config::AppSetting), cwd + "/tunedeck.conf");
    QCOMPARE(Config::configFilename("skins/blue/skins", Config::AppSetting), cwd + "/skins/blue/skins.conf");
    QCOMPARE(Config::configFilename("a/b.conf", Config::FilePath), QString("a/b.conf"));
    // A domain value outside the enumeration is handled like FilePath: the name comes back
    // unchanged.
    QCOMPARE(Config::configFilename("x", Config::Domain(7)), QString("x"));
    QCOMPARE(Configfile::ConfigfileFilename("tunedeck", Configfile::AppSetting), cwd + "/tunedeck.conf");
    // The bool constructor maps true to AppSetting and false to FilePath.
    QCOMPARE(Config("tunedeck", true).fileName(), cwd + "/tunedeck.conf");
    QCOMPARE(Config(".xmms/config", false).fileName(), QString(".xmms/config"));
}

void TestConfig::saveSucceeds()
{
    testutil::TempAppDir app;
    {
        Config c("tunedeck", Config::AppSetting);
        QVERIFY(!c.isValid());
        c.setGroup("OPTION");
        c.writeEntry("volume", 40);
        // Creates an empty group, which is saved as a bare header. It also shows that saving keeps
        // the current group, although OPTION is the one that was written to.
        c.setGroup("A");
        c.write();
        QVERIFY(!c.isChanged());
        QCOMPARE(c.group(), QString("A"));
    }
    QCOMPARE(readFile(app.file("tunedeck.conf")), QByteArray("[A]\n[OPTION]\nvolume = 40\n"));
    QCOMPARE(leftovers(app.path()), QStringList());

    // The saved copy went into the cache: the next store reads no disk.
    const int reads = Config::diskReads();
    Config again("tunedeck", Config::AppSetting);
    again.setGroup("OPTION");
    QCOMPARE(again.readNumEntry("volume", 0), 40);
    QCOMPARE(Config::diskReads(), reads);
}

// Each row: how the save is made to fail, and the message it prints.
void TestConfig::saveFails_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only folder") << "readOnlyFolder" << "could not open for writing `%1'";
    // An empty message means that saveFails() registers no expected warning for this row.
    QTest::newRow("short write") << "fileSizeLimit" << QString();
    QTest::newRow("rename fails") << "targetIsDirectory" << "problem renaming the file %1 to %2";
}

void TestConfig::saveFails()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    testutil::TempAppDir app;
    const QByteArray old("[OPTION]\nPATH = /mmc/mmca1\nvolume = 10\n");
    QString target = app.file("tunedeck.conf");
    QString keep = target;   // the file that must survive byte for byte
    if (how == "targetIsDirectory") {
        // The new file can be made beside the folder, but a file cannot be renamed over a
        // directory, so the save fails at its last step. The file inside shows that the folder was
        // left alone.
        target = app.file("folder");
        keep = target + "/inside";
    } else if (how == "readOnlyFolder") {
        // Root ignores permission bits; this folder refuses new files to anyone.
        target = "/proc/tunedeck-test.conf";
    }
    if (how != "readOnlyFolder")
        QVERIFY(writeFile(keep, old));

    // Held by pointer so that the test chooses the moment of release, which makes a second attempt
    // to save.
    auto *c = new Config(target, Config::FilePath);
    c->setGroup("OPTION");
    c->writeEntry("volume", 70);
    c->writeEntry("Extra", QString(200, 'x'));
    QVERIFY(c->isChanged());

    if (!message.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, savePattern(message, target));
    if (how == "fileSizeLimit") {
        // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error instead. The signal is therefore ignored before the
        // limit is set and restored after it is lifted. Only the soft limit is lowered, because a
        // process may raise that again without privileges.
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 16;
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        c->write();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    } else {
        c->write();
    }

    // The flag must survive a failed save, since it is what makes the release try again.
    QVERIFY(c->isChanged());
    if (how != "readOnlyFolder")
        QCOMPARE(readFile(keep), old);
    if (how == "readOnlyFolder")
        QVERIFY(!c->isValid());   // a failed open leaves no current group
    else
        QCOMPARE(leftovers(app.path()), QStringList());
    if (how == "fileSizeLimit")
        QCOMPARE(c->group(), QString("OPTION"));

    // The changes are kept: the release saves them once the cause is gone.
    if (how == "targetIsDirectory" || how == "readOnlyFolder")
        QTest::ignoreMessage(QtWarningMsg, savePattern(message, target));
    // With the size limit lifted this attempt succeeds and must write the new volume together with
    // the PATH that was loaded. The other two causes still hold, so the same message is expected a
    // second time.
    delete c;
    if (how == "fileSizeLimit") {
        const QByteArray now = readFile(target);
        QVERIFY(now.contains("volume = 70\n"));
        QVERIFY(now.contains("PATH = /mmc/mmca1\n"));
    }
}

// A skipped line before the first group is named by file and line.
void TestConfig::leadingLinesNamed()
{
    testutil::TempAppDir app;
    QVERIFY(writeFile(app.file("l.conf"), "\n# kept by hand\n[G]\na=1\n"));
    // Lines are counted from 1, and an empty line shows as nothing between the quotes.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(app.file("l.conf") + ":1: skipping malformed line `'"));
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(app.file("l.conf") + ":2: skipping malformed line `# kept by hand'"));
    Config c(app.file("l.conf"), Config::FilePath);
    c.setGroup("G");
    QCOMPARE(c.readEntry("a"), QString("1"));
}

// Each row: what the user set up at the settings file (or what someone
// planted beside it), and the mode the saved file must have.
void TestConfig::saveKeeps_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("mode");
    QTest::newRow("private file stays private") << "0600" << 0600;
    // Under the umask of 027 that saveKeeps() sets, a file created with 0664 would end up as 0640.
    // The save must set the old file's mode itself to get 0664 back.
    QTest::newRow("mode the umask would narrow") << "0664" << 0664;
    // 0666 without the bits of 027 is 0640: the group loses write and others lose everything.
    QTest::newRow("new file: 0666 less the umask") << "new" << 0640;
    QTest::newRow("link to a file in another folder") << "link" << 0600;
    QTest::newRow("link to a file yet to be made") << "dangling" << 0640;
    QTest::newRow("planted NAME.new link") << "planted" << 0644;
}

void TestConfig::saveKeeps()
{
    QFETCH(QString, setup);
    QFETCH(int, mode);
    testutil::TempAppDir app;
    const QString name = app.file("tunedeck.conf");
    QString real = name;   // the file that holds the settings
    const QByteArray old("[OPTION]\nPATH = /mmc/mmca1\n");
    QVERIFY(QDir().mkpath(app.file("elsewhere")));
    if (setup == "link" || setup == "dangling") {
        real = app.file("elsewhere/real.conf");
        QVERIFY(QFile::link("elsewhere/real.conf", name));   // relative, as users make them
    }
    if (setup != "new" && setup != "dangling") {
        QVERIFY(writeFile(real, old));
        // Set by hand, because the mode writeFile() leaves depends on the umask the test was
        // started with.
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), setup == "0664" ? 0664 : setup == "planted" ? 0644 : 0600), 0);
    }
    const QString victim = app.file("elsewhere/victim");
    if (setup == "planted") {
        // A save that wrote to the fixed name NAME.new would follow this link and overwrite the
        // file behind it. The test checks that the file keeps its text.
        QVERIFY(writeFile(victim, "precious\n"));
        QVERIFY(QFile::link(victim, name + ".new"));
    }

    // Set after the files are prepared and put back right after the store is released, so it
    // affects the save alone. The umask belongs to the whole process.
    const mode_t savedMask = ::umask(027);
    {
        Config c(name, Config::FilePath);
        c.setGroup("OPTION");
        c.writeEntry("volume", 70);
    }
    ::umask(savedMask);

    QVERIFY(readFile(real).contains("volume = 70\n"));
    QCOMPARE(readFile(real).contains("PATH = /mmc/mmca1\n"), setup != "new" && setup != "dangling");
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
    if (real != name) {
        // Renaming the new file onto the link's own name would replace the link by a plain file.
        // The save has to replace the file the link points to.
        QVERIFY(QFileInfo(name).isSymLink());
        QCOMPARE(QFile::symLinkTarget(name), real);
    }
    if (setup == "planted")
        QCOMPARE(readFile(victim), QByteArray("precious\n"));
    // The planted link stays: its name is not one that a save makes, so it is neither used nor
    // cleared away.
    QCOMPARE(leftovers(app.path()), setup == "planted" ? QStringList{"tunedeck.conf.new"} : QStringList());
    QCOMPARE(leftovers(app.file("elsewhere")), QStringList());

    // The next store sees the save (through the link too).
    Config again(name, Config::FilePath);
    again.setGroup("OPTION");
    QCOMPARE(again.readNumEntry("volume"), 70);
}

// Two programs saving the same file at once, while a third keeps reading
// it: every read finds one complete save, never an empty or mixed file.
void TestConfig::concurrentSaves()
{
    testutil::TempAppDir app;
    const QString name = app.file("tunedeck.conf");
    constexpr int Saves = 300;
    constexpr int Keys = 12;
    // Each save writes the same tag under every key, and a length that
    // changes from save to save, so that a mixed file shows.
    const auto save = [&](int writer, int n) {
        // The tag has no "x", so cutting a value at its first "x" gives the tag back: "1-5xxx"
        // becomes "1-5". For key0 the filler is 37 characters long in save 1 and 74 in save 2.
        const QString tag = QString("%1-%2").arg(writer).arg(n);
        Config c(name, Config::FilePath);
        c.setGroup("OPTION");
        for (int k = 0; k < Keys; ++k)
            c.writeEntry(QString("key%1").arg(k), tag + QString((n * 37 + k) % 200, 'x'));
    };
    // Done before the writers start, so the first read already finds a complete file.
    save(0, 0);

    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        QVERIFY(writers[w] >= 0);
        if (writers[w] == 0) {
            for (int n = 1; n <= Saves; ++n)
                save(w + 1, n);
            // _exit() skips destructors and buffered output. A child that returned normally would
            // run on through its copy of the test and clean up a folder the parent still uses.
            _exit(0);
        }
    }

    int reads = 0, running = 2;
    QStringList faults;
    while (running > 0 || reads == 0) {
        const QByteArray bytes = readFile(name);
        ++reads;
        ConfigFormat::Parsed parsed;
        const bool ok = ConfigFormat::parseFile(bytes, parsed) && parsed.badLines.isEmpty();
        const ConfigEntries entries = parsed.groups.value("OPTION");
        QSet<QString> tags;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            tags.insert(it->section('x', 0, 0));
        // One tag under twelve keys means that a single save wrote them. Comparing the bytes also
        // catches a file cut off inside its last value, which would still parse but would lack the
        // final line feed.
        if (!ok || entries.size() != Keys || tags.size() != 1 || ConfigFormat::serialize(parsed.groups) != bytes)
            faults << QString::fromUtf8(bytes.left(80));
        for (pid_t &pid : writers) {
            int status = 0;
            // WNOHANG keeps the reads going while the writers run. A finished writer is set to 0
            // and skipped from then on, because waitpid() with 0 would wait for any child of the
            // process group.
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                pid = 0;
                --running;
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QString("%1 of %2 reads: %3").arg(faults.size()).arg(reads).arg(faults.value(0))));
    QCOMPARE(leftovers(app.path()), QStringList());
}

// New files of saves cut short: those of a writer that has ended go with
// the next save, those of one still running stay.
void TestConfig::abandonedSaves()
{
    testutil::TempAppDir app;
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    QVERIFY(ended > 0);
    // The child has to be waited for: until then it remains as a zombie, and its process id still
    // counts as existing.
    QCOMPARE(waitpid(ended, nullptr, 0), ended);
    const QString ofEnded = QString("tunedeck.conf.new-%1-0123abcd").arg(ended);
    const QString ofRunning = "tunedeck.conf.new-1-0123abcd";   // pid 1 always runs
    // It carries the ended writer's process id too, but belongs to another settings file. A save
    // of tunedeck.conf clears away new files of its own target only.
    const QString other = "other.conf.new-" + QString::number(ended) + "-0123abcd";
    for (const QString &name : {ofEnded, ofRunning, other})
        QVERIFY(writeFile(app.file(name), "[OPTION]\nhalf"));
    {
        Config c(app.file("tunedeck.conf"), Config::FilePath);
        c.setGroup("OPTION");
        c.writeEntry("volume", 40);
    }
    QCOMPARE(leftovers(app.path()), (QStringList{other, ofRunning}));
    QCOMPARE(readFile(app.file("tunedeck.conf")), QByteArray("[OPTION]\nvolume = 40\n"));
}

// Creates a QCoreApplication without a display, which installing a translator needs, and then runs
// the slots one after another.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
