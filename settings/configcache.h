#pragma once
// The process-wide caches of parsed settings files. Stores are opened by
// nearly every handler, paint and mouse handlers included, so an unchanged
// small file is served from memory for the price of one map lookup and one
// file-status call. Config and Configfile each have their own cache; the two
// never see each other's copies.

#include "settings/config.h"

#include <QObject>

#include <sys/time.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <ctime>

// What a cache holds for one file.
struct ConfigData
{
    ConfigGroups groups;       // shared with the stores that load it
    ConfigPrivate priv;        // empty when the store had none
    time_t modified = 0;       // the file's modification time, whole seconds
    long modifiedNsec = 0;     // ... and its fraction, where the file system keeps one
    ino_t inode = 0;           // every save renames a new file into place
    quint32 size = 0;          // the file's size in bytes
    timeval lastUsed{0, 0};    // insertion or last hit
};
using ConfigfileData = ConfigData;

// The cache logic, shared by both caches.
class SettingsCache : public QObject
{
public:
    static constexpr quint32 LargestFile = 4095;      // larger files are read every time
    static constexpr quint32 TotalThreshold = 8192;   // reaching it schedules a trim
    static constexpr int TrimDelayMs = 1000;

    // On a hit (the file's time and size unchanged) hands out the cached
    // groups and gives the store a private part equal to the cached one.
    bool find(const QString &path, ConfigGroups &groups, ConfigPrivate **priv);
    // The same with the file's status already at hand, so that a hit costs
    // the store a single status call.
    bool find(const QString &path, const struct stat &status, ConfigGroups &groups,
              ConfigPrivate **priv);
    void insert(const QString &path, const ConfigGroups &groups, const ConfigPrivate *priv);
    void remove(const QString &path);
    void removeLru();

    // For tests and tools.
    quint32 totalSize() const { return m_totalSize; }
    bool contains(const QString &path) const { return m_entries.contains(path); }
    int count() const { return int(m_entries.size()); }
    bool isTrimPending() const { return m_timerId != 0; }
    void clear();

protected:
    SettingsCache();
    void timerEvent(QTimerEvent *event) override;

private:
    void trim();

    QMap<QString, ConfigData> m_entries;   // keyed by the path exactly as given
    quint32 m_totalSize = 0;
    int m_timerId = 0;
};

// The single instance of one cache class, created on first use and owned by
// the application object, so it goes away with it.
template <class Self>
class SettingsCacheInstance : public SettingsCache
{
public:
    static Self *m_inst;
    static Self *instance()
    {
        if (!m_inst)
            m_inst = new Self;
        return m_inst;
    }

protected:
    SettingsCacheInstance() = default;
    ~SettingsCacheInstance() override
    {
        if (m_inst == this)
            m_inst = nullptr;
    }
};

template <class Self>
Self *SettingsCacheInstance<Self>::m_inst = nullptr;

class ConfigCache final : public SettingsCacheInstance<ConfigCache>
{
    friend class SettingsCacheInstance<ConfigCache>;
    ConfigCache() = default;
};

class ConfigfileCache final : public SettingsCacheInstance<ConfigfileCache>
{
    friend class SettingsCacheInstance<ConfigfileCache>;
    ConfigfileCache() = default;
};
