#include "settings/configcache.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>


namespace {

bool fileStatus(const QString &path, struct stat &st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

timeval now()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return tv;
}

bool earlier(const timeval &a, const timeval &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_usec < b.tv_usec);
}

} // namespace

SettingsCache::SettingsCache()
    : QObject(QCoreApplication::instance())
{
}

bool SettingsCache::find(const QString &path, ConfigGroups &groups, ConfigPrivate **priv)
{
    if (!m_entries.contains(path))
        return false;
    struct stat st;
    if (!fileStatus(path, st))
        return false;
    return find(path, st, groups, priv);
}

bool SettingsCache::find(const QString &path, const struct stat &st, ConfigGroups &groups,
                         ConfigPrivate **priv)
{
    auto it = m_entries.find(path);
    if (it == m_entries.end())
        return false;
    // Whole seconds alone would miss a second save within the same second
    // (two quick mode changes rewrite "Bshowfull" with a file of the same
    // size), so the fraction and the file's identity count too.
    if (st.st_mtime != it->modified || st.st_mtim.tv_nsec != it->modifiedNsec
        || st.st_ino != it->inode || quint32(st.st_size) != it->size)
        return false;   // stale: stays until replaced or evicted
    groups = it->groups;
    // An empty private part reads exactly like none; most files have none,
    // and a hit should not cost an allocation for it.
    const bool empty = it->priv.translationFile.isNull() && it->priv.translationContext.isNull();
    if (*priv)
        **priv = it->priv;
    else if (!empty)
        *priv = new ConfigPrivate(it->priv);
    it->lastUsed = now();
    return true;
}

void SettingsCache::insert(const QString &path, const ConfigGroups &groups, const ConfigPrivate *priv)
{
    struct stat st;
    if (!fileStatus(path, st) || st.st_size > LargestFile)
        return;
    ConfigData data;
    data.groups = groups;
    if (priv)
        data.priv = *priv;
    data.modified = st.st_mtime;
    data.modifiedNsec = st.st_mtim.tv_nsec;
    data.inode = st.st_ino;
    data.size = quint32(st.st_size);
    data.lastUsed = now();

    m_totalSize += data.size;
    remove(path);
    m_entries.insert(path, data);

    if (m_totalSize >= TotalThreshold && m_timerId == 0) {
        // Without an event loop no timer can fire; trim at once instead.
        if (QAbstractEventDispatcher::instance(thread()))
            m_timerId = startTimer(TrimDelayMs);
        else
            trim();
    }
}

void SettingsCache::remove(const QString &path)
{
    auto it = m_entries.find(path);
    if (it == m_entries.end())
        return;
    m_totalSize -= it->size;
    m_entries.erase(it);
}

void SettingsCache::removeLru()
{
    if (m_entries.isEmpty())
        return;
    auto victim = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (earlier(it->lastUsed, victim->lastUsed))
            victim = it;
    }
    m_totalSize -= victim->size;
    m_entries.erase(victim);
}

void SettingsCache::trim()
{
    while (m_totalSize > TotalThreshold && !m_entries.isEmpty())
        removeLru();
}

void SettingsCache::timerEvent(QTimerEvent *)
{
    trim();
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
}

void SettingsCache::clear()
{
    m_entries.clear();
    m_totalSize = 0;
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
}
