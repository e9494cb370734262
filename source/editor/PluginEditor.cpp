/*
 * Builds the plug-in window and connects its pages to the preset manager, the undo manager and the
 * stored scale. Page callbacks lead to showPage, the manager or setScale, while the manager's
 * onChange leads back to refreshPresetUI. A new window size ends in resized, which scales the
 * content and records the percentage that initialScalePercent reads at the next opening. The
 * constructor wires the pages before it sets the first size, since that call already lays them
 * out.
 */
#include "editor/PluginEditor.h"

#include "editor/Theme.h"
#include "presets/AppSettings.h"
#include "vocabulary/StateIds.h"

#include <cmath>

namespace
{
using PageLayout::designHeight;
using PageLayout::designWidth;

constexpr float frameCornerRadius = 6.0f;
constexpr double minScalePercent = 50.0;
constexpr double maxScalePercent = 300.0;

// A stored percentage worth using; the resize limits are applied afterwards.
bool isUsableScale (double percent)
{
    // Rejects NaN, infinities, zero and negatives. A finite 5 passes here and is raised to 50 by
    // the clamp in initialScalePercent.
    return std::isfinite (percent) && percent > 0.0;
}
} // namespace

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor (const EditorContext& c)
    : juce::AudioProcessorEditor (c.processor),
      aliveToken (std::make_shared<int> (0)),
      context (c),
      modMatrix (c.apvts),
      fxPage (c.apvts, modMatrix, c.memoryView),
      modulationPage (c.apvts, modMatrix),
      presetsPage (c.presetManager)
{
    addAndMakeVisible (content);
    for (auto* page : std::initializer_list<juce::Component*> { &fxPage, &modulationPage, &presetsPage, &settingsPage })
        content.addAndMakeVisible (page);

    // A generic lambda, so the pages need matching callback names but no common base class.
    const auto wire = [this] (auto& page) {
        page.onShowFx = [this] { showPage (fxPage); };
        page.onShowModulation = [this] { showPage (modulationPage); };
        page.onShowSettings = [this] { showPage (settingsPage); };
        page.onShowPresets = [this] { showPage (presetsPage); };
        page.onPresetSelected = [this] (int index) { context.presetManager.load (index); };
    };
    wire (fxPage);
    wire (modulationPage);
    wire (presetsPage);
    wire (settingsPage);

    // A host restore may report the preset change on its own thread: the UI work always
    // happens on the message thread, and not at all once this editor is gone.
    context.presetManager.onChange = [this, alive = std::weak_ptr<int> (aliveToken)] {
        // On the message thread the refresh runs at once, so the headers are current when onChange
        // returns.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            if (! alive.expired())
                refreshPresetUI();
            return;
        }

        // The token travels as a weak pointer and is tested when the posted call runs, not when it
        // is posted, because the editor may be destroyed in between.
        juce::MessageManager::callAsync ([this, alive] {
            if (! alive.expired())
                refreshPresetUI();
        });
    };

    refreshPresetUI();

    setWantsKeyboardFocus (true);
    fxPage.onSilence = [this] { context.silenceRequest.exchange (true); };
    settingsPage.onScaleChanged = [this] (float scale) { setScale (scale); };

    showPage (fxPage);

    constrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    constrainer.setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);

    // Read before the resize: the resulting resized call overwrites the stored percentage.
    setScale (initialScalePercent() / 100.0f);
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    // From here on the manager's callback and calls still queued find the token expired and leave
    // this editor alone.
    aliveToken.reset();
    // activePopup is declared before the pages, so left to member destruction it would outlive
    // them.
    closePopup();
}

// Tries the session state, then the app setting, then the default. A stored 500 gives 300; a
// stored -1 moves on to the setting.
float QuorvelAudioProcessorEditor::initialScalePercent() const
{
    // A host blob or settings file may hold anything: a size the window cannot take falls back.
    const auto& state = context.apvts.state;
    auto percent = AppSettings::defaultWindowSize;

    if (const auto* stored = state.getPropertyPointer (StateIds::uiScalePercent);
        stored != nullptr && isUsableScale ((double) *stored))
        percent = (double) *stored;
    else if (const auto setting = AppSettings::readWindowSize(); isUsableScale (setting))
        percent = setting;

    return (float) juce::jlimit (minScalePercent, maxScalePercent, percent);
}

void QuorvelAudioProcessorEditor::setScale (float scale)
{
    // Scale 0.55 gives 198 x 394, the height rounded from 393.8.
    setBounds (getX(), getY(), juce::roundToInt ((float) designWidth * scale), juce::roundToInt ((float) designHeight * scale));
}

//==============================================================================
void QuorvelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);
    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (getWidth() - 1, 0), (float) juce::jmax (getHeight() - 1, 0),
                            frameCornerRadius, 1.0f);
}

void QuorvelAudioProcessorEditor::resized()
{
    closePopup();

    // The smaller ratio keeps the whole canvas visible: 720 x 1074 gives min (2.0, 1.5) = 1.5.
    const auto scale = juce::jmin ((float) getWidth() / (float) designWidth, (float) getHeight() / (float) designHeight);
    // The null undo manager keeps window resizing out of the undo history.
    context.apvts.state.setProperty (StateIds::uiScalePercent, (double) scale * 100.0, nullptr);

    // The pages keep their design size; only the transform changes.
    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale (scale));

    for (auto* page : std::initializer_list<juce::Component*> { &fxPage, &modulationPage, &presetsPage, &settingsPage })
        page->setBounds (content.getLocalBounds());
}

bool QuorvelAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Mouse button flags are masked off so the exact comparisons below hold. Exact matching also
    // keeps the shifted Z from counting as undo.
    const auto modifiers = key.getModifiers().getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
    const auto letter = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const auto command = (int) juce::ModifierKeys::commandModifier;
    const auto commandShift = command | juce::ModifierKeys::shiftModifier;

    if (letter == 'Z' && modifiers == command)
    {
        context.undoManager.undo();
        return true;
    }

    if ((letter == 'Z' && modifiers == commandShift) || (letter == 'Y' && modifiers == command))
    {
        context.undoManager.redo();
        return true;
    }

    return false;
}

//==============================================================================
void QuorvelAudioProcessorEditor::refreshPresetUI()
{
    const auto& manager = context.presetManager;
    const auto names = manager.getNames();

    for (auto* header : { &fxPage.header, &modulationPage.header, &presetsPage.header, &settingsPage.header })
        header->setPresetInfo (names, manager.currentIndex, manager.modified);

    presetsPage.refresh();
}

void QuorvelAudioProcessorEditor::showPage (juce::Component& page)
{
    // Matched by address, so a component other than these four would leave them all hidden.
    // Showing the settings page also triggers its reload through visibilityChanged.
    for (auto* candidate : std::initializer_list<juce::Component*> { &fxPage, &modulationPage, &presetsPage, &settingsPage })
        candidate->setVisible (candidate == &page);
}

//==============================================================================
juce::Component* QuorvelAudioProcessorEditor::popupParent()
{
    // Popups placed in the content share its transform, so they scale along with the pages.
    return &content;
}

void QuorvelAudioProcessorEditor::adoptPopup (std::unique_ptr<juce::Component> p)
{
    activePopup = std::move (p);
}

void QuorvelAudioProcessorEditor::closePopup()
{
    if (activePopup == nullptr)
        return;

    // The member is emptied before the modal state ends, so a nested call returns at the check
    // above. The popup itself is deleted when this local goes out of scope.
    auto popup = std::move (activePopup);
    popup->exitModalState (0);
}
