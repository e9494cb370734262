#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The entries of the choice parameters, one table each. The layout's choice texts, the editor's
// labels, the tools' parsing and the modulation maths all read these tables, so an entry exists
// once. A choice's index is what host projects and presets store: entries are only ever appended.
namespace ChoiceLists
{
// A choice's text (what the host shows and the tools accept) and the short name of the effect page.
struct Entry
{
    const char* text;
    const char* shortText;
};

// The LFOs' waveforms, in the order of the "Shape" parameters.
enum LfoShape : int
{
    sine,
    triangle,
    ramp,
    square,
    random,
    numLfoShapes
};

inline constexpr std::array<const char*, numLfoShapes> lfoShapes { "sine", "triangle", "ramp", "square", "random" };

// A tempo division: its text and the cycle length in quarter notes.
struct Division
{
    const char* label;
    float beats;
};

inline constexpr std::array<Division, 12> lfoDivisions { {
    { "1/64", 0.0625f },
    { "1/32", 0.125f },
    { "1/16", 0.25f },
    { "1/8", 0.5f },
    { "1/4", 1.0f },
    { "1/2", 2.0f },
    { "1", 4.0f },
    { "2", 8.0f },
    { "4", 16.0f },
    { "8", 32.0f },
    { "16", 64.0f },
    { "32", 128.0f },
} };

// The curve the feedback loop drives into ("clip mode"); the engine's ContentionMode numbers
// the same curves in the same order.
enum ClipMode : int
{
    limit,
    saturate,
    fold,
    numClipModes
};

inline constexpr std::array<Entry, numClipModes> clipModes { {
    { "limit", "lim" },
    { "saturate", "sat" },
    { "fold", "fold" },
} };

// How the wet signal re-enters the memory.
enum FeedbackMode : int
{
    overwrite,
    blend,
    numFeedbackModes
};

inline constexpr std::array<Entry, numFeedbackModes> feedbackModes { {
    { "overwrite", "ow" },
    { "blend", "blnd" },
} };

template <size_t n>
juce::StringArray texts (const std::array<const char*, n>& table)
{
    juce::StringArray list;
    for (const auto* text : table)
        list.add (text);
    return list;
}

// One column of a table, in its order.
template <typename Table, typename Field>
juce::StringArray column (const Table& table, Field field)
{
    juce::StringArray list;
    for (const auto& row : table)
        list.add (row.*field);
    return list;
}

template <size_t n>
juce::StringArray texts (const std::array<Division, n>& table)
{
    return column (table, &Division::label);
}

template <size_t n>
juce::StringArray texts (const std::array<Entry, n>& table)
{
    return column (table, &Entry::text);
}

template <size_t n>
juce::StringArray shortTexts (const std::array<Entry, n>& table)
{
    return column (table, &Entry::shortText);
}
} // namespace ChoiceLists
