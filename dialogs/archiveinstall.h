#pragma once
// Installing a gzip'd tar archive (a skin from the memory card, or an update
// of the player) into a folder.
//
// An archive is outside input, and an update replaces the programs the player
// runs next, so nothing is unpacked blindly:
//   1. the archive is copied into a private work folder inside the target, so
//      that the bytes checked are the bytes unpacked;
//   2. its member list is read ("tar --list --verbose") and every member is
//      checked: plain files, folders and links only; no absolute names, no
//      ".." components, no links that lead outside the folder, nothing written
//      through a link;
//   3. it is unpacked into a staging folder next to the copy, and the unpacked
//      tree is checked again as it really is on disk;
//   4. only then is the tree moved into place, file by file with rename();
//      files it replaces are kept aside until every move succeeded, and put
//      back if one fails.
// A refused or failed install leaves the installed files as they were.

#include <QByteArray>
#include <QList>
#include <QString>

namespace archive {

// The name rules of the two installs: the last characters of the file name,
// compared upper-cased.
inline constexpr const char *SkinSuffix = "TGZ";
inline constexpr const char *UpdateSuffix = "TUNEDECK.TGZ";
bool hasSuffix(const QString &fileName, const char *suffix);
inline bool isSkinArchive(const QString &fileName) { return hasSuffix(fileName, SkinSuffix); }
inline bool isUpdateArchive(const QString &fileName) { return hasSuffix(fileName, UpdateSuffix); }

// One member of an archive, or one entry of an unpacked tree. The type is the
// first character of tar's verbose listing: '-' file, 'd' folder,
// 'l' symbolic link, 'h' hard link, 'c' and 'b' devices, 'p' fifo,
// 's' socket. Names are raw bytes, relative to the archive's root.
struct Member
{
    char type = '-';
    QByteArray name;
    QByteArray link;   // target of 'l' and 'h'
};

// Reads the output of
//   LC_ALL=C tar --list --verbose --numeric-owner --quoting-style=c
// On a line it cannot read, returns an empty list and sets *error.
QList<Member> parseListing(const QByteArray &listing, QString *error);

// Why these members must not be unpacked into a folder; empty when they may.
QString refusal(const QList<Member> &members);

struct Result
{
    bool ok = false;
    QString reason;   // why it was refused or failed; empty on success
};

// Unpacks the archive into targetDir as described above; the archive program
// is /bin/tar unless tarProgram names another.
Result install(const QString &archivePath, const QString &targetDir,
               const QString &tarProgram = QString());

// The placing step on its own (step 4), for a staging tree already checked:
// moves every entry of stagingDir to the same place below targetDir, keeping
// replaced files in backupDir until all moved, and undoing every move when one
// fails. Refuses, before moving anything, to put a file where a folder is or a
// folder where a file or a link is.
Result placeTree(const QString &stagingDir, const QString &targetDir, const QString &backupDir);

} // namespace archive
