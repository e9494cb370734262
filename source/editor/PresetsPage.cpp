/*
 * Shows the preset list and turns clicks, buttons and a one-line name prompt into calls on the
 * preset manager. The manager holds the names, the current index and the modified flag; the page
 * keeps just the hovered row and the prompt's state. Prompt text flows from openPrompt through the
 * text editor to commitPrompt, while losing focus or pressing escape drops it. After a change in
 * the manager, refresh has to run, because the list caches its row count.
 */
#include "editor/PresetsPage.h"

#include "editor/CursorHelpers.h"
#include "editor/DesktopLauncher.h"
#include "editor/PageLayout.h"
#include "editor/QuorvelLookAndFeel.h"
#include "editor/Theme.h"

namespace
{
// The prompt's row spans 56 to 80 and so overlaps the buttons, at 58 to 78, by 2 px above and
// below.
constexpr int buttonRowY = 56;
constexpr int buttonRowHeight = 24;
constexpr int buttonY = 58;
constexpr int buttonHeight = 20;
constexpr int buttonGap = 6;
constexpr int listY = 104;
// A small text button in the gap between the action buttons and the list, right-aligned.
constexpr int restoreY = 83;
// The button ends at 83 + 16 = 99, between the action buttons' bottom at 78 and the list at 104.
constexpr int restoreHeight = 16;
constexpr int restoreWidth = 140;
constexpr int scrollBarThickness = 6;
constexpr int horizontalScrollStep = 20;
constexpr int promptBorder = 2;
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
    // The look-and-feel is shared and not owned here, so the destructor has to detach it.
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

    restoreFactoryButton.justification = juce::Justification::centredRight;
    restoreFactoryButton.setTooltip ("Writes back the factory presets missing from the folder; no file is replaced");
    restoreFactoryButton.onClick = [this] { presetManager.restoreFactoryPresets(); };
    addAndMakeVisible (restoreFactoryButton);

    promptEditor.setJustification (juce::Justification::centred);
    promptEditor.setFont (Theme::fontOfHeight (11.0f));
    promptEditor.setColour (juce::TextEditor::backgroundColourId, Theme::background);
    promptEditor.setColour (juce::TextEditor::textColourId, Theme::alabaster (Theme::alphaFull));
    promptEditor.setColour (juce::TextEditor::outlineColourId, Theme::alabaster (Theme::alphaDim));
    promptEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::alabaster (Theme::alphaFull));
    promptEditor.setColour (juce::TextEditor::highlightColourId, Theme::alabaster (Theme::alphaDim));
    promptEditor.setColour (juce::CaretComponent::caretColourId, Theme::alabaster (Theme::alphaDim));
    promptEditor.setBorder (juce::BorderSize<int> (promptBorder));
    // The text editor takes ownership of the filter, which caps names at maxNameLength characters.
    promptEditor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (maxNameLength, {}), true);
    promptEditor.setSelectAllWhenFocused (true);
    promptEditor.onReturnKey = [this] { commitPrompt(); };
    promptEditor.onEscapeKey = [this] { closePrompt(); };
    // Clicking elsewhere abandons the typed name; the return key is what commits it.
    promptEditor.onFocusLost = [this] { closePrompt(); };
    // Added without being made visible: openPrompt shows it.
    addChildComponent (promptEditor);

    refresh();
    // refresh leaves the header alone, so it gets its first preset info here; later updates come
    // from the editor's refreshPresetUI.
    header.setPresetInfo (presetManager.getNames(), presetManager.currentIndex, presetManager.modified);
}

PresetsPage::~PresetsPage()
{
    // The list is a member and outlives this body, so its links to the page are cut while the page
    // is still whole.
    list.removeMouseListener (this);
    list.setModel (nullptr);
    list.setLookAndFeel (nullptr);
}

//==============================================================================
void PresetsPage::refresh()
{
    // The list may have shrunk: with 5 rows left, a hovered row 5 no longer exists.
    if (hoveredRow >= getNumRows())
        hoveredRow = -1;

    // Must come before selectRow, which checks the index against the row count the list last
    // fetched.
    list.updateContent();
    // The first true keeps the scroll position, so a refresh does not make the list jump. The
    // second drops the previous selection.
    list.selectRow (presetManager.currentIndex, true, true);

    deleteButton.setEnabled (! presetManager.isBasePreset (presetManager.currentIndex));

    repaint();
}

//==============================================================================
void PresetsPage::openPrompt (Prompt p)
{
    promptMode = p;
    promptOpen = true;

    // A rename starts from the current name, a save from an empty field.
    const auto text = p == Prompt::rename ? presetManager.getName (presetManager.currentIndex) : juce::String();
    promptEditor.setText (text, false);

    // The editor has to be showing before it can take the keyboard focus, and in front because it
    // lies over the buttons.
    promptEditor.setVisible (true);
    promptEditor.toFront (false);
    promptEditor.grabKeyboardFocus();
}

