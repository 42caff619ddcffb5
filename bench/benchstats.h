#pragma once
// Figures of repeated timings, as the benches print them.

#include <algorithm>
#include <cstdio>
#include <vector>

// Prints "<name>_min", "<name>_median" and "<name>_p90" of the timings.
inline void printStats(const char* name, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t p90 = std::min(v.size() - 1, size_t(double(v.size()) * 0.9));
    std::printf("%s_min=%.3f\n%s_median=%.3f\n%s_p90=%.3f\n", name, v.front(), name, v[v.size() / 2], name, v[p90]);
}
