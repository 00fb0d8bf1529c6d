#pragma once
// One folder's entries as the play list and the file browser show them.

#include <QString>
#include <QStringList>

struct FolderListing
{
    QString canonicalPath;   // the folder with links and ".." resolved
    QStringList folders;     // sub-folders (without "." and ".."), when asked for
    QStringList files;       // regular files and links to them that match
    // Names and paths hold each name's exact bytes: nativepath::toBytes of
    // folder + "/" + name opens the file, whatever its encoding.
};

// Lists the folder at path (an empty path is the working directory): the
// regular files matching one of the ";"-separated wildcard patterns and,
// when withFolders is set, every sub-folder whatever the patterns. Hidden
// entries are included; devices, sockets, pipes and dangling links are not.
// Both lists come sorted with sortNamesIgnoringCase. Returns false, leaving
// *out as it was, when the folder cannot be read.
bool listFolder(const QString &path, const QString &patterns, bool withFolders,
                FolderListing *out);

// Names compared after conversion to lower case; names that are equal that
// way ("A.mp3", "a.mp3") are ordered by their exact text, so a listing never
// changes order between two runs.
void sortNamesIgnoringCase(QStringList *names);

// folder + "/" + name, without doubling the slash of the root folder.
QString joinPath(const QString &folder, const QString &name);
