#include "dialogs/archivereader.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace archivefile {

namespace {

// Reads a card's archive in blocks of this size.
constexpr size_t ReadBlock = 64 * 1024;

struct ReadCloser { void operator()(struct archive *a) const { archive_read_free(a); } };
struct WriteCloser { void operator()(struct archive *a) const { archive_write_free(a); } };
using Reader = std::unique_ptr<struct archive, ReadCloser>;
using Writer = std::unique_ptr<struct archive, WriteCloser>;

QString why(struct archive *a, const char *fallback)
{
    const char *s = archive_error_string(a);
    return QString::fromLocal8Bit(s && *s ? s : fallback);
}

// Only the kind of archive the installs take: tar, gzip'd.
Reader openArchive(const QString &path, QString *error)
{
    Reader a(archive_read_new());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), ReadBlock) != ARCHIVE_OK) {
        *error = why(a.get(), "cannot open the archive");
        return Reader();
    }
    return a;
}

char typeOf(struct archive_entry *e)
{
    if (archive_entry_hardlink(e))
        return 'h';
    switch (archive_entry_filetype(e)) {
    case AE_IFREG:  return '-';
    case AE_IFDIR:  return 'd';
    case AE_IFLNK:  return 'l';
    case AE_IFCHR:  return 'c';
    case AE_IFBLK:  return 'b';
    case AE_IFIFO:  return 'p';
    case AE_IFSOCK: return 's';
    default:        return '?';
    }
}

// A header the library could read, possibly with a warning (a name it could
// not convert is still read as its bytes).
bool headerRead(int status)
{
    return status == ARCHIVE_OK || status == ARCHIVE_WARN;
}

// prefix: empty when the current folder is the one to unpack into, else that
// folder followed by '/', put before every name.
bool unpackAll(struct archive *in, struct archive *out, const QByteArray &prefix, qint64 maxBytes,
               const std::function<void(int)> &done, QString *error)
{
    qint64 written = 0;
    int members = 0;
    for (;;) {
        struct archive_entry *e = nullptr;
        const int status = archive_read_next_header(in, &e);
        if (status == ARCHIVE_EOF)
            return true;
        if (!headerRead(status)) {
            *error = why(in, "damaged archive");
            return false;
        }
        const QByteArray name = archive_entry_pathname(e);
        if (!prefix.isEmpty()) {
            const QByteArray link = archive_entry_hardlink(e);
            if (name.startsWith('/') || link.startsWith('/')) {
                *error = QStringLiteral("cannot unpack \"%1\": absolute name").arg(QString::fromLocal8Bit(name));
                return false;
            }
            archive_entry_set_pathname(e, (prefix + name).constData());
            if (!link.isEmpty())
                archive_entry_set_hardlink(e, (prefix + link).constData());
        }
        if (!headerRead(archive_write_header(out, e))) {
            *error = QStringLiteral("cannot unpack \"%1\": %2").arg(QString::fromLocal8Bit(name), why(out, "refused"));
            return false;
        }
        const void *buf = nullptr;
        size_t len = 0;
        la_int64_t offset = 0;
        int r;
        while ((r = archive_read_data_block(in, &buf, &len, &offset)) == ARCHIVE_OK) {
            written += qint64(len);
            if (written > maxBytes) {
                *error = QStringLiteral("the archive unpacks to more than the %1 bytes it listed").arg(maxBytes);
                return false;
            }
            if (archive_write_data_block(out, buf, len, offset) != ARCHIVE_OK) {
                *error = QStringLiteral("cannot write \"%1\": %2").arg(QString::fromLocal8Bit(name), why(out, "write error"));
                return false;
            }
        }
        if (r != ARCHIVE_EOF) {
            *error = why(in, "damaged archive");
            return false;
        }
        if (!headerRead(archive_write_finish_entry(out))) {
            *error = QStringLiteral("cannot finish \"%1\": %2").arg(QString::fromLocal8Bit(name), why(out, "write error"));
            return false;
        }
        if (done)
            done(++members);
    }
}

} // namespace

bool readMembers(const QString &path, const std::function<bool(const Member &)> &visit, QString *error)
{
    const Reader a = openArchive(path, error);
    if (!a)
        return false;
    for (;;) {
        struct archive_entry *e = nullptr;
        const int status = archive_read_next_header(a.get(), &e);
        if (status == ARCHIVE_EOF)
            return true;
        if (!headerRead(status)) {
            *error = why(a.get(), "damaged archive");
            return false;
        }
        Member m;
        m.type = typeOf(e);
        m.name = archive_entry_pathname(e);
        if (m.type == 'h')
            m.link = archive_entry_hardlink(e);
        else if (m.type == 'l')
            m.link = archive_entry_symlink(e);
        if (m.type == '-')
            m.size = archive_entry_size(e);
        if (!visit(m))
            return true;
    }
}

bool extract(const QString &path, const QString &dir, qint64 maxBytes,
             const std::function<void(int membersDone)> &done, QString *error)
{
    // The library unpacks relative to the current folder. That folder
    // belongs to the whole process (the player is started from it), so the
    // unpacking runs on a thread of its own that stops sharing it before
    // changing into dir. Where the system does not let a thread do that (a
    // container may forbid it), every name gets dir put before it instead,
    // and absolute names are refused here rather than by the library.
    bool ok = false;
    std::thread worker([&] {
        QByteArray prefix;
        int flags = ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;
        if (unshare(CLONE_FS) == 0) {
            if (chdir(QFile::encodeName(dir).constData()) != 0) {
                *error = QStringLiteral("cannot enter the staging folder: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            flags |= ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;
        } else {
            prefix = QFile::encodeName(dir) + '/';
        }
        const Reader in = openArchive(path, error);
        if (!in)
            return;
        Writer out(archive_write_disk_new());
        archive_write_disk_set_options(out.get(), flags);
        ok = unpackAll(in.get(), out.get(), prefix, maxBytes, done, error);
        // Closing sets the modes of the folders, still relative to dir.
        if (archive_write_close(out.get()) != ARCHIVE_OK && ok) {
            *error = why(out.get(), "cannot finish unpacking");
            ok = false;
        }
    });
    worker.join();
    return ok;
}

} // namespace archivefile
