#pragma once

#include "editor/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The maker's logo, which doubles as the FX page button.
class LogoButton : public juce::Button
{
public:
    LogoButton();

    std::unique_ptr<juce::Drawable> logo;
    bool selected = false;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoButton)
};

// The current preset's name with its modified mark; a click opens a menu of all presets.
class PresetButton : public juce::Component
{
public:
    PresetButton();

    std::function<void (int)> onSelect;

    juce::StringArray names { "init" };
    int currentIndex = 0;
    bool modified = false;

    // What the button shows: the current name (or "init") followed by " *" when modified.
    juce::String displayText() const;

    // The menu the button opens: one item per name, the current one ticked.
    juce::PopupMenu buildMenu() const;

    // The menu's result: r >= 1 selects entry r - 1, 0 (dismissed) does nothing.
    void menuFinished (int result);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetButton)
};

// The strip across the top of every page: logo, preset selector and the page buttons. It does not
// switch pages itself; each button calls a callback that the page forwards to the editor.
class Header : public juce::Component
{
public:
    enum class Page
    {
        fx = 0,
        modulation = 1,
        presets = 2,
        settings = 3
    };

    explicit Header (Page page);

    std::function<void()> onShowFx;
    std::function<void()> onShowPresets;
    std::function<void()> onShowModulation;
    std::function<void()> onShowSettings;
    std::function<void (int)> onPresetSelected;

    LogoButton logoButton;
    PresetButton presetButton;
    FlatButton presetsButton { {} };
    FlatButton modulationButton { {} };
    FlatButton settingsButton { {} };

    void setPresetInfo (const juce::StringArray& names, int currentIndex, bool modified);

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};

// Wires a header's five callbacks to the same-named callbacks of the page that owns it.
template <typename PageType>
void forwardHeaderCallbacks (Header& header, PageType& page)
{
    header.onShowFx = [&page] { if (page.onShowFx) page.onShowFx(); };
    header.onShowPresets = [&page] { if (page.onShowPresets) page.onShowPresets(); };
    header.onShowModulation = [&page] { if (page.onShowModulation) page.onShowModulation(); };
    header.onShowSettings = [&page] { if (page.onShowSettings) page.onShowSettings(); };
    header.onPresetSelected = [&page] (int index) { if (page.onPresetSelected) page.onPresetSelected (index); };
}
