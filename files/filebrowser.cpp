/*
 * Reads a folder completely before touching the rows, then rebuilds them as parent link,
 * sub-folders and files, and records the new folder last.
 */
#include "files/filebrowser.h"

#include "files/folderlisting.h"
#include "platform/RES_ICON_Reader.h"

#include <QDir>
#include <QIcon>

namespace {

const char *const FolderIconName = "FMMS_Personal_Folder_S.gif";
const char *const FileIconName = "FMMS_Personal_File_S.gif";

} // namespace

FileBrowser::FileBrowser(const QString &filter, QWidget *parent, const char *name)
    : FolderList(filter, parent, name)
{
    setDir(QString());
}

void FileBrowser::setDir(const QString &path)
{
    FolderListing listing;
    if (!listFolder(path, nameFilter, true, &listing))
        return;

    const RES_ICON_Reader reader;
    const QIcon folderIcon(reader.getIcon(QString::fromLatin1(FolderIconName)));
    const QIcon fileIcon(reader.getIcon(QString::fromLatin1(FileIconName)));

    clear();
    if (!QDir(listing.canonicalPath).isRoot())
        addItem(new QListWidgetItem(folderIcon, QStringLiteral("..")));
    appendRows(listing.folders, folderIcon);
    appendRows(listing.files, fileIcon);
    // Row paths start from currentDir, so it must match the new rows: with /a/b shown, ".." gives
    // /a/b/.., which the next listing resolves to /a.
    finishListing(listing.canonicalPath);
}
