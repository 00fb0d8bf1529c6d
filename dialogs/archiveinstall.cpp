#include "dialogs/archiveinstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
// Room left on the target for what the player writes meanwhile (its
// settings, its log).
constexpr qint64 ReservedBytes = 1 << 20;
constexpr qint64 ReservedNodes = 64;
// A reason is one console line of at most this many characters.
constexpr int MaxReason = 300;
// Names of the work folders, which a scan of the target passes over.
const QByteArray WorkPrefix = ".tunedeck-install-";

// A name as the console shows it: control characters (a newline in a
// member's name) as escapes, so that a reason stays one line.
QString shown(const QByteArray &name)
{
    QByteArray safe;
    for (const char c : name) {
        if (uchar(c) < 0x20 || c == 0x7f)
            safe += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            safe += c;
    }
    return QString::fromLocal8Bit(safe);
}

QString oneLine(QString reason)
{
    for (QChar &c : reason) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    if (reason.size() > MaxReason)
        reason = reason.left(MaxReason - 3) + QStringLiteral("...");
    return reason;
}

QString sizeText(qint64 bytes)
{
    return bytes >= (1 << 20) ? QStringLiteral("%1 MiB").arg(double(bytes) / (1 << 20), 0, 'f', 1)
                              : QStringLiteral("%1 bytes").arg(bytes);
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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

// --- trees as they are on disk -------------------------------------------

struct Scan
{
    // An unpacked tree is tidied while it is listed (see scanTree); an
    // installed one is only looked at, passing over the work folders in it.
    bool tidy = true;
    QList<Member> members;
    QHash<QPair<dev_t, ino_t>, int> namesPerFile;
    QHash<QPair<dev_t, ino_t>, nlink_t> linksPerFile;
    QString error;
};

bool changeMode(const QByteArray &path, mode_t mode, const QByteArray &rel, Scan *scan)
{
    if (chmod(path.constData(), mode) == 0)
        return true;
    scan->error = QStringLiteral("cannot change the mode of \"%1\": %2").arg(shown(rel), errnoText());
    return false;
}

// Lists a tree without following links. When tidying it, no set-user-id or
// set-group-id bit comes from an archive, and the owner may always enter and
// clean up its folders.
void scanTree(const QByteArray &root, const QByteArray &rel, Scan *scan)
{
    const QByteArray dirPath = rel.isEmpty() ? root : root + '/' + rel;
    DIR *d = opendir(dirPath.constData());
    // An installed folder the player may not read (a file system's
    // lost+found) holds nothing an install of ours put there.
    if (!d && !scan->tidy && !rel.isEmpty() && errno == EACCES)
        return;
    if (!d) {
        scan->error = QStringLiteral("cannot read the folder \"%1\"").arg(shown(rel));
        return;
    }
    QList<QByteArray> names;
    while (dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")
            && (scan->tidy || !rel.isEmpty() || !QByteArray(e->d_name).startsWith(WorkPrefix)))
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
            if (scan->tidy && (st.st_mode & S_IRWXU) != S_IRWXU
                && !changeMode(path, (st.st_mode & 07777) | S_IRWXU, relPath, scan))
                return;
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
            m.size = st.st_size;
            if (scan->tidy && (st.st_mode & (S_ISUID | S_ISGID)) && !changeMode(path, st.st_mode & 0777, relPath, scan))
                return;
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

// The symbolic links already in a folder, by their names below it.
QString installedLinks(const QString &dir, QHash<QByteArray, QByteArray> *links)
{
    Scan scan;
    scan.tidy = false;
    scanTree(QFile::encodeName(dir), QByteArray(), &scan);
    for (const Member &m : std::as_const(scan.members)) {
        if (m.type == 'l')
            links->insert(m.name, m.link);
    }
    return scan.error;
}

// What the folder has room for: free bytes and free file nodes, less what is
// kept back; the size of a block, in which files take their room.
struct Room
{
    qint64 bytes = 0;
    qint64 nodes = -1;   // -1: the file system does not count them
    qint64 block = 4096;
};

bool roomIn(const QString &dir, Room *room)
{
    struct statvfs vfs;
    if (statvfs(QFile::encodeName(dir).constData(), &vfs) != 0)
        return false;
    room->block = qMax<qint64>(512, qint64(vfs.f_frsize));
    room->bytes = qint64(vfs.f_bavail) * room->block - ReservedBytes;
    if (vfs.f_files > 0)
        room->nodes = qint64(vfs.f_favail) - ReservedNodes;
    return true;
}

// Reads the members of the archive, refusing it as soon as it holds more than
// the limits or the room allow: a small archive can claim gigabytes.
QString readWithin(const QString &path, const Limits &limits, const Room &room, QList<Member> *members)
{
    QString error;
    qint64 bytes = 0;
    qint64 needed = 0;   // in whole blocks, as the file system stores them
    const qint64 maxBytes = qMin(limits.maxBytes, room.bytes);
    const qint64 maxMembers = room.nodes < 0 ? limits.maxMembers : qMin<qint64>(limits.maxMembers, room.nodes);
    const bool read = archivefile::readMembers(path, [&](const Member &m) {
        if (members->size() >= maxMembers) {
            error = maxMembers < limits.maxMembers
                ? QStringLiteral("the archive holds more members than the folder has room for (%1)").arg(maxMembers)
                : QStringLiteral("the archive holds more than %1 members, the most for this install").arg(maxMembers);
            return false;
        }
        if (m.size < 0 || m.size > maxBytes - bytes) {
            error = limits.maxBytes <= room.bytes
                ? QStringLiteral("the archive holds more than %1 of data, the most for this install").arg(sizeText(limits.maxBytes))
                : QStringLiteral("the archive holds more data than the folder has room for (%1 free)").arg(sizeText(qMax<qint64>(0, room.bytes)));
            return false;
        }
        bytes += m.size;
        needed += (m.type == '-' ? (m.size + room.block - 1) / room.block : m.type == 'd' ? 1 : 0) * room.block;
        if (needed > room.bytes) {
            error = QStringLiteral("the archive needs %1 on disk, the folder has %2 free")
                        .arg(sizeText(needed), sizeText(qMax<qint64>(0, room.bytes)));
            return false;
        }
        members->append(m);
        return true;
    }, &error);
    return read ? error : error.isEmpty() ? QStringLiteral("cannot read the archive") : error;
}

} // namespace

QString unpackedRefusal(const QString &dir)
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

namespace {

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

// Takes back every step of the journal, latest first. A step that cannot be
// taken back is named in *failed and the rest still are; false then, and
// *kept tells whether a replaced file is still in the backup folder.
bool undo(const QList<Done> &journal, const QByteArray &target, const QByteArray &backup, QString *failed, bool *kept)
{
    QStringList left;
    *kept = false;
    for (auto it = journal.crbegin(); it != journal.crend(); ++it) {
        const QByteArray dest = target + '/' + it->rel;
        bool ok = !it->madeDir || rmdir(dest.constData()) == 0;
        ok = ok && (!it->placed || unlink(dest.constData()) == 0);
        if (ok && it->backedUp && rename((backup + '/' + it->rel).constData(), dest.constData()) != 0) {
            ok = false;
            *kept = true;
        }
        if (!ok)
            left.append(QStringLiteral("\"%1\" (%2)").arg(shown(it->rel), errnoText()));
    }
    *failed = left.join(QStringLiteral(", "));
    return left.isEmpty();
}

} // namespace

bool hasSuffix(const QString &fileName, const char *suffix)
{
    const QString s = QLatin1String(suffix);
    return fileName.size() >= s.size() && fileName.right(s.size()).toUpper() == s;
}

QString refusal(const QList<Member> &members, const QHash<QByteArray, QByteArray> &installedLinks)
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
    // The links of the folder once the archive is in place: a member replaces
    // an installed link of its name.
    QHash<QByteArray, QByteArray> after = installedLinks;
    for (auto it = types.constBegin(); it != types.constEnd(); ++it)
        after.remove(it.key());
    after.insert(links);
    for (auto it = installedLinks.constBegin(); it != installedLinks.constEnd(); ++it) {
        Parts dir = components(it.key());
        dir.removeLast();
        // An installed link that already leads out (the player's own
        // "./mplayer") is the user's business; one that led inside must not
        // be turned outward by what the archive adds.
        if (after.contains(it.key()) && staysInside(dir, *it, installedLinks) && !staysInside(dir, *it, after))
            return QStringLiteral("the installed link \"%1\" would then lead outside the folder (to \"%2\")")
                .arg(shown(it.key()), shown(*it));
    }
    for (const Member &m : members) {
        const QByteArray via = linkOnTheWay(m.name, after);
        if (!via.isEmpty())
            return QStringLiteral("\"%1\" would be written through the link \"%2\"").arg(shown(m.name), shown(via));
        if (m.type == 'l') {
            if (m.link.startsWith('/'))
                return QStringLiteral("the link \"%1\" points to the absolute path \"%2\"").arg(shown(m.name), shown(m.link));
            Parts dir = components(m.name);
            dir.removeLast();
            if (!staysInside(dir, m.link, after))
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
            r.reason = QStringLiteral("cannot put \"%1\" in place: %2").arg(shown(s.rel), errnoText());
            QString failed;
            bool kept = false;
            if (!undo(journal, target, backup, &failed, &kept)) {
                r.incomplete = true;
                r.reason += QStringLiteral("; could not take back %1").arg(failed);
                if (kept)
                    r.reason += QStringLiteral("; replaced files are kept in \"%1\"").arg(backupDir);
            }
            return r;
        }
    }
    r.ok = true;
    return r;
}

