#pragma once
// Installing a gzip'd tar archive (a skin from the memory card, or an update
// of the player) into a folder.
//
// An archive is outside input, and an update replaces the programs the player
// runs next, so nothing is unpacked blindly:
//   1. the archive is copied into a private work folder inside the target, so
//      that the bytes checked are the bytes unpacked;
//   2. its members are read and every member is checked: plain files,
//      folders and links only; no absolute names, no ".." components, no link
//      that leads outside the folder once the archive is in place (the links
//      already installed there included), nothing written through a link, and
//      no more data or members than the install allows and the folder has room
//      for;
//   3. it is unpacked into a staging folder next to the copy, and the unpacked
//      tree is checked again as it really is on disk;
//   4. only then is the tree moved into place, file by file with rename();
//      files it replaces are kept aside until every move succeeded, and put
//      back if one fails.
// A refused or failed install leaves the installed files as they were.

#include "dialogs/archivereader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace archive {

using archivefile::Member;

// The name rules of the two installs: the last characters of the file name,
// compared upper-cased.
inline constexpr const char *SkinSuffix = "TGZ";
inline constexpr const char *UpdateSuffix = "TUNEDECK.TGZ";
bool hasSuffix(const QString &fileName, const char *suffix);
inline bool isSkinArchive(const QString &fileName) { return hasSuffix(fileName, SkinSuffix); }
inline bool isUpdateArchive(const QString &fileName) { return hasSuffix(fileName, UpdateSuffix); }

// Why these members must not be unpacked into a folder; empty when they may.
// installedLinks are the symbolic links already in the folder (name relative
// to the folder -> target): a link of the archive must stay inside the folder
// through them, and an installed link that stays inside must still do so with
// the archive in place.
QString refusal(const QList<Member> &members,
                const QHash<QByteArray, QByteArray> &installedLinks = QHash<QByteArray, QByteArray>());

// The most an install takes. The folder's free space lowers both further.
struct Limits
{
    qint64 maxBytes;   // data of all files together
    int maxMembers;
};
// A skin is a folder of a few dozen pictures; an update the player's
// programs, its skins and its texts.
inline constexpr Limits SkinLimits{64LL << 20, 4096};
inline constexpr Limits UpdateLimits{256LL << 20, 16384};

// Told how many members are unpacked out of how many; called on the thread
// that runs install().
using Progress = std::function<void(int done, int total)>;

struct Result
{
    bool ok = false;
    QString reason;   // why it was refused or failed; empty on success
    // A failed install could not put back everything it had changed; what it
    // replaced stays in its work folder, which the reason names.
    bool incomplete = false;
};

// Unpacks the archive into targetDir as described above. It takes a while
// and touches only the files named here, so it may run on any thread. The
// reason is one line.
Result install(const QString &archivePath, const QString &targetDir, const Limits &limits = UpdateLimits,
               const Progress &progress = Progress());

// Why an unpacked tree on disk must not be placed; empty when it may (step 3).
// It also takes set-user-id and set-group-id bits away and makes every
// folder of the tree usable by its owner, so that it can be removed.
QString unpackedRefusal(const QString &dir);

// The placing step on its own (step 4), for a staging tree already checked:
// moves every entry of stagingDir to the same place below targetDir, keeping
// replaced files in backupDir until all moved, and undoing every move when one
// fails. Refuses, before moving anything, to put a file where a folder is or a
// folder where a file or a link is.
Result placeTree(const QString &stagingDir, const QString &targetDir, const QString &backupDir);

} // namespace archive
