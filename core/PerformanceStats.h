#pragma once

#include <atomic>

/** Timing statistics of the audio thread: updated at the end of every block, shown and, on a
    click, zeroed by the performance overlay. Running averages move by 1 % per block. */
struct PerformanceStats
{
    std::atomic<double> averageMs { 0.0 };        // running average of the processing time per block
    std::atomic<double> peakMs { 0.0 };           // largest block time since the last reset
    std::atomic<double> cpuLoadPercent { 0.0 };   // running average of time / block duration, in percent
    std::atomic<int> blockCount { 0 };            // blocks processed since the last reset

    /** Audio thread: one block took blockMs to process numSamples at sampleRate. */
    void update (double blockMs, double sampleRate, int numSamples) noexcept;

    /** Any thread: back to zero. A block being timed meanwhile may overwrite part of it. */
    void reset() noexcept;

    static constexpr double keep = 0.99;
    static constexpr double take = 0.01;
};
