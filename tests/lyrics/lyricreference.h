/*
 * Turns decoded LRC text into a time-ordered list and finds the current entry and its shift for a
 * given moment, with all state in public members. load() strips the tags of each line and holds
 * the timed lines back until the whole text is read, then sends them through insertSplit() and
 * insert() into the list. seek() works on that list and leaves its answer in two members. load()
 * adds to the list and the tags instead of clearing them, so a fresh start needs a fresh object.
 */
#pragma once
// The lyric rules in their plainest form, for comparison with the widget:
// every line is inserted at its place by a walk from the front, and the
// current line is found by a walk from the front. Quadratic, but obviously
// right; the widget must give exactly the same list, index and shift.

#include "lyrics/lyricparser.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

struct LyricReference
{
    LyricList list;
    LyricTags tags;
    int current = 0;
    double offset = 0.0;

    void insert(double time, const QString &text)
    {
        // Entries with an equal time are passed over, so ties keep the order of insertion: 5 put
        // into 0, 5, 9 lands at index 2.
        qsizetype i = 0;
        while (i < list.size() && !(list.at(i).time > time))
            ++i;
        list.insert(i, {time, text});
    }

    void insertSplit(double time, const QString &text, int limit)
    {
        const bool wide = text.isEmpty() || text.at(0).unicode() > 255;
        // The first character alone decides the width. With limit 10 a wide text splits from 10
        // characters and a narrow one from 20. A limit of -1 wraps to a huge unsigned value, so
        // nothing is split.
        const unsigned threshold = wide ? unsigned(limit) : unsigned(limit) * 2u;
        if (unsigned(text.size()) < threshold) {
            insert(time, text);
            return;
        }
        const qsizetype half = text.size() / 2;
        insert(time, text.left(half));
        insert(time, text.mid(half, 30));
    }

    void load(const QString &text, int limit)
    {
        insert(0.0, QString());
        // The lines wait for the file's last offset tag.
        QList<QPair<double, QString>> lines;
        qint64 offsetMs = 0;
        for (const QString &raw : text.split(QLatin1Char('\n'))) {
            QString line = raw.trimmed();
            if (line.isEmpty())
                continue;
            QList<double> times;
            while (line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(']'))) {
                const qsizetype close = line.indexOf(QLatin1Char(']'));
                const QString tag = line.mid(1, close - 1);
                line.remove(0, close + 1);
                // The empty brackets are already cut off here, so whatever follows them, even a
                // time tag, stays as text.
                if (tag.isEmpty())
                    break;
                const QStringList parts = tag.split(QLatin1Char(':'));
                const QString key = parts.value(0);
                const QString value = parts.value(1);
                if (key == "ti") {
                    tags.title = value;
                } else if (key == "ar") {
                    tags.artist = value;
                } else if (key == "al") {
                    tags.album = value;
                } else if (key == "by") {
                    tags.author = value;
                } else if (key == "offset"
                           && QRegularExpression("^[+-]?[0-9]{1,15}$").match(value.trimmed()).hasMatch()) {
                    offsetMs = value.trimmed().toLongLong();
                } else {
                    bool ok1 = false;
                    bool ok2 = false;
                    const int minutes = key.toInt(&ok1, 10);
                    const double seconds = value.toDouble(&ok2);
                    if (ok1 && ok2 && std::isfinite(seconds))
                        times.append(minutes * 60.0 + seconds);
                }
            }
            for (double time : times)
                lines.append({time, line});
        }
        for (const auto &[time, line] : lines) {
            double shifted = offsetMs ? time - offsetMs / 1000.0 : time;
            // Only lines that began at or after zero are held at zero: with an offset of 2000, 1
            // becomes 0 but -60 becomes -62.
            if (time >= 0.0 && shifted < 0.0)
                shifted = 0.0;   // not before the start of the song
            insertSplit(shifted, line, limit);
        }
        insert(lyric::EndTime, QString());
    }

    void seek(double now, int lineHeight)
    {
        if (list.isEmpty())
            return;
        int count = 0;
        while (count < list.size() && list.at(count).time <= now)
            ++count;
        current = std::max(count - 1, 0);
        offset = 0.0;
        if (current + 1 < list.size()) {
            const double span = list.at(current + 1).time - list.at(current).time;
            if (span > 0.0) {
                offset = (-lineHeight / span) * (now - list.at(current).time);
                // NaN has to be caught first, since clamp would pass it through.
                offset = std::isnan(offset) ? 0.0 : std::clamp(offset, -1.0e6, 1.0e6);
            }
        }
    }
};
