/*
 * Draws an input and an output signal as four stacked panels, a waveform and a spectrogram for
 * each, and saves such a picture as a PNG. draw puts both signals on one time scale, with the
 * longer of the two filling the width, so a column stands for the same moment in every panel. It
 * hands that common length to the drawing helpers together with the samples, then lays the
 * end-of-input marker and the label on top. writePng is a separate step that replaces the target
 * only after the whole image has been written.
 */
#include "RenderPicture.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace RenderPicture
{
namespace
{
constexpr int width = 1200;
constexpr int titleHeight = 28;
constexpr int panelHeight = 170;
constexpr int gap = 8;
constexpr int fftOrder = 11; // 2048 points: about 23 Hz per bin at 48 kHz
constexpr int fftSize = 1 << fftOrder;
constexpr float floorDb = -96.0f;
constexpr double lowestHz = 20.0;

const juce::Colour background { 0xff111111 };
const juce::Colour ink { 0xfff2f0e6 };

// Called once per spectrogram pixel, so the gradient is built on the first call and kept. Levels
// outside 0 to 1 are clamped, which gives anything above full scale the brightest colour.
juce::Colour heat (float level01)
{
    // Dark violet through red and orange to a pale yellow.
    static const juce::ColourGradient ramp = [] {
        juce::ColourGradient g (juce::Colour (0xff000004), 0.0f, 0.0f, juce::Colour (0xfffcfdbf), 1.0f, 0.0f, false);
        g.addColour (0.25, juce::Colour (0xff3b0f70));
        g.addColour (0.5, juce::Colour (0xff8c2981));
        g.addColour (0.75, juce::Colour (0xfffe9f6d));
        return g;
    }();
    return ramp.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) level01));
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<float>& samples, size_t totalLength)
{
    // The cast selects the 8-bit overload of withAlpha; a plain int would be ambiguous between
    // that and the float one.
    g.setColour (ink.withAlpha ((juce::uint8) 0x80));
    g.drawHorizontalLine (area.getCentreY(), (float) area.getX(), (float) area.getRight());

    const auto halfHeight = (float) area.getHeight() * 0.5f;
    g.setColour (ink);
    for (int x = 0; x < area.getWidth(); ++x)
    {
        const auto begin = (size_t) ((double) x / area.getWidth() * (double) totalLength);
        // Each column covers its share of the samples, about 400 of 480000 at 1200 columns. With
        // fewer samples than columns the share can round to nothing, so at least one sample is
        // taken.
        const auto end = juce::jmin (samples.size(), juce::jmax (begin + 1, (size_t) ((double) (x + 1) / area.getWidth() * (double) totalLength)));
        if (begin >= samples.size())
            break;

        // Starting both at 0 makes the bar reach the centre line even when all samples of the
        // column have one sign.
        float low = 0.0f, high = 0.0f;
        for (auto i = begin; i < end; ++i)
        {
            // A NaN or infinity is drawn as a full-scale peak, so it shows up in the picture.
            const auto s = std::isfinite (samples[i]) ? juce::jlimit (-1.0f, 1.0f, samples[i]) : 1.0f;
            low = juce::jmin (low, s);
            high = juce::jmax (high, s);
        }

        const auto cy = (float) area.getCentreY();
        // The extra pixel keeps silence visible as a thin line.
        g.drawVerticalLine (area.getX() + x, cy - high * halfHeight, cy - low * halfHeight + 1.0f);
    }
}

