#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

// What a host does on its audio thread around each block, chosen at random from a seed: now and
// then a new sample rate or channel layout (through prepareToPlay, never during a block), block
// sizes from 0 to 8192, input in passages of silence, noise, DC, bursts of NaN and infinity,
// full-scale, denormal or far too hot signal, automation of every parameter as plug-in wrappers
// deliver it (between blocks, on the audio thread), and a play head whose tempo and transport change.
class HostScenario
{
public:
    static constexpr int maxBlockSize = 8192;

    HostScenario (juce::AudioProcessor& processor, std::uint32_t seed);
    ~HostScenario();

    // The host's work before one block; returns the buffer to hand to processBlock, its input
    // channels filled. The first call always prepares the processor.
    juce::AudioBuffer<float>& nextBlock();

    // The step just taken, in words, for a report.
    juce::String describe() const;

    int numOutputChannels() const noexcept { return outputChannels; }

    std::int64_t prepares = 0;
    std::int64_t automationChanges = 0;
    std::int64_t audioSamples = 0;
    double audioSeconds = 0.0;

    // How many of the parameters have been automated at least once.
    int parametersAutomated() const noexcept;
    int numParameters() const noexcept { return (int) automated.size(); }

private:
    enum class Input
    {
        silence,
        noise,
        dc,
        nonFiniteBursts,
        fullScale,
        denormal,
        hot,
    };

    class PlayHead;

    void reconfigure();
    void automate();
    void moveTransport (int numSamples);
    void startPassage();
    void fillInput (int numSamples);
    int chooseBlockSize();

    juce::AudioProcessor& processor;
    juce::Random random;
    std::unique_ptr<PlayHead> playHead;

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<bool> automated;
    juce::AudioProcessorParameter* stfu = nullptr;

    juce::AudioBuffer<float> storage { 2, maxBlockSize };
    juce::AudioBuffer<float> block;

    double sampleRate = 48000.0;
    int preparedBlockSize = maxBlockSize;
    int inputChannels = 2;
    int outputChannels = 2;
    bool prepared = false;

    Input input = Input::silence;
    float level = 0.0f;
    int passageBlocksLeft = 0;
    int blockSize = 0;
    int changesThisBlock = 0;
    bool preparedThisBlock = false;
    std::int64_t blockNumber = -1;
};
