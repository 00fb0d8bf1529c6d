// The archive installs of the settings page: the name rules, reading members,
// the member checks, and real installs of archives made here, honest and
// hostile, big and small, over what earlier installs left.

#include "dialogs/archiveinstall.h"
#include "tarwriter.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tartest;
using archive::Member;

using Links = QHash<QByteArray, QByteArray>;
// QFETCH and the data columns carry values through QVariant, which has to know these types. Links
// is an alias because the macro would take the comma in the QHash type for a second argument.
Q_DECLARE_METATYPE(QList<Member>)
Q_DECLARE_METATYPE(QList<Entry>)
Q_DECLARE_METATYPE(Links)
Q_DECLARE_METATYPE(archive::Limits)

namespace {

// Every entry below a folder, links and folders included, with its kind and
// contents, so that any change shows as a difference.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> out;
    // QDir::System brings in broken links, pipes and device nodes, which would otherwise be
    // missing from the list. Without FollowSymlinks the iterator does not descend into linked
    // folders, so nothing outside root is recorded through a link.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        QByteArray v;
        // The link check must come first: isDir() follows links, so a link to a folder would be
        // taken for the folder.
        if (fi.isSymLink())
            v = "link:" + QFile::encodeName(fi.symLinkTarget());
        else if (fi.isDir())
            v = "dir";
        else {
            QFile f(path);
            v = f.open(QIODevice::ReadOnly) ? "file:" + f.readAll() : "unreadable";
        }
        // Keys are relative to root and keep the leading slash, such as "/bin/xmms", so snapshots
        // of the same folder compare directly.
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

// The marker keeps a file that cannot be opened apart from an empty one, and shows up in the
// output of a failed comparison.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds an expected or made-up member. The types here are letters ('-' file, 'd' folder, 'l'
// symbolic link, 'h' hard link, 'c', 'b' and 'p' nodes), not the digits that Entry puts into a tar
// header.
Member m(char type, const QByteArray &name, const QByteArray &link = QByteArray(), qint64 size = 0)
{
    Member x;
    x.type = type;
    x.name = name;
    x.link = link;
    x.size = size;
    return x;
}

// Runs job in a child process and returns its result; the child may change
// what only it should see (limits, mounts).
int inChild(const std::function<int()> &job)
{
    // The child works on a copy of the memory: what a job writes into captured variables is lost,
    // and a failed QVERIFY there would not reach the parent's results. A job therefore reports
    // through its return value alone. _exit() skips the exit handlers and buffered output
    // inherited from the test program, which must run once, in the parent.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(job());
    int status = 0;
    // 98 means that the fork or the wait failed, 97 that a signal ended the child. Jobs should
    // keep to other codes, and below 256, because an exit status holds only eight bits.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return 98;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 97;
}

// Runs job as a user that cannot remove what it may not write to, as on the
// phone: under root, in a child process that gives tree to "nobody" and
// becomes that user. Returns the job's result.
int unprivileged(const QString &tree, const std::function<int()> &job)
{
    // An ordinary user is already bound by file permissions, so the job only needs the child
    // process.
    if (geteuid() != 0)
        return inChild(job);
    return inChild([&] {
        const uid_t nobody = 65534;
        // The iterator does not return tree itself, so it is handed over first. lchown() changes a
        // link and not its target, which matters for links that lead out of the tree.
        bool ok = lchown(QFile::encodeName(tree).constData(), nobody, nobody) == 0;
        QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (ok && it.hasNext())
            ok = lchown(QFile::encodeName(it.next()).constData(), nobody, nobody) == 0;
        // The group has to change before the user, because after setuid() the process no longer
        // has the right to change its group. 99 tells a failed preparation from a result of the
        // job.
        return ok && setgid(nobody) == 0 && setuid(nobody) == 0 ? job() : 99;
    });
}

// Makes the given system calls fail with EPERM in this process from now on,
// as a container's system-call filter does.
bool forbid(std::initializer_list<int> calls)
{
    // The filter first loads the number of the system call, which the comparisons below then test
    // one after the other. For three calls it has 1 + 3 * 2 + 1 = 8 instructions.
    QList<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (int nr : calls) {
        // On a match the jump offset is 0 and the next instruction returns the error; otherwise
        // offset 1 skips that return and goes on to the next comparison.
        filter.append(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(nr), 0, 1));
        filter.append(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
    }
    filter.append(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog prog{ushort(filter.size()), filter.data()};
    // Without the no-new-privileges flag the kernel refuses a filter from an unprivileged process.
    // Neither the flag nor the filter can be taken back, and later threads and children inherit
    // both, so this must be called only inside inChild().
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// Where a path really leads, links followed; empty when nowhere.
QString resolved(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// A reason has to fit one line of at most 300 characters. An empty reason passes too, so
// successful results can go through the same check.
bool oneLine(const QString &reason)
{
    return !reason.contains('\n') && !reason.contains('\r') && reason.size() <= 300;
}

} // namespace

// Tests the install from its parts to the whole: name rules and member checks without any disk
// access, then reading and unpacking, then full installs. Qt Test calls init() and cleanup()
// around each data row, so a row starts from a fresh tree and may damage it freely. The usual
// pattern is to take a snapshot, run the install, and compare the snapshot with what is there
// afterwards.
class TestArchiveInstall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void names_data();
    void names();
    void members_data();
    void members();
    void refusals_data();
    void refusals();
    void unpacking_data();
    void unpacking();

    void hostileArchives_data();
    void hostileArchives();
    void linkChainAcrossInstalls_data();
    void linkChainAcrossInstalls();
    void bombs_data();
    void bombs();
    void smallFileSystem_data();
    void smallFileSystem();
    void progressReachesTotal();
    void skinInstalls();
    void updateReplacesFiles();
    void updateBesideAnUnreadableFolder();
    void failedUnpackChangesNothing();
    void failedMoveIsUndone();

private:
    QString archiveOf(const QList<Entry> &entries);
    QString appDir() const { return m_base->path() + "/app"; }
    QString outsideDir() const { return m_base->path() + "/outside"; }

    // A pointer, because each row needs a new folder while the test object lives through the whole
    // run.
    QTemporaryDir *m_base = nullptr;
};

// "app" and "outside" are neighbours, so the hostile names can be worked out: "../outside" reaches
// the victim's folder from the application folder, "../../outside" from skins/.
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
    // Deleting the object also removes the folder and its contents. Qt Test comes here after a
    // failed row as well.
    delete m_base;
    m_base = nullptr;
}

// The archive lies in "card", beside the two folders that are snapshotted, so it never shows as a
// difference. The path is the same on each call: a second archive replaces the first, which must
// have been used by then. An empty result means that gzip gave no output or the file could not be
// written.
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
    // Only the ending ".tgz" counts, in either case; ".tar.gz" is turned down even when the name
    // contains "tunedeck".
    QTest::newRow("skin.tar.gz") << "/mmc/mmca1/skin.tar.gz" << false << false;
    // An update's name satisfies the skin rule too, so a caller that tells them apart has to ask
    // for the update first.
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

void TestArchiveInstall::members_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QList<Member>>("members");
    QTest::newRow("file and folder") << QList<Entry>{folder("a b/"), regular("a b/c.png", "12345")}
                                     << QList<Member>{m('d', "a b/"), m('-', "a b/c.png", "", 5)};
    // Quotes, an arrow, a line break, a non-ASCII letter and a backslash would all upset a reader
    // that parses a printed listing. The name has to come back byte for byte.
    const QByteArray odd = "x \"q\" -> y\n\xc3\xa9\\";
    QTest::newRow("odd name") << QList<Entry>{regular(odd, "")} << QList<Member>{m('-', odd)};
    // 30 times "dir/" and "name.png" make 128 bytes, more than the 100 of the name field. header()
    // cuts at the last slash, so 119 bytes go into the prefix field and "name.png" into the name;
    // the reader has to join them again.
    const QByteArray deep = QByteArray("dir/").repeated(30) + "name.png";
    QTest::newRow("long name") << QList<Entry>{regular(deep, "ab")} << QList<Member>{m('-', deep, "", 2)};
    // The arrow inside the target and the space in the hard link's target must not be taken for
    // separators.
    QTest::newRow("links") << QList<Entry>{softLink("l", "a -> b"), hardLink("h", "a b/c")}
                           << QList<Member>{m('l', "l", "a -> b"), m('h', "h", "a b/c")};
    QTest::newRow("nodes") << QList<Entry>{node('3', "dev"), node('4', "disk"), node('6', "pipe")}
                           << QList<Member>{m('c', "dev"), m('b', "disk"), m('p', "pipe")};
}

