/*
 * Plays the part of a plug-in host whose every decision comes from one seeded random generator.
 * For each block nextBlock() may prepare the processor anew, then automates parameters, chooses a
 * size, moves the transport and fills the input, leaving the processBlock call to its caller. The
 * steps share the current rate, prepared size and channel counts, so reconfiguring has to come
 * first. Adding, removing or reordering a random draw changes everything a given seed produces
 * afterwards. describe() puts the state of the latest block into words.
 */
#include "HostScenario.h"

#include <cmath>
#include <limits>

class HostScenario::PlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // A play head that is attached but knows no position, which differs from having no play
        // head at all.
        if (! reportsPosition)
            return {};
        return position;
    }

    bool attached = true;
    bool reportsPosition = true;
    PositionInfo position;
    // At 120 bpm a block of 512 samples at 48000 Hz moves the position by 512 / 48000 * 120 / 60,
    // about 0.021 quarter notes.
    double tempoForMotion = 120.0; // what moves the PPQ while playing, whatever is reported
};

namespace
{
constexpr double sampleRates[] { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
constexpr double rareSampleRates[] { 8000.0, 384000.0 };
constexpr int blockSizes[] { 32, 64, 128, 256, 441, 480, 512, 1000, 1024, 2048 };
constexpr int preparedSizes[] { 64, 256, 512, 1024, 2048, 4096, 8192 };

// Per block: how often the host reconfigures, toggles stfu, or changes the transport.
constexpr int reconfigureOdds = 400;
// One block in 300 on average.
constexpr int stfuOdds = 300;
constexpr int transportOdds = 60;

// Below the smallest normal float, about 1.18e-38, so multiplying it by noise between -1 and 1
// keeps it denormal or zero.
constexpr float denormalLevel = 1.0e-39f;
constexpr float hotLevel = 1000.0f;

// Indexed by the number of an Input value, so the order must follow that enum.
const char* inputName (int kind)
{
    static const char* const names[] { "silence", "noise", "DC", "NaN and infinity bursts", "full-scale", "denormal", "hot (x1000)" };
    return names[kind];
}

template <typename T, size_t N>
T pick (juce::Random& random, const T (&choices)[N])
{
    return choices[(size_t) random.nextInt ((int) N)];
}

// Any count other than 1 gives stereo.
juce::AudioProcessor::BusesLayout layoutOf (int inputs, int outputs)
{
    const auto set = [] (int n) { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set (inputs));
    layout.outputBuses.add (set (outputs));
    return layout;
}
} // namespace

HostScenario::HostScenario (juce::AudioProcessor& p, std::uint32_t seed)
    : processor (p), random ((juce::int64) seed), playHead (std::make_unique<PlayHead>())
{
    // Sets stfu apart from the parameters that automate() draws from. At least one other parameter
    // must exist, since the draw needs a range above zero.
    for (auto* parameter : processor.getParameters())
    {
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withID != nullptr && withID->paramID == "stfu")
            stfu = parameter;
        else
            parameters.add (parameter);
    }
    // The last entry stands for stfu, which has its own, rarer, automation.
    automated.assign ((size_t) parameters.size() + (stfu != nullptr ? 1 : 0), false);
    processor.setPlayHead (playHead.get());
}

HostScenario::~HostScenario()
{
    // The processor holds a plain pointer to the play head, which is destroyed with this object.
    processor.setPlayHead (nullptr);
}

// Counts distinct parameters, stfu included, however often each was changed.
int HostScenario::parametersAutomated() const noexcept
{
    int n = 0;
    for (auto touched : automated)
        n += touched ? 1 : 0;
    return n;
}

juce::AudioBuffer<float>& HostScenario::nextBlock()
{
    ++blockNumber;
    preparedThisBlock = false;

    // The first block always prepares, because nothing may be processed before prepareToPlay.
    if (! prepared || random.nextInt (reconfigureOdds) == 0)
        reconfigure();

    automate();
    blockSize = chooseBlockSize();
    moveTransport (blockSize);

    // The count is tested before it is lowered, so a passage started with 1 left covers this block
    // and the next.
    if (passageBlocksLeft-- <= 0)
        startPassage();

    // Points the block at the storage without copying. Mono to stereo needs two channels: the
    // wider side decides, because input and output share the buffer.
    block.setDataToReferTo (storage.getArrayOfWritePointers(), juce::jmax (inputChannels, outputChannels), blockSize);
    fillInput (blockSize);

    audioSamples += blockSize;
    audioSeconds += blockSize / sampleRate;
    return block;
}

