#include "editor/PresetsPage.h"

#include "editor/CursorHelpers.h"
#include "editor/DesktopLauncher.h"
#include "editor/PageLayout.h"
#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"

namespace
{
constexpr int buttonRowY = 56;
constexpr int buttonRowHeight = 24;
constexpr int buttonY = 58;
constexpr int buttonHeight = 20;
constexpr int buttonGap = 6;
constexpr int listY = 104;
constexpr int scrollBarThickness = 6;
constexpr int horizontalScrollStep = 20;
constexpr int promptBorder = 2;
// Suffixes tried when a rename target is taken: " 2" up to " 999".
constexpr int maxNameSuffix = 999;
} // namespace

PresetsPage::PresetsPage (PresetManager& manager)
    : presetManager (manager)
{
    forwardHeaderCallbacks (header, *this);
    addAndMakeVisible (header);

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.getViewport()->setSingleStepSizes (horizontalScrollStep, rowHeight);
    list.getViewport()->setScrollBarThickness (scrollBarThickness);
    list.setLookAndFeel (&sharedLookAndFeel());
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    // The rows are the list's children: the page listens to them too, for the hover.
    list.addMouseListener (this, true);
    addAndMakeVisible (list);

    saveAsButton.onClick = [this] { openPrompt (Prompt::saveAs); };
    renameButton.onClick = [this] { openPrompt (Prompt::rename); };
    deleteButton.onClick = [this] { deleteCurrentPreset(); };
    folderButton.onClick = [this] { openPresetFolder(); };
    for (auto* button : { &saveAsButton, &renameButton, &deleteButton, &folderButton })
        addAndMakeVisible (button);

    promptEditor.setJustification (juce::Justification::centred);
    promptEditor.setFont (Theme::fontOfHeight (11.0f));
    promptEditor.setColour (juce::TextEditor::backgroundColourId, Theme::background);
    promptEditor.setColour (juce::TextEditor::textColourId, Theme::alabaster (Theme::alphaFull));
    promptEditor.setColour (juce::TextEditor::outlineColourId, Theme::alabaster (Theme::alphaDim));
    promptEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::alabaster (Theme::alphaFull));
    promptEditor.setColour (juce::TextEditor::highlightColourId, Theme::alabaster (Theme::alphaDim));
    promptEditor.setColour (juce::CaretComponent::caretColourId, Theme::alabaster (Theme::alphaDim));
    promptEditor.setBorder (juce::BorderSize<int> (promptBorder));
    promptEditor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxNameLength, {}), true);
    promptEditor.setSelectAllWhenFocused (true);
    promptEditor.onReturnKey = [this] { commitPrompt(); };
    promptEditor.onEscapeKey = [this] { closePrompt(); };
    promptEditor.onFocusLost = [this] { closePrompt(); };
    addChildComponent (promptEditor);

    refresh();
    header.setPresetInfo (presetManager.getNames(), presetManager.currentIndex, presetManager.modified);
}

PresetsPage::~PresetsPage()
{
    list.removeMouseListener (this);
    list.setModel (nullptr);
    list.setLookAndFeel (nullptr);
}

//==============================================================================
void PresetsPage::refresh()
{
    if (hoveredRow >= getNumRows())
        hoveredRow = -1;

    list.updateContent();
    list.selectRow (presetManager.currentIndex, true, true);

    const auto current = presetManager.currentIndex;
    const auto inList = juce::isPositiveAndBelow (current, (int) presetManager.presets.size());
    deleteButton.setEnabled (! inList || ! presetManager.presets[(size_t) current].isBase);

    repaint();
}

//==============================================================================
void PresetsPage::openPrompt (Prompt p)
{
    promptMode = p;
    promptOpen = true;

    const auto text = p == Prompt::rename ? presetManager.getName (presetManager.currentIndex) : juce::String();
    promptEditor.setText (text, false);

    promptEditor.setVisible (true);
    promptEditor.toFront (false);
    promptEditor.grabKeyboardFocus();
}

void PresetsPage::closePrompt()
{
    if (promptOpen)
        promptOpen = false;

    promptEditor.setVisible (false);
}

void PresetsPage::commitPrompt()
{
    if (! promptOpen)
        return;

    const auto text = promptEditor.getText().trim();
    closePrompt();

    if (text.isEmpty())
        return;

    const auto name = juce::File::createLegalFileName (text).trim();
    if (name.isEmpty())
        return;

    if (promptMode == Prompt::saveAs)
        saveAs (name);
    else
        rename (name);
}

void PresetsPage::saveAs (const juce::String& name)
{
    const auto file = presetManager.fileFor (name);

    // Overwriting a preset keeps whether it is a base preset; its sound is replaced.
    bool base = false;
    if (file.existsAsFile())
        PresetManager::readState (file, base);

    const auto state = PresetManager::withoutInstanceProperties (presetManager.apvts->copyState());

    // A save that did not reach the disk must not show the state as that (or any) preset, unmodified.
    if (! PresetManager::writeState (file, state, base))
        return;

    presetManager.rescan();
    presetManager.markCurrent (presetManager.indexOf (name));
    presetManager.modified = false;
    notifyChange();
}

