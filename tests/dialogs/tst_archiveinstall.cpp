// The archive installs of the settings page: the name rules, the member list
// checks, and real unpacking with /bin/tar of archives made here, honest and
// hostile.

#include "dialogs/archiveinstall.h"
#include "tarwriter.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tartest;
using archive::Member;

Q_DECLARE_METATYPE(QList<Member>)
Q_DECLARE_METATYPE(QList<Entry>)

namespace {

// Every entry below a folder, links and folders included, with its kind and
// contents, so that any change shows as a difference.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        QByteArray v;
        if (fi.isSymLink())
            v = "link:" + QFile::encodeName(fi.symLinkTarget());
        else if (fi.isDir())
            v = "dir";
        else {
            QFile f(path);
            v = f.open(QIODevice::ReadOnly) ? "file:" + f.readAll() : "unreadable";
        }
        out.insert(path.mid(root.size()), v);
    }
    return out;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

Member m(char type, const QByteArray &name, const QByteArray &link = QByteArray())
{
    Member x;
    x.type = type;
    x.name = name;
    x.link = link;
    return x;
}

// Runs job as a user that cannot remove what it may not write to, as on the
// phone: under root, in a child process that gives tree to "nobody" and
// becomes that user. Returns the job's result.
int unprivileged(const QString &tree, const std::function<int()> &job)
{
    if (geteuid() != 0)
        return job();
    const pid_t pid = fork();
    if (pid == 0) {
        const uid_t nobody = 65534;
        bool ok = lchown(QFile::encodeName(tree).constData(), nobody, nobody) == 0;
        QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (ok && it.hasNext())
            ok = lchown(QFile::encodeName(it.next()).constData(), nobody, nobody) == 0;
        _exit(ok && setgid(nobody) == 0 && setuid(nobody) == 0 ? job() : 99);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return 98;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 97;
}

} // namespace

class TestArchiveInstall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void names_data();
    void names();
    void listing_data();
    void listing();
    void refusals_data();
    void refusals();

    void hostileArchives_data();
    void hostileArchives();
    void skinInstalls();
    void updateReplacesFiles();
    void failedUnpackChangesNothing();
    void failedMoveIsUndone();

private:
    QString archiveOf(const QList<Entry> &entries);
    QString appDir() const { return m_base->path() + "/app"; }
    QString outsideDir() const { return m_base->path() + "/outside"; }

    QTemporaryDir *m_base = nullptr;
};

void TestArchiveInstall::init()
{
    m_base = new QTemporaryDir;
    QVERIFY(m_base->isValid());
    QVERIFY(write(appDir() + "/tunedeck", "old program"));
    QVERIFY(write(appDir() + "/bin/xmms", "old xmms"));
    QVERIFY(write(appDir() + "/skins/default/skins.conf", "[SKINS]\n"));
    QVERIFY(write(outsideDir() + "/victim", "precious"));
    // An installed link that leads out of the folder, as the player's own
    // "./mplayer" does.
    QVERIFY(QFile::link(outsideDir() + "/victim", appDir() + "/mplayer"));
}

void TestArchiveInstall::cleanup()
{
    delete m_base;
    m_base = nullptr;
}

QString TestArchiveInstall::archiveOf(const QList<Entry> &entries)
{
    const QString path = m_base->path() + "/card/archive.tgz";
    const QByteArray bytes = tgz(entries);
    return !bytes.isEmpty() && write(path, bytes) ? path : QString();
}

void TestArchiveInstall::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("skin");
    QTest::addColumn<bool>("update");
    QTest::newRow("skin.tgz") << "/mmc/mmca1/skin.tgz" << true << false;
    QTest::newRow("SKIN.TGZ") << "/mmc/mmca1/SKIN.TGZ" << true << false;
    QTest::newRow("skin.tar.gz") << "/mmc/mmca1/skin.tar.gz" << false << false;
    QTest::newRow("tunedeck.tgz") << "/mmc/mmca1/tunedeck.tgz" << true << true;
    QTest::newRow("MY-TUNEDECK.TGZ") << "/mmc/mmca1/MY-TUNEDECK.TGZ" << true << true;
    QTest::newRow("TUNEDECK.TAR.GZ") << "/mmc/mmca1/TUNEDECK.TAR.GZ" << false << false;
    QTest::newRow("mixed case") << "Tunedeck.Tgz" << true << true;
    QTest::newRow("nothing picked") << "" << false << false;
}

void TestArchiveInstall::names()
{
    QFETCH(QString, name);
    QFETCH(bool, skin);
    QFETCH(bool, update);
    QCOMPARE(archive::isSkinArchive(name), skin);
    QCOMPARE(archive::isUpdateArchive(name), update);
}