void TestArchiveInstall::members()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QList<Member>, members);
    const QString path = archiveOf(entries);
    QVERIFY(!path.isEmpty());
    QList<Member> got;
    QString error;
    QVERIFY2(archivefile::readMembers(path, [&](const Member &x) { got.append(x); return true; }, &error),
             qPrintable(error));
    QCOMPARE(got.size(), members.size());
    // The order is compared as well: members have to arrive as they stand in the archive.
    for (int i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].type, members[i].type);
        QCOMPARE(got[i].name, members[i].name);
        QCOMPARE(got[i].link, members[i].link);
        QCOMPARE(got[i].size, members[i].size);
    }

    // Not an archive at all, or only half of one.
    const QByteArray whole = read(path);
    // The second case starts as a valid gzip stream and breaks off, so the failure may only show
    // after some members were already handed to the callback.
    for (const QByteArray &bad : {QByteArray("this is not gzip"), whole.left(whole.size() / 2)}) {
        QVERIFY(write(path, bad));
        // Cleared so that the message of the first case cannot pass for one of the second.
        error.clear();
        QVERIFY(!archivefile::readMembers(path, [](const Member &) { return true; }, &error));
        QVERIFY(!error.isEmpty());
    }
}

// These rows need no archive and no disk: the check works on the member list and a map from
// installed link names to their targets. Each refused row names a piece of the reason, so a
// refusal on the wrong grounds fails too.
void TestArchiveInstall::refusals_data()
{
    QTest::addColumn<QList<Member>>("members");
    QTest::addColumn<QString>("refused");   // a piece of the reason; empty: accepted
    QTest::addColumn<Links>("installed");   // links already in the folder
    const Links none;

    QTest::newRow("skin folder") << QList<Member>{m('d', "./"), m('d', "./blue/"), m('-', "./blue/skins.conf")} << "" << none;
    // "../b/g" seen from a/ is b/g, still inside. The target need not be a member of the archive.
    QTest::newRow("link inside") << QList<Member>{m('-', "a/f"), m('l', "a/l", "../b/g"), m('l', "top", "a")} << "" << none;
    // From a/ the target ".." is the root itself, which still counts as inside.
    QTest::newRow("link to the root") << QList<Member>{m('l', "a/l", "..")} << "" << none;
    QTest::newRow("hard link inside") << QList<Member>{m('-', "a/f"), m('h', "b", "./a/f")} << "" << none;
    QTest::newRow("absolute") << QList<Member>{m('-', "/etc/passwd")} << "absolute path" << none;
    QTest::newRow("dot dot") << QList<Member>{m('-', "../x")} << "\"..\"" << none;
    QTest::newRow("dot dot inside") << QList<Member>{m('-', "a/../../x")} << "\"..\"" << none;
    QTest::newRow("char device") << QList<Member>{m('c', "null")} << "character device" << none;
    QTest::newRow("block device") << QList<Member>{m('b', "disk")} << "block device" << none;
    QTest::newRow("fifo") << QList<Member>{m('p', "pipe")} << "fifo" << none;
    QTest::newRow("unknown type") << QList<Member>{m('V', "label")} << "unsupported type" << none;
    QTest::newRow("link absolute") << QList<Member>{m('l', "l", "/etc")} << "absolute path" << none;
    // From a/ the first ".." reaches the root and the second leaves it.
    QTest::newRow("link up") << QList<Member>{m('l', "a/l", "../../x")} << "leads outside" << none;
    // Stepping out is refused even when the path comes back by the folder's name, since the check
    // does not rely on what that folder is called.
    QTest::newRow("link dips out and back") << QList<Member>{m('l', "l", "../app/x")} << "leads outside" << none;
    // q is the root itself, so q/.. is the folder above it.
    QTest::newRow("link through a link") << QList<Member>{m('l', "q", "."), m('l', "p", "q/..")} << "leads outside" << none;
    // A loop never arrives anywhere, so it is treated like a link that leads out.
    QTest::newRow("link loop") << QList<Member>{m('l', "a", "b"), m('l', "b", "a")} << "leads outside" << none;
    // The target is inside, and yet this is refused: no member may pass through a link, wherever
    // it leads.
    QTest::newRow("written through a link")
        << QList<Member>{m('d', "sub/"), m('l', "l", "sub"), m('-', "l/x")} << "written through the link" << none;
    QTest::newRow("link replaced") << QList<Member>{m('l', "l", "a"), m('-', "l")} << "shares its name" << none;
    QTest::newRow("hard link up") << QList<Member>{m('h', "h", "../victim")} << "hard link" << none;
    QTest::newRow("hard link absolute") << QList<Member>{m('h', "h", "/etc/shadow")} << "hard link" << none;
    // The hard link names the link d/l itself, not something below it; that is refused as well.
    QTest::newRow("hard link to a link") << QList<Member>{m('l', "d/l", ".."), m('h', "h", "d/l")} << "through the link" << none;
    QTest::newRow("hard link through a link")
        << QList<Member>{m('l', "l", "sub"), m('-', "sub/f"), m('h', "h", "l/f")} << "through the link" << none;
    // Nothing is left of "./" once the dot is dropped. That is fine for a folder, as in the first
    // row, but a file needs a name.
    QTest::newRow("nameless file") << QList<Member>{m('-', "./")} << "without a name" << none;
    // What earlier installs left counts as well.
    QTest::newRow("installed link turned outward") << QList<Member>{m('l', "q", ".")} << "installed link \"p\""
                                                   << Links{{"p", "q/.."}};
    QTest::newRow("link through an installed link") << QList<Member>{m('l', "p", "q/..")} << "leads outside"
                                                    << Links{{"q", "."}};
    // From b/ the target is the root, then a/up, then one up. With a/up as a folder that ends in
    // a/; as a link to the root it ends above the root.
    QTest::newRow("installed link deeper") << QList<Member>{m('l', "a/up", "..")} << "installed link \"b/l\""
                                           << Links{{"b/l", "../a/up/.."}};
    // An installed link that already leads out does not block an archive that neither uses nor
    // changes it.
    QTest::newRow("installed link that leads out") << QList<Member>{m('-', "tunedeck")} << ""
                                                   << Links{{"mplayer", "/usr/bin/mplayer"}};
    // The archive's own "mplayer" takes the place of the installed link, which no longer counts.
    // With q as the root, p leads to x, which is inside.
    QTest::newRow("installed link replaced") << QList<Member>{m('-', "mplayer"), m('l', "q", ".")} << ""
                                             << Links{{"mplayer", "/usr/bin/mplayer"}, {"p", "q/x"}};
    QTest::newRow("written through an installed link") << QList<Member>{m('-', "cur/x")} << "through the link \"cur\""
                                                       << Links{{"cur", "blue"}};
}

