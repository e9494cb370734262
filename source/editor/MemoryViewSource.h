#pragma once

#include <array>

// What the memory view draws of one moment, published by the audio thread once per block while
// a view shows. Places are fractions of the memory from its cell 0, in [0, 1).
struct MemoryViewFrame
{
    static constexpr int maxGrains = 512;

    struct Grain
    {
        float place = 0.0f; // where it reads
        float age = 0.0f;   // how far through its life, 0 to 1
        float right = 0.5f; // its pan: 0 hard left, 1 hard right
        bool reversed = false;
    };

    bool valid = false; // false until the audio thread has published
    float writePlace = 0.0f;
    bool frozen = false;
    int numGrains = 0;
    std::array<Grain, maxGrains> grains {};
};

// The memory's picture as the plug-in offers it to the editor.
class MemoryViewSource
{
public:
    // The memory's outline comes in this many equal columns from cell 0.
    static constexpr int numColumns = 1024;

    virtual ~MemoryViewSource() = default;

    // The audio thread publishes frames only while a view is showing.
    virtual void setViewShowing (bool showing) noexcept = 0;

    // The newest frame published (message thread, one reader).
    virtual const MemoryViewFrame& latestFrame() noexcept = 0;

    // The largest magnitude recorded in a column of cells, 0 for silence.
    virtual float columnPeak (int column) const noexcept = 0;
};
