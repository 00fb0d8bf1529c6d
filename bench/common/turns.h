#pragma once
// Timing several pieces of work side by side: they take turns, one run of
// each per round, so that all of them see the same machine (a busy moment
// slows every one of them, not just whichever ran then).

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

// The median time of each piece of work over the rounds, in milliseconds.
inline std::vector<double> medianMsTakingTurns(int rounds,
                                               const std::vector<std::function<void()>> &work)
{
    std::vector<std::vector<double>> ms(work.size());
    for (int r = 0; r < rounds; ++r) {
        for (size_t w = 0; w < work.size(); ++w) {
            QElapsedTimer t;
            t.start();
            work[w]();
            ms[w].push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::vector<double> medians;
    for (std::vector<double> &m : ms) {
        std::sort(m.begin(), m.end());
        medians.push_back(m[m.size() / 2]);
    }
    return medians;
}

} // namespace bench
