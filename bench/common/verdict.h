#pragma once
// The closing lines of a benchmark: each figure beside its limit and its
// verdict, and an exit status that is non-zero when any figure missed, so
// that tools/bench.sh can tell a miss from a hit.
//
//   bench::Verdict verdict;
//   verdict.atMost("setDir of 10,000 files", ms, 50, "ms");
//   verdict.atLeast("QSettings / Config", ratio, 5, "x");
//   return verdict.exitCode();

#include <cstdio>

namespace bench {

class Verdict
{
public:
    // A figure that must not exceed its limit (a time, a ratio to a floor).
    bool atMost(const char *what, double figure, double limit, const char *unit = "")
    {
        return report(what, figure, "<=", limit, unit, figure <= limit);
    }
    // A figure that must reach its limit (a speed-up).
    bool atLeast(const char *what, double figure, double limit, const char *unit = "")
    {
        return report(what, figure, ">=", limit, unit, figure >= limit);
    }
    int exitCode() const { return m_missed ? 1 : 0; }

private:
    static int decimals(double v) { return v >= 100 || v <= -100 ? 0 : v >= 10 || v <= -10 ? 1 : 2; }
    bool report(const char *what, double figure, const char *relation, double limit,
                const char *unit, bool met)
    {
        const char *space = *unit ? " " : "";
        std::printf("%s: %.*f%s%s (limit %s %g%s%s) %s\n", what, decimals(figure), figure, space,
                    unit, relation, limit, space, unit, met ? "PASS" : "FAIL");
        std::fflush(stdout);
        m_missed += !met;
        return met;
    }

    int m_missed = 0;
};

} // namespace bench
