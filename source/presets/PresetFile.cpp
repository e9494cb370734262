/*
 * Converts between a state tree and its XML preset file. Reading checks the root tag, then takes
 * the base flag and the first child element; writing builds the same shape and passes it to the
 * atomic writer.
 */
#include "presets/PresetFile.h"

#include "presets/AtomicFileWriter.h"
#include "presets/StateXml.h"
#include "vocabulary/StateIds.h"

namespace PresetFile
{
namespace
{
// The preset's state is the first child that is an element; text between tags is not one.
const juce::XmlElement* firstChildElement (const juce::XmlElement& xml)
{
    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            return child;

    return nullptr;
}
} // namespace

juce::ValueTree read (const juce::File& file, bool& isBase)
{
    // Cleared first, so each early return leaves the flag false whatever the caller passed in.
    isBase = false;

    const auto xml = StateXml::parseFile (file);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (StateIds::presetRoot.toString()))
        return {};

    const auto* child = firstChildElement (*xml);

    if (child == nullptr)
        return {};

    isBase = xml->getBoolAttribute (StateIds::presetBase, false);
    return juce::ValueTree::fromXml (*child);
}

bool isReadable (const juce::File& file)
{
    // Uses the full read, so this check and the folder scan agree on what counts as a preset.
    bool ignored = false;
    return read (file, ignored).isValid();
}

bool write (const juce::File& file, const juce::ValueTree& tree, bool isBase)
{
    juce::XmlElement root (StateIds::presetRoot.toString());
    root.setAttribute (StateIds::presetBase, isBase ? "1" : "0");

    // An invalid tree leaves the root without a child, which read reports as no preset. The root
    // takes ownership of the released element.
    if (tree.isValid())
        if (auto xml = tree.createXml())
            root.addChildElement (xml.release());

    return writeFileAtomically (file, [&root] (juce::OutputStream& out) {
        root.writeTo (out, juce::XmlElement::TextFormat());
        return true;
    });
}

juce::ValueTree withoutInstanceProperties (const juce::ValueTree& tree)
{
    // ValueTree handles share their data, so removing properties without a deep copy would strip
    // them from the caller's tree.
    auto copy = tree.createCopy();

    for (const auto& property : StateIds::instanceProperties)
        copy.removeProperty (property, nullptr);

    return copy;
}
} // namespace PresetFile