void PresetsPage::closePrompt()
{
    // Cleared before hiding: that takes the focus away, and onFocusLost then calls this method
    // again. The second pass finds nothing left to change.
    if (promptOpen)
        promptOpen = false;

    promptEditor.setVisible (false);
}

void PresetsPage::commitPrompt()
{
    if (! promptOpen)
        return;

    // The text is taken first and the prompt closed before the manager acts, so a refresh
    // triggered by the change finds no open prompt. closePrompt leaves promptMode as it was, so it
    // can still be read below.
    const auto text = promptEditor.getText();
    closePrompt();

    // The manager makes the text a legal name, does the file work and reports the change
    // through onChange; a refused name leaves everything as it was.
    if (promptMode == Prompt::saveAs)
        presetManager.saveAs (text);
    else
        presetManager.rename (text);
}

void PresetsPage::deleteCurrentPreset()
{
    presetManager.remove();
}

void PresetsPage::openPresetFolder()
{
    DesktopLauncher::revealFolder (PresetManager::presetsDir());
}

//==============================================================================
int PresetsPage::getNumRows()
{
    return presetManager.getNumPresets();
}

void PresetsPage::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // A list box may ask for rows past the end of its model, and the manager's count may have
    // dropped since the last updateContent.
    if (row >= getNumRows())
        return;

    g.setColour (Theme::alabaster (Theme::alphaDim));
    g.drawLine (0.0f, (float) height - 0.5f, (float) width, (float) height - 0.5f, 1.0f);

    // Brightness follows the hover alone; the selected flag is ignored.
    g.setColour (Theme::alabaster (row == hoveredRow ? Theme::alphaFull : Theme::alphaDim));
    g.setFont (Theme::fontOfHeight (12.0f));
    g.drawText (presetManager.getName (row), 2, 0, juce::jmax (width - 4, 0), height, juce::Justification::centredLeft, true);
}

void PresetsPage::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (promptOpen)
        closePrompt();

    // Called for the current preset as well, so clicking its row asks the manager to load it
    // again.
    presetManager.load (row);
}

//==============================================================================
void PresetsPage::mouseMove (const juce::MouseEvent& e) { updateHoveredRow (e); }
void PresetsPage::mouseEnter (const juce::MouseEvent& e) { updateHoveredRow (e); }
// An exit goes through the same lookup: where no row is found, the hover is cleared.
void PresetsPage::mouseExit (const juce::MouseEvent& e) { updateHoveredRow (e); }
void PresetsPage::mouseDrag (const juce::MouseEvent& e) { updateHoveredRow (e); }

void PresetsPage::updateHoveredRow (const juce::MouseEvent& e)
{
    // Events come from the page itself and from the list's children, each in its own coordinates,
    // so they are converted to the list's. Unscrolled, y = 60 falls in row 60 / 26 = 2.
    const auto position = e.getEventRelativeTo (&list).getPosition();
    const auto row = list.getRowContainingPosition (position.x, position.y);
    const auto old = hoveredRow;

    // Only the row losing the hover and the row gaining it are repainted; movement within one row
    // repaints nothing.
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

    // Runs on each event and not just on a change, since the list creates row components as it
    // needs them.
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
    // Capped at the base height: on the 716 px canvas the list still ends at 488 - 12 = 476.
    const auto h = juce::jmin (getHeight(), PageLayout::baseHeight);

    header.setBounds (PageLayout::headerBounds (w));

    // Four equal segments with 6 px between them, split like the modulation page's tabs.
    const auto d = w < 55 ? 0 : w - 54;
    SegmentButton* buttons[] = { &saveAsButton, &renameButton, &deleteButton, &folderButton };
    for (int i = 0; i < 4; ++i)
    {
        // Edges are computed from the total, so rounding never accumulates. At w = 360, d is 306
        // and the edges 0, 76, 153, 229, 306 give widths 76, 77, 76, 77; the last button ends at
        // 342, exactly on the right margin.
        const auto left = i * d / 4;
        const auto right = (i + 1) * d / 4;
        buttons[i]->setBounds (PageLayout::sideMargin + left + buttonGap * i, buttonY, right - left, buttonHeight);
    }

    promptEditor.setBounds (PageLayout::sideMargin, buttonRowY, w - 2 * PageLayout::sideMargin, buttonRowHeight);
    restoreFactoryButton.setBounds (w - PageLayout::sideMargin - restoreWidth, restoreY, restoreWidth, restoreHeight);

    // Keeps the list's height from going negative on a page shorter than the list's top.
    const auto listBottom = juce::jmax (listY, h - PageLayout::bottomMargin);
    list.setBounds (PageLayout::sideMargin, listY, w - 2 * PageLayout::sideMargin, listBottom - listY);
}
