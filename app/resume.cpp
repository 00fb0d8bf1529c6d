#include "app/resume.h"

#include "engine/engine.h"
#include "files/myplaylist.h"
#include "platform/nativepath.h"
#include "settings/keys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace resume {

namespace {

// The group of the remembered place, beside "OPTION" in the same file.
class ResumeConfig : public Config
{
public:
    ResumeConfig() : Config(Keys::MainName, Config::AppSetting) { setGroup(Keys::ResumeGroup); }
};

// A path whose name bytes are not UTF-8 (a GBK name from an old card)
// cannot stand in the settings file as text: it is kept percent-encoded
// behind a marker, every other path as it reads.
const QString bytesMarker = QStringLiteral("bytes:");

QString storedPath(const QString &path)
{
    if (!nativepath::hasRawBytes(path))
        return path;
    return bytesMarker + QString::fromLatin1(nativepath::toBytes(path).toPercentEncoding("/"));
}

QString pathFromStored(const QString &stored)
{
    if (!stored.startsWith(bytesMarker))
        return stored;
    return nativepath::fromBytes(QByteArray::fromPercentEncoding(stored.mid(bytesMarker.size()).toLatin1()));
}

} // namespace

Place load()
{
    const ResumeConfig store;
    Place p;
    p.folder = pathFromStored(readKey(store, Keys::ResumeFolder));
    p.item = pathFromStored(readKey(store, Keys::ResumeItem));
    p.position = qMax(0, readKey(store, Keys::ResumePosition));
    p.length = qMax(0, readKey(store, Keys::ResumeLength));
    return p;
}

void save(const Place &place)
{
    ResumeConfig store;
    writeKey(store, Keys::ResumeFolder, storedPath(place.folder));
    writeKey(store, Keys::ResumeItem, storedPath(place.item));
    writeKey(store, Keys::ResumePosition, place.position);
    writeKey(store, Keys::ResumeLength, place.length);
}

int startSecond(const Place &remembered, bool offerOpen, const QString &path, bool exists,
                Route route)
{
    if (!offerOpen || remembered.item.isEmpty() || path != remembered.item || !exists)
        return 0;
    if (route == Route::Xmms || pathTail(path) == QLatin1String("PLS"))
        return 0;
    return qMax(0, remembered.position - LeadSeconds);
}

QStringList arguments(int second)
{
    if (second <= 0)
        return {};
    return {QStringLiteral("-ss"), QString::number(second)};
}

int listFolder(MyPlayList *list, const Place &place, const QString &fallback)
{
    if (!place.item.isEmpty() && nativepath::isDir(place.folder)) {
        list->setDir(place.folder);
        if (list->currentDir == nativepath::canonical(place.folder)) {
            const QFileInfo item(place.item);
            if (item.absolutePath() != place.folder || !nativepath::exists(place.item))
                return -1;
            return int(list->entries.indexOf(item.fileName()));
        }
    }
    list->setDir(fallback);
    return -1;
}

} // namespace resume

ResumeTracker::ResumeTracker(Engine *engine, std::function<int()> audioPosition, QObject *parent)
    : QObject(parent), m_engine(engine), m_audioPosition(std::move(audioPosition))
{
    m_saveTimer = new QTimer(this);
    m_saveTimer->setInterval(resume::SaveIntervalMs);
    connect(m_saveTimer, &QTimer::timeout, this, &ResumeTracker::tick);
    m_askTimer = new QTimer(this);
    m_askTimer->setInterval(1000);
    connect(m_askTimer, &QTimer::timeout, this, [this] {
        // The window counts no time while a video plays, so its player is
        // asked; "pausing_keep_force" keeps a paused video paused.
        if (m_engine->isRunning())
            m_engine->send(QStringLiteral("pausing_keep_force get_time_pos"));
    });
    // The quit path writes the place itself; a desktop that closes the
    // window ends the event loop without it.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            endItem();
            save();
        });
    }
}

void ResumeTracker::setPlace(const resume::Place &remembered, bool enabled)
{
    m_saved = remembered;
    m_offerOpen = enabled && !m_saved.item.isEmpty();
    m_offered = m_offerOpen ? m_saved : resume::Place();
}

int ResumeTracker::offeredLength(const QString &path) const
{
    // The audio route stands for any that can begin anywhere.
    const bool resumes = resume::startSecond(m_offered, m_offerOpen, path, true, Route::Audio) > 0;
    return resumes ? m_offered.length : 0;
}

void ResumeTracker::beginItem(const QString &path, const QString &folder)
{
    m_pendingStartOpen = m_offerOpen;
    m_pendingPath = path;
    m_offerOpen = false;
    m_startedAt = 0;
    m_seekAfterStart = false;
    m_video = false;
    m_current = resume::Place{folder, path, 0, 0};
    m_following = true;
    m_saveTimer->start();
    m_askTimer->stop();
    // The new item is written as soon as the start is done, so that a power
    // cut in its first seconds comes back to it; not from inside the start,
    // whose own settings store is still open and would write over it.
    QTimer::singleShot(0, this, &ResumeTracker::tick);
}

QStringList ResumeTracker::argumentsFor(Route route, const QString &path)
{
    const bool open = m_pendingStartOpen && path == m_pendingPath;
    m_pendingStartOpen = false;
    if (path != m_pendingPath)
        return {};
    m_video = route == Route::Video;
    if (m_video)
        m_askTimer->start();
    m_startedAt = resume::startSecond(m_offered, open, path, nativepath::exists(path), route);
    m_current.position = m_startedAt;
    if (m_startedAt > 0)
        m_current.length = m_offered.length;
    {
        const OptionConfig options;
        m_seekAfterStart = m_startedAt > 0 && readKey(options, Keys::Loop);
    }
    return m_seekAfterStart ? QStringList() : resume::arguments(m_startedAt);
}

void ResumeTracker::capture()
{
    if (!m_following)
        return;
    const int position = m_video ? m_engine->timePosition() : m_audioPosition();
    // A video's player that has not answered yet is where it began.
    if (position >= 0)
        m_current.position = position;
    if (m_engine->getLength() > 0)
        m_current.length = m_engine->getLength();
}

void ResumeTracker::endItem()
{
    capture();
    m_following = false;
    m_saveTimer->stop();
    m_askTimer->stop();
}

void ResumeTracker::save()
{
    if (m_current.item.isEmpty() || m_current == m_saved)
        return;
    {
        const OptionConfig options;
        if (!readKey(options, Keys::Resume))
            return;
    }
    resume::save(m_current);
    m_saved = m_current;
}

void ResumeTracker::tick()
{
    capture();
    save();
}
