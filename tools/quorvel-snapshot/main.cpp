// Renders one page of the editor over a fresh processor into a PNG, headless:
//   quorvel-snapshot --page fx|modulation|presets|settings --presets DIR --output FILE.png [--scale PERCENT]
// The preset folder (which also holds the settings file) is the one given, never the user's.

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
constexpr int minScale = 50;
constexpr int maxScale = 300;

struct Arguments
{
    juce::String page;
    juce::File presets;
    juce::File output;
    int scale = 100;
};

const char* const usage = "usage: quorvel-snapshot --page fx|modulation|presets|settings --presets DIR --output FILE.png [--scale 50..300]";

// Fills args from the command line; returns an error message, empty when they are usable.
juce::String parse (const juce::StringArray& argv, Arguments& args)
{
    for (int i = 0; i < argv.size(); ++i)
    {
        const auto& option = argv[i];
        if (option != "--page" && option != "--presets" && option != "--output" && option != "--scale")
            return "unknown argument \"" + option + "\"";

        if (i + 1 >= argv.size())
            return option + " needs a value";

        const auto value = argv[++i];

        if (option == "--page")
        {
            if (! juce::StringArray { "fx", "modulation", "presets", "settings" }.contains (value))
                return "--page must be fx, modulation, presets or settings, not \"" + value + "\"";
            args.page = value;
        }
        else if (option == "--presets")
        {
            if (value.isEmpty())
                return "--presets needs a folder";
            args.presets = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (option == "--output")
        {
            if (value.isEmpty())
                return "--output needs a file name";
            args.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else
        {
            if (! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 3
                || value.getIntValue() < minScale || value.getIntValue() > maxScale)
                return "--scale must be a whole percentage from 50 to 300, not \"" + value + "\"";
            args.scale = value.getIntValue();
        }
    }

    if (args.page.isEmpty())
        return "--page is required";
    if (args.presets == juce::File())
        return "--presets is required";
    if (args.output == juce::File())
        return "--output is required";
    if (args.presets.existsAsFile())
        return "--presets names a file, not a folder";
    if (args.output.isDirectory())
        return "--output names a folder";

    return {};
}

int run (const Arguments& args)
{
    if (! args.presets.createDirectory())
    {
        std::cerr << "quorvel-snapshot: cannot create the preset folder " << args.presets.getFullPathName() << "\n";
        return 1;
    }

    // Read by the processor's preset scan and by the settings, so it must be set before either exists.
    setenv ("QUORVEL_PRESET_DIR", args.presets.getFullPathName().toRawUTF8(), 1);

    QuorvelAudioProcessor processor;
    auto editor = std::make_unique<QuorvelAudioProcessorEditor> (processor);

    juce::Component* pages[] = { &editor->fxPage, &editor->modulationPage, &editor->presetsPage, &editor->settingsPage };
    const auto pageIndex = juce::StringArray { "fx", "modulation", "presets", "settings" }.indexOf (args.page);
    editor->showPage (*pages[pageIndex]);
    editor->setScale ((float) args.scale / 100.0f);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    args.output.deleteFile();
    juce::FileOutputStream stream (args.output);
    juce::PNGImageFormat png;

    const auto written = stream.openedOk() && png.writeImageToStream (image, stream);
    stream.flush();
    editor.reset();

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
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    Arguments args;
    if (const auto error = parse (arguments, args); error.isNotEmpty())
    {
        std::cerr << "quorvel-snapshot: " << error << " (" << usage << ")\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return run (args);
}
