#pragma once

#include "engine/FeedbackLoop.h"
#include "engine/GrainEngine.h"
#include "engine/LinearSmoother.h"
#include "engine/PeakLimiter.h"

#include <array>
#include <cstdint>

// The engine's controls for one block, already modulated and in their natural units.
struct BlockParameters
{
    float sizeMs = 280.0f;
    float density = 60.0f;
    float spray = 0.5f;
    float regen = 0.58f;
    float blend = 0.38f;
    float levelDb = 0.0f;
    float damp = -0.42f;
    float drive = 0.1f;
    float fall = 0.0f;
    float reverse = 0.06f;
    ContentionMode contention = ContentionMode::limit;
    bool blendFeedback = false; // feedback mode "blend"; false is "overwrite"
};

// Turns input into output one block at a time: grains from the memory, dry/wet mix, output
// level, peak limiter and clip, then the wet signal through the feedback loop and back into
// the memory together with the input.
class BlockPipeline
{
public:
    static constexpr double memorySeconds = 5.0;
    static constexpr int minimumMemoryLength = 64;
    static constexpr double smoothingSeconds = 0.02;

    // Keep factor and loop gain of the two feedback modes.
    static constexpr float blendKeep = 0.6f;
    static constexpr float overwriteKeep = 0.0f;
    static constexpr float blendRegenScale = 2.92f;
    static constexpr float overwriteRegenScale = 3.4933331f;

    BlockPipeline();

    // Sizes the memory for five seconds, sets every rate-dependent constant and clears
    // everything the effect remembers. preparedChannels is the host's output channel count.
    void prepare (double sampleRate, int preparedChannels);

    // Clears the memory, the grains, the feedback loop and the limiter; parameters stay.
    void resetMemory() noexcept;

    // A rising edge of stfu or a pending silence request clears the memory.
    void handleResetRequests (bool stfuOn, bool silenceRequested) noexcept;

    // Processes the first min (numChannels, preparedChannels) channels in place; channels
    // above 1 are not touched. Does nothing per sample before the first prepare.
    void process (const BlockParameters& parameters, float* const* channels, int numChannels, int numSamples) noexcept;

    // Fixes the grain random sequence for reproducible output.
    void setRandomSeed (int64_t seed) noexcept { grains.setRandomSeed (seed); }

    const GrainEngine& getGrains() const noexcept { return grains; }
    const FeedbackLoop& getFeedbackLoop() const noexcept { return feedbackLoop; }
    const PeakLimiter& getLimiter() const noexcept { return limiter; }
    double getSampleRate() const noexcept { return engineSampleRate; }
    int getPreparedChannels() const noexcept { return preparedChannels; }
    float getKeep() const noexcept { return smoothKeep.getCurrent(); }
    float getRegenScale() const noexcept { return smoothRegenScale.getCurrent(); }
    bool willSnapModeSmoothers() const noexcept { return snapModeSmoothers; }

private:
    void setBlockTargets (const BlockParameters& parameters) noexcept;
    float compensationFor (float drive, ContentionMode mode, bool blendFeedback) noexcept;

    double engineSampleRate = 44100.0;
    int preparedChannels = 2;
    bool stfuWasOn = false;
    bool snapModeSmoothers = true;

    GrainEngine grains;
    FeedbackLoop feedbackLoop;
    PeakLimiter limiter;

    LinearSmoother smoothKeep { blendKeep };
    LinearSmoother smoothRegenScale { blendRegenScale };
    LinearSmoother smoothBlend { 0.5f };
    LinearSmoother smoothRegen { 0.5f };
    LinearSmoother smoothDamp { -0.3f };
    LinearSmoother smoothDrive { 0.2f };
    LinearSmoother smoothLevelGain { 1.0f };
    LinearSmoother smoothSize { 100.0f };
    LinearSmoother smoothDensity { 20.0f };
    LinearSmoother smoothSpray { 0.25f };
    LinearSmoother smoothFall { 0.0f };
    LinearSmoother smoothReverse { 0.15f };

    // Grain sums of the stretch being rendered.
    static constexpr int maxStretch = 128;
    static_assert (maxStretch <= FeedbackLoop::maxBlock);
    alignas (64) std::array<float, maxStretch + GrainKernels::padding> stretchL {};
    alignas (64) std::array<float, maxStretch + GrainKernels::padding> stretchR {};

    // What the feedback loop and the recording need of each sample of the stretch.
    struct StretchLoop
    {
        std::array<float, maxStretch> inL {}, inR {}, wetL {}, wetR {}, damp {}, drive {}, effectiveRegen {}, keep {};
    };
    StretchLoop loop;

    // The compensation needs pow; it is recomputed only when its inputs change.
    float compensation = 1.0f;
    float compensationDrive = std::numeric_limits<float>::quiet_NaN();
    ContentionMode compensationMode = ContentionMode::limit;
    bool compensationBlend = false;
};
