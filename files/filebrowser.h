#pragma once
// A one-level file browser: ".." (except at the root), the sub-folders and
// the matching files of one folder. Single taps walk into folders; callers
// read currentDir and pickedFile once their dialog closes.

#include "files/folderlist.h"

class FileBrowser : public FolderList
{
    Q_OBJECT

public:
    // Lists the working directory at once.
    explicit FileBrowser(const QString &filter, QWidget *parent = nullptr,
                         const char *name = nullptr);

    // A folder that cannot be read leaves the rows, currentDir and
    // pickedFile as they were; a new listing leaves no file picked until a
    // row is highlighted.
    void setDir(const QString &path) override;
};