void TestArchiveInstall::listing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<Member>>("members");   // empty: unreadable
    QTest::newRow("file and folder")
        << QByteArray("drwxr-xr-x 0/0 0 2024-01-01 00:00 \"a b/\"\n"
                      "-rw-r--r-- 1000/1000 12 2024-01-01 00:00 \"a b/c.png\"\n")
        << QList<Member>{m('d', "a b/"), m('-', "a b/c.png")};
    QTest::newRow("escapes")
        << QByteArray("-rw-r--r-- 0/0 2 2024-01-01 00:00 \"x \\\"q\\\" -> y\\n\\303\\251\\\\\"\n")
        << QList<Member>{m('-', "x \"q\" -> y\n\xc3\xa9\\")};
    QTest::newRow("links")
        << QByteArray("lrwxrwxrwx 0/0 0 2024-01-01 00:00 \"l\" -> \"a -> b\"\n"
                      "hrw-r--r-- 0/0 0 2024-01-01 00:00 \"h\" link to \"a b/c\"\n")
        << QList<Member>{m('l', "l", "a -> b"), m('h', "h", "a b/c")};
    QTest::newRow("device") << QByteArray("crw-r--r-- 0/0 1,3 2024-01-01 00:00 \"dev\"\n")
                            << QList<Member>{m('c', "dev")};
    QTest::newRow("unquoted name") << QByteArray("-rw-r--r-- 0/0 1 2024-01-01 00:00 name\n") << QList<Member>();
    QTest::newRow("unterminated") << QByteArray("-rw-r--r-- 0/0 1 2024-01-01 00:00 \"name\n") << QList<Member>();
    QTest::newRow("link without target") << QByteArray("lrwxrwxrwx 0/0 0 2024-01-01 00:00 \"l\"\n") << QList<Member>();
    QTest::newRow("trailing text") << QByteArray("-rw-r--r-- 0/0 1 2024-01-01 00:00 \"a\" \"b\"\n") << QList<Member>();
}

void TestArchiveInstall::listing()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<Member>, members);
    QString error;
    const QList<Member> got = archive::parseListing(text, &error);
    QCOMPARE(error.isEmpty(), !members.isEmpty());
    QCOMPARE(got.size(), members.size());
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].type, members[i].type);
        QCOMPARE(got[i].name, members[i].name);
        QCOMPARE(got[i].link, members[i].link);
    }
}

void TestArchiveInstall::refusals_data()
{
    QTest::addColumn<QList<Member>>("members");
    QTest::addColumn<QString>("refused");   // a piece of the reason; empty: accepted

    QTest::newRow("skin folder") << QList<Member>{m('d', "./"), m('d', "./blue/"), m('-', "./blue/skins.conf")} << "";
    QTest::newRow("link inside") << QList<Member>{m('-', "a/f"), m('l', "a/l", "../b/g"), m('l', "top", "a")} << "";
    QTest::newRow("link to the root") << QList<Member>{m('l', "a/l", "..")} << "";
    QTest::newRow("hard link inside") << QList<Member>{m('-', "a/f"), m('h', "b", "./a/f")} << "";
    QTest::newRow("absolute") << QList<Member>{m('-', "/etc/passwd")} << "absolute path";
    QTest::newRow("dot dot") << QList<Member>{m('-', "../x")} << "\"..\"";
    QTest::newRow("dot dot inside") << QList<Member>{m('-', "a/../../x")} << "\"..\"";
    QTest::newRow("char device") << QList<Member>{m('c', "null")} << "character device";
    QTest::newRow("block device") << QList<Member>{m('b', "disk")} << "block device";
    QTest::newRow("fifo") << QList<Member>{m('p', "pipe")} << "fifo";
    QTest::newRow("unknown type") << QList<Member>{m('V', "label")} << "unsupported type";
    QTest::newRow("link absolute") << QList<Member>{m('l', "l", "/etc")} << "absolute path";
    QTest::newRow("link up") << QList<Member>{m('l', "a/l", "../../x")} << "leads outside";
    QTest::newRow("link dips out and back") << QList<Member>{m('l', "l", "../app/x")} << "leads outside";
    // q is the root itself, so q/.. is the folder above it.
    QTest::newRow("link through a link") << QList<Member>{m('l', "q", "."), m('l', "p", "q/..")} << "leads outside";
    QTest::newRow("link loop") << QList<Member>{m('l', "a", "b"), m('l', "b", "a")} << "leads outside";
    QTest::newRow("written through a link")
        << QList<Member>{m('d', "sub/"), m('l', "l", "sub"), m('-', "l/x")} << "written through the link";
    QTest::newRow("link replaced") << QList<Member>{m('l', "l", "a"), m('-', "l")} << "shares its name";
    QTest::newRow("hard link up") << QList<Member>{m('h', "h", "../victim")} << "hard link";
    QTest::newRow("hard link absolute") << QList<Member>{m('h', "h", "/etc/shadow")} << "hard link";
    QTest::newRow("hard link to a link") << QList<Member>{m('l', "d/l", ".."), m('h', "h", "d/l")} << "through the link";
    QTest::newRow("hard link through a link")
        << QList<Member>{m('l', "l", "sub"), m('-', "sub/f"), m('h', "h", "l/f")} << "through the link";
    QTest::newRow("nameless file") << QList<Member>{m('-', "./")} << "without a name";
}

