#pragma once

#include "engine/FeedbackLoop.h"
#include "engine/GrainEngine.h"
#include "engine/LinearSmoother.h"
#include "engine/PeakLimiter.h"

#include <array>
#include <cstdint>
#include <limits>

// The engine's controls for one control block, already modulated and in their natural units.
// Their defaults are the parameter layout's; the engine keeps no copy of them.
struct BlockParameters
{
    float sizeMs = 0.0f;
    float density = 0.0f;
    float spray = 0.0f;
    float regen = 0.0f;
    float blend = 0.0f;
    float levelDb = 0.0f;
    float damp = 0.0f;
    float drive = 0.0f;
    float fall = 0.0f;
    float reverse = 0.0f;
    ContentionMode contention = ContentionMode::limit;
    bool blendFeedback = false; // feedback mode "blend"; false is "overwrite"

    bool freeze = false;      // nothing is recorded; the write head stands still
    bool grainSync = false;   // grains start on the tempo grid instead of at density's rate
    double syncBeats = 0.0;   // the grid's step in quarter notes
    float pitchSpread = 0.0f; // semitones either way, per grain
    unsigned scaleNotes = 0;  // GrainSettings::scaleNotes
};

// Where the host's song is at a sample.
struct SongPosition
{
    double bpm = 120.0;
    double ppq = std::numeric_limits<double>::quiet_NaN(); // quarter notes; NaN while stopped
};

// Hands the pipeline its controls on the control grid, one control block at a time and in
// order. The pipeline may ask for a block a little before it reaches it, never twice.
class ControlSource
{
public:
    virtual ~ControlSource() = default;

    // The controls of the control block that starts offset samples into the host block being
    // processed.
    virtual BlockParameters controlsAt (int offset) noexcept = 0;

    // The tempo, and the song position while the host plays, offset samples into the host
    // block. Asked only while grain sync is on. By default a stopped transport at 120.
    virtual SongPosition positionAt (int /*offset*/) noexcept { return {}; }
};

// Turns input into output one block at a time: grains from the memory, dry/wet mix, output
// level, peak limiter and clip, then the wet signal through the feedback loop and back into
// the memory together with the input.
//
// Controls change only on a fixed grid: every controlInterval samples counted from the last
// prepare, whatever the host's block size, so a bounce sounds like playback.
class BlockPipeline
{
public:
    static constexpr int controlInterval = 32;
    static constexpr double memorySeconds = 5.0;
    static constexpr int minimumMemoryLength = 64;
    static constexpr double smoothingSeconds = 0.02;
    // Freezing fades the recording out, and releasing fades it in, over this.
    static constexpr double freezeFadeSeconds = 0.02;

    // Keep factor and loop gain of the two feedback modes.
    static constexpr float blendKeep = 0.6f;
    static constexpr float overwriteKeep = 0.0f;
    static constexpr float blendRegenScale = 2.92f;
    static constexpr float overwriteRegenScale = 3.4933331f;

    BlockPipeline();

    // Sizes the memory for five seconds, sets every rate-dependent constant and clears
    // everything the effect remembers. preparedChannels is the host's output channel count.
    void prepare (double sampleRate, int preparedChannels);

    // Clears the memory, the grains, the feedback loop and the limiter. The next control block
    // sets every smoother to its value at once, with no ramp from what came before.
    void resetMemory() noexcept;

    // A rising edge of stfu or a pending silence request clears the memory.
    void handleResetRequests (bool stfuOn, bool silenceRequested) noexcept;

    // Processes the first min (numChannels, preparedChannels) channels in place; channels
    // above 1 are not touched. Does nothing per sample before the first prepare, but still
    // takes the controls of every grid point in the block.
    void process (ControlSource& controls, float* const* channels, int numChannels, int numSamples) noexcept;

    // The same controls for every grid point in the block.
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
    bool willSnapSmoothers() const noexcept { return snapSmoothers; }
    // Freeze is on: nothing is recorded once the write has faded out.
    bool isFrozen() const noexcept { return active.freeze; }

private:
    void applyControls (const BlockParameters& parameters) noexcept;
    BlockParameters takeControls (ControlSource& source, int offset) noexcept;
    void takeControlsWithoutAudio (ControlSource& source, int numSamples) noexcept;
    int stretchEndForModes (ControlSource& source, int start, int wanted) noexcept;
    float compensationFor (float drive, ContentionMode mode, bool blendFeedback) noexcept;
    double alignToTempo (ControlSource& source, int offset) noexcept;

    double engineSampleRate = 44100.0;
    int preparedChannels = 2;
    bool stfuWasOn = false;
    bool snapSmoothers = true;

    // Grain sync's clock: samples processed since construction, and the song position in
    // quarter notes at one of them. While the host is stopped the position runs on from there
    // at the last tempo.
    int64_t clockSamples = 0;
    int64_t ownBeatsAt = 0;
    double ownBeats = 0.0;

    // Samples until the next grid point; 0 means the current sample is one.
    int samplesToControlPoint = 0;
    BlockParameters active;

    // Grid points the current host block holds beyond the one in effect, taken early to see
    // whether a mode changes inside a stretch.
    static constexpr int maxPending = 16;
    std::array<BlockParameters, maxPending> pending {};
    int pendingCount = 0;
    int pendingFirst = 0;

    GrainEngine grains;
    FeedbackLoop feedbackLoop;
    PeakLimiter limiter;

    // No start values: the first control block after a prepare or a reset sets them.
    LinearSmoother smoothKeep, smoothRegenScale, smoothBlend, smoothRegen, smoothDamp, smoothDrive, smoothLevelGain,
        smoothSize, smoothDensity, smoothSpray, smoothFall, smoothReverse, smoothWrite;

    // Grain sums of the stretch being rendered.
    // Long stretches spread the work each grain and the feedback loop do per stretch over
    // more samples. The grid points a stretch can cross are all taken early.
    static constexpr int maxStretch = 512;
    static_assert (maxStretch <= maxPending * controlInterval);
    alignas (64) std::array<float, maxStretch + GrainKernels::padding> stretchL {};
    alignas (64) std::array<float, maxStretch + GrainKernels::padding> stretchR {};

    // What the feedback loop and the recording need of each sample of the stretch.
    struct StretchLoop
    {
        alignas (64) std::array<float, maxStretch> inL {}, inR {}, wetL {}, wetR {}, outL {}, outR {}, overlapGain {}, blend {},
            level {}, damp {}, drive {}, effectiveRegen {}, keep {}, write {}, recordL {}, recordR {}, recordKeep {};
    };
    StretchLoop loop;

    // The compensation needs pow; it is recomputed only when its inputs change.
    float compensation = 1.0f;
    float compensationDrive = std::numeric_limits<float>::quiet_NaN();
    ContentionMode compensationMode = ContentionMode::limit;
    bool compensationBlend = false;
};
