#pragma once

#include "engine/BlockPipeline.h"
#include "modulation/BlockModulation.h"

// The engine's controls from the modulated values of the assignable parameters.
BlockParameters toBlockParameters (const BlockModulation::Values& values) noexcept;

// The engine's controls for the parameters' values in apvts, unmodulated (tools, benchmarks).
BlockParameters blockParametersFrom (const juce::AudioProcessorValueTreeState& apvts);

// Each control block the pipeline reaches is one of BlockModulation's.
class ModulatedControls final : public ControlSource
{
public:
    explicit ModulatedControls (BlockModulation& blockModulation) noexcept : modulation (blockModulation) {}

    BlockParameters controlsAt (int offset) noexcept override
    {
        return toBlockParameters (modulation.controlBlock (offset, BlockPipeline::controlInterval));
    }

private:
    BlockModulation& modulation;
};