void TestArchiveInstall::refusals()
{
    QFETCH(QList<Member>, members);
    QFETCH(QString, refused);
    const QString why = archive::refusal(members);
    if (refused.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(refused), qPrintable(why));
}

void TestArchiveInstall::hostileArchives_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<bool>("update");    // over the application folder, else into skins/
    QTest::addColumn<QString>("refused");

    // Every archive also carries an honest file, which must not arrive either.
    const Entry honest = regular("blue/skins.conf", "[SKINS]\n");
    QTest::newRow("traversal") << QList<Entry>{honest, regular("../../outside/evil", "x")} << false << "\"..\"";
    QTest::newRow("traversal update") << QList<Entry>{regular("../outside/evil", "x"), regular("tunedeck", "new")}
                                      << true << "\"..\"";
    QTest::newRow("absolute") << QList<Entry>{honest, regular("@OUT@/evil", "x")} << false << "absolute path";
    QTest::newRow("link out, file through it")
        << QList<Entry>{honest, softLink("l", "../../outside"), regular("l/evil", "x")} << false << "leads outside";
    QTest::newRow("absolute link, file through it")
        << QList<Entry>{honest, softLink("l", "@OUT@"), regular("l/evil", "x")} << false << "absolute path";
    QTest::newRow("link chain out")
        << QList<Entry>{honest, softLink("q", "."), softLink("p", "q/.."), regular("p/outside/evil", "x")}
        << false << "leads outside";
    QTest::newRow("hard link out")
        << QList<Entry>{honest, hardLink("h", "../../outside/victim"), regular("h", "pwned")} << false << "hard link";
    QTest::newRow("hard link absolute")
        << QList<Entry>{honest, hardLink("h", "@OUT@/victim")} << false << "hard link";
    QTest::newRow("device node") << QList<Entry>{honest, node('3', "blue/null")} << false << "character device";
    QTest::newRow("block device") << QList<Entry>{honest, node('4', "blue/disk")} << false << "block device";
    QTest::newRow("fifo") << QList<Entry>{honest, node('6', "blue/pipe")} << false << "fifo";
    // The installed "mplayer" links out of the folder: an update must replace
    // the link, never write through it.
    QTest::newRow("folder over an installed link")
        << QList<Entry>{regular("tunedeck", "new"), folder("mplayer"), regular("mplayer/evil", "x")} << true << "by a folder";
    QTest::newRow("file over a folder") << QList<Entry>{regular("tunedeck", "new"), regular("bin", "x")} << true << "by a file";
}

void TestArchiveInstall::hostileArchives()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(bool, update);
    QFETCH(QString, refused);
    for (Entry &e : entries) {
        e.name.replace("@OUT@", QFile::encodeName(outsideDir()));
        e.data.replace("@OUT@", QFile::encodeName(outsideDir()));
    }
    const QString path = archiveOf(entries);
    QVERIFY(!path.isEmpty());
    const auto appBefore = snapshot(appDir());
    const auto outsideBefore = snapshot(outsideDir());

    const archive::Result r = archive::install(path, update ? appDir() : appDir() + "/skins/");
    QVERIFY(!r.ok);
    QVERIFY2(r.reason.contains(refused), qPrintable(r.reason));
    QCOMPARE(snapshot(outsideDir()), outsideBefore);
    QCOMPARE(snapshot(appDir()), appBefore);   // no work folder left behind either
    QCOMPARE(read(outsideDir() + "/victim"), QByteArray("precious"));
}

