/*
 * Owns equal-length float channels, zeroed at construction, and gives access to them by sample or
 * through an array of write pointers.
 */
#pragma once

#include <cstddef>
#include <vector>

// Planar audio channels for the engine's tests, which link juce_core alone.
class ChannelBuffer
{
public:
    ChannelBuffer (int numChannels, int numSamples)
        : channels ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 0.0f))
    {
        // Pointers are taken once every channel has its final size, and stay valid only while no
        // channel is resized.
        for (auto& channel : channels)
            pointers.push_back (channel.data());
    }

    void setSample (int channel, int index, float value) { channels[(size_t) channel][(size_t) index] = value; }
    float getSample (int channel, int index) const { return channels[(size_t) channel][(size_t) index]; }
    const float* getReadPointer (int channel) const { return channels[(size_t) channel].data(); }
    float* const* getArrayOfWritePointers() { return pointers.data(); }

private:
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
};
