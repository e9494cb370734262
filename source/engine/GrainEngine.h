#pragma once

#include "engine/GrainKernels.h"
#include "engine/GrainMemory.h"
#include "engine/GrainVoices.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// Per-sample grain controls, already smoothed.
struct GrainSettings
{
    float sizeMs = 100.0f;
    float density = 20.0f;    // grains per second
    float spray = 0.25f;      // 0..1
    float fall = 0.0f;        // -1..1, two octaves down to two octaves up
    float reverse = 0.15f;    // probability that a grain plays backwards
    float pitchSpread = 0.0f; // semitones either way, drawn per grain
    // Bit n set: n semitones from the unshifted pitch (in every octave, both ways) is a note a
    // grain's shift snaps to. 0: no snapping.
    unsigned scaleNotes = 0;
    // Samples between grains started on the tempo grid; 0: density sets the rate.
    double syncStep = 0.0;
};

// One voice as the scheduler and tests see it.
struct Grain
{
    double position = 0.0;  // read position in write-head coordinates, fractional
    double increment = 1.0; // read-position advance per output sample, at least 0.001
    bool reversed = false;
    double age = 0.0;    // output samples played so far
    double length = 1.0; // duration in output samples, at least 2
    float gainL = 0.7071f;
    float gainR = 0.7071f;
};

// The memory, the fixed pool of grains, their scheduler and renderer.
class GrainEngine
{
public:
    // The pool's capacity: a grain that finds it full is not started.
    static constexpr int maxGrains = GrainVoices::capacity;

    GrainEngine();

    // Sizes the memory (only when length or channels changed) and clears everything.
    void prepare (double sampleRate, int memoryLength, int memoryChannels);

    // Memory reset: clears the recording, discards all grains, makes the next grain due at once.
    void clear() noexcept;

    // Fixes the grain random sequence, for reproducible output. By default it is seeded randomly.
    void setRandomSeed (int64_t seed) noexcept { random.setSeed (seed); }

    // Once per sample, before rendering: counts down and starts a grain when one is due.
    void schedule (const GrainSettings& settings, int processedChannels) noexcept;

    // Grain sync: the next grain is due samplesToStep samples from the sample about to be
    // scheduled (0: on it), whatever the countdown said.
    void alignSpawn (double samplesToStep) noexcept { spawnCountdown = samplesToStep + 1.0; }

    // The shift of a grain, in semitones, snapped to the nearest note of scaleNotes.
    static double snapToScale (double semitones, unsigned scaleNotes) noexcept;

    // Rendering a stretch at once. After schedule() for the first sample of a stretch: how many
    // samples, at most wanted, can be rendered together. No grain is due after the first
    // sample (unless grainsMayStartWithin), and in a stretch of 2 or more every grain reads only
    // cells recorded before it. 1 when that cannot be had: a single sample reads before it is
    // recorded anyway.
    int blockLength (int wanted, bool grainsMayStartWithin = false) noexcept;

    // After blockLength (wanted, true), before renderBlock: schedules samples from..to - 1
    // (from 1 on, in order, each once) of the stretch of stretchLength samples, all with
    // settings, and starts the grains due in them where they are due. recordedBefore: frames
    // the stretch records before `from`; recording: whether these samples record one each.
    // Returns the stretch's length, shortened to the sample a grain is due on when that grain
    // can neither read only cells recorded before the stretch nor wait (renderDeferred): the
    // next stretch starts there, with the grain not yet drawn, and that sample not yet scheduled.
    int startDueGrains (int from, int to, int stretchLength, const GrainSettings& settings, int processedChannels,
                        int recordedBefore, bool recording) noexcept;

    // Renders numSamples (a blockLength) grain by grain into sumL and sumR (overwritten, with
    // GrainKernels::padding writable floats after them), runs the scheduling of the samples
    // after the first that startDueGrains did not, in which no grain is due, and retires the
    // grains that finished.
    // Recording stays per sample, after this. Grains that wait are left to renderDeferred.
    void renderBlock (int numSamples, float* sumL, float* sumR) noexcept;

    // Grains started within a stretch that read cells the stretch records before they start
    // wait: after renderBlock, and once the stretch is recorded up to getDeferredStart (k),
    // renderDeferred (k) adds grain k into the same sumL and sumR, in order. The last one ends
    // the stretch as renderBlock does when none waits.
    int getDeferredCount() const noexcept { return deferredCount; }
    int getDeferredStart (int k) const noexcept { return startsAt[(size_t) deferred[(size_t) k]]; }
    void renderDeferred (int k, float* sumL, float* sumR) noexcept;

    // Once per sample and processed channel, after renderBlock.
    void record (int channel, float value, float keep) noexcept { memory.record (channel, value, keep); }
    // A stretch of frames at once (GrainMemory::recordFrames); the write head moves past them.
    void recordFrames (const float* left, const float* right, const float* keep, int count) noexcept
    {
        memory.recordFrames (left, right, keep, count);
    }
    void advanceWriteHead() noexcept { memory.advance(); }
    // After a stretch: the memory's outline takes in the count cells just recorded.
    void updatePeaks (int count) noexcept { memory.updatePeaks (count); }

    int getGrainCount() const noexcept { return voices.count; }
    Grain getGrain (int index) const noexcept;
    double getSpawnCountdown() const noexcept { return spawnCountdown; }
    const GrainMemory& getMemory() const noexcept { return memory; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Places a grain directly, bypassing the scheduler (tests and tools). Ignored when the pool is full.
    void addGrain (const Grain& grain) noexcept;

    // Renders with another of GrainKernels::available() than the best (tests, benchmarks).
    void useKernel (GrainKernels::RenderRun kernel) noexcept { renderRun = kernel; }

private:
    int remainingSamples (size_t grain) const noexcept;
    void retireFinished() noexcept;
    void countDown (int samples) noexcept;
    void scheduleAhead (int samples) noexcept;
    void startDueGrain (const GrainSettings& settings, int processedChannels, int headAdvance) noexcept;
    // headAdvance: frames recorded since the write head last moved (grains starting within a stretch).
    void startGrain (const GrainSettings& settings, int processedChannels, int headAdvance) noexcept;
    bool readsOnly (size_t grain, int count, double newest, double oldest) const noexcept;
    bool anyFinishesBefore (int due) const noexcept;
    void renderGrain (size_t grain, float* sumL, float* sumR) noexcept;
    void finishStretch() noexcept;

    GrainMemory memory;
    GrainVoices voices;
    double spawnCountdown = 0.0;
    double sampleRate = 44100.0;
    juce::Random random;
    GrainKernels::RenderRun renderRun;
    std::array<int, GrainVoices::capacity> renderOrder {};
    bool renderOrderValid = false;
    // The sample of the current stretch each grain starts on: 0 but for grains started within it.
    std::array<int, GrainVoices::capacity> startsAt {};
    int firstStartedWithin = maxGrains;
    // Samples after the stretch's first that startDueGrains has scheduled.
    int scheduledAhead = 0;
    // Grains waiting to be rendered (renderDeferred), in the order they started.
    static constexpr int maxDeferred = 16;
    std::array<int, maxDeferred> deferred {};
    int deferredCount = 0;
    std::array<bool, GrainVoices::capacity> waits {};
    // The stretch being rendered.
    int stretchSamples = 0;
    bool anyFinished = false;
    GrainKernels::RenderRun stretchRender = nullptr;
};
