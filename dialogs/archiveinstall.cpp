#include "dialogs/archiveinstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace archive {

namespace {

using Parts = QList<QByteArray>;

// A folder this deep in links is a loop, or an attack on the checker.
constexpr int MaxLinkExpansions = 40;
// Unpacking a large update from a slow card takes a while; a tar that has not
// finished after this long is taken as failed.
constexpr int TarTimeoutMs = 10 * 60 * 1000;

QString shown(const QByteArray &name)
{
    return QString::fromLocal8Bit(name);
}

// The components of a relative path, without empty and "." components.
Parts components(const QByteArray &path)
{
    Parts parts;
    for (const QByteArray &p : path.split('/')) {
        if (!p.isEmpty() && p != ".")
            parts.append(p);
    }
    return parts;
}

QByteArray joined(const Parts &parts)
{
    return parts.join('/');
}

// Reads one string in tar's C quoting style, starting at the opening quote;
// *pos ends after the closing quote. Returns false when it is malformed.
bool unquote(const QByteArray &line, int *pos, QByteArray *out)
{
    int i = *pos;
    if (i >= line.size() || line.at(i) != '"')
        return false;
    ++i;
    out->clear();
    while (i < line.size()) {
        const char c = line.at(i++);
        if (c == '"') {
            *pos = i;
            return true;
        }
        if (c != '\\') {
            out->append(c);
            continue;
        }
        if (i >= line.size())
            return false;
        const char e = line.at(i++);
        static const char plain[] = "\\\"?'";
        static const char named[] = "abfnrtv";
        static const char value[] = "\a\b\f\n\r\t\v";
        if (std::strchr(plain, e)) {
            out->append(e);
        } else if (const char *n = std::strchr(named, e)) {
            out->append(value[n - named]);
        } else if (e >= '0' && e <= '7') {
            int v = e - '0';
            for (int k = 0; k < 2 && i < line.size() && line.at(i) >= '0' && line.at(i) <= '7'; ++k)
                v = v * 8 + (line.at(i++) - '0');
            out->append(char(v));
        } else {
            return false;
        }
    }
    return false;
}

bool startsAt(const QByteArray &line, int pos, const char *text)
{
    return line.mid(pos, int(std::strlen(text))) == text;
}

// Follows a path through the archive's own symbolic links, the way the
// kernel would once it is unpacked: true while it never climbs above the
// root. `dir` is where the walk starts, `rest` the path to walk from there.
bool staysInside(Parts dir, const QByteArray &rest, const QHash<QByteArray, QByteArray> &links)
{
    if (rest.startsWith('/'))
        return false;
    Parts queue = components(rest);
    int expansions = 0;
    while (!queue.isEmpty()) {
        const QByteArray c = queue.takeFirst();
        if (c == "..") {
            if (dir.isEmpty())
                return false;
            dir.removeLast();
            continue;
        }
        dir.append(c);
        const auto it = links.constFind(joined(dir));
        if (it == links.constEnd())
            continue;
        if (++expansions > MaxLinkExpansions || it->startsWith('/'))
            return false;
        dir.removeLast();
        queue = components(*it) + queue;
    }
    return true;
}

// Why a name may not be unpacked; empty when it may.
QString nameRefusal(const QByteArray &name)
{
    if (name.startsWith('/'))
        return QStringLiteral("absolute path \"%1\"").arg(shown(name));
    if (components(name).contains(".."))
        return QStringLiteral("\"..\" in the path \"%1\"").arg(shown(name));
    return QString();
}

// The first symbolic link that a path passes through, if any.
QByteArray linkOnTheWay(const QByteArray &name, const QHash<QByteArray, QByteArray> &links)
{
    const Parts parts = components(name);
    for (int n = 1; n < parts.size(); ++n) {
        const QByteArray prefix = joined(parts.mid(0, n));
        if (links.contains(prefix))
            return prefix;
    }
    return QByteArray();
}

QString typeRefusal(char type)
{
    switch (type) {
    case '-': case 'd': case 'l': case 'h':
        return QString();
    case 'c': return QStringLiteral("character device");
    case 'b': return QStringLiteral("block device");
    case 'p': return QStringLiteral("fifo");
    case 's': return QStringLiteral("socket");
    default:  return QStringLiteral("member of unsupported type '%1'").arg(QLatin1Char(type));
    }
}

// --- running the archive program ---------------------------------------

bool runTar(const QString &program, const QStringList &args, QByteArray *out, QString *error)
{
    QProcess tar;
    // The C locale makes tar print every byte that is not plain ASCII as an
    // octal escape, which parseListing reads back exactly.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    tar.setProcessEnvironment(env);
    tar.setStandardInputFile(QProcess::nullDevice());
    if (!out)
        tar.setStandardOutputFile(QProcess::nullDevice());
    tar.start(program, args);
    if (!tar.waitForStarted()) {
        *error = QStringLiteral("cannot start %1").arg(program);
        return false;
    }
    if (!tar.waitForFinished(TarTimeoutMs)) {
        tar.kill();
        tar.waitForFinished();
        *error = QStringLiteral("%1 did not finish").arg(program);
        return false;
    }
    if (out)
        *out = tar.readAllStandardOutput();
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        const QByteArray why = tar.readAllStandardError().trimmed();
        *error = QStringLiteral("%1 failed (exit status %2)%3")
                     .arg(program)
                     .arg(tar.exitStatus() == QProcess::NormalExit ? tar.exitCode() : -1)
                     .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + QString::fromLocal8Bit(why));
        return false;
    }
    return true;
}