namespace {

Result installInto(const QString &archivePath, const QString &targetDir, const Limits &limits,
                   const Progress &progress)
{
    Result r;
    QDir().mkpath(targetDir);
    const QString root = QFileInfo(targetDir).canonicalFilePath();
    if (root.isEmpty()) {
        r.reason = QStringLiteral("the folder \"%1\" does not exist").arg(targetDir);
        return r;
    }
    // Inside the target, so that the final moves are renames on one file
    // system; private (mode 0700) while we work in it; removed on every path
    // but one: when a failed install could not put back what it replaced,
    // the replaced files stay there.
    QTemporaryDir work(root + QLatin1Char('/') + QFile::decodeName(WorkPrefix) + QStringLiteral("XXXXXX"));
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
    Room room;
    if (!roomIn(root, &room)) {
        r.reason = QStringLiteral("cannot tell the free space of \"%1\"").arg(root);
        return r;
    }
    QList<Member> members;
    r.reason = readWithin(copy, limits, room, &members);
    if (!r.reason.isEmpty())
        return r;
    QHash<QByteArray, QByteArray> installed;
    r.reason = installedLinks(root, &installed);
    if (r.reason.isEmpty())
        r.reason = refusal(members, installed);
    if (!r.reason.isEmpty())
        return r;

    if (!QDir().mkdir(staging) || !QDir().mkdir(backup)) {
        r.reason = QStringLiteral("cannot make a staging folder in \"%1\"").arg(root);
        return r;
    }
    qint64 bytes = 0;
    for (const Member &m : std::as_const(members))
        bytes += m.size;
    const int total = members.size();
    if (progress)
        progress(0, total);
    const bool unpacked = archivefile::extract(copy, staging, bytes, [&](int done) {
        if (progress)
            progress(qMin(done, total), total);
    }, &r.reason);
    // An archive's "./" member may have given the staging folder its own mode.
    if (chmod(QFile::encodeName(staging).constData(), 0700) != 0 && unpacked) {
        r.reason = QStringLiteral("cannot change the mode of the staging folder: %1").arg(errnoText());
        return r;
    }
    // The check also opens up folders the archive left unwritable: what a
    // failed unpack left there must go with the work folder too.
    const QString why = unpackedRefusal(staging);
    if (!unpacked)
        return r;
    r.reason = why;
    if (!r.reason.isEmpty())
        return r;
    r = placeTree(staging, root, backup);
    if (r.incomplete)
        work.setAutoRemove(false);
    else if (!work.remove())
        qWarning("archive install: cannot remove the work folder %s", qPrintable(work.path()));
    return r;
}

} // namespace

Result install(const QString &archivePath, const QString &targetDir, const Limits &limits,
               const Progress &progress)
{
    Result r = installInto(archivePath, targetDir, limits, progress);
    r.reason = oneLine(r.reason);
    return r;
}

} // namespace archive
