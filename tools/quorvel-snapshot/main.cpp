// Renders one page of the editor over a fresh processor into a PNG, headless:
//   quorvel-snapshot --page fx|modulation|presets|settings --presets DIR --output FILE.png [--scale PERCENT]
//                    [--render SECONDS] (the built-in phrase through the effect first)
//                    [--set ID=VALUE]... [--mod ID:LFO[:DEPTH[:DIR]]]... [--popup ID] [--lfo N]
// The preset folder (which also holds the settings file) is the one given, never the user's.
// The processor runs a few blocks of silence first, so modulated controls show live LFO values.

#include "DemoSource.h"
#include "editor/ModAssignPopup.h"
#include "editor/ModAssignSquare.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include "ParameterSettings.h"
#include "SnapshotArguments.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "MessageQueueStep.h"

namespace
{
// Enough blocks for every LFO to publish a phase and the smoothers to settle.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksBeforeRendering = 8;

// Long enough for the pages' 33 ms and 100 ms polls to run at least once.
constexpr double messageLoopMs = 250.0;

// Sets the parameters and slots asked for; returns one line on the first that cannot be set.
juce::String applySettings (QuorvelAudioProcessor& processor, const SnapshotArguments::Arguments& args)
{
    for (const auto& setting : args.settings)
    {
        if (ParameterSettings::find (processor, setting.parameterID) == nullptr)
            return "--set: unknown parameter \"" + setting.parameterID + "\"";
        if (const auto error = ParameterSettings::apply (processor, setting.parameterID, setting.value); error.isNotEmpty())
            return "--set: " + error;
    }

    for (const auto& m : args.modulations)
        ParameterSettings::writeModulationSlot (processor.apvts.state, m.parameterID, m.lfo, m.depth, m.direction);

    return {};
}

// Plays silence through the processor as a host would, so the LFOs publish their phases.
void runSomeBlocks (QuorvelAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocksBeforeRendering; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

// Plays the built-in phrase through the processor with the memory view asking for frames, so
// the picture shows a memory that has heard something and the grains reading it.
void renderPhrase (QuorvelAudioProcessor& processor, double seconds)
{
    processor.getMemoryView().setViewShowing (true);
    const auto phrase = DemoSource::make (sampleRate, seconds);
    const int channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < phrase.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, phrase.getNumSamples() - start);
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom (ch, 0, phrase, juce::jmin (ch, phrase.getNumChannels() - 1), start, n);
        processor.processBlock (buffer, midi);
    }
}

// Lets the timers and pending async updates run, as they would in a host between repaints.
// Where JUCE has no public queue step, the explicit timer ticks below stand in.
void runMessageLoopBriefly()
{
#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
    const auto end = juce::Time::getMillisecondCounterHiRes() + messageLoopMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        MessageQueueStep::deliverPending (1000);
        juce::Thread::sleep (5);
    }
#endif
}

// Every timer whose tick changes what a page shows, ticked once, so a slow machine's timer
// thread cannot leave a stale picture.
void tickPageTimers (QuorvelAudioProcessorEditor& editor)
{
    editor.fxPage.timerCallback();
    editor.fxPage.feedbackRow.timerCallback();
    editor.fxPage.clipRow.timerCallback();
    editor.modulationPage.timerCallback();
    editor.modulationPage.display.timerCallback();
    for (auto& block : editor.modulationPage.blocks)
        block->rate.timerCallback();
    if (auto* window = dynamic_cast<ModAssignPopupWindow*> (editor.activePopup.get()))
        if (auto* popup = dynamic_cast<ModAssignPopup*> (window->popup.get()))
            popup->timerCallback();
}

// Clicks the assignment square of the fx page's row for paramId; false when there is none.
bool openPopup (FXPage& page, const juce::String& paramId)
{
    ModAssignSquare* square = nullptr;
    std::function<void (juce::Component&)> search = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* s = dynamic_cast<ModAssignSquare*> (child); s != nullptr && s->paramId == paramId)
                square = s;
            search (*child);
        }
    };
    search (page);
    if (square == nullptr)
        return false;

    const auto centre = square->getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
    square->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, leftButton,
                                       juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                       square, square, now, centre, now, 1, false));
    return true;
}

int run (const SnapshotArguments::Arguments& args)
{
    if (! args.presets.createDirectory())
    {
        std::cerr << "quorvel-snapshot: cannot create the preset folder " << args.presets.getFullPathName() << "\n";
        return 1;
    }

    // Read by the processor's preset scan and by the settings, so it must be set before either exists.
    setenv ("QUORVEL_PRESET_DIR", args.presets.getFullPathName().toRawUTF8(), 1);

    QuorvelAudioProcessor processor;
    if (const auto error = applySettings (processor, args); error.isNotEmpty())
    {
        std::cerr << "quorvel-snapshot: " << error << "\n";
        return 2;
    }

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    runSomeBlocks (processor);

    auto editor = std::make_unique<QuorvelAudioProcessorEditor> (processor.editorContext());

    // In the order of SnapshotArguments::pages.
    juce::Component* pages[] = { &editor->fxPage, &editor->modulationPage, &editor->presetsPage, &editor->settingsPage };
    editor->showPage (*pages[SnapshotArguments::pages.indexOf (args.page)]);
    editor->setScale ((float) args.scale / 100.0f);

    if (args.lfo != 0)
        editor->modulationPage.setSelectedLfo (args.lfo);

    if (args.popup.isNotEmpty() && ! openPopup (editor->fxPage, args.popup))
    {
        editor.reset();
        std::cerr << "quorvel-snapshot: the fx page has no assignment square for \"" << args.popup << "\"\n";
        return 2;
    }

    runMessageLoopBriefly();
    // Fresh phases: the preview falls back to free-running ones when the last block is old.
    if (args.renderSeconds > 0.0)
        renderPhrase (processor, args.renderSeconds);
    else
        runSomeBlocks (processor);
    tickPageTimers (*editor);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    args.output.deleteFile();
    juce::FileOutputStream stream (args.output);
    juce::PNGImageFormat png;

    const auto written = stream.openedOk() && png.writeImageToStream (image, stream);
    stream.flush();
    editor.reset();
    processor.releaseResources();

    if (! written || stream.getStatus().failed())
    {
        std::cerr << "quorvel-snapshot: cannot write " << args.output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << args.output.getFullPathName() << " " << image.getWidth() << "x" << image.getHeight() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto parsed = SnapshotArguments::parse (std::vector<std::string> (argv + 1, argv + argc),
                                                  juce::File::getCurrentWorkingDirectory());
    if (parsed.ok() && parsed.help)
    {
        std::cout << SnapshotArguments::usage() << "\n";
        return 0;
    }

    if (! parsed.ok())
    {
        std::cerr << "quorvel-snapshot: " << parsed.error << " (" << SnapshotArguments::usage() << ")\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return run (parsed.arguments);
}