// --- the unpacked tree as it is on disk ----------------------------------

struct Scan
{
    QList<Member> members;
    QHash<QPair<dev_t, ino_t>, int> namesPerFile;
    QHash<QPair<dev_t, ino_t>, nlink_t> linksPerFile;
    QString error;
};

// Lists a tree without following links, and tidies modes on the way: no
// set-user-id or set-group-id bit comes from an archive, and the owner may
// always enter and clean up its folders.
void scanTree(const QByteArray &root, const QByteArray &rel, Scan *scan)
{
    const QByteArray dirPath = rel.isEmpty() ? root : root + '/' + rel;
    DIR *d = opendir(dirPath.constData());
    if (!d) {
        scan->error = QStringLiteral("cannot read the unpacked folder \"%1\"").arg(shown(rel));
        return;
    }
    QList<QByteArray> names;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            names.append(QByteArray(e->d_name));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const QByteArray &n : names) {
        const QByteArray relPath = rel.isEmpty() ? n : rel + '/' + n;
        const QByteArray path = root + '/' + relPath;
        struct stat st;
        if (lstat(path.constData(), &st) != 0) {
            scan->error = QStringLiteral("cannot examine \"%1\"").arg(shown(relPath));
            return;
        }
        Member m;
        m.name = relPath;
        if (S_ISDIR(st.st_mode)) {
            m.type = 'd';
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                chmod(path.constData(), (st.st_mode & 07777) | S_IRWXU);
        } else if (S_ISLNK(st.st_mode)) {
            m.type = 'l';
            QByteArray target(PATH_MAX, '\0');
            const ssize_t len = readlink(path.constData(), target.data(), target.size());
            if (len < 0 || len >= target.size()) {
                scan->error = QStringLiteral("cannot read the link \"%1\"").arg(shown(relPath));
                return;
            }
            target.truncate(int(len));
            m.link = target;
        } else if (S_ISREG(st.st_mode)) {
            m.type = '-';
            if (st.st_mode & (S_ISUID | S_ISGID))
                chmod(path.constData(), st.st_mode & 0777);
            const auto key = qMakePair(st.st_dev, st.st_ino);
            ++scan->namesPerFile[key];
            scan->linksPerFile[key] = st.st_nlink;
        } else {
            m.type = S_ISCHR(st.st_mode) ? 'c' : S_ISBLK(st.st_mode) ? 'b'
                   : S_ISFIFO(st.st_mode) ? 'p' : 's';
        }
        scan->members.append(m);
        if (m.type == 'd') {
            scanTree(root, relPath, scan);
            if (!scan->error.isEmpty())
                return;
        }
    }
}

QString treeRefusal(const QString &dir)
{
    Scan scan;
    scanTree(QFile::encodeName(dir), QByteArray(), &scan);
    if (!scan.error.isEmpty())
        return scan.error;
    // A file with more names than the tree holds shares its data with a
    // file outside the tree.
    for (auto it = scan.namesPerFile.constBegin(); it != scan.namesPerFile.constEnd(); ++it) {
        if (nlink_t(it.value()) < scan.linksPerFile.value(it.key()))
            return QStringLiteral("an unpacked file is a hard link to a file outside the folder");
    }
    return refusal(scan.members);
}

// --- placing -------------------------------------------------------------

struct Step
{
    QByteArray rel;
    bool makeDir = false;
    bool replaces = false;
};

enum class Kind { Missing, Folder, Other };

Kind kindAt(const QByteArray &path)
{
    struct stat st;
    if (lstat(path.constData(), &st) != 0)
        return Kind::Missing;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}

