#include "settings/config.h"

#include "settings/configcache.h"
#include "settings/configformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char NoGroup[] = "no group set";

// A factory image may ship defaults for files kept on the internal storage:
// a missing file of this folder is read from the defaults folder instead
// (and saved where it belongs).
QString defaultsFor(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (info.absolutePath() != QLatin1String("/diska/.preload"))
        return QString();
    const QString candidate = QStringLiteral("/diska/.system/etc/default/") + info.fileName();
    return QFileInfo::exists(candidate) ? candidate : QString();
}

// The file a save replaces: a settings file that is a symbolic link (users
// keep their settings in another folder) is saved where the link leads,
// and the link stays.
QString saveTarget(const QString &path)
{
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        char buf[4096];
        const ssize_t n = ::readlink(QFile::encodeName(target).constData(), buf, sizeof buf);
        if (n < 0 || n == ssize_t(sizeof buf))
            break;   // not a link (or missing): this is the file
        const QString link = QFile::decodeName(QByteArray(buf, n));
        target = QDir::isAbsolutePath(link) ? link : QFileInfo(target).path() + u'/' + link;
    }
    return target;
}

// A save's own new file beside the target. A fixed name would let two
// saves at once (two copies of the program, or two stores) truncate each
// other's file before its rename, and a link planted under that name would
// be written through; a fresh name created exclusively rules out both.
int createNewFile(const QString &target, mode_t mode, QString *name)
{
    for (int tries = 0; tries < 100; ++tries) {
        *name = target + QString::asprintf(".new-%d-%08x", int(::getpid()),
                                           QRandomGenerator::global()->generate());
        const int fd = ::open(QFile::encodeName(*name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A save cut short (the program killed between making its new file and the
// rename) leaves that file behind. The first save of a file in each run
// removes those whose writer no longer runs; another copy of the program
// that is saving keeps its own.
void removeAbandonedNewFiles(const QString &target)
{
    static QSet<QString> swept;
    if (swept.contains(target))
        return;
    swept.insert(target);
    const QFileInfo info(target);
    const QString prefix = info.fileName() + QLatin1String(".new-");
    DIR *dir = ::opendir(QFile::encodeName(info.path()).constData());
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (!name.startsWith(prefix))
            continue;
        // NAME.new-PID-XXXXXXXX, as createNewFile names them.
        const QStringView rest = QStringView(name).mid(prefix.size());
        const qsizetype dash = rest.indexOf(u'-');
        bool ok = false;
        const int pid = dash > 0 ? rest.left(dash).toInt(&ok) : 0;
        if (!ok || pid <= 0 || rest.size() - dash - 1 != 8)
            continue;
        // This program saves on one thread: none of its own is under way.
        if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM))
            continue;
        ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

// Writes the whole text to a new file beside `target`, flushes it to the
// disk and renames it over the target, then flushes the folder so that the
// rename survives a power cut too. The file keeps the target's mode (a
// new one gets 0666 less the umask). On any failure the new file is
// removed and the target left as it was; the caller keeps its changes and
// tries again later.
enum class SaveStep { Saved, OpenFailed, WriteFailed, RenameFailed };

SaveStep saveDurably(const QString &target, const QByteArray &text, QString *newName)
{
    struct stat old;
    const bool exists = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    // Never more open than the old file while it is written.
    const int fd = createNewFile(target, exists ? old.st_mode & 0777 : 0666, newName);
    if (fd < 0)
        return SaveStep::OpenFailed;
    const QByteArray native = QFile::encodeName(*newName);
    if (exists) {
        // The umask may have taken bits the user gave the file; a save by
        // root keeps the user's file the user's.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 0777);
    }
    ssize_t written;
    do {
        written = ::write(fd, text.constData(), size_t(text.size()));
    } while (written < 0 && errno == EINTR);
    // Only data that reached the disk may replace the old file: after a power
    // cut the renamed file must never turn out empty.
    bool ok = written == text.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(native.constData());
        return SaveStep::WriteFailed;
    }
    if (::rename(native.constData(), QFile::encodeName(target).constData()) < 0) {
        ::unlink(native.constData());
        return SaveStep::RenameFailed;
    }
    const int dir = ::open(QFile::encodeName(QFileInfo(target).path()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);   // some file systems cannot; the file is in place all the same
        ::close(dir);
    }
    return SaveStep::Saved;
}

// A file that is not settings at all would otherwise flood the console.
void warnAboutBadLines(const QString &file, const QList<ConfigFormat::BadLine> &bad)
{
    constexpr int Shown = 5;
    for (int i = 0; i < bad.size() && i < Shown; ++i)
        qWarning("%s:%d: skipping malformed line `%s'", qPrintable(file), bad[i].number,
                 qPrintable(bad[i].text));
    if (bad.size() > Shown)
        qWarning("%s: skipping %d more malformed lines", qPrintable(file), int(bad.size() - Shown));
}

} // namespace

template <class CacheT>
int ConfigStore<CacheT>::s_diskReads = 0;

template <class CacheT>
ConfigStore<CacheT>::ConfigStore(const QString &name, Domain domain)
    : m_filename(filename(name, domain))
{
    read();
}

template <class CacheT>
ConfigStore<CacheT>::ConfigStore(const QString &name, bool appSetting)
    : ConfigStore(name, appSetting ? AppSetting : FilePath)
{
}

template <class CacheT>
ConfigStore<CacheT>::~ConfigStore()
{
    if (m_changed)
        write();
    delete m_priv;
}

template <class CacheT>
QString ConfigStore<CacheT>::filename(const QString &name, Domain domain)
{
    if (domain != AppSetting)
        return name;
    // Stores are opened by nearly every handler; the folder needs looking at
    // only when it is not the one already found in place.
    static QString present;
    const QString dir = QDir::currentPath();
    if (dir != present) {
        if (!QFileInfo::exists(dir))
            ::mkdir(QFile::encodeName(dir).constData(), 0700);
        if (QFileInfo::exists(dir))
            present = dir;
    }
    return dir + u'/' + name + QLatin1String(".conf");
}

template <class CacheT>
bool ConfigStore<CacheT>::isValid() const
{
    return m_hasGroup;
}

template <class CacheT>
void ConfigStore<CacheT>::read()
{
    m_changed = false;
    CacheT *cache = CacheT::instance();
    QString source = m_filename;
    struct stat status;
    if (::stat(QFile::encodeName(m_filename).constData(), &status) == 0) {
        if (cache->find(source, status, m_groups, &m_priv)) {
            selectFirstGroup();
            return;
        }
    } else {
        source = defaultsFor(m_filename);
        if (source.isNull())
            return;
        if (cache->find(source, m_groups, &m_priv)) {
            selectFirstGroup();
            return;
        }
    }

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    ++s_diskReads;

    ConfigFormat::Parsed parsed;
    if (!ConfigFormat::parseFile(bytes, parsed))
        return;
    warnAboutBadLines(source, parsed.badLines);
    m_groups = parsed.groups;
    if (parsed.hasPrivate)
        m_priv = new ConfigPrivate(parsed.priv);
    if (parsed.hasCurrentGroup)
        selectGroup(parsed.currentGroup);
    cache->insert(source, m_groups, m_priv);
}

template <class CacheT>
void ConfigStore<CacheT>::write(const QString &fileName)
{
    const bool hadGroup = m_hasGroup;
    const QString oldGroup = m_group;
    if (!fileName.isEmpty())
        m_filename = fileName;
    const QString target = saveTarget(m_filename);
    removeAbandonedNewFiles(target);
    QString newName;

    switch (saveDurably(target, ConfigFormat::serialize(m_groups), &newName)) {
    case SaveStep::OpenFailed:
        qWarning("could not open for writing `%s'", qPrintable(newName));
        m_hasGroup = false;
        return;
    case SaveStep::WriteFailed:
        return;
    case SaveStep::RenameFailed:
        qWarning("problem renaming the file %s to %s", qPrintable(newName), qPrintable(target));
        return;
    case SaveStep::Saved:
        break;
    }
    CacheT::instance()->insert(m_filename, m_groups, m_priv);
    if (hadGroup)
        setGroup(oldGroup);
    m_changed = false;
}

template <class CacheT>
void ConfigStore<CacheT>::selectGroup(const QString &group)
{
    m_group = group;
    m_hasGroup = true;
}

template <class CacheT>
void ConfigStore<CacheT>::selectFirstGroup()
{
    if (!m_groups.isEmpty())
        selectGroup(m_groups.firstKey());
}

template <class CacheT>
void ConfigStore<CacheT>::setGroup(const QString &group)
{
    if (!m_groups.contains(group)) {
        m_groups.insert(group, ConfigEntries());
        m_changed = true;
    }
    selectGroup(group);
}

template <class CacheT>
bool ConfigStore<CacheT>::hasGroup(const QString &group) const
{
    return m_groups.contains(group);
}

template <class CacheT>
QStringList ConfigStore<CacheT>::groupList() const
{
    return m_groups.keys();
}

template <class CacheT>
const ConfigEntries *ConfigStore<CacheT>::currentEntries() const
{
    if (!m_hasGroup)
        return nullptr;
    const auto it = m_groups.constFind(m_group);
    return it == m_groups.cend() ? nullptr : &*it;
}

template <class CacheT>
ConfigEntries *ConfigStore<CacheT>::currentEntriesForWrite()
{
    if (!m_hasGroup) {
        qWarning(NoGroup);
        return nullptr;
    }
    return &m_groups[m_group];   // the first change takes a private copy
}

template <class CacheT>
void ConfigStore<CacheT>::clearGroup()
{
    if (!m_hasGroup) {
        qWarning(NoGroup);
        return;
    }
    const ConfigEntries *entries = currentEntries();
    if (entries && !entries->isEmpty()) {
        currentEntriesForWrite()->clear();
        m_changed = true;
    }
}

template <class CacheT>
bool ConfigStore<CacheT>::findValue(const QString &key, QString *value) const
{
    const ConfigEntries *entries = currentEntries();
    if (!entries)
        return false;
    const auto it = entries->constFind(key);
    if (it == entries->cend())
        return false;
    if (value)
        *value = *it;
    return true;
}

template <class CacheT>
QString ConfigStore<CacheT>::readEntryDirect(const QString &key, const QString &deflt) const
{
    QString value;
    return findValue(key, &value) ? value : deflt;
}

template <class CacheT>
QString ConfigStore<CacheT>::readEntry(const QString &key, const QString &deflt) const
{
    if (!m_priv || m_priv->translationContext.isNull())
        return readEntryDirect(key, deflt);
    QString value;
    if (findValue(key, &value))
        return value;
    // "Name[] = text": the text is looked up in the application's
    // translations under the file and context the "Translation" group names.
    if (findValue(key + QLatin1String("[]"), &value)) {
        const QByteArray file = m_priv->translationFile.toLatin1();
        const QByteArray text = value.toLatin1();
        return QCoreApplication::translate(file.constData(), m_priv->translationContext.constData(),
                                           text.constData());
    }
    return deflt;
}

template <class CacheT>
int ConfigStore<CacheT>::readNumEntry(const QString &key, int deflt) const
{
    const QString value = readEntry(key);
    if (value.isEmpty())
        return deflt;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

template <class CacheT>
bool ConfigStore<CacheT>::readBoolEntry(const QString &key, bool deflt) const
{
    // Only a number counts: a hand-typed "true" reads as false.
    const QString value = readEntry(key);
    if (value.isEmpty())
        return deflt;
    return value.toInt() != 0;
}

template <class CacheT>
QStringList ConfigStore<CacheT>::readListEntry(const QString &key, const QChar &sep) const
{
    return readEntry(key).split(sep, Qt::SkipEmptyParts);
}

template <class CacheT>
bool ConfigStore<CacheT>::hasKey(const QString &key) const
{
    if (findValue(key, nullptr))
        return true;
    if (!m_priv || m_priv->translationContext.isNull())
        return false;
    return findValue(key + QLatin1String("[]"), nullptr);
}

template <class CacheT>
void ConfigStore<CacheT>::writeEntry(const QString &key, const QString &value)
{
    if (!m_hasGroup) {
        qWarning(NoGroup);
        return;
    }
    QString stored;
    if (findValue(key, &stored) && stored == value)
        return;
    // Held as an empty (not null) text, so that the key reads as present.
    currentEntriesForWrite()->insert(key, value.isNull() ? QString(QLatin1String("")) : value);
    m_changed = true;
}

template <class CacheT>
void ConfigStore<CacheT>::writeEntry(const QString &key, const char *value)
{
    writeEntry(key, QString::fromUtf8(value));
}

template <class CacheT>
void ConfigStore<CacheT>::writeEntry(const QString &key, int value)
{
    writeEntry(key, QString::number(value));
}

template <class CacheT>
void ConfigStore<CacheT>::writeEntry(const QString &key, bool value)
{
    writeEntry(key, QString(QLatin1Char(value ? '1' : '0')));
}

template <class CacheT>
void ConfigStore<CacheT>::writeEntry(const QString &key, const QStringList &list, const QChar &sep)
{
    QString value(QLatin1String(""));
    for (const QString &item : list)
        value += item + sep;
    writeEntry(key, value);
}

template <class CacheT>
void ConfigStore<CacheT>::removeEntry(const QString &key)
{
    ConfigEntries *entries = currentEntriesForWrite();
    if (!entries)
        return;
    entries->remove(key);
    m_changed = true;
}

template class ConfigStore<ConfigCache>;
template class ConfigStore<ConfigfileCache>;
