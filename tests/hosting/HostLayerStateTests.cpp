/*
 * Loads the built plug-ins through the hosting layer, gives them a known state, offers a damaged
 * copy of a different state and checks that nothing changed. Each table row names one kind of
 * damage and carries the function that makes it from an intact state. The fixture loads the
 * plug-in and sets the held state, a snapshot is taken, the damaged state goes in, and a second
 * snapshot must equal the first. One plain test per format shows that the intact state does load,
 * without which an unchanged plug-in would prove nothing. Rows that need the state guard are
 * skipped when the wrapper was built without it.
 */
#include "HostedPlugin.h"
#include "ParameterSettings.h"
#include "ProcessorStates.h"
#include "support/RenderBuffer.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

// A host hands back the state the format wrapper gave it, wrapped in the wrapper's own layer: the
// VST3 component state (the processor's blob, then JUCE's private-data trailer with its size
// field) and the LV2 state string (JUCE's "<byte count>.<base64>" text). Damaged copies of that
// layer, fed through JUCE's own hosting into the built plug-ins, must leave the plug-in as it was.
namespace
{
using HostedPlugin::Kind;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr const char* privateDataIdentifier = "JUCEPrivateData";

// Whether the built wrapper carries the guard from cmake/juce-patches.
constexpr bool isGuarded (Kind kind)
{
#if QUORVEL_VST3_STATE_GUARDED
    // Settled at build time: a macro that is undefined counts as 0, so that format falls through
    // to false and its rows that need the guard are skipped.
    if (kind == Kind::vst3)
        return true;
#endif
#if QUORVEL_LV2_STATE_GUARDED
    if (kind == Kind::lv2)
        return true;
#endif
    return false;
}

using ProcessorStates::set;

// What the plug-in holds before each damaged state: nothing at its default.
const juce::MemoryBlock& heldState()
{
    // Built on first use and then shared, so every test in the process holds the same bytes.
    static const auto state = ProcessorStates::with ([] (QuorvelAudioProcessor& p) {
        set (p, "regen", "0.8");
        set (p, "size", "500");
        set (p, "contentionMode", "fold");
        // A modulation slot is written into the state tree directly, so the held state covers more
        // than parameter values.
        ParameterSettings::writeModulationSlot (p.apvts.state, "size", 2, 0.25f, 2);
    });
    return state;
}

// What the damaged states are made from: any of it getting through shows as a change.
const juce::MemoryBlock& otherState()
{
    // Regen, size and contentionMode all differ from heldState(), so a partial load of any one of
    // them is visible.
    static const auto state = ProcessorStates::with ([] (QuorvelAudioProcessor& p) {
        set (p, "regen", "0.2");
        set (p, "size", "120");
        set (p, "contentionMode", "saturate");
    });
    return state;
}

// Everything the plug-in shows a host: its processor state and every parameter value.
struct Snapshot
{
    juce::MemoryBlock processorState;
    std::vector<float> values;
};

// Rendering comes first, so that the values read afterwards are current. Both snapshots of a test
// take this same path, block of silence included.
Snapshot snapshotOf (Kind kind, juce::AudioPluginInstance& instance)
{
    // LV2 plug-ins report parameter values from their audio callback.
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    TestRender::renderBuffer (instance, silence, sampleRate, blockSize);

    Snapshot snapshot;
    juce::MemoryBlock hosted;
    instance.getStateInformation (hosted);
    snapshot.processorState = HostedPlugin::processorStateOf (kind, hosted);
    for (auto* p : HostedPlugin::pluginParameters (instance))
        snapshot.values.push_back (p->getValue());
    return snapshot;
}

void expectSame (const Snapshot& before, const Snapshot& after)
{
    // Two empty states would compare equal, so a plug-in that returned nothing must fail here.
    EXPECT_GT (before.processorState.getSize(), 0u);
    EXPECT_TRUE (after.processorState == before.processorState) << "the processor state changed";
    EXPECT_EQ (after.values, before.values);
}

// The seed is fixed, so a row offers the same bytes on every run.
juce::MemoryBlock randomBytes (int seed, int size)
{
    juce::Random random (seed);
    juce::MemoryBlock bytes ((size_t) size);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) random.nextInt (256);
    return bytes;
}