void PresetsPage::rename (const juce::String& name)
{
    const auto current = presetManager.currentIndex;
    if (! juce::isPositiveAndBelow (current, (int) presetManager.presets.size()))
        return;

    const auto currentFile = presetManager.presets[(size_t) current].file;
    if (name.equalsIgnoreCase (presetManager.getName (current)))
        return;

    // A name is taken when another listed preset has it, or when a file that is not the
    // current preset's already sits where it would go (an unreadable file is not listed,
    // yet moving onto it would destroy it).
    const auto isTaken = [this, current, &currentFile] (const juce::String& candidate)
    {
        for (int i = 0; i < (int) presetManager.presets.size(); ++i)
            if (i != current && presetManager.presets[(size_t) i].name.equalsIgnoreCase (candidate))
                return true;

        const auto target = presetManager.fileFor (candidate);
        return target.exists() && target != currentFile;
    };

    auto finalName = name;
    if (isTaken (name))
    {
        finalName = {};
        for (int k = 2; k <= maxNameSuffix && finalName.isEmpty(); ++k)
            if (const auto candidate = name + " " + juce::String (k); ! isTaken (candidate))
                finalName = candidate;

        // Every candidate is taken: refuse rather than replace another preset's file.
        if (finalName.isEmpty())
            return;
    }

    if (! currentFile.moveFileTo (presetManager.fileFor (finalName)))
        return;

    presetManager.rescan();
    presetManager.markCurrent (presetManager.indexOf (finalName));
    notifyChange();
}

void PresetsPage::deleteCurrentPreset()
{
    const auto current = presetManager.currentIndex;
    if (! juce::isPositiveAndBelow (current, (int) presetManager.presets.size())
        || presetManager.presets[(size_t) current].isBase)
        return;

    presetManager.presets[(size_t) current].file.deleteFile();
    presetManager.rescan();
    presetManager.load (0);
}

void PresetsPage::openPresetFolder()
{
    const auto dir = PresetManager::presetsDir();
    dir.createDirectory();

    if (dir.getFullPathName().isNotEmpty() && dir.exists())
        DesktopLauncher::open (dir.getFullPathName());
}

void PresetsPage::notifyChange()
{
    if (presetManager.onChange != nullptr)
        presetManager.onChange();
}

//==============================================================================
int PresetsPage::getNumRows()
{
    return (int) presetManager.presets.size();
}

void PresetsPage::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    if (row >= getNumRows())
        return;

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.drawLine (0.0f, (float) height - 0.5f, (float) width, (float) height - 0.5f, 1.0f);

    g.setColour (Theme::alabaster (row == hoveredRow ? Theme::alphaFull : Theme::alphaDim));
    g.setFont (Theme::fontOfHeight (12.0f));
    g.drawText (presetManager.getName (row), 2, 0, juce::jmax (width - 4, 0), height, juce::Justification::centredLeft, true);
}

void PresetsPage::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (promptOpen)
        closePrompt();

    presetManager.load (row);
}

//==============================================================================
void PresetsPage::mouseMove (const juce::MouseEvent& e) { updateHoveredRow (e); }
void PresetsPage::mouseEnter (const juce::MouseEvent& e) { updateHoveredRow (e); }
void PresetsPage::mouseExit (const juce::MouseEvent& e) { updateHoveredRow (e); }
void PresetsPage::mouseDrag (const juce::MouseEvent& e) { updateHoveredRow (e); }

void PresetsPage::updateHoveredRow (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (&list).getPosition();
    const auto row = list.getRowContainingPosition (position.x, position.y);
    const auto old = hoveredRow;

    if (row >= 0 && row != hoveredRow)
    {
        hoveredRow = row;
        list.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        if (old >= 0)
            list.repaintRow (old);
        list.repaintRow (row);
    }
    else if (row < 0 && hoveredRow != -1)
    {
        hoveredRow = -1;
        list.setMouseCursor (juce::MouseCursor::NormalCursor);
        list.repaintRow (old);
    }

    applyCursorToChildren (list, list.getMouseCursor());
}

//==============================================================================
void PresetsPage::paint (juce::Graphics& g)
{
    g.fillAll (Theme::background);
}

void PresetsPage::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    header.setBounds (PageLayout::headerBounds (w));

    // Four equal segments with 6 px between them, split like the modulation page's tabs.
    const auto d = w < 55 ? 0 : w - 54;
    SegmentButton* buttons[] = { &saveAsButton, &renameButton, &deleteButton, &folderButton };
    for (int i = 0; i < 4; ++i)
    {
        const auto left = i * d / 4;
        const auto right = (i + 1) * d / 4;
        buttons[i]->setBounds (PageLayout::sideMargin + left + buttonGap * i, buttonY, right - left, buttonHeight);
    }

    promptEditor.setBounds (PageLayout::sideMargin, buttonRowY, w - 2 * PageLayout::sideMargin, buttonRowHeight);

    const auto listBottom = juce::jmax (listY, h - PageLayout::bottomMargin);
    list.setBounds (PageLayout::sideMargin, listY, w - 2 * PageLayout::sideMargin, listBottom - listY);
}
