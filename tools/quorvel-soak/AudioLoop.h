#pragma once

#include "AudioThreadWatch.h"
#include "HostScenario.h"
#include "SoakOptions.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

class QuorvelAudioProcessor;

// The host's audio thread: the scenario's work between blocks, then processBlock under the
// watch, then the checks of the block. Stops at the first violation.
class AudioLoop
{
public:
    struct Violation
    {
        juce::String check;  // "allocation", "lock", "output"
        juce::String detail; // what was seen
        juce::String step;   // the scenario's step
        AudioThreadWatch::Counts counts;
    };

    // blocks: stop after that many; none: run until stop().
    AudioLoop (QuorvelAudioProcessor& processor, std::uint32_t seed, std::optional<std::int64_t> blocks, SoakOptions::Fault fault);
    ~AudioLoop();

    void start();
    void stop();
    void join();

    bool finished() const noexcept { return done.load(); }

    std::atomic<std::int64_t> blocksDone { 0 };
    std::atomic<double> audioSeconds { 0.0 };
    std::atomic<std::int64_t> prepares { 0 };
    std::atomic<float> maxMagnitude { 0.0f };

    // Read these after join().
    std::optional<Violation> violation;
    const HostScenario& scenario() const noexcept { return host; }

private:
    void run();
    void plantFault (juce::AudioBuffer<float>& block, bool afterProcessing);

    QuorvelAudioProcessor& processor;
    HostScenario host;
    std::optional<std::int64_t> blockLimit;
    SoakOptions::Fault fault;
    bool faultPlanted = false;

    std::thread thread;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> done { false };
};