// Printable ASCII a Turtle string can hold as it is (no quote, no backslash).
juce::String randomText (int seed, int length)
{
    juce::Random random (seed);
    juce::String text;
    while (text.length() < length)
    {
        // Draws codes 32 to 126. A quote or backslash is thrown away and drawn again, so the text
        // still reaches its full length.
        const auto c = (juce::juce_wchar) (32 + random.nextInt (95));
        if (c != '"' && c != '\\')
            text += juce::String::charToString (c);
    }
    return text;
}

class HostLayerStateTest : public ::testing::Test
{
protected:
    // The skip and ASSERT macros return from this function only, not from the test that called it.
    // Each caller must therefore check IsSkipped() and HasFatalFailure() before it touches
    // plugin().
    void load (Kind kind)
    {
        if (! HostedPlugin::isBuilt (kind))
            GTEST_SKIP() << "this build makes no " << HostedPlugin::nameOf (kind);

        loaded = HostedPlugin::load (kind, sampleRate, blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        ASSERT_TRUE (HostedPlugin::setProcessorState (kind, plugin(), heldState()));
    }

    // Only marks the test as skipped; the caller has to check IsSkipped() and return by itself.
    void skipUnlessGuarded (Kind kind, bool needsGuard)
    {
        if (needsGuard && ! isGuarded (kind))
            GTEST_SKIP() << "documented limit: this JUCE's " << HostedPlugin::nameOf (kind)
                         << " wrapper is built without the state guard (README, \"The patched JUCE wrappers\")";
    }

    // Reads the state back out of the hosted plug-in and loads it into a processor created here,
    // so regen is judged from the saved state and in its own units, not as the host's 0 to 1
    // value.
    void expectRegen (Kind kind, float expected)
    {
        const auto state = snapshotOf (kind, plugin()).processorState;
        QuorvelAudioProcessor direct;
        direct.setStateInformation (state.getData(), (int) state.getSize());
        const auto* regen = ParameterSettings::find (direct, "regen");
        EXPECT_NEAR (regen->convertFrom0to1 (regen->getValue()), expected, 1.0e-4f);
    }

    // Valid only after load() has succeeded, since it dereferences the instance.
    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    HostedPlugin::Loaded loaded;
};
} // namespace

//==============================================================================
// VST3: the component state is [processor blob][zero word][private data][its size][identifier].
namespace
{
// Where the trailer's size field lies, and the size it states. That size is read from the field,
// not measured.
struct Vst3Trailer
{
    size_t privateDataSize;
    size_t sizeFieldOffset;
};

// Works back from the end: the identifier takes 15 bytes and the size field 8, so in a component
// of 1000 bytes the field starts at 977. The component must hold at least those 23 bytes, or the
// unsigned subtraction wraps.
Vst3Trailer trailerOf (const juce::MemoryBlock& component)
{
    const auto identifierSize = std::strlen (privateDataIdentifier);
    const auto sizeFieldOffset = component.getSize() - identifierSize - sizeof (juce::uint64);
    juce::uint64 size = 0;
    component.copyTo (&size, (int) sizeFieldOffset, sizeof (size));
    return { (size_t) juce::ByteOrder::swapIfBigEndian (size), sizeFieldOffset };
}

// Takes its own copy, so the caller's component stays intact. Only the eight bytes of the field
// change, stored in little-endian order on any machine.
juce::MemoryBlock withPrivateDataSize (juce::MemoryBlock component, juce::uint64 size)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
    component.copyFrom (&littleEndian, (int) trailerOf (component).sizeFieldOffset, sizeof (littleEndian));
    return component;
}

// The count must not exceed the component's size, because the bytes are copied straight from its
// data.
juce::MemoryBlock firstBytes (const juce::MemoryBlock& component, size_t count)
{
    return { component.getData(), count };
}

