#include "files/titlereader.h"

#include "files/folderlisting.h"
#include "files/songtags.h"
#include "platform/nativepath.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace {

// A batch goes to the owner once it holds this many titles or has waited
// this long, whichever comes first: few enough events for the owner, and
// rows that fill in steadily.
constexpr int BatchTitles = 64;
constexpr qint64 BatchMs = 40;

} // namespace

struct TitleReader::Job
{
    QString folder;
    QStringList names;
    std::atomic<bool> cancelled{false};
};

TitleReader::TitleReader(QObject *parent)
    : QObject(parent)
{
    // One reader thread: the card is read one file after another, and a
    // stopped job ends at its next file, before the next job begins.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(5000);
}

TitleReader::~TitleReader()
{
    stop();
    m_pool.waitForDone();
}

void TitleReader::stop()
{
    if (m_job)
        m_job->cancelled = true;
    m_job.reset();
}

void TitleReader::wait()
{
    m_pool.waitForDone();
}

void TitleReader::start(const QString &folder, const QStringList &names)
{
    stop();
    auto job = std::make_shared<Job>();
    job->folder = folder;
    job->names = names;
    m_job = job;
    m_pool.start([this, job] {
        QList<Title> batch;
        QElapsedTimer sinceSent;
        sinceSent.start();
        for (int row = 0; row < job->names.size(); ++row) {
            if (job->cancelled)
                return;
            const QByteArray path = nativepath::toBytes(joinPath(job->folder, job->names.at(row)));
            const songtags::Tags tags = songtags::read(path, false);
            if (!tags.title.isEmpty())
                batch.append({row, songtags::displayName(tags), tags.artist, tags.title});
            if (batch.size() >= BatchTitles || (!batch.isEmpty() && sinceSent.elapsed() >= BatchMs)) {
                deliver(job, batch, false);
                batch.clear();
                sinceSent.restart();
            }
        }
        deliver(job, batch, true);
    });
}

void TitleReader::deliver(const std::shared_ptr<Job> &job, const QList<Title> &titles, bool last)
{
    // Runs on the reader thread; the owner's thread checks, when the batch
    // arrives, that its listing is still the one shown. The reader lives
    // until its thread is idle, so the queued call has its object.
    QMetaObject::invokeMethod(this, [this, job, titles, last] {
        if (job != m_job || job->cancelled)
            return;
        if (!titles.isEmpty())
            emit titlesRead(titles);
        if (last) {
            m_job.reset();
            emit finished();
        }
    }, Qt::QueuedConnection);
}
