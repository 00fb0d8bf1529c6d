// The settings caches: an unchanged file is read from the disk once, a
// changed one again, large files never stay, and the total is trimmed one
// second after it grows past its threshold.

#include "common/testutil.h"
#include "settings/config.h"
#include "settings/configcache.h"

#include <QtTest>

#include <utime.h>

using testutil::writeFile;

namespace {

// A settings file of exactly `size` bytes.
QByteArray fileOfSize(int size, char fill = 'x')
{
    QByteArray text("[G]\nk = ");
    text += QByteArray(size - text.size() - 1, fill);
    text += '\n';
    return text;
}

void setModified(const QString &path, time_t when)
{
    utimbuf times{when, when};
    QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
}

// How many disk reads opening `path` costs.
template <class Store>
int readsToOpen(const QString &path)
{
    const int before = Store::diskReads();
    Store c(path, Store::FilePath);
    return Store::diskReads() - before;
}

} // namespace

class TestConfigCache : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ConfigCache::instance()->clear();
        ConfigfileCache::instance()->clear();
    }

    void unchangedFileReadOnce();
    void changeNoticed_data();
    void changeNoticed();
    void largestFile_data();
    void largestFile();
    void cachesApart();
    void pathsAsWritten();
    void groupAfterHit();
    void saveFeedsCache();
    void trimEvictsOldest();
    void trimAtThreshold();
    void instanceFollowsApplication();
};

void TestConfigCache::unchangedFileReadOnce()
{
    testutil::TempAppDir app;
    QVERIFY(writeFile(app.file("a.conf"), "[G]\nk = v\n"));
    QCOMPARE(readsToOpen<Config>(app.file("a.conf")), 1);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(readsToOpen<Config>(app.file("a.conf")), 0);
    QCOMPARE(ConfigCache::instance()->totalSize(), quint32(10));
}

// Each row: how the file changes after it was cached, and whether the next
// open reads it again.
void TestConfigCache::changeNoticed_data()
{
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("timeShift");
    QTest::addColumn<bool>("reread");
    QTest::addColumn<QString>("value");
    QTest::newRow("new time, same size") << QByteArray("[G]\nk = w\n") << false << 5 << true << "w";
    QTest::newRow("new size, same time") << QByteArray("[G]\nk = ww\n") << false << 0 << true << "ww";
    QTest::newRow("replaced in the same second")
        << QByteArray("[G]\nk = w\n") << true << 0 << true << "w";
    // Only an edit in place that leaves every status field as it was (which
    // takes resetting the time by hand) goes unnoticed.
    QTest::newRow("identical status") << QByteArray("[G]\nk = w\n") << false << 0 << false << "v";
}

void TestConfigCache::changeNoticed()
{
    QFETCH(QByteArray, after);
    QFETCH(bool, replace);
    QFETCH(int, timeShift);
    QFETCH(bool, reread);
    QFETCH(QString, value);
    testutil::TempAppDir app;
    const QString path = app.file("a.conf");
    const time_t when = time(nullptr) - 100;
    QVERIFY(writeFile(path, "[G]\nk = v\n"));
    setModified(path, when);
    QCOMPARE(readsToOpen<Config>(path), 1);

    if (replace) {
        QVERIFY(writeFile(path + ".tmp", after));
        QVERIFY(::rename(QFile::encodeName(path + ".tmp").constData(), QFile::encodeName(path).constData()) == 0);
    } else {
        QVERIFY(writeFile(path, after));
    }
    setModified(path, when + timeShift);
    const int before = Config::diskReads();
    Config c(path, Config::FilePath);
    QCOMPARE(Config::diskReads() - before, reread ? 1 : 0);
    c.setGroup("G");
    QCOMPARE(c.readEntry("k"), value);
}

void TestConfigCache::largestFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("cached");
    QTest::newRow("4095 bytes") << 4095 << true;
    QTest::newRow("4096 bytes") << 4096 << false;
}

void TestConfigCache::largestFile()
{
    QFETCH(int, size);
    QFETCH(bool, cached);
    testutil::TempAppDir app;
    const QString path = app.file("big.conf");
    QVERIFY(writeFile(path, fileOfSize(size)));
    QCOMPARE(QFileInfo(path).size(), qint64(size));
    QCOMPARE(readsToOpen<Config>(path), 1);
    QCOMPARE(readsToOpen<Config>(path), cached ? 0 : 1);
    QCOMPARE(ConfigCache::instance()->contains(path), cached);

    // A cached file that grows past the limit is read every time from then on.
    if (cached) {
        QVERIFY(writeFile(path, fileOfSize(size + 1)));
        QCOMPARE(readsToOpen<Config>(path), 1);
        QCOMPARE(readsToOpen<Config>(path), 1);
    }
}