void TestArchiveInstall::refusals()
{
    QFETCH(QList<Member>, members);
    QFETCH(QString, refused);
    QFETCH(Links, installed);
    const QString why = archive::refusal(members, installed);
    if (refused.isEmpty())
        QVERIFY2(why.isEmpty(), qPrintable(why));
    else
        QVERIFY2(why.contains(refused), qPrintable(why));
}

void TestArchiveInstall::unpacking_data()
{
    // The unpacking step on its own holds even without the member checks,
    // in a thread of its own folder or, where the system forbids that, with
    // the staging folder put before every name.
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<bool>("ownFolder");
    QTest::addColumn<bool>("unpacks");
    const QList<Entry> honest{folder("blue/"), regular("blue/skins.conf", "[SKINS]\n"), softLink("blue/l", "skins.conf"),
                              hardLink("blue/h", "blue/skins.conf")};
    // "@OUT@" stands for outsideDir(). The rows are built before init() has made m_base, so
    // unpacking() has to fill in the real path.
    const QList<Entry> hostile[] = {
        {regular("@OUT@/evil", "x")},
        {regular("../outside/evil", "x")},
        {softLink("l", "@OUT@"), regular("l/evil", "x")},
        {hardLink("h", "@OUT@/victim")},
        {hardLink("h", "../outside/victim")},
    };
    // Each archive runs in both modes, since a name held back by one of them says nothing about
    // the other. The last member gives the row its name.
    for (bool own : {true, false}) {
        const char *how = own ? "own folder" : "prefixed";
        QTest::addRow("honest, %s", how) << honest << own << true;
        for (const QList<Entry> &h : hostile)
            QTest::addRow("%s, %s", h.last().name.constData(), how) << h << own << false;
    }
}

