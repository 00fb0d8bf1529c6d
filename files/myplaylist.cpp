#include "files/myplaylist.h"

#include "files/folderlisting.h"
#include "settings/keys.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QSaveFile>

MyPlayList::MyPlayList(const QString &filter, QWidget *parent, const char *name)
    : FolderList(filter, parent, name), appDir(QDir::currentPath())
{
    const OptionConfig cfg;
    const QString skin = readKey(cfg, Keys::Icons);
    iconDir = !skin.isEmpty() && QFile::exists(appDir + "/" + skin + "/skins.conf")
            ? skin
            : QString::fromLatin1(Keys::DefaultSkin);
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

    clear();
    entries = listing.files;
    const QPixmap pixmap(appDir + "/" + iconDir + "/select_no.png");
    const QIcon icon = pixmap.isNull() ? QIcon() : QIcon(pixmap);
    appendRows(entries, icon);
    finishListing(listing.canonicalPath);

    savePlayList(currentDir, appDir + "/" + Keys::XmmsPlaylistFile);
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
        text += path.toUtf8();
        text += '\n';
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(text) != text.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
