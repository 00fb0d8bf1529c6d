#pragma once
// Files that are no text file, put where the program reads a text file
// whole: a FIFO (a blocking open or read never ends), a link to /dev/zero
// (a read to the end never ends, the memory runs out) and a file far
// larger than any lyric or notes file.

#include "common/testutil.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostilefiles {

enum class Kind { Fifo, DevZero, Oversized };

inline const char *name(Kind kind)
{
    switch (kind) {
    case Kind::Fifo: return "a FIFO";
    case Kind::DevZero: return "a link to /dev/zero";
    case Kind::Oversized: return "an oversized file";
    }
    return "";
}

// Puts the file at the path; false when that failed. The oversized file is
// text that would read right (timed lines), only too much of it.
inline bool make(Kind kind, const QString &path)
{
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(native.constData(), 0600) == 0;
    case Kind::DevZero:
        return ::symlink("/dev/zero", native.constData()) == 0;
    case Kind::Oversized: {
        const QByteArray line = "[00:01.00]a line of a file far too large\n";
        return testutil::writeFile(path, line.repeated(5 * 1024 * 1024 / line.size()));
    }
    }
    return false;
}

// The rows of a data function: a column "kind" (an int) with each kind.
inline void addRows()
{
    QTest::addColumn<int>("kind");
    for (Kind kind : {Kind::Fifo, Kind::DevZero, Kind::Oversized})
        QTest::newRow(name(kind)) << int(kind);
}

// Keeps a test from hanging on a FIFO: if the test has not finished within
// the time, the FIFO is opened for writing and closed again, which ends a
// reader's blocking open and gives it an end of file. elapsed() then tells
// the test that it was needed.
class Watchdog
{
public:
    explicit Watchdog(const QString &fifo, std::chrono::seconds limit = std::chrono::seconds(20))
        : m_path(QFile::encodeName(fifo)),
          m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_done.wait_for(lock, limit, [this] { return m_stop; }))
                  return;
              m_fired = true;
              // Until the reader is gone: each open lets one blocked open go.
              while (!m_stop) {
                  const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      ::close(fd);
                  m_done.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; });
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    bool fired() const { return m_fired; }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

} // namespace hostilefiles