void TestArchiveInstall::unpacking()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(bool, ownFolder);
    QFETCH(bool, unpacks);
    // Both fields need it: a link keeps its target in data, where a file has its contents.
    for (Entry &e : entries) {
        e.name.replace("@OUT@", QFile::encodeName(outsideDir()));
        e.data.replace("@OUT@", QFile::encodeName(outsideDir()));
    }
    const QString path = archiveOf(entries);
    QVERIFY(!path.isEmpty());
    const QString staging = appDir() + "/staging";
    QVERIFY(QDir().mkpath(staging));
    const auto outsideBefore = snapshot(outsideDir());
    const int rc = inChild([&] {
        // The prefixed mode is forced by forbidding unshare(). The call is then tried once,
        // because the row would test the wrong mode if it still worked; 77 turns into a skip.
        if (!ownFolder && (!forbid({__NR_unshare}) || unshare(CLONE_FS) == 0))
            return 77;
        const QString folder = QDir::currentPath();
        QString error;
        const bool ok = archivefile::extract(path, resolved(staging), 1 << 20, {}, &error);
        // Success and an empty error must go together, in the honest rows as well as the hostile
        // ones.
        if (ok != unpacks || ok != error.isEmpty())
            return 1;
        // The process keeps its own current folder.
        return QDir::currentPath() == folder ? 0 : 2;
    });
    if (rc == 77)
        QSKIP("this system does not let the test filter system calls");
    QCOMPARE(rc, 0);
    // Checked in the parent and for both outcomes: even a refused unpacking may not have touched
    // anything on the way.
    QCOMPARE(snapshot(outsideDir()), outsideBefore);
    QCOMPARE(read(outsideDir() + "/victim"), QByteArray("precious"));
    if (unpacks) {
        QCOMPARE(read(staging + "/blue/h"), QByteArray("[SKINS]\n"));
        // The archive holds the relative target "skins.conf", but symLinkTarget() gives an
        // absolute path, hence the comparison with the resolved file.
        QCOMPARE(QFileInfo(staging + "/blue/l").symLinkTarget(), resolved(staging + "/blue/skins.conf"));
    }
}

