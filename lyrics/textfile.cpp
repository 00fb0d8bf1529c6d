#include "lyrics/textfile.h"

#include "platform/nativepath.h"

#include "settings/keys.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {

namespace {

bool isSmallRegular(const struct stat &st, qint64 limit)
{
    return S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= limit;
}

} // namespace

bool read(const QString &path, QByteArray *bytes, qint64 limit)
{
    bytes->clear();
    const QByteArray name = nativepath::toBytes(path);   // a GBK-named file too
    // Looked at before opening, so that a device is never opened at all
    // (opening some has effects of its own); looked at again on the open
    // descriptor, since the name may have been replaced in between.
    struct stat st;
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0 || !isSmallRegular(st, limit))
        return false;
    // O_NONBLOCK: a FIFO put there meanwhile opens at once instead of
    // waiting for a writer (and is then refused below).
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray out;
    bool ok = ::fstat(fd, &st) == 0 && isSmallRegular(st, limit);
    if (ok) {
        // One byte more than allowed tells a file that grew past the limit
        // since it was looked at.
        out.resize(qsizetype(st.st_size) + 1);
        qsizetype got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += n;
            if (got == out.size() && got <= limit)
                out.resize(qMin<qsizetype>(limit + 1, out.size() * 2));
        }
        ok = ok && got <= limit;
        out.resize(got);
    }
    ::close(fd);
    if (!ok)
        return false;
    *bytes = out;
    return true;
}

textdecode::Fallback userFallback()
{
    // Only read: a store that gains its group is written back, and the
    // read-me page writes nothing.
    Config options(Keys::MainName, Config::AppSetting);
    const bool big5 = options.hasGroup(Keys::OptionGroup)
                      && (options.setGroup(Keys::OptionGroup), readKey(options, Keys::Textcodec));
    return big5 ? textdecode::Fallback::Big5 : textdecode::Fallback::Gb18030;
}

} // namespace textfile
