#pragma once
// The main window's play list: the media files of one folder. Every time it
// is pointed at a folder it also writes the same list, one absolute path a
// line, as the audio player's current playlist file ".xmms/xmms.m3u" below
// the application folder.

#include "files/folderlist.h"
#include "files/songtags.h"
#include "files/titlereader.h"

#include <QStringList>

class MyPlayList : public FolderList
{
    Q_OBJECT

public:
    explicit MyPlayList(const QString &filter, QWidget *parent = nullptr,
                        const char *name = nullptr);
    ~MyPlayList() override;

    // Lists the folder and rewrites the playlist file; a folder that cannot
    // be read leaves the rows, currentDir and the playlist file as they were.
    void setDir(const QString &path) override;

    // Writes entries as folder + "/" + name lines (each path's exact bytes,
    // UTF-8 for UTF-8 names, each ending with a line feed, no header); a
    // path holding a line feed is left out. The file is replaced as a
    // whole, so a failed write leaves the old one in place. False when it
    // cannot be written.
    bool savePlayList(const QString &folder, const QString &file) const;

    // With "Titles" on, each row shows "Artist - Title" once its song's
    // tags have been read (after the listing, off this thread); rows of
    // songs without a title keep the file name. Order, indices, paths and
    // the playlist file stay those of the files.

    // Brings the rows in line with the "Titles" setting once it may have
    // changed (the settings page closed): the titles are read for the rows
    // shown, or the rows show their file names again.
    void applyTitlesSetting();

    // The title and artist of the row's song: those read for the row, else
    // read from the song now; empty when its tags have no title.
    songtags::Tags tagsOf(int row) const;
    // From holdForStart() to releaseStart() (the window's start, up to its
    // first paint), listings show their rows but leave the playlist file
    // and the titles: releaseStart() writes the file of the last of them
    // and starts its titles. Nothing reads that file before (the audio
    // player reads it when it is started on an item).
    void holdForStart();
    void releaseStart();
    // The reader behind the titles (tests and benchmarks wait on it).
    TitleReader *titleReader() const { return m_titles; }

    QString appDir;        // the application folder (working directory at construction)
    QString iconDir;       // skin folder, relative to appDir, of the row icon
    QStringList entries;   // names of the files shown, in row order

signals:
    // Every title of the listing has been read and shown.
    void titlesShown();

private:
    void showTitles(const QList<TitleReader::Title> &titles);
    // The listing's file and titles (the end of setDir when not held).
    void publishListing();

    TitleReader *m_titles = nullptr;
    bool m_titlesOn = false;   // the rows show titles (as the listing found "Titles")
    bool m_held = false;         // holdForStart() until releaseStart()
    bool m_listingDue = false;   // a held listing awaits publishListing()
};