void TestArchiveInstall::hostileArchives_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<bool>("update");    // over the application folder, else into skins/
    QTest::addColumn<QString>("refused");

    // Every archive also carries an honest file, which must not arrive either.
    const Entry honest = regular("blue/skins.conf", "[SKINS]\n");
    // From app/skins two steps up are needed to reach "outside"; the update in the next row is
    // unpacked over app and needs only one.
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
    // If the link were made, writing the second "h" would change the contents of the victim,
    // because both names would share one file.
    QTest::newRow("hard link out")
        << QList<Entry>{honest, hardLink("h", "../../outside/victim"), regular("h", "pwned")} << false << "hard link";
    QTest::newRow("hard link absolute")
        << QList<Entry>{honest, hardLink("h", "@OUT@/victim")} << false << "hard link";
    QTest::newRow("device node") << QList<Entry>{honest, node('3', "blue/null")} << false << "character device";
    QTest::newRow("block device") << QList<Entry>{honest, node('4', "blue/disk")} << false << "block device";
    QTest::newRow("fifo") << QList<Entry>{honest, node('6', "blue/pipe")} << false << "fifo";
    // A name with a line break still gives a reason of one line.
    QTest::newRow("traversal, name on two lines")
        << QList<Entry>{honest, regular("../../outside/evil\nsecond line", "x")} << false << "\"..\"";
    // The installed "mplayer" links out of the folder: an update must replace
    // the link, never write through it.
    QTest::newRow("folder over an installed link")
        << QList<Entry>{regular("tunedeck", "new"), folder("mplayer"), regular("mplayer/evil", "x")} << true << "by a folder";
    // "bin" is an installed folder with a file in it. Replacing it by a file would lose bin/xmms,
    // so the whole update is refused and "tunedeck" stays old too.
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
    // Taken after the archive is written and just before the install, so that any difference comes
    // from the install.
    const auto appBefore = snapshot(appDir());
    const auto outsideBefore = snapshot(outsideDir());

    const archive::Result r = archive::install(path, update ? appDir() : appDir() + "/skins/");
    QVERIFY(!r.ok);
    QVERIFY2(r.reason.contains(refused), qPrintable(r.reason));
    QVERIFY2(oneLine(r.reason), qPrintable(r.reason));
    QCOMPARE(snapshot(outsideDir()), outsideBefore);
    QCOMPARE(snapshot(appDir()), appBefore);   // no work folder left behind either
    QCOMPARE(read(outsideDir() + "/victim"), QByteArray("precious"));
}

void TestArchiveInstall::linkChainAcrossInstalls_data()
{
    QTest::addColumn<QList<Entry>>("first");
    QTest::addColumn<QList<Entry>>("second");
    QTest::addColumn<QString>("refused");
    // Each link alone stays inside skins/; together skins/p is the
    // application folder.
    const QList<Entry> p{softLink("p", "q/..")};
    const QList<Entry> q{softLink("q", ".")};
    // In this order p is accepted, since without q it leads nowhere outside. The second archive is
    // then refused because of a link it does not contain.
    QTest::newRow("p, then q") << p << q << "installed link \"p\"";
    // Here q is already the root when p arrives, so the new member itself is at fault.
    QTest::newRow("q, then p") << q << p << "the link \"p\" leads outside";
}