void HostScenario::reconfigure()
{
    // Mono to mono, stereo to stereo, mono to stereo: what the processor accepts.
    const int layout = random.nextInt (3);
    // Layout 0 gives 1 in and 1 out, 1 gives 2 and 2, and 2 gives 1 and 2.
    inputChannels = layout == 1 ? 2 : 1;
    outputChannels = layout == 0 ? 1 : 2;

    sampleRate = random.nextInt (10) == 0 ? pick (random, rareSampleRates) : pick (random, sampleRates);
    preparedBlockSize = pick (random, preparedSizes);

    // Resources are released before the layout, rate and size change, and prepareToPlay comes last
    // so that it sees all of them.
    processor.releaseResources();
    processor.setBusesLayout (layoutOf (inputChannels, outputChannels));
    processor.setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
    processor.prepareToPlay (sampleRate, preparedBlockSize);

    prepared = true;
    preparedThisBlock = true;
    ++prepares;
}

void HostScenario::automate()
{
    const auto roll = random.nextInt (100);
    // Half of the blocks change nothing, 30% change one value, 15% two to four, and 5% ten.
    changesThisBlock = roll < 50 ? 0 : roll < 80 ? 1
                                 : roll < 95     ? 2 + random.nextInt (3)
                                                 : 10;

    for (int i = 0; i < changesThisBlock; ++i)
    {
        // The same parameter may be drawn more than once in a block; each draw counts as a change.
        const auto index = random.nextInt (parameters.size());
        const auto kind = random.nextInt (10);
        // Both ends get a tenth of the draws each, as nextFloat() stays below 1 and would hardly
        // ever hit 0.
        const auto value = kind == 0 ? 0.0f : kind == 1 ? 1.0f
                                                        : random.nextFloat();

        // As the plug-in wrappers deliver automation: on the audio thread, before the block.
        parameters[index]->setValueNotifyingHost (value);
        automated[(size_t) index] = true;
        ++automationChanges;
    }

    if (stfu != nullptr && random.nextInt (stfuOdds) == 0)
    {
        // Switches to the other state instead of drawing a value, so each of these events is a
        // real change.
        stfu->setValueNotifyingHost (stfu->getValue() > 0.5f ? 0.0f : 1.0f);
        automated.back() = true; // stfu's entry
        ++automationChanges;
        ++changesThisBlock;
    }
}

int HostScenario::chooseBlockSize()
{
    const auto roll = random.nextInt (100);
    // 3% of the blocks are empty, 5% have 1 to 16 samples, 40% a common size, 10% the full
    // prepared size, and the rest anything from 1 up to it.
    const auto size = roll < 3  ? 0
                    : roll < 8  ? 1 + random.nextInt (16)
                    : roll < 48 ? pick (random, blockSizes)
                    : roll < 58 ? preparedBlockSize
                                : 1 + random.nextInt (preparedBlockSize);
    // A common size may exceed what was prepared: 2048 drawn after preparing for 64 becomes 64.
    return juce::jmin (size, preparedBlockSize);
}

void HostScenario::moveTransport (int numSamples)
{
    auto& head = *playHead;
    auto& position = head.position;

    if (random.nextInt (transportOdds) == 0)
    {
        // One change in 20 takes the play head away and another one in 20 leaves it without a
        // position. Either lasts until the next transport change.
        const auto roll = random.nextInt (20);
        head.attached = roll != 0;
        head.reportsPosition = roll != 1;
        processor.setPlayHead (head.attached ? playHead.get() : nullptr);

        position.setIsPlaying (random.nextBool());

        // Tempos a host should never report are in here too: none, 0, negative, NaN, absurd.
        const auto tempoRoll = random.nextInt (20);
        const auto tempo = tempoRoll == 0 ? 0.0
                         : tempoRoll == 1 ? -120.0
                         : tempoRoll == 2 ? std::numeric_limits<double>::quiet_NaN()
                         : tempoRoll == 3 ? 1.0e6
                                          : 20.0 + 280.0 * random.nextDouble();
        position.setBpm (tempoRoll == 4 ? juce::Optional<double>() : juce::Optional<double> (tempo));
        // With an odd or missing tempo the position still moves at 120 bpm; otherwise a NaN tempo
        // would turn the PPQ into NaN at the first playing block.
        head.tempoForMotion = tempoRoll < 5 ? 120.0 : tempo;

        const auto ppqRoll = random.nextInt (10);
        // One in ten reports no position, and then there is nothing to advance until a later
        // change sets one.
        position.setPpqPosition (ppqRoll == 0   ? juce::Optional<double>()
                                 : ppqRoll == 1 ? juce::Optional<double> (-3.0)
                                 : ppqRoll == 2 ? juce::Optional<double> (1.0e12)
                                                : juce::Optional<double> (64.0 * random.nextDouble()));
    }

    // A playing transport moves on by the block.
    if (position.getIsPlaying())
        if (const auto ppq = position.getPpqPosition())
            position.setPpqPosition (*ppq + numSamples / sampleRate * head.tempoForMotion / 60.0);
}

