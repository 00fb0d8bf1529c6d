#include "engine/log.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tdlog {

namespace {

QString &path()
{
    static QString p = QStringLiteral("/tmp/log");
    return p;
}

// "/tmp" is writable by everyone: whatever someone else planted at the path
// must not receive our lines. A symbolic link is refused by the open itself;
// a FIFO would block the program (hence O_NONBLOCK) and anything else that
// is not a regular file is left alone. So is a hard link (a second name
// for someone's file, which the open cannot tell from the log) and a file
// that another user made there.
void appendLine(const QByteArray &line)
{
    const int fd = ::open(QFile::encodeName(path()).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1
        && st.st_uid == ::geteuid()) {
        ssize_t n;
        do {
            n = ::write(fd, line.constData(), size_t(line.size()));
        } while (n < 0 && errno == EINTR);
    }
    ::close(fd);
}

} // namespace

void setLogPath(const QString &p)
{
    path() = p;
}

QString logPath()
{
    return path();
}

void write(const QString &message)
{
    const QByteArray line = message.toUtf8() + '\n';
    appendLine(line);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace tdlog