void TestArchiveInstall::linkChainAcrossInstalls()
{
    QFETCH(QList<Entry>, first);
    QFETCH(QList<Entry>, second);
    QFETCH(QString, refused);
    const QString skins = appDir() + "/skins";
    // The first archive is installed before the second is made, as archiveOf() writes both to the
    // same path.
    const archive::Result one = archive::install(archiveOf(first), skins, archive::SkinLimits);
    QVERIFY2(one.ok, qPrintable(one.reason));
    const auto before = snapshot(appDir());
    const archive::Result two = archive::install(archiveOf(second), skins, archive::SkinLimits);
    QVERIFY(!two.ok);
    QVERIFY2(two.reason.contains(refused), qPrintable(two.reason));
    QCOMPARE(snapshot(appDir()), before);
    // An empty path is fine: p is either not installed or points through a q that does not exist.
    const QString p = resolved(skins + "/p");
    QVERIFY2(p.isEmpty() || p.startsWith(resolved(skins)), qPrintable(p));
}

void TestArchiveInstall::bombs_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<archive::Limits>("limits");
    QTest::addColumn<QString>("refused");   // empty: installs

    // Three members with 600 + 600 + 1 = 1201 bytes: inside the caps of 2000 bytes and 4 members,
    // over a cap of 1000 bytes, and over a cap of 2 members.
    const QList<Entry> three{regular("blue/a", QByteArray(600, 'a')), regular("blue/b", QByteArray(600, 'b')),
                             regular("blue/c", "c")};
    QTest::newRow("within a low cap") << three << archive::Limits{2000, 4} << "";
    QTest::newRow("data over a low cap") << three << archive::Limits{1000, 100} << "more than 1000 bytes of data";
    QTest::newRow("members over a low cap") << three << archive::Limits{1 << 20, 2} << "more than 2 members";
    QList<Entry> many;
    // The loop includes the limit itself, so there is one member more than allowed: 4097 against
    // 4096. They are empty, so only the count can be the reason.
    for (int i = 0; i <= archive::SkinLimits.maxMembers; ++i)
        many.append(regular("blue/" + QByteArray::number(i), ""));
    QTest::newRow("members over a skin's most") << many << archive::SkinLimits << "more than 4096 members";
    // 65 MiB of zeros pack into some 65 KiB.
    QTest::newRow("data over a skin's most") << QList<Entry>{regular("blue/zeros", QByteArray(65 << 20, '\0'))}
                                             << archive::SkinLimits << "more than 64.0 MiB of data";
}

void TestArchiveInstall::bombs()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(archive::Limits, limits);
    QFETCH(QString, refused);
    const QString path = archiveOf(entries);
    QVERIFY(!path.isEmpty());
    const auto before = snapshot(appDir());
    const archive::Result r = archive::install(path, appDir() + "/skins", limits);
    // Holds for the row that installs as well, where the reason may be empty.
    QVERIFY2(oneLine(r.reason), qPrintable(r.reason));
    if (refused.isEmpty()) {
        QVERIFY2(r.ok, qPrintable(r.reason));
        QCOMPARE(read(appDir() + "/skins/blue/c"), QByteArray("c"));
        return;
    }
    QVERIFY(!r.ok);
    QVERIFY2(r.reason.contains(refused), qPrintable(r.reason));
    QCOMPARE(snapshot(appDir()), before);   // nothing written, not even the work folder
}

void TestArchiveInstall::smallFileSystem_data()
{
    QTest::addColumn<int>("fileMiB");
    QTest::addColumn<bool>("fits");
    QTest::newRow("fits") << 1 << true;
    // 8 MiB is far below the 64 MiB a skin may have, so only the 4 MiB file system can stop it.
    QTest::newRow("does not fit") << 8 << false;
}