// Parents come before their children, so every folder a step needs is made
// or found before the step runs.
QString plan(const QByteArray &staging, const QByteArray &target, QList<Step> *steps)
{
    Scan scan;
    scanTree(staging, QByteArray(), &scan);
    if (!scan.error.isEmpty())
        return scan.error;
    for (const Member &m : std::as_const(scan.members)) {
        const Kind there = kindAt(target + '/' + m.name);
        Step s;
        s.rel = m.name;
        if (m.type == 'd') {
            if (there == Kind::Other)
                return QStringLiteral("\"%1\" would replace a file or link by a folder").arg(shown(m.name));
            if (there == Kind::Folder)
                continue;   // merged into the folder that is there
            s.makeDir = true;
        } else {
            if (there == Kind::Folder)
                return QStringLiteral("\"%1\" would replace a folder by a file").arg(shown(m.name));
            s.replaces = there == Kind::Other;
        }
        steps->append(s);
    }
    return QString();
}

bool ensureParent(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return slash <= 0 || QDir().mkpath(QFile::decodeName(path.left(slash)));
}

struct Done
{
    QByteArray rel;
    bool madeDir = false;
    bool placed = false;
    bool backedUp = false;
};

void undo(const QList<Done> &journal, const QByteArray &target, const QByteArray &backup)
{
    for (auto it = journal.crbegin(); it != journal.crend(); ++it) {
        const QByteArray dest = target + '/' + it->rel;
        if (it->madeDir)
            rmdir(dest.constData());
        if (it->placed)
            unlink(dest.constData());
        if (it->backedUp)
            rename((backup + '/' + it->rel).constData(), dest.constData());
    }
}

} // namespace

bool hasSuffix(const QString &fileName, const char *suffix)
{
    const QString s = QLatin1String(suffix);
    return fileName.size() >= s.size() && fileName.right(s.size()).toUpper() == s;
}

QList<Member> parseListing(const QByteArray &listing, QString *error)
{
    QList<Member> members;
    int lineNo = 0;
    for (const QByteArray &line : listing.split('\n')) {
        ++lineNo;
        if (line.isEmpty())
            continue;
        Member m;
        m.type = line.at(0);
        int pos = line.indexOf('"');
        bool ok = pos > 0 && unquote(line, &pos, &m.name);
        if (ok && m.type == 'l') {
            ok = startsAt(line, pos, " -> ");
            pos += 4;
        } else if (ok && m.type == 'h') {
            ok = startsAt(line, pos, " link to ");
            pos += 9;
        }
        if (ok && (m.type == 'l' || m.type == 'h'))
            ok = unquote(line, &pos, &m.link);
        if (!ok || pos != line.size()) {
            *error = QStringLiteral("unreadable member list at line %1").arg(lineNo);
            return QList<Member>();
        }
        members.append(m);
    }
    return members;
}

QString refusal(const QList<Member> &members)
{
    QHash<QByteArray, QByteArray> links;   // symbolic links: name -> target
    QHash<QByteArray, char> types;
    for (const Member &m : members) {
        const QString why = typeRefusal(m.type);
        if (!why.isEmpty())
            return QStringLiteral("%1 \"%2\"").arg(why, shown(m.name));
        const QString badName = nameRefusal(m.name);
        if (!badName.isEmpty())
            return badName;
        const QByteArray name = joined(components(m.name));
        if (name.isEmpty() && m.type != 'd')
            return QStringLiteral("a member without a name");
        // A link that replaces another member, or is replaced by one, makes
        // what ends up on disk depend on the order of unpacking.
        const auto seen = types.constFind(name);
        if (seen != types.constEnd() && (*seen == 'l' || m.type == 'l'))
            return QStringLiteral("the link \"%1\" shares its name with another member").arg(shown(m.name));
        types.insert(name, m.type);
        if (m.type == 'l')
            links.insert(name, m.link);
    }
    for (const Member &m : members) {
        const QByteArray via = linkOnTheWay(m.name, links);
        if (!via.isEmpty())
            return QStringLiteral("\"%1\" would be written through the link \"%2\"").arg(shown(m.name), shown(via));
        if (m.type == 'l') {
            if (m.link.startsWith('/'))
                return QStringLiteral("the link \"%1\" points to the absolute path \"%2\"").arg(shown(m.name), shown(m.link));
            Parts dir = components(m.name);
            dir.removeLast();
            if (!staysInside(dir, m.link, links))
                return QStringLiteral("the link \"%1\" leads outside the folder (to \"%2\")").arg(shown(m.name), shown(m.link));
        } else if (m.type == 'h') {
            const QByteArray target = joined(components(m.link));
            if (m.link.startsWith('/') || components(m.link).contains("..") || target.isEmpty())
                return QStringLiteral("the hard link \"%1\" leads outside the folder (to \"%2\")").arg(shown(m.name), shown(m.link));
            const QByteArray linkVia = linkOnTheWay(m.link, links);
            if (!linkVia.isEmpty() || links.contains(target))
                return QStringLiteral("the hard link \"%1\" leads through the link \"%2\"")
                    .arg(shown(m.name), shown(linkVia.isEmpty() ? target : linkVia));
        }
    }
    return QString();
}

