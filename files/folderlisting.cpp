#include "files/folderlisting.h"

#include "platform/nativepath.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// The listing's wildcard patterns, matched as the toolkit's directory
// listing matches them (whole name, case ignored). Nearly every pattern is
// "*.ext": those are plain suffix tests, which keeps a folder of thousands
// of songs from running each name through a regular expression per pattern.
class NameMatcher
{
public:
    explicit NameMatcher(const QString &patterns)
    {
        const QStringList list = QDir::nameFiltersFromString(patterns);
        for (const QString &p : list) {
            const QString rest = p.mid(1);
            const bool plainTail = p.startsWith(QLatin1Char('*')) && !hasWildcard(rest);
            if (plainTail)
                m_suffixes.append(rest);
            else
                m_others.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                                   QRegularExpression::CaseInsensitiveOption));
        }
        m_all = list.isEmpty();
    }

    bool matches(const QString &name) const
    {
        if (m_all)
            return true;
        for (const QString &s : m_suffixes) {
            if (name.endsWith(s, Qt::CaseInsensitive))
                return true;
        }
        for (const QRegularExpression &re : m_others) {
            if (re.match(name).hasMatch())
                return true;
        }
        return false;
    }

private:
    static bool hasWildcard(const QString &text)
    {
        for (QChar c : text) {
            if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\')
                return true;
        }
        return false;
    }

    QStringList m_suffixes;
    QList<QRegularExpression> m_others;
    bool m_all = false;
};

} // namespace

void sortNamesIgnoringCase(QStringList *names)
{
    struct Keyed
    {
        QString key;
        QString name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names->size());
    for (const QString &n : std::as_const(*names))
        keyed.push_back({n.toLower(), n});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const int r = a.key.compare(b.key);
        return r != 0 ? r < 0 : a.name < b.name;
    });
    for (qsizetype i = 0; i < names->size(); ++i)
        (*names)[i] = std::move(keyed[i].name);
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

namespace {

enum class EntryKind { Folder, File, Other };

// What a directory entry is, links followed. The entry's own type answers
// for nearly every name, so a folder of songs costs no status call per file;
// only links and file systems that give no type are asked.
EntryKind entryKind(int dirFd, const dirent *e)
{
    switch (e->d_type) {
    case DT_DIR:
        return EntryKind::Folder;
    case DT_REG:
        return EntryKind::File;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        if (fstatat(dirFd, e->d_name, &st, 0) != 0)
            return EntryKind::Other;   // a dangling link
        if (S_ISDIR(st.st_mode))
            return EntryKind::Folder;
        return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
    }
    default:
        return EntryKind::Other;   // devices, pipes, sockets
    }
}

} // namespace

bool listFolder(const QString &path, const QString &patterns, bool withFolders,
                FolderListing *out)
{
    const QString where = path.isEmpty() ? QStringLiteral(".") : path;
    // Names are kept as their exact bytes (see nativepath): a GBK name from
    // an old memory card must still open the file it names.
    const QString canonical = nativepath::canonical(where);
    if (canonical.isEmpty())
        return false;
    DIR *dir = opendir(nativepath::toBytes(where).constData());
    if (!dir)
        return false;

    const NameMatcher matcher(patterns);
    FolderListing listing;
    listing.canonicalPath = canonical;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.'
            && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        const EntryKind kind = entryKind(dirfd(dir), e);
        if (kind == EntryKind::Other || (kind == EntryKind::Folder && !withFolders))
            continue;
        const QString name = nativepath::fromBytes(e->d_name, qsizetype(strlen(e->d_name)));
        if (kind == EntryKind::Folder)
            listing.folders.append(name);
        else if (matcher.matches(name))
            listing.files.append(name);
    }
    closedir(dir);
    sortNamesIgnoringCase(&listing.folders);
    sortNamesIgnoringCase(&listing.files);
    *out = std::move(listing);
    return true;
}