void TestArchiveInstall::smallFileSystem()
{
    // skins/ on a file system of 4 MiB, in a child that has the mount to
    // itself; within a skin's most, the free space decides.
    QFETCH(int, fileMiB);
    QFETCH(bool, fits);
    const QString skins = appDir() + "/skins";
    const QString path = archiveOf({regular("big/zeros", QByteArray(fileMiB << 20, '\0'))});
    QVERIFY(!path.isEmpty());
    QString reason;
    const int rc = inChild([&] {
        // The order matters: first a mount namespace of its own, then all mounts made private so
        // that nothing spreads back to the system, and only then the small file system. Without
        // the rights for this the job returns 77 and the row is skipped.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tunedeck-test", QFile::encodeName(skins).constData(), "tmpfs", 0, "size=4m") != 0)
            return 77;
        const archive::Result r = archive::install(path, skins, archive::SkinLimits);
        if (!oneLine(r.reason))
            return 3;
        if (r.ok != fits)
            return 2;
        // The new mount hides the installed default skin, so skins/ starts empty and must be empty
        // again after the failure, hidden work folders included.
        if (!fits && (!r.reason.contains("room") || !QDir(skins).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)))
            return 4;
        return 0;
    });
    if (rc == 77)
        QSKIP("this system does not let the test mount a small file system");
    // The code tells which check failed: 2 the outcome, 3 the form of the reason, 4 its wording or
    // something left behind.
    QCOMPARE(rc, 0);
}

void TestArchiveInstall::progressReachesTotal()
{
    QList<Entry> entries{folder("blue/")};
    // 150 images and the folder make 151 members, the total expected below.
    for (int i = 0; i < 150; ++i)
        entries.append(regular("blue/img" + QByteArray::number(i) + ".png", QByteArray(100, 'p')));
    const QString path = archiveOf(entries);
    QVERIFY(!path.isEmpty());
    QList<QPair<int, int>> seen;
    const archive::Result r = archive::install(path, appDir() + "/skins", archive::SkinLimits,
                                               [&](int done, int total) { seen.append({done, total}); });
    QVERIFY2(r.ok, qPrintable(r.reason));
    QVERIFY(seen.size() >= 2);
    QCOMPARE(seen.first(), qMakePair(0, 151));
    QCOMPARE(seen.last(), qMakePair(151, 151));
    // The count may stand still or jump over several members, but never go back, and the total
    // must be known from the first call on.
    for (int i = 1; i < seen.size(); ++i) {
        QVERIFY(seen[i].first >= seen[i - 1].first);
        QCOMPARE(seen[i].second, 151);
    }
}

