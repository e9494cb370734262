#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <initializer_list>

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
    const char* text;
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

// The step grains are started on while grain sync is on: its text and its length in quarter
// notes (a triplet is two thirds of the straight one). Double, so a grid counted over hours of
// song position stays on the host's.
struct SyncDivision
{
    const char* text;
    double beats;
};

inline constexpr double tripletOf (double straight) { return straight * 2.0 / 3.0; }

inline constexpr std::array<SyncDivision, 11> syncDivisions { {
    { "1/64", 0.0625 },
    { "1/32t", tripletOf (0.125) },
    { "1/32", 0.125 },
    { "1/16t", tripletOf (0.25) },
    { "1/16", 0.25 },
    { "1/8t", tripletOf (0.5) },
    { "1/8", 0.5 },
    { "1/4t", tripletOf (1.0) },
    { "1/4", 1.0 },
    { "1/2", 2.0 },
    { "1/1", 4.0 },
} };

inline constexpr int defaultSyncDivision = 4; // "1/16"

// The scales a grain's pitch snaps to; the engine's PitchScale numbers the same scales in the
// same order. notes: the semitones of one octave counted from the unshifted pitch, as bits.
struct Scale
{
    const char* text;
    const char* shortText;
    unsigned notes;
};

inline constexpr unsigned semitones (std::initializer_list<int> steps)
{
    unsigned bits = 0;
    for (const int step : steps)
        bits |= 1u << step;
    return bits;
}

enum ScaleKind : int
{
    scaleOff,
    chromatic,
    major,
    minor,
    pentatonic,
    fifths,
    numScales
};

inline constexpr std::array<Scale, numScales> scales { {
    { "off", "off", 0u },
    { "chromatic", "chr", semitones ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }) },
    { "major", "maj", semitones ({ 0, 2, 4, 5, 7, 9, 11 }) },
    { "minor", "min", semitones ({ 0, 2, 3, 5, 7, 8, 10 }) },
    { "pentatonic", "pent", semitones ({ 0, 2, 4, 7, 9 }) },
    { "fifths", "5ths", semitones ({ 0, 7 }) },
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

// The texts of a table's entries, and their short names where they have them.
template <typename Row, size_t n>
juce::StringArray texts (const std::array<Row, n>& table)
{
    return column (table, &Row::text);
}

template <typename Row, size_t n>
juce::StringArray shortTexts (const std::array<Row, n>& table)
{
    return column (table, &Row::shortText);
}
} // namespace ChoiceLists
