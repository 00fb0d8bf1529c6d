#pragma once
// The song the lyric benchmarks load: `lines` lines of about forty
// characters, one in ten with two time tags and one in twenty sharing the
// time of the line before. Each line holds "%1" for its number.

#include <QRandomGenerator>
#include <QString>

inline QString lyricSong(int lines, const QString &line)
{
    QRandomGenerator rng(lines);
    QString text = "[ti:Bench]\n[ar:Nobody]\n";
    int centis = 0;
    for (int i = 0; i < lines; ++i) {
        if (rng.bounded(20) != 0)
            centis += 100 + rng.bounded(400);
        const auto tag = [](int c) {
            return QString::asprintf("[%02d:%02d.%02d]", c / 6000, c / 100 % 60, c % 100);
        };
        text += tag(centis);
        if (rng.bounded(10) == 0)
            text += tag(centis + 100000);
        text += line.arg(i) + QLatin1Char('\n');
    }
    return text;
}
