#pragma once
// Reads the titles of a listing's songs from their tags on a thread of its
// own, so a folder of thousands of songs is shown at once and its rows fill
// in as the titles arrive. Results come to the owner's thread in batches;
// a new listing or the reader's end stops the work of the earlier one, and
// nothing of it arrives after that.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

class TitleReader : public QObject
{
    Q_OBJECT

public:
    struct Title
    {
        int row = 0;
        QString title;    // "Artist - Title"
        QString artist;
        QString name;     // the song's title alone
    };

    explicit TitleReader(QObject *parent = nullptr);
    ~TitleReader() override;

    // Starts reading the songs of the folder, the names in row order (with
    // their exact bytes, see nativepath), dropping any earlier reading.
    void start(const QString &folder, const QStringList &names);
    // Drops the reading under way: nothing more of it arrives.
    void stop();
    // Waits until the reading thread is idle (for tests and the end).
    void wait();

signals:
    // Rows whose songs have a title, in row order. Songs without one are
    // left out: their rows keep the file name.
    void titlesRead(const QList<TitleReader::Title> &titles);
    // Every song of the listing has been read.
    void finished();

private:
    struct Job;
    void deliver(const std::shared_ptr<Job> &job, const QList<Title> &titles, bool last);

    QThreadPool m_pool;
    std::shared_ptr<Job> m_job;
};
