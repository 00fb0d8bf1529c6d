#pragma once
// Resuming where the user was: the folder, the item (by its path) and the
// position in seconds are kept in the settings file, and the first play of
// that item after the program starts begins a little before that position.
//
// The rules are plain functions that tests feed directly (startSecond,
// arguments); ResumeTracker follows the item being played and writes the
// place at the moments the window tells it and every 10 s while it plays.

#include "engine/engineargs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Engine;
class MyPlayList;
class QTimer;

namespace resume {

// Where the user was. An empty item is no place.
struct Place
{
    QString folder;     // canonical folder of the play list
    QString item;       // full path of the item
    int position = 0;   // seconds
    int length = 0;     // seconds, 0 when the player never said
    bool operator==(const Place &o) const
    {
        return folder == o.folder && item == o.item && position == o.position
               && length == o.length;
    }
    bool operator!=(const Place &o) const { return !(*this == o); }
};

// The play begins this much before the remembered second, so that the user
// hears where they were.
inline constexpr int LeadSeconds = 2;
// How often the place is written while an item plays.
inline constexpr int SaveIntervalMs = 10000;

// The place in the settings file; a missing group is no place.
Place load();
// Written through the settings store (a new file renamed over the old one).
void save(const Place &place);

// The second the play of path begins at: the remembered position less the
// lead when path is the remembered item, it still exists, the offer is
// still open (nothing else was played since the start) and the route can
// begin anywhere; 0 otherwise. A play-list file is never resumed: the
// remembered second belongs to one of its items, not to the list.
int startSecond(const Place &remembered, bool offerOpen, const QString &path, bool exists,
                Route route);

// The player's options for that start: "-ss N", or nothing for second 0.
QStringList arguments(int second);

// Lists the place's folder in the play list and returns the row of its
// item; a folder that cannot be listed (or no place) lists fallback
// instead, and a missing item gives -1.
int listFolder(MyPlayList *list, const Place &place, const QString &fallback);

} // namespace resume

class ResumeTracker : public QObject
{
    Q_OBJECT

public:
    // audioPosition gives the seconds the window counts for an audio item;
    // a video's position is asked of its player.
    ResumeTracker(Engine *engine, std::function<int()> audioPosition, QObject *parent = nullptr);

    // The remembered place (resume::load()); with "Resume" off nothing is
    // offered.
    void setPlace(const resume::Place &remembered, bool enabled);
    // The place offered at start: the first play of its item resumes.
    bool offerOpen() const { return m_offerOpen; }
    // The second the offered item resumes at, and its length while the
    // offer is open and path is that item and resumes (0 otherwise).
    int offeredStart() const { return qMax(0, m_offered.position - resume::LeadSeconds); }
    int offeredLength(const QString &path) const;

    // A play of path begins (before the engine starts it). Every play closes
    // the offer: another item chosen first starts from the beginning, and
    // so does the remembered one played again later in the same run.
    void beginItem(const QString &path, const QString &folder);
    // The second the current play begins at (0 unless it resumes).
    int startedAt() const { return m_startedAt; }
    // The engine's argument source.
    QStringList argumentsFor(Route route, const QString &path);
    // With "loop" on, the player would go back to "-ss" at every repeat,
    // so a repeated item is resumed by an absolute seek after its start.
    bool seeksAfterStart() const { return m_seekAfterStart; }

    // The current position of the item, taken while it is followed.
    void capture();
    // Playback ended (stop, end, quit): the position as it was is kept.
    void endItem();
    // Writes the place when it changed since the last write and "Resume"
    // is on.
    void save();

    const resume::Place &current() const { return m_current; }

private:
    void tick();

    Engine *m_engine;
    std::function<int()> m_audioPosition;
    QTimer *m_saveTimer;
    QTimer *m_askTimer;   // asks a video's player where it is
    resume::Place m_offered;
    resume::Place m_current;
    resume::Place m_saved;
    bool m_offerOpen = false;
    bool m_following = false;
    bool m_video = false;
    bool m_pendingStartOpen = false;   // this start may still resume
    QString m_pendingPath;
    int m_startedAt = 0;
    bool m_seekAfterStart = false;
};
