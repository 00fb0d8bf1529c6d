#include "files/myplaylist.h"

#include "files/folderlisting.h"
#include "platform/nativepath.h"
#include "platform/imagefile.h"
#include "settings/keys.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QFileInfo>
#include <QPixmap>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces the file's contents as a whole: the bytes go to a file beside it
// that is then renamed over it, so a reader (the audio player) sees either
// the old list or the new one, never part of one. The list is made afresh
// at every listing, so it is not forced to the disk: waiting for that costs
// milliseconds at every start. A link is followed and replaced at its
// target; the file keeps its permissions, a new one gets the usual ones.
bool replaceFile(const QString &file, const QByteArray &bytes)
{
    QFileInfo existing(file);
    for (int depth = 0; depth < 128 && existing.isSymLink(); ++depth)
        existing.setFile(existing.symLinkTarget());
    if (existing.isDir() || (existing.exists() && !existing.isWritable()))
        return false;
    const QByteArray target = QFile::encodeName(existing.filePath());
    const QByteArray temp = target + '.' + QByteArray::number(qint64(getpid())) + ".new";

    int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && ::unlink(temp.constData()) == 0)
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat old;
    bool ok = ::stat(target.constData(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n;
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

// Where a row keeps what its song's tags said, once read.
constexpr int TitleRole = Qt::UserRole + 2;
constexpr int ArtistRole = Qt::UserRole + 3;

} // namespace

MyPlayList::MyPlayList(const QString &filter, QWidget *parent, const char *name)
    : FolderList(filter, parent, name), appDir(QDir::currentPath())
{
    const OptionConfig cfg;
    const QString skin = readKey(cfg, Keys::Icons);
    iconDir = !skin.isEmpty() && QFile::exists(appDir + "/" + skin + "/skins.conf")
            ? skin
            : QString::fromLatin1(Keys::DefaultSkin);
    m_titles = new TitleReader(this);
    connect(m_titles, &TitleReader::titlesRead, this, &MyPlayList::showTitles);
    connect(m_titles, &TitleReader::finished, this, &MyPlayList::titlesShown);
}

MyPlayList::~MyPlayList()
{
    // The reader's thread ends before the rows go.
    delete m_titles;
    m_titles = nullptr;
}

void MyPlayList::setDir(const QString &path)
{
    FolderListing listing;
    if (!listFolder(path, nameFilter, false, &listing))
        return;

    // The playlist file has one path a line and no way to escape a line
    // feed, so a name holding one would split into two bogus entries and
    // shift every later row against the audio player's playlist position.
    // Such a file is left out of both the rows and the file.
    listing.files.removeIf([](const QString &n) { return n.contains(QLatin1Char('\n')); });

    // The titles of the folder shown before belong to rows that go now.
    m_titles->stop();
    clear();
    entries = listing.files;
    const QPixmap pixmap = imagefile::readPixmap(appDir + "/" + iconDir + "/select_no.png");
    const QIcon icon = pixmap.isNull() ? QIcon() : QIcon(pixmap);
    appendRows(entries, icon);
    finishListing(listing.canonicalPath);

    m_titlesOn = readKey(OptionConfig(), Keys::Titles);
    if (m_held) {
        m_listingDue = true;
        return;
    }
    publishListing();
}

void MyPlayList::publishListing()
{
    savePlayList(currentDir, appDir + "/" + Keys::XmmsPlaylistFile);
    if (m_titlesOn && !entries.isEmpty())
        m_titles->start(currentDir, entries);
}

void MyPlayList::holdForStart()
{
    m_held = true;
}

void MyPlayList::releaseStart()
{
    m_held = false;
    if (m_listingDue) {
        m_listingDue = false;
        publishListing();
    }
}

void MyPlayList::applyTitlesSetting()
{
    const bool on = readKey(OptionConfig(), Keys::Titles);
    if (on == m_titlesOn)
        return;
    m_titlesOn = on;
    m_titles->stop();
    if (on) {
        m_titles->start(currentDir, entries);
        return;
    }
    // As the listing showed them: decoded together, not one by one.
    const QStringList shown = shownNames(entries);
    for (int row = 0; row < count() && row < shown.size(); ++row) {
        QListWidgetItem *it = item(row);
        if (it->data(NameRole).isValid())
            it->setText(shown.at(row));
    }
}

void MyPlayList::showTitles(const QList<TitleReader::Title> &titles)
{
    for (const TitleReader::Title &t : titles) {
        QListWidgetItem *it = item(t.row);
        if (!it)
            continue;
        setRowText(t.row, t.title);
        it->setData(TitleRole, t.name);
        it->setData(ArtistRole, t.artist);
    }
}

songtags::Tags MyPlayList::tagsOf(int row) const
{
    const QListWidgetItem *it = item(row);
    if (!it)
        return {};
    const QVariant title = it->data(TitleRole);
    if (!title.isValid())
        return songtags::read(itemPathBytes(row), false);
    songtags::Tags tags;
    tags.title = title.toString();
    tags.artist = it->data(ArtistRole).toString();
    return tags;
}

bool MyPlayList::savePlayList(const QString &folder, const QString &file) const
{
    QByteArray text;
    text.reserve(entries.size() * (folder.size() + 32));
    for (const QString &name : entries) {
        const QString path = joinPath(folder, name);
        // A line feed anywhere in the path (a folder's name too) would
        // split it into bogus lines; such a path is not written.
        if (path.contains(QLatin1Char('\n')))
            continue;
        text += nativepath::toBytes(path);
        text += '\n';
    }
    return replaceFile(file, text);
}
