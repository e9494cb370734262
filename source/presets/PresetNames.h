#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// How presets are named: what a typed name stands for, and the numbered names tried when one
// is taken.
namespace PresetNames
{
// The base preset's name.
constexpr const char* initName = "Init";

// Numbered names (" 2" up to " 999") tried when a name is taken.
constexpr int maxNameSuffix = 999;

// The name a typed text stands for: trimmed and made a legal file name (may be empty).
juce::String legalName (const juce::String& typed);

// name when isTaken says it is free, else the first free of name + " 2" … " 999", else empty.
juce::String firstFreeName (const juce::String& name, const std::function<bool (const juce::String&)>& isTaken);
} // namespace PresetNames