// Appends the identifier without a terminating NUL, the way the component state ends.
juce::MemoryBlock withIdentifier (juce::MemoryBlock bytes)
{
    bytes.append (privateDataIdentifier, std::strlen (privateDataIdentifier));
    return bytes;
}

struct Vst3Row
{
    const char* name;
    bool needsGuard; // the unpatched wrapper crashes on it or loads it
    // Gets an intact component and returns the damaged one; the random and empty rows ignore their
    // argument.
    std::function<juce::MemoryBlock (const juce::MemoryBlock& component)> damage;
};

// GoogleTest finds this by argument lookup, so it has to stay in the row type's namespace. Without
// it, a failure would print the row as raw bytes.
void PrintTo (const Vst3Row& row, std::ostream* os)
{
    *os << row.name;
}

// The size rows change nothing but the size field. Private data starts at the field's offset minus
// the stated size: with the field at 977 and a true size of 100 that is 877, while one too large
// points to 876 and one too small to 878.
const Vst3Row vst3Rows[] = {
    { "private_data_size_far_too_large", true,
      [] (const auto& c) { return withPrivateDataSize (c, (juce::uint64) std::numeric_limits<juce::int64>::max()); } },
    { "private_data_size_larger_than_the_state", true, // unpatched: reads before the data
      [] (const auto& c) { return withPrivateDataSize (c, c.getSize()); } },
    { "private_data_size_one_too_large", true,
      [] (const auto& c) { return withPrivateDataSize (c, trailerOf (c).privateDataSize + 1); } },
    { "private_data_size_one_too_small", true,
      [] (const auto& c) { return withPrivateDataSize (c, trailerOf (c).privateDataSize - 1); } },
    { "private_data_size_zero_with_private_data_there", true,
      [] (const auto& c) { return withPrivateDataSize (c, 0); } },
    { "identifier_with_no_room_for_the_size_field", true,
      [] (const auto& c) { return withIdentifier (firstBytes (c, 8)); } },
    { "truncated_inside_the_processor_blob", false,
      [] (const auto& c) { return firstBytes (c, c.getSize() / 2); } },
    { "truncated_to_eight_bytes", false,
      [] (const auto& c) { return firstBytes (c, 8); } },
    { "random_bytes_64", false, [] (const auto&) { return randomBytes (1, 64); } },
    { "random_bytes_777", false, [] (const auto&) { return randomBytes (2, 777); } },
    { "random_bytes_4096", false, [] (const auto&) { return randomBytes (3, 4096); } },
    { "random_bytes_ending_in_the_identifier", true, [] (const auto&) { return withIdentifier (randomBytes (4, 200)); } },
    { "empty", false, [] (const auto&) { return juce::MemoryBlock(); } },
};

class Vst3HostLayerStateTest : public HostLayerStateTest,
                               public ::testing::WithParamInterface<Vst3Row>
{
protected:
    // The component state the wrapper writes for otherState().
    juce::MemoryBlock otherComponentState()
    {
        // A second instance, so that the one under test keeps its held state.
        auto other = HostedPlugin::load (Kind::vst3, sampleRate, blockSize);
        EXPECT_NE (other.instance, nullptr) << other.error;
        // ASSERT cannot be used in a function that returns a value, so a failed load is recorded
        // above and gives an empty block, which the tests check for.
        if (other.instance == nullptr)
            return {};
        EXPECT_TRUE (HostedPlugin::setProcessorState (Kind::vst3, *other.instance, otherState()));
        juce::MemoryBlock hosted;
        other.instance->getStateInformation (hosted);
        return HostedPlugin::processorStateOf (Kind::vst3, hosted);
    }
};

std::string vst3RowName (const ::testing::TestParamInfo<Vst3Row>& info)
{
    return info.param.name;
}
} // namespace

