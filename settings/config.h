#pragma once
// The settings store: small INI-style files of named groups of key = value
// lines. A store is opened on the stack by each handler, used, and written
// back when it is released if it changed; the process-wide caches keep
// unchanged files from being re-read.
//
// Config and Configfile behave identically; they differ only in their cache
// (ConfigCache and ConfigfileCache never see each other's copies) and in the
// name of their path function.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

using ConfigEntries = QMap<QString, QString>;
using ConfigGroups = QMap<QString, ConfigEntries>;

// What a "Translation" group gives the store.
struct ConfigPrivate
{
    QString translationFile;
    QByteArray translationContext;   // null when the file names no context
};
using ConfigfilePrivate = ConfigPrivate;

// One implementation for both store classes; CacheT supplies instance().
template <class CacheT>
class ConfigStore
{
public:
    enum Domain { FilePath = 0, AppSetting = 1 };

    ConfigStore(const QString &name, Domain domain);
    ConfigStore(const QString &name, bool appSetting);
    ~ConfigStore();
    ConfigStore(const ConfigStore &) = delete;
    ConfigStore &operator=(const ConfigStore &) = delete;

    static QString filename(const QString &name, Domain domain);

    bool isValid() const;
    void write(const QString &fileName = QString());

    void setGroup(const QString &group);
    bool hasGroup(const QString &group) const;
    QStringList groupList() const;
    void clearGroup();

    QString readEntry(const QString &key, const QString &deflt = QString()) const;
    QString readEntryDirect(const QString &key, const QString &deflt = QString()) const;
    int readNumEntry(const QString &key, int deflt = -1) const;
    bool readBoolEntry(const QString &key, bool deflt = false) const;
    QStringList readListEntry(const QString &key, const QChar &sep) const;
    bool hasKey(const QString &key) const;

    void writeEntry(const QString &key, const QString &value);
    void writeEntry(const QString &key, const char *value);
    void writeEntry(const QString &key, int value);
    void writeEntry(const QString &key, bool value);
    void writeEntry(const QString &key, const QStringList &list, const QChar &sep);
    void removeEntry(const QString &key);

    // For tests and tools: the file this store saves to, the current group
    // (null when none), its changed flag,
    // and how many times a file was read from disk by stores of this class.
    QString fileName() const { return m_filename; }
    QString group() const { return m_hasGroup ? m_group : QString(); }
    bool isChanged() const { return m_changed; }
    static int diskReads() { return s_diskReads; }

protected:
    void read();

private:
    const ConfigEntries *currentEntries() const;
    ConfigEntries *currentEntriesForWrite();
    bool findValue(const QString &key, QString *value) const;
    void selectGroup(const QString &group);
    void selectFirstGroup();

    ConfigGroups m_groups;   // shared with the cache until the first change
    // The current group, held by name: holding an iterator would force a
    // private copy of groups shared with the cache on every load.
    QString m_group;
    bool m_hasGroup = false;
    QString m_filename;
    bool m_changed = false;
    ConfigPrivate *m_priv = nullptr;

    static int s_diskReads;
};

class ConfigCache;
class ConfigfileCache;

class Config : public ConfigStore<ConfigCache>
{
public:
    using ConfigStore::ConfigStore;
    static QString configFilename(const QString &name, Domain domain) { return filename(name, domain); }
};

class Configfile : public ConfigStore<ConfigfileCache>
{
public:
    using ConfigStore::ConfigStore;
    static QString ConfigfileFilename(const QString &name, Domain domain) { return filename(name, domain); }
};

extern template class ConfigStore<ConfigCache>;
extern template class ConfigStore<ConfigfileCache>;
