// Saved fuzz inputs replayed through the fuzz targets' own entries: every crash reproducer under
// fuzz/regressions/<target>/, and the seed corpus under fuzz/corpus/<target>/, which holds real
// states, presets, settings and command lines that must pass the same checks.

#include "FuzzEntries.h"
#include "state/StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A folder that does not exist gives an empty list, not an error.
juce::Array<juce::File> savedInputs (const char* folder, const char* target)
{
    const auto dir = juce::File (QUORVEL_SOURCE_DIR).getChildFile ("fuzz").getChildFile (folder).getChildFile (target);
    auto files = dir.findChildFiles (juce::File::findFiles, false);
    // Drops dot files, such as a placeholder that keeps an empty folder in the repository.
    files.removeIf ([] (const juce::File& f) { return f.getFileName().startsWithChar ('.'); });
    // Directory order differs between file systems; sorting replays the inputs in path order.
    std::sort (files.begin(), files.end());
    return files;
}

// A failed check lets the loop go on, so one run can report several bad inputs. A file that cannot
// be read ends it, because the ASSERT returns from this function.
void replay (const FuzzEntries::Target& target, const juce::Array<juce::File>& inputs)
{
    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFullPathName().toStdString());
        // Built inside the loop, so its lifetime is a single input.
        const StateTest::ScopedPresetDir presets;
        juce::MemoryBlock data;
        ASSERT_TRUE (input.loadFileAsData (data));
        EXPECT_EQ (target.entry (static_cast<const std::uint8_t*> (data.getData()), data.getSize()), "");
    }
}

class SavedFuzzInputs : public ::testing::TestWithParam<FuzzEntries::Target>
{
};

// Passes when there are no saved files, since replay then has nothing to do.
TEST_P (SavedFuzzInputs, CrashReproducersPass)
{
    replay (GetParam(), savedInputs ("regressions", GetParam().name));
}

TEST_P (SavedFuzzInputs, SeedCorpusIsThereAndPasses)
{
    const auto seeds = savedInputs ("corpus", GetParam().name);
    // Without this, a missing or misplaced corpus would pass unnoticed.
    EXPECT_FALSE (seeds.isEmpty());
    replay (GetParam(), seeds);
}

INSTANTIATE_TEST_SUITE_P (Targets, SavedFuzzInputs, ::testing::ValuesIn (FuzzEntries::targets()),
                          [] (const ::testing::TestParamInfo<FuzzEntries::Target>& target) {
                              // GoogleTest does not accept hyphens in parameter names. Target
                              // names must still differ once theirs are removed.
                              auto name = std::string (target.param.name);
                              name.erase (std::remove (name.begin(), name.end(), '-'), name.end());
                              return name;
                          });

// A NUL ends an argument instead of separating two, so "-o" followed by one NUL is a single
// argument, and a second NUL adds an empty one.
TEST (FuzzArguments, SplitAtEveryNulByte)
{
    using Args = std::vector<std::string>;
    const struct
    {
        // Cases with a NUL give their length, because a plain literal would be cut at the first
        // one.
        std::string bytes;
        Args expected;
    } cases[] = {
        { "", {} },
        { "-o", { "-o" } },
        { std::string ("-o\0out.wav", 10), { "-o", "out.wav" } },
        { std::string ("-o\0", 3), { "-o" } },
        { std::string ("-o\0\0", 4), { "-o", "" } },
        { std::string ("\0", 1), { "" } },
        { std::string ("\0\0x", 3), { "", "", "x" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.bytes));
        EXPECT_EQ (FuzzEntries::splitArguments (reinterpret_cast<const std::uint8_t*> (c.bytes.data()), c.bytes.size()), c.expected);
    }
}
} // namespace