TEST_F (Vst3HostLayerStateTest, the_component_state_ends_in_a_private_data_trailer_and_loads_when_intact)
{
    load (Kind::vst3);
    // Returning here keeps plugin() from being used when load() skipped or failed.
    if (IsSkipped() || HasFatalFailure())
        return;

    const auto component = otherComponentState();
    const auto identifierSize = std::strlen (privateDataIdentifier);
    // Room for the identifier, the size field and eight bytes more, which also keeps trailerOf()
    // from wrapping.
    ASSERT_GT (component.getSize(), identifierSize + 16);
    EXPECT_EQ (std::memcmp ((const char*) component.getData() + component.getSize() - identifierSize, privateDataIdentifier, identifierSize), 0);

    // The private data holds the wrapper's bypass, written as a tree of that name.
    const auto trailer = trailerOf (component);
    ASSERT_GT (trailer.privateDataSize, identifierSize);
    // The 8 stands for the zero word. The strict comparison leaves at least one byte for the
    // processor's blob.
    ASSERT_LT (trailer.privateDataSize + 8, trailer.sizeFieldOffset);
    const auto privateData = trailer.sizeFieldOffset - trailer.privateDataSize;
    // The extra byte compares the terminating NUL as well: a tree's name is stored with one, while
    // the identifier at the very end has none.
    EXPECT_EQ (std::memcmp ((const char*) component.getData() + privateData, privateDataIdentifier, identifierSize + 1), 0);

    // Intact, it loads: whatever of it got through a damaged copy would show.
    ASSERT_TRUE (HostedPlugin::setProcessorState (Kind::vst3, plugin(), component));
    // 0.2 comes from otherState(); the held state would give 0.8.
    expectRegen (Kind::vst3, 0.2f);
}

TEST_P (Vst3HostLayerStateTest, a_damaged_component_state_is_ignored)
{
    load (Kind::vst3);
    if (IsSkipped() || HasFatalFailure())
        return;
    skipUnlessGuarded (Kind::vst3, GetParam().needsGuard);
    if (IsSkipped())
        return;

    const auto intact = otherComponentState();
    // Stops before the damage functions do arithmetic on the size of an empty block.
    ASSERT_GT (intact.getSize(), 0u);
    const auto damaged = GetParam().damage (intact);

    const auto before = snapshotOf (Kind::vst3, plugin());
    // The returned value is not checked: a wrapper may report the damage or not, as long as it
    // neither throws nor changes anything.
    EXPECT_NO_THROW (HostedPlugin::setProcessorState (Kind::vst3, plugin(), damaged));
    expectSame (before, snapshotOf (Kind::vst3, plugin()));
}

INSTANTIATE_TEST_SUITE_P (Rows, Vst3HostLayerStateTest, ::testing::ValuesIn (vst3Rows), vst3RowName);

