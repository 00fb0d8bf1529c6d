#pragma once
// The main window's play list: the media files of one folder. Every time it
// is pointed at a folder it also writes the same list, one absolute path a
// line, as the audio player's current playlist file ".xmms/xmms.m3u" below
// the application folder.

#include "files/folderlist.h"

#include <QStringList>

class MyPlayList : public FolderList
{
    Q_OBJECT

public:
    explicit MyPlayList(const QString &filter, QWidget *parent = nullptr,
                        const char *name = nullptr);

    // Lists the folder and rewrites the playlist file; a folder that cannot
    // be read leaves the rows, currentDir and the playlist file as they were.
    void setDir(const QString &path) override;

    // Writes entries as folder + "/" + name lines (UTF-8, each ending with a
    // line feed, no header); a path holding a line feed is left out. The
    // file is replaced as a whole, so a failed write leaves the old one in
    // place. False when it cannot be written.
    bool savePlayList(const QString &folder, const QString &file) const;

    QString appDir;        // the application folder (working directory at construction)
    QString iconDir;       // skin folder, relative to appDir, of the row icon
    QStringList entries;   // names of the files shown, in row order
};