void TestConfigCache::cachesApart()
{
    testutil::TempAppDir app;
    const QString path = app.file("tunedeck.conf");
    QVERIFY(writeFile(path, "[OPTION]\nBshowfull = 1\n"));
    QCOMPARE(readsToOpen<Config>(path), 1);
    QCOMPARE(readsToOpen<Configfile>(path), 1);
    QCOMPARE(readsToOpen<Configfile>(path), 0);
    QVERIFY(ConfigCache::instance()->contains(path));
    QVERIFY(ConfigfileCache::instance()->contains(path));
    QVERIFY(static_cast<SettingsCache *>(ConfigCache::instance())
            != static_cast<SettingsCache *>(ConfigfileCache::instance()));

    // A save through one class is seen by the other as a change on disk,
    // also within the same second.
    {
        Config c(path, Config::FilePath);
        c.setGroup("OPTION");
        c.writeEntry("Bshowfull", 0);
    }
    Configfile f(path, Configfile::FilePath);
    f.setGroup("OPTION");
    QCOMPARE(f.readNumEntry("Bshowfull", 7), 0);
}

void TestConfigCache::pathsAsWritten()
{
    testutil::TempAppDir app;
    QVERIFY(writeFile(app.file("a.conf"), "[G]\n"));
    QCOMPARE(readsToOpen<Config>(app.path() + "/a.conf"), 1);
    QCOMPARE(readsToOpen<Config>(app.path() + "//a.conf"), 1);
    QCOMPARE(readsToOpen<Config>(app.path() + "//a.conf"), 0);
    QCOMPARE(ConfigCache::instance()->count(), 2);
}

void TestConfigCache::groupAfterHit()
{
    testutil::TempAppDir app;
    QVERIFY(writeFile(app.file("g.conf"), "[a]\n[b]\n"));
    Config fromDisk(app.file("g.conf"), Config::FilePath);
    QCOMPARE(fromDisk.group(), QString("b"));   // the last header read
    Config fromCache(app.file("g.conf"), Config::FilePath);
    QCOMPARE(fromCache.group(), QString("a"));  // the first group by name
}

void TestConfigCache::saveFeedsCache()
{
    testutil::TempAppDir app;
    {
        Config c("tunedeck", Config::AppSetting);
        c.setGroup("OPTION");
        c.writeEntry("PATH", QString("/mmc/mmca1"));
    }
    QCOMPARE(readsToOpen<Config>(app.file("tunedeck.conf")), 0);
    Config c(app.file("tunedeck.conf"), Config::FilePath);
    c.setGroup("OPTION");
    QCOMPARE(c.readEntry("PATH"), QString("/mmc/mmca1"));
    // The stores share the cached groups; a change in one is not seen by
    // the cache until it is saved.
    c.writeEntry("PATH", QString("/diska"));
    Config other(app.file("tunedeck.conf"), Config::FilePath);
    other.setGroup("OPTION");
    QCOMPARE(other.readEntry("PATH"), QString("/mmc/mmca1"));
}

void TestConfigCache::trimEvictsOldest()
{
    testutil::TempAppDir app;
    SettingsCache *cache = ConfigCache::instance();
    const QStringList paths{app.file("a.conf"), app.file("b.conf"), app.file("c.conf")};
    for (const QString &p : paths)
        QVERIFY(writeFile(p, fileOfSize(3000)));
    readsToOpen<Config>(paths[0]);
    readsToOpen<Config>(paths[1]);
    QVERIFY(!cache->isTrimPending());
    readsToOpen<Config>(paths[2]);
    QCOMPARE(cache->totalSize(), quint32(9000));
    QVERIFY(cache->isTrimPending());
    // The trim waits for the event loop; a hit makes "a" the newest.
    QCOMPARE(readsToOpen<Config>(paths[0]), 0);
    QCOMPARE(cache->count(), 3);

    QTRY_VERIFY_WITH_TIMEOUT(!cache->isTrimPending(), 5000);
    QCOMPARE(cache->totalSize(), quint32(6000));
    QVERIFY(cache->contains(paths[0]));
    QVERIFY(!cache->contains(paths[1]));
    QVERIFY(cache->contains(paths[2]));
}

void TestConfigCache::trimAtThreshold()
{
    testutil::TempAppDir app;
    SettingsCache *cache = ConfigCache::instance();
    const int sizes[] = {2730, 2731, 2731};   // 8192 in all
    for (int i = 0; i < 3; ++i) {
        const QString p = app.file(QString("f%1.conf").arg(i));
        QVERIFY(writeFile(p, fileOfSize(sizes[i])));
        readsToOpen<Config>(p);
    }
    QCOMPARE(cache->totalSize(), quint32(8192));
    QVERIFY(cache->isTrimPending());
    QTRY_VERIFY_WITH_TIMEOUT(!cache->isTrimPending(), 5000);
    QCOMPARE(cache->count(), 3);

    // Re-inserting the same path replaces its entry and its size.
    QVERIFY(writeFile(app.file("f0.conf"), fileOfSize(100)));
    readsToOpen<Config>(app.file("f0.conf"));
    QCOMPARE(cache->totalSize(), quint32(8192 - 2730 + 100));
    QCOMPARE(cache->count(), 3);
}

void TestConfigCache::instanceFollowsApplication()
{
    QCOMPARE(ConfigCache::instance()->parent(), QCoreApplication::instance());
    QCOMPARE(ConfigfileCache::instance()->parent(), QCoreApplication::instance());
    QCOMPARE(ConfigCache::m_inst, ConfigCache::instance());
    delete ConfigCache::instance();
    QVERIFY(!ConfigCache::m_inst);
    QVERIFY(ConfigCache::instance());
}

QTEST_GUILESS_MAIN(TestConfigCache)
#include "tst_configcache.moc"