void TestArchiveInstall::skinInstalls()
{
    // The names begin with "./", as when a folder is packed from inside. The link goes to a
    // neighbouring skin, which is still within skins/.
    const QString path = archiveOf({folder("./"), folder("./blue/"), regular("./blue/skins.conf", "[SKINS]\nplayX = 3\n"),
                                    regular("./blue/play.png", "png"), softLink("./blue/stop.png", "../default/skins.conf")});
    QVERIFY(!path.isEmpty());
    const archive::Result r = archive::install(path, appDir() + "/skins/");
    QVERIFY2(r.ok, qPrintable(r.reason));
    QCOMPARE(read(appDir() + "/skins/blue/skins.conf"), QByteArray("[SKINS]\nplayX = 3\n"));
    // Reading through the link gives the default skin's text, which shows that the link arrived
    // with a target that works.
    QCOMPARE(read(appDir() + "/skins/blue/stop.png"), QByteArray("[SKINS]\n"));
    QCOMPARE(read(appDir() + "/skins/default/skins.conf"), QByteArray("[SKINS]\n"));
    // Hidden folders are listed too, so a work folder left behind would show up here.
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
    // The mask covers the special bits above the permissions, so 06755 in the archive has to end
    // as exactly 0755.
    QCOMPARE(st.st_mode & 07777, mode_t(0755));
    QCOMPARE(read(appDir() + "/bin/xmms"), QByteArray("new xmms"));
    QCOMPARE(read(appDir() + "/skins/green/skins.conf"), QByteArray("g"));
    // This file is not in the archive: an update adds and replaces but does not clear what else is
    // installed.
    QCOMPARE(read(appDir() + "/skins/default/skins.conf"), QByteArray("[SKINS]\n"));
    // The installed link was replaced; what it pointed to is untouched.
    QVERIFY(!QFileInfo(appDir() + "/mplayer").isSymLink());
    QCOMPARE(read(appDir() + "/mplayer"), QByteArray("own player"));
    QCOMPARE(read(outsideDir() + "/victim"), QByteArray("precious"));
    QVERIFY(QDir(appDir()).entryList({".tunedeck-install-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

void TestArchiveInstall::updateBesideAnUnreadableFolder()
{
    // A folder of the application folder that the player may not read (a
    // file system's lost+found) does not stop an update.
    const QString locked = appDir() + "/lost+found";
    QVERIFY(QDir().mkpath(locked));
    // Mode 0 does not stop root, so the install below has to run through unprivileged() for the
    // folder to be really closed.
    QVERIFY(chmod(QFile::encodeName(locked).constData(), 0) == 0);
    const QString path = archiveOf({regular("tunedeck", "new program")});
    QVERIFY(!path.isEmpty());
    // The whole base folder is handed over, not just the application folder, because the child
    // also has to reach the archive in "card".
    QCOMPARE(unprivileged(m_base->path(), [&] {
                 const archive::Result r = archive::install(path, appDir());
                 return r.ok && read(appDir() + "/tunedeck") == "new program" ? 0 : 1;
             }),
             0);
}

void TestArchiveInstall::failedUnpackChangesNothing()
{
    // Writing fails half way through unpacking: no file may grow beyond
    // 4 KiB in the child, and the second member is 64 KiB.
    const QList<Entry> entries{regular("tunedeck", "new program"), regular("bin/xmms", QByteArray(64 << 10, 'x'))};
    const QString path = archiveOf(entries);
    QVERIFY(!path.isEmpty());
    const auto before = snapshot(appDir());
    const auto limited = [&](const std::function<int()> &job) {
        // The job is captured by value, since the returned function runs after limited() has
        // ended.
        return [job] {
            const rlimit small{4096, 4096};
            // Going over the limit normally kills the process with this signal. Ignored, it lets
            // the write fail with an error instead, which is the case to test.
            signal(SIGXFSZ, SIG_IGN);
            return setrlimit(RLIMIT_FSIZE, &small) == 0 ? job() : 99;
        };
    };
    // "tunedeck" with its 11 bytes fits under the limit and is unpacked, so the failure comes with
    // work already done. The reason has to name the member that failed.
    QCOMPARE(inChild(limited([&] {
                 const archive::Result r = archive::install(path, appDir());
                 return !r.ok && r.reason.contains("bin/xmms") && oneLine(r.reason) ? 0 : 1;
             })),
             0);
    QCOMPARE(snapshot(appDir()), before);

    // One that also leaves a folder its owner may not write to: the work
    // folder must still go, with the half of the archive it holds.
    Entry locked = folder("bin/");
    // Files in a folder can be removed only with write permission on the folder, so the clean-up
    // has to deal with mode 0500 first. Root would not notice, hence unprivileged() around the
    // limit.
    locked.mode = 0500;
    const QString lockedPath = archiveOf({regular("tunedeck", "new program"), locked,
                                          regular("bin/xmms", QByteArray(64 << 10, 'x'))});
    QCOMPARE(unprivileged(m_base->path(), limited([&] {
                 const archive::Result r = archive::install(lockedPath, appDir());
                 return !r.ok && snapshot(appDir()) == before ? 0 : 1;
             })),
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
    const auto stage = [&] {
        return write(staging + "/a", "A") && write(staging + "/b/c", "C") && write(staging + "/tunedeck", "new");
    };
    QVERIFY(stage());
    // A plain file where a folder is expected: nothing can be moved below it, so an existing file
    // cannot be set aside before it is replaced.
    const QString badBackup = m_base->path() + "/not-a-folder";
    QVERIFY(write(badBackup, ""));
    const auto before = snapshot(appDir());
    const archive::Result r = archive::placeTree(staging, appDir(), badBackup);
    QVERIFY(!r.ok);
    // Not incomplete means that the undo worked: the files already placed were taken back, as the
    // snapshot below confirms.
    QVERIFY(!r.incomplete);
    QVERIFY2(r.reason.contains("tunedeck"), qPrintable(r.reason));
    QCOMPARE(snapshot(appDir()), before);

    // When the undo itself fails, the result says so and names what stayed.
    QVERIFY(stage());
    const int rc = inChild([&] {
        // Renaming still works, so files can be placed, but nothing can be deleted, so "a" and
        // "b/c" cannot be taken back.
        if (!forbid({__NR_unlink, __NR_unlinkat, __NR_rmdir}))
            return 77;
        const archive::Result half = archive::placeTree(staging, appDir(), badBackup);
        return !half.ok && half.incomplete && half.reason.contains("could not take back \"b/c\"")
                && half.reason.contains("\"a\"") ? 0 : 1;
    });
    if (rc == 77)
        QSKIP("this system does not let the test filter system calls");
    QCOMPARE(rc, 0);
}

// The tests need no window system, so they run with a core application only. The moc file is
// included because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestArchiveInstall)
#include "tst_archiveinstall.moc"