void HostScenario::startPassage()
{
    // hot must stay the last Input value, or those after it would never be drawn.
    input = (Input) random.nextInt ((int) Input::hot + 1);
    // Between 0 and -60 dB, a gain of 1 down to 0.001. The sign flipped below matters for DC,
    // which then sits on either side of zero.
    level = juce::Decibels::decibelsToGain (-60.0f * random.nextFloat());
    if (random.nextBool())
        level = -level;
    // Half of the passages draw from 1 to 10, the others from 1 to 400, so short changes and long
    // stretches both occur.
    passageBlocksLeft = 1 + random.nextInt (random.nextBool() ? 10 : 400);
}

void HostScenario::fillInput (int numSamples)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getWritePointer (channel);

        // An output channel without an input holds whatever the host left there: the processor
        // must write it.
        if (channel >= inputChannels)
        {
            // NaN makes a channel left unwritten fail the output check at its first sample.
            for (int i = 0; i < numSamples; ++i)
                samples[i] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            // Drawn for every sample, even where the input ignores it.
            const auto noise = 2.0f * random.nextFloat() - 1.0f;
            switch (input)
            {
                case Input::silence: samples[i] = 0.0f; break;
                case Input::noise: samples[i] = level * noise; break;
                case Input::dc: samples[i] = level; break;
                // Only the sign of the noise is used, so samples jump at random between the two
                // extremes.
                case Input::fullScale: samples[i] = noise < 0.0f ? -1.0f : 1.0f; break;
                case Input::denormal: samples[i] = denormalLevel * noise; break;
                case Input::hot: samples[i] = hotLevel * noise; break;
                case Input::nonFiniteBursts:
                {
                    // 3 samples in 64 are not finite; the others are ordinary noise at the
                    // passage's level.
                    const auto roll = random.nextInt (64);
                    samples[i] = roll == 0 ? std::numeric_limits<float>::quiet_NaN()
                               : roll == 1 ? std::numeric_limits<float>::infinity()
                               : roll == 2 ? -std::numeric_limits<float>::infinity()
                                           : level * noise;
                    break;
                }
            }
        }
    }
}

// Reads the members the last nextBlock() left behind, so it must be called before the next one to
// describe the same block.
juce::String HostScenario::describe() const
{
    juce::String text;
    text << "block " << blockNumber << ": " << blockSize << " samples at " << juce::String (sampleRate, 0) << " Hz"
         << (inputChannels == 1 ? " mono" : " stereo") << " in, " << (outputChannels == 1 ? "mono" : "stereo") << " out"
         << " (prepared for " << preparedBlockSize << (preparedThisBlock ? ", just now" : "") << "); input "
         << inputName ((int) input);

    // Only these inputs use the level. It may be negative, and a negative gain has no decibel
    // value, hence the abs.
    if (input == Input::noise || input == Input::dc || input == Input::nonFiniteBursts)
        text << " at " << juce::String (juce::Decibels::gainToDecibels (std::abs (level)), 1) << " dBFS";

    const auto& position = playHead->position;
    text << "; transport " << (! playHead->attached ? "none" : ! playHead->reportsPosition ? "without position"
                                                           : position.getIsPlaying()       ? "playing"
                                                                                           : "stopped");
    // The tempo is shown only if the processor could have seen it.
    if (const auto bpm = position.getBpm(); bpm && playHead->attached && playHead->reportsPosition)
        text << " at " << juce::String (*bpm, 2) << " bpm";
    text << "; " << changesThisBlock << " automation changes";
    return text;
}
