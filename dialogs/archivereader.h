#pragma once
// Reading and unpacking gzip'd tar archives, in the installer's own terms:
// the members an archive holds, and unpacking all of them into a folder.
// This is the one place that knows the archive library (whose own type is
// named "archive", hence a namespace of another name here).

#include <QByteArray>
#include <QString>

#include <functional>

namespace archivefile {

// One member of an archive, or one entry of an unpacked tree. The type is
// '-' file, 'd' folder, 'l' symbolic link, 'h' hard link, 'c' and 'b'
// devices, 'p' fifo, 's' socket, '?' anything else. Names are raw bytes,
// relative to the archive's root.
struct Member
{
    char type = '-';
    QByteArray name;
    QByteArray link;   // target of 'l' and 'h'
    qint64 size = 0;   // bytes of data of a '-' member
};

// Hands every member of the archive at path to visit, in order, without
// unpacking anything; visit returns false to stop early. Returns false with
// *error set when the file is not a gzip'd tar archive or is damaged.
bool readMembers(const QString &path, const std::function<bool(const Member &)> &visit, QString *error);

// Unpacks every member of the archive at path below dir, an existing folder
// given by its full path without links. Names that are absolute, contain
// ".." or lead through a link are refused, owners are not taken over, and
// unpacking stops once more than maxBytes of data were written. done is
// called, on the unpacking thread, with the number of members unpacked so
// far. Returns false with *error set on the first member that fails.
bool extract(const QString &path, const QString &dir, qint64 maxBytes,
             const std::function<void(int membersDone)> &done, QString *error);

} // namespace archivefile