void TestArchiveInstall::skinInstalls()
{
    const QString path = archiveOf({folder("./"), folder("./blue/"), regular("./blue/skins.conf", "[SKINS]\nplayX = 3\n"),
                                    regular("./blue/play.png", "png"), softLink("./blue/stop.png", "../default/skins.conf")});
    QVERIFY(!path.isEmpty());
    const archive::Result r = archive::install(path, appDir() + "/skins/");
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(read(appDir() + "/skins/blue/skins.conf"), QByteArray("[SKINS]\nplayX = 3\n"));
    QCOMPARE(read(appDir() + "/skins/blue/stop.png"), QByteArray("[SKINS]\n"));
    QCOMPARE(read(appDir() + "/skins/default/skins.conf"), QByteArray("[SKINS]\n"));
    QCOMPARE(QDir(appDir() + "/skins").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"blue", "default"}));
}

void TestArchiveInstall::updateReplacesFiles()
{
    Entry program = regular("tunedeck", "new program");
    program.mode = 06755;   // set-user-id and set-group-id are not taken over
    const QString path = archiveOf({program, regular("bin/xmms", "new xmms"),
                                    regular("mplayer", "own player"), regular("skins/green/skins.conf", "g")});
    QVERIFY(!path.isEmpty());
    const archive::Result r = archive::install(path, appDir());
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(read(appDir() + "/tunedeck"), QByteArray("new program"));
    struct stat st;
    QCOMPARE(lstat(QFile::encodeName(appDir() + "/tunedeck").constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0755));
    QCOMPARE(read(appDir() + "/bin/xmms"), QByteArray("new xmms"));
    QCOMPARE(read(appDir() + "/skins/green/skins.conf"), QByteArray("g"));
    QCOMPARE(read(appDir() + "/skins/default/skins.conf"), QByteArray("[SKINS]\n"));
    // The installed link was replaced; what it pointed to is untouched.
    QVERIFY(!QFileInfo(appDir() + "/mplayer").isSymLink());
    QCOMPARE(read(appDir() + "/mplayer"), QByteArray("own player"));
    QCOMPARE(read(outsideDir() + "/victim"), QByteArray("precious"));
    QVERIFY(QDir(appDir()).entryList({".tunedeck-install-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

void TestArchiveInstall::failedUnpackChangesNothing()
{
    // A tar that lists honestly but fails half way through unpacking.
    const QString fake = m_base->path() + "/faketar";
    QVERIFY(write(fake, "#!/bin/sh\nif [ \"$1\" = xzf ]; then /bin/tar \"$@\"; exit 2; fi\nexec /bin/tar \"$@\"\n"));
    QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString path = archiveOf({regular("tunedeck", "new program"), regular("bin/xmms", "new xmms")});
    const auto before = snapshot(appDir());
    const archive::Result r = archive::install(path, appDir(), fake);
    QVERIFY(!r.ok);
    QVERIFY2(r.reason.contains("exit status 2"), qPrintable(r.reason));
    QCOMPARE(snapshot(appDir()), before);

    // One that also leaves a folder its owner may not write to: the work
    // folder must still go, with the half of the archive it holds.
    QVERIFY(write(fake, "#!/bin/sh\nif [ \"$1\" = xzf ]; then /bin/tar \"$@\"; for d; do :; done;"
                        " chmod 0 \"$d/bin\"; exit 2; fi\nexec /bin/tar \"$@\"\n"));
    QCOMPARE(unprivileged(m_base->path(), [&] {
                 const archive::Result locked = archive::install(path, appDir(), fake);
                 return !locked.ok && snapshot(appDir()) == before ? 0 : 1;
             }),
             0);

    // Not an archive at all.
    QVERIFY(write(path, "this is not gzip"));
    QVERIFY(!archive::install(path, appDir()).ok);
    QCOMPARE(snapshot(appDir()), before);
    QVERIFY(!archive::install(m_base->path() + "/card/missing.tgz", appDir()).ok);
}

void TestArchiveInstall::failedMoveIsUndone()
{
    // "a" and "b" are new, "tunedeck" replaces a file; the backup folder is
    // unusable, so the third step fails after two files were placed.
    const QString staging = m_base->path() + "/staging";
    QVERIFY(write(staging + "/a", "A"));
    QVERIFY(write(staging + "/b/c", "C"));
    QVERIFY(write(staging + "/tunedeck", "new"));
    const QString badBackup = m_base->path() + "/not-a-folder";
    QVERIFY(write(badBackup, ""));
    const auto before = snapshot(appDir());
    const archive::Result r = archive::placeTree(staging, appDir(), badBackup);
    QVERIFY(!r.ok);
    QVERIFY2(r.reason.contains("tunedeck"), qPrintable(r.reason));
    QCOMPARE(snapshot(appDir()), before);
}

QTEST_GUILESS_MAIN(TestArchiveInstall)
#include "tst_archiveinstall.moc"
