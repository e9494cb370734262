#pragma once

#include <benchmark/benchmark.h>

// Every benchmark reports how its cost compares with the audio it processed. Rate counters are
// divided by the run's CPU time, so the figures hold on a machine busy with other work.
namespace RealTimeCounters
{
// xRealTime: seconds of audio per CPU second. cpuPerAudioSecond: CPU seconds per second of audio.
inline void report (benchmark::State& state, double audioSecondsPerIteration)
{
    const auto audioSeconds = (double) state.iterations() * audioSecondsPerIteration;
    state.counters["xRealTime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["cpuPerAudioSecond"] = benchmark::Counter (audioSeconds,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace RealTimeCounters
