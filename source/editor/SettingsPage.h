#pragma once

#include "editor/Buttons.h"
#include "editor/DesktopLauncher.h"
#include "editor/GestureSlider.h"
#include "editor/Header.h"
#include "editor/InlineValueEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The donation logo; a click opens the maker's donation page in the browser. Without an address
// (the build setting is empty by default) the link is inert: no hand cursor, no hover, no launch.
class CoffeeLink : public juce::Component
{
public:
    using Opener = std::function<void (const juce::String&)>;

    explicit CoffeeLink (juce::String address = buildAddress(), Opener opener = DesktopLauncher::open);

    std::unique_ptr<juce::Drawable> logo;

    // The donation page address of this build (QUORVEL_DONATION_URL); may be empty.
    static juce::String buildAddress();

    const juce::String& getAddress() const noexcept { return address; }
    void setAddress (juce::String newAddress);
    bool isLive() const noexcept { return address.isNotEmpty(); }

    // Launches the address; the desktop launcher unless a test hands in its own.
    Opener openAddress;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::String address;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoffeeLink)
};

// The two application-wide preferences: default window size and whether loading a preset clears
// the memory. Edits stay on the page until "save"; "reset" returns to the defaults and saves.
class SettingsPage : public juce::Component
{
public:
    SettingsPage();
    ~SettingsPage() override;

    std::function<void()> onShowFx;
    std::function<void()> onShowModulation;
    std::function<void()> onShowSettings;
    std::function<void()> onShowPresets;
    std::function<void (int)> onPresetSelected;
    // The editor scale to take at once (percent / 100).
    std::function<void (float)> onScaleChanged;

    Header header { Header::Page::settings };
    SegmentButton saveButton { "save" };
    SegmentButton resetButton { "reset" };
    GestureSlider windowSizeSlider;
    GestureSlider stfuSlider;
    std::unique_ptr<InlineValueEditor> valueEditor;
    CoffeeLink coffeeLink;
    bool dirty = false;

    juce::Rectangle<int> startupTitleArea, windowSizeValueArea, presetsTitleArea, stfuValueArea, footerArea;

    void save();
    void reset();
    void showValueEditor();

    // "version " and the version hosts are told (the CMake project's VERSION).
    static juce::String versionText();

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void loadFromSettings();
    void closeValueEditor();
    void drawRowLabel (juce::Graphics&, const juce::Slider&, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPage)
};
