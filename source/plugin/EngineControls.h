#pragma once

#include "engine/BlockPipeline.h"
#include "modulation/BlockModulation.h"

// The engine's controls from the modulated values of the assignable parameters.
BlockParameters toBlockParameters (const BlockModulation::Values& values) noexcept;

// The engine's controls for the parameters' values in apvts, unmodulated (tools, benchmarks).
BlockParameters blockParametersFrom (const juce::AudioProcessorValueTreeState& apvts);

// The parameters no LFO moves beyond the assignable twelve (freeze, grain sync, pitch spread
// and scale), read on the audio thread through their cached values.
class FixedControls
{
public:
    explicit FixedControls (const juce::AudioProcessorValueTreeState& apvts);

    // Fills in their fields of p.
    void addTo (BlockParameters& p) const noexcept;

private:
    std::atomic<float>* freeze = nullptr;
    std::atomic<float>* grainSync = nullptr;
    std::atomic<float>* syncDiv = nullptr;
    std::atomic<float>* pitchSpread = nullptr;
    std::atomic<float>* scale = nullptr;
};

// Each control block the pipeline reaches is one of BlockModulation's.
class ModulatedControls final : public ControlSource
{
public:
    ModulatedControls (BlockModulation& blockModulation, const FixedControls& fixedControls) noexcept
        : modulation (blockModulation), fixed (fixedControls)
    {
    }

    BlockParameters controlsAt (int offset) noexcept override
    {
        auto p = toBlockParameters (modulation.controlBlock (offset, BlockPipeline::controlInterval));
        fixed.addTo (p);
        return p;
    }

    SongPosition positionAt (int offset) noexcept override;

private:
    BlockModulation& modulation;
    const FixedControls& fixed;
};