//==============================================================================
// LV2: the state string is MemoryBlock::toBase64Encoding's "<byte count>.<characters>".
namespace
{
// Text without a dot comes back whole here, while charactersOf() then gives nothing.
juce::String byteCountOf (const juce::String& text)
{
    return text.upToFirstOccurrenceOf (".", false, false);
}

juce::String charactersOf (const juce::String& text)
{
    return text.fromFirstOccurrenceOf (".", false, false);
}

// Takes the count as text, so a row can state a number too large for any integer type.
juce::String withByteCount (const juce::String& text, const juce::String& count)
{
    return count + "." + charactersOf (text);
}

// For counts worked out from the real one; a plain int converts to this overload.
juce::String withByteCount (const juce::String& text, juce::int64 count)
{
    return withByteCount (text, juce::String (count));
}

juce::int64 byteCount (const juce::String& text)
{
    return byteCountOf (text).getLargeIntValue();
}

struct Lv2Row
{
    const char* name;
    bool needsGuard; // the unpatched wrapper throws std::bad_alloc on it or loads it
    // Gets the intact state string and returns the damaged one; the random and empty rows ignore
    // it.
    std::function<juce::String (const juce::String& stateString)> damage;
};

void PrintTo (const Lv2Row& row, std::ostream* os)
{
    *os << row.name;
}

// Each base64 character carries 6 bits, so 300 bytes need 400 characters and the 1000 behind
// "300." cannot fit. The row of random bytes under their right count is sound as a string, so only
// the processor can turn it down.
const Lv2Row lv2Rows[] = {
    { "byte_count_beyond_any_int", true, [] (const auto& t) { return withByteCount (t, "4000000000"); } },
    { "byte_count_far_beyond_any_int", true, [] (const auto& t) { return withByteCount (t, "99999999999999999999999"); } },
    { "negative_byte_count", true, [] (const auto& t) { return withByteCount (t, "-1"); } },
    { "byte_count_of_the_largest_int", true, [] (const auto& t) { return withByteCount (t, std::numeric_limits<int>::max()); } },
    { "byte_count_one_too_large", true, [] (const auto& t) { return withByteCount (t, byteCount (t) + 1); } },
    { "byte_count_one_too_small", true, [] (const auto& t) { return withByteCount (t, byteCount (t) - 1); } },
    { "byte_count_halved", false, [] (const auto& t) { return withByteCount (t, byteCount (t) / 2); } },
    { "byte_count_zero_with_characters_there", false, [] (const auto& t) { return withByteCount (t, 0); } },
    { "no_byte_count", false, [] (const auto& t) { return charactersOf (t); } },
    { "truncated_to_half", false, [] (const auto& t) { return t.substring (0, t.length() / 2); } },
    { "last_characters_cut_off", false, [] (const auto& t) { return t.dropLastCharacters (10); } },
    { "non_ascii_characters_among_the_base64", true,
      [] (const auto& t) { return byteCountOf (t) + "." + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa9")) + charactersOf (t); } },
    { "random_text_64", false, [] (const auto&) { return randomText (1, 64); } },
    { "random_text_777", false, [] (const auto&) { return randomText (2, 777); } },
    { "random_text_after_a_byte_count", false, [] (const auto&) { return "300." + randomText (3, 1000); } },
    { "random_bytes_under_their_right_byte_count", false, [] (const auto&) { return randomBytes (4, 600).toBase64Encoding(); } },
    { "empty", false, [] (const auto&) { return juce::String(); } },
};

class Lv2HostLayerStateTest : public HostLayerStateTest,
                              public ::testing::WithParamInterface<Lv2Row>
{
};

std::string lv2RowName (const ::testing::TestParamInfo<Lv2Row>& info)
{
    return info.param.name;
}
} // namespace

TEST_F (Lv2HostLayerStateTest, the_state_string_is_a_byte_count_and_base64_and_loads_when_intact)
{
    load (Kind::lv2);
    if (IsSkipped() || HasFatalFailure())
        return;

    // The string is made directly from the processor state, so no second plug-in instance is
    // needed here, unlike for VST3.
    const auto text = otherState().toBase64Encoding();
    // The number before the dot counts the decoded bytes, not the characters after it.
    EXPECT_EQ (byteCount (text), (juce::int64) otherState().getSize());

    ASSERT_TRUE (HostedPlugin::setLv2StateString (plugin(), text));
    expectRegen (Kind::lv2, 0.2f);
}

TEST_P (Lv2HostLayerStateTest, a_damaged_state_string_is_ignored)
{
    load (Kind::lv2);
    if (IsSkipped() || HasFatalFailure())
        return;
    skipUnlessGuarded (Kind::lv2, GetParam().needsGuard);
    if (IsSkipped())
        return;

    const auto damaged = GetParam().damage (otherState().toBase64Encoding());

    // Must be taken before the damaged string goes in, as it is what the later snapshot is
    // measured against.
    const auto before = snapshotOf (Kind::lv2, plugin());
    // Starts false, so a call that throws also fails the ASSERT below. That check matters because
    // a string that was never placed would leave the plug-in unchanged and pass for the wrong
    // reason.
    auto placed = false;
    EXPECT_NO_THROW (placed = HostedPlugin::setLv2StateString (plugin(), damaged));
    ASSERT_TRUE (placed);
    expectSame (before, snapshotOf (Kind::lv2, plugin()));
}

INSTANTIATE_TEST_SUITE_P (Rows, Lv2HostLayerStateTest, ::testing::ValuesIn (lv2Rows), lv2RowName);