void drawSpectrogram (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<float>& samples,
                      size_t totalLength, double sampleRate)
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::dsp::FFT fft (fftOrder);
    // The transform works in place and needs room for twice its size; the magnitudes come back at
    // the front, one per bin.
    std::vector<float> frame ((size_t) fftSize * 2);
    std::vector<float> window ((size_t) fftSize);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) fftSize,
                                                              juce::dsp::WindowingFunction<float>::hann, false);

    const auto nyquist = sampleRate * 0.5;
    // The unnormalised Hann window sums to about half of fftSize, and a sine splits evenly between
    // its positive and negative frequency, which leaves a quarter: 512 for 2048 points.
    const auto fullScale = (float) fftSize * 0.25f; // a full-scale sine through the Hann window

    for (int x = 0; x < area.getWidth(); ++x)
    {
        const auto centre = (juce::int64) ((x + 0.5) / area.getWidth() * (double) totalLength);
        // The last transform left its magnitudes here, and the loop below skips samples outside
        // the signal, so without clearing the old values would leak into this column.
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < fftSize; ++i)
        {
            // Signed arithmetic, because the frame around an early column begins before the
            // signal: a centre of 200 starts at -824.
            const auto at = centre - fftSize / 2 + i;
            // Non-finite samples stay 0, since a single one would spread to every bin of the
            // column.
            if (at >= 0 && at < (juce::int64) samples.size() && std::isfinite (samples[(size_t) at]))
                frame[(size_t) i] = samples[(size_t) at] * window[(size_t) i];
        }
        fft.performFrequencyOnlyForwardTransform (frame.data());

        for (int y = 0; y < area.getHeight(); ++y)
        {
            // Log frequency axis, highest at the top.
            const auto fraction = 1.0 - (double) y / area.getHeight();
            const auto nextFraction = 1.0 - (double) (y + 1) / area.getHeight();
            const auto hzTop = lowestHz * std::pow (nyquist / lowestHz, fraction);
            const auto hzBottom = lowestHz * std::pow (nyquist / lowestHz, nextFraction);
            // At 48 kHz and 170 rows the top row spans about 23020 to 24000 Hz, bins 982 to 1024.
            // Near the bottom a row is narrower than a bin, so neighbouring rows may read the same
            // one; limiting binHigh from below by binLow ensures at least one bin.
            const auto binLow = juce::jlimit (0, fftSize / 2, (int) (hzBottom / sampleRate * fftSize));
            const auto binHigh = juce::jlimit (binLow, fftSize / 2, (int) (hzTop / sampleRate * fftSize));

            // The peak is taken rather than the mean, so a narrow tone is not diluted in the wide
            // upper rows.
            float magnitude = 0.0f;
            for (int b = binLow; b <= binHigh; ++b)
                magnitude = juce::jmax (magnitude, frame[(size_t) b]);

            const auto db = juce::Decibels::gainToDecibels (magnitude / fullScale, floorDb);
            // Maps the floor to 0 and full scale to 1: -48 dB gives (-48 + 96) / 96 = 0.5.
            image.setPixelAt (x, y, heat ((db - floorDb) / -floorDb));
        }
    }

    g.drawImageAt (image, area.getX(), area.getY());
}

void drawPanelLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    // The font must be set before the box is sized, because the text is measured with the current
    // font.
    g.setFont (12.0f);
    const auto box = area.withSize (juce::jmin (area.getWidth(), 16 + (int) g.getCurrentFont().getStringWidthFloat (text)), 18);
    g.setColour (background.withAlpha ((juce::uint8) 0xb2));
    g.fillRect (box);
    g.setColour (ink);
    g.drawText (text, box.reduced (6, 0), juce::Justification::centredLeft);
}
} // namespace

juce::Image draw (const std::vector<float>& input, const std::vector<float>& output,
                  double sampleRate, const juce::String& title)
{
    // The 4 must match the number of entries in panels: 28 + 4 * 178 = 740 pixels.
    const auto height = titleHeight + 4 * (panelHeight + gap);
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (ink);
    g.setFont (13.0f);
    g.drawText (title, juce::Rectangle<int> (8, 0, width - 16, titleHeight), juce::Justification::centredLeft);

    // At least 1, so two empty signals do not lead to a division by zero.
    const auto totalLength = juce::jmax ((size_t) 1, juce::jmax (input.size(), output.size()));
    auto area = juce::Rectangle<int> (0, titleHeight, width, height - titleHeight);

    const auto seconds = [sampleRate] (size_t n) { return juce::String ((double) n / sampleRate, 2) + " s"; };

    struct Panel
    {
        const std::vector<float>* samples;
        bool spectrogram;
        juce::String label;
    };
    const Panel panels[] = {
        { &input, false, "input waveform, " + seconds (input.size()) },
        { &input, true, "input spectrogram, 20 Hz to " + juce::String (sampleRate * 0.0005, 1) + " kHz" },
        { &output, false, "output waveform, " + seconds (output.size()) },
        { &output, true, "output spectrogram" },
    };

    for (const auto& panel : panels)
    {
        const auto panelArea = area.removeFromTop (panelHeight);
        area.removeFromTop (gap);

        if (panel.spectrogram)
            drawSpectrogram (g, panelArea, *panel.samples, totalLength, sampleRate);
        else
            drawWaveform (g, panelArea, *panel.samples, totalLength);

        // Where the input ends, so the tail is easy to see.
        if (input.size() < totalLength)
        {
            // With 8 s of input and 13 s of output the line falls at 8 / 13 * 1200, column 738.
            const auto x = panelArea.getX() + (int) ((double) input.size() / (double) totalLength * panelArea.getWidth());
            g.setColour (ink.withAlpha ((juce::uint8) 0x80));
            g.drawVerticalLine (x, (float) panelArea.getY(), (float) panelArea.getBottom());
        }

        drawPanelLabel (g, panelArea, panel.label);
    }

    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // An early return leaves the target as it was, and the destructor removes the temporary file.
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk())
            return false;
        if (! juce::PNGImageFormat().writeImageToStream (image, stream))
            return false;
        // Buffered data may fail to reach the disk only at this point, so the status is read after
        // the flush. The block then closes the stream, because an open file cannot be moved on
        // some platforms.
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace RenderPicture