Result placeTree(const QString &stagingDir, const QString &targetDir, const QString &backupDir)
{
    const QByteArray staging = QFile::encodeName(stagingDir);
    const QByteArray target = QFile::encodeName(targetDir);
    const QByteArray backup = QFile::encodeName(backupDir);
    QList<Step> steps;
    Result r;
    r.reason = plan(staging, target, &steps);
    if (!r.reason.isEmpty())
        return r;

    QList<Done> journal;
    for (const Step &s : std::as_const(steps)) {
        const QByteArray dest = target + '/' + s.rel;
        Done d;
        d.rel = s.rel;
        bool ok = true;
        if (s.makeDir) {
            ok = mkdir(dest.constData(), 0755) == 0;
            d.madeDir = ok;
        } else {
            if (s.replaces) {
                const QByteArray kept = backup + '/' + s.rel;
                ok = ensureParent(kept) && rename(dest.constData(), kept.constData()) == 0;
                d.backedUp = ok;
            }
            if (ok) {
                ok = rename((staging + '/' + s.rel).constData(), dest.constData()) == 0;
                d.placed = ok;
            }
        }
        if (d.madeDir || d.backedUp || d.placed)
            journal.append(d);
        if (!ok) {
            r.reason = QStringLiteral("cannot put \"%1\" in place: %2")
                           .arg(shown(s.rel), QString::fromLocal8Bit(std::strerror(errno)));
            undo(journal, target, backup);
            return r;
        }
    }
    r.ok = true;
    return r;
}

Result install(const QString &archivePath, const QString &targetDir, const QString &tarProgram)
{
    const QString tar = tarProgram.isEmpty() ? QStringLiteral("/bin/tar") : tarProgram;
    Result r;
    QDir().mkpath(targetDir);
    const QString root = QFileInfo(targetDir).canonicalFilePath();
    if (root.isEmpty()) {
        r.reason = QStringLiteral("the folder \"%1\" does not exist").arg(targetDir);
        return r;
    }
    // Inside the target, so that the final moves are renames on one file
    // system; private (mode 0700) while we work in it; removed on every path.
    QTemporaryDir work(root + QStringLiteral("/.tunedeck-install-XXXXXX"));
    if (!work.isValid()) {
        r.reason = QStringLiteral("cannot make a work folder in \"%1\"").arg(root);
        return r;
    }
    const QString copy = work.filePath(QStringLiteral("archive.tgz"));
    const QString staging = work.filePath(QStringLiteral("tree"));
    const QString backup = work.filePath(QStringLiteral("replaced"));
    if (!QFile::copy(QFileInfo(archivePath).absoluteFilePath(), copy)) {
        r.reason = QStringLiteral("cannot read the archive \"%1\"").arg(archivePath);
        return r;
    }
    QByteArray listing;
    if (!runTar(tar, {QStringLiteral("--list"), QStringLiteral("--verbose"), QStringLiteral("--numeric-owner"),
                      QStringLiteral("--quoting-style=c"), QStringLiteral("-z"), QStringLiteral("-f"), copy},
                &listing, &r.reason))
        return r;
    const QList<Member> members = parseListing(listing, &r.reason);
    if (!r.reason.isEmpty())
        return r;
    r.reason = refusal(members);
    if (!r.reason.isEmpty())
        return r;

    if (!QDir().mkdir(staging) || !QDir().mkdir(backup)) {
        r.reason = QStringLiteral("cannot make a staging folder in \"%1\"").arg(root);
        return r;
    }
    // Owners recorded in the archive mean nothing on this device.
    const bool unpacked = runTar(tar, {QStringLiteral("xzf"), copy, QStringLiteral("--no-same-owner"),
                                       QStringLiteral("-C"), staging},
                                 nullptr, &r.reason);
    // An archive's "./" member may have given the staging folder its own mode.
    chmod(QFile::encodeName(staging).constData(), 0700);
    // The check also opens up folders the archive left unwritable: what a
    // failed unpack left there must go with the work folder too.
    const QString why = treeRefusal(staging);
    if (!unpacked)
        return r;
    r.reason = why;
    if (!r.reason.isEmpty())
        return r;
    return placeTree(staging, root, backup);
}

} // namespace archive
