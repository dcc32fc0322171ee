#include "PerformanceStats.h"

void PerformanceStats::update (double blockMs, double sampleRate, int numSamples) noexcept
{
    if (blockMs > peakMs.load())
        peakMs.store (blockMs);

    averageMs.store (keep * averageMs.load() + take * blockMs);

    // Without a valid duration (no rate yet) the load has nothing to relate to and stays put.
    const auto blockDurationMs = sampleRate > 0.0 ? numSamples * 1000.0 / sampleRate : 0.0;

    if (blockDurationMs > 0.0)
        cpuLoadPercent.store (keep * cpuLoadPercent.load() + take * (blockMs / blockDurationMs * 100.0));

    blockCount.fetch_add (1);
}

void PerformanceStats::reset() noexcept
{
    averageMs.store (0.0);
    peakMs.store (0.0);
    cpuLoadPercent.store (0.0);
    blockCount.store (0);
}
