/*
 * Synthesises a short stereo phrase of drums and plucked strings in memory and scales it to a
 * fixed peak. make lays out an eighth-note grid, asks pluck, kick, snare and hat for mono voices,
 * and lets addPanned mix them into one buffer. The kick is rendered once and reused, while the
 * noise-based voices draw from a single juce::Random passed by reference. Adding, dropping or
 * reordering draws therefore changes what follows them for a given seed.
 */
#include "DemoSource.h"

#include <array>
#include <cmath>
#include <vector>

namespace DemoSource
{
namespace
{
constexpr double tempoBpm = 100.0;
constexpr float peakLevel = 0.5f; // -6 dBFS leaves the effect room for its feedback
constexpr double twoPi = 6.283185307179586;

void addPanned (juce::AudioBuffer<float>& out, int start, const std::vector<float>& voice, float pan)
{
    // Equal-power pan, pan in -1..1.
    const auto angle = (double) (pan + 1.0f) * 0.25 * juce::MathConstants<double>::pi;
    // At pan 0 the angle is pi/4 and both gains are 0.7071; the squares of the two gains sum to 1
    // at any pan, which keeps the power steady.
    const auto gains = std::array<float, 2> { (float) std::cos (angle), (float) std::sin (angle) };

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        // Mono output takes the centre gain whatever the pan; channels past the second would share
        // the right gain.
        const auto gain = out.getNumChannels() == 1 ? 0.7071f : gains[(size_t) juce::jmin (ch, 1)];
        auto* data = out.getWritePointer (ch);
        // Stops at the buffer's end, so a voice that starts late is cut short instead of written
        // past it.
        for (size_t i = 0; i < voice.size() && start + (int) i < out.getNumSamples(); ++i)
            data[start + (int) i] += gain * voice[i];
    }
}

// Karplus-Strong string: a noise burst circulating in a delay line with an averaging filter.
std::vector<float> pluck (double rate, double frequency, double seconds, juce::Random& random)
{
    // 440 Hz at 48 kHz gives a loop of 109 samples; the minimum of 2 leaves a neighbour to average
    // with.
    const auto period = juce::jmax (2, (int) std::lround (rate / frequency));
    std::vector<float> line ((size_t) period);
    for (auto& s : line)
        s = random.nextFloat() * 2.0f - 1.0f;

    // The loop filter keeps DC forever, so the burst must have none.
    float mean = 0.0f;
    for (auto s : line)
        mean += s / (float) line.size();
    for (auto& s : line)
        s -= mean;

    std::vector<float> voice ((size_t) (seconds * rate));
    const auto fadeLength = juce::jmin (voice.size(), (size_t) (0.05 * rate));
    size_t pos = 0;
    for (size_t i = 0; i < voice.size(); ++i)
    {
        const auto next = (pos + 1) % line.size();
        const auto value = line[pos];
        // Averaging with the next sample damps high partials faster than low ones, and 0.996
        // shrinks the whole loop a little on each pass.
        line[pos] = 0.996f * 0.5f * (line[pos] + line[next]);
        pos = next;

        // The last 50 ms ramp down to 1 / fadeLength, so a string that still rings does not end in
        // a click.
        const auto fade = i + fadeLength >= voice.size() ? (float) (voice.size() - i) / (float) fadeLength : 1.0f;
        voice[i] = 0.6f * value * fade;
    }
    return voice;
}

std::vector<float> kick (double rate)
{
    std::vector<float> voice ((size_t) (0.45 * rate));
    double phase = 0.0;
    for (size_t i = 0; i < voice.size(); ++i)
    {
        const auto t = (double) i / rate;
        const auto frequency = 45.0 + 110.0 * std::exp (-t * 30.0);
        // The pitch falls from 155 Hz towards 45 Hz, so the phase is summed step by step;
        // frequency times t would not follow the sweep.
        phase += twoPi * frequency / rate;
        voice[i] = (float) (std::sin (phase) * std::exp (-t * 7.0));
    }
    return voice;
}

std::vector<float> snare (double rate, juce::Random& random)
{
    std::vector<float> voice ((size_t) (0.3 * rate));
    for (size_t i = 0; i < voice.size(); ++i)
    {
        const auto t = (double) i / rate;
        const auto tone = std::sin (twoPi * 185.0 * t) * std::exp (-t * 25.0);
        const auto noise = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t * 14.0);
        voice[i] = (float) (0.45 * tone + 0.55 * noise);
    }
    return voice;
}

std::vector<float> hat (double rate, juce::Random& random)
{
    std::vector<float> voice ((size_t) (0.08 * rate));
    float previous = 0.0f;
    for (size_t i = 0; i < voice.size(); ++i)
    {
        const auto t = (double) i / rate;
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        // A first difference is a crude high-pass: hats are mostly air.
        voice[i] = (float) ((noise - previous) * 0.3 * std::exp (-t * 60.0));
        previous = noise;
    }
    return voice;
}
} // namespace

juce::AudioBuffer<float> make (double sampleRate, double seconds, juce::int64 seed)
{
    const auto length = juce::jmax (1, (int) std::lround (seconds * sampleRate));
    juce::AudioBuffer<float> out (2, length);
    out.clear();

    juce::Random random (seed);
    const auto beat = 60.0 / tempoBpm;
    const auto eighth = (int) std::lround (beat * 0.5 * sampleRate);

    // A minor pentatonic over two octaves, as MIDI notes.
    const int scale[] = { 57, 60, 62, 64, 67, 69, 72, 74, 76, 79 };
    const auto kickVoice = kick (sampleRate);

    // Drums play the first two bars only, so the rest shows how the memory carries them.
    const auto drumEnd = juce::jmin (length, (int) (8 * beat * sampleRate));
    // An eighth is 0.3 s, so a full drum part has 16 steps in 4.8 s, repeating kick, hat, snare,
    // hat.
    for (int step = 0; step * eighth < drumEnd; ++step)
    {
        const auto at = step * eighth;
        if (step % 4 == 0)
            addPanned (out, at, kickVoice, 0.0f);
        if (step % 4 == 2)
            addPanned (out, at, snare (sampleRate, random), 0.1f);
        if (step % 2 == 1)
            addPanned (out, at, hat (sampleRate, random), -0.4f);
    }

    // Plucks on most eighths, leaving the last beats quiet.
    const auto pluckEnd = length - (int) (beat * sampleRate);
    int note = 4;
    for (int step = 0; step * eighth < pluckEnd; ++step)
    {
        if (random.nextFloat() < 0.3f)
            continue;

        // Moves at most two scale entries up or down and stays within the ten there are; entry 5,
        // MIDI note 69, gives 440 Hz.
        note = juce::jlimit (0, 9, note + random.nextInt (5) - 2);
        const auto frequency = 440.0 * std::pow (2.0, (scale[note] - 69) / 12.0);
        addPanned (out, step * eighth, pluck (sampleRate, frequency, 1.2, random), random.nextFloat() * 1.2f - 0.6f);
    }

    // The mix can peak anywhere, so the gain comes from the finished buffer; a silent one is left
    // alone to avoid dividing by zero.
    const auto peak = out.getMagnitude (0, length);
    if (peak > 0.0f)
        out.applyGain (peakLevel / peak);
    return out;
}
} // namespace DemoSource
