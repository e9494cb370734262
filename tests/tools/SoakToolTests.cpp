// quorvel-soak is run as its own program: its watch replaces operator new, malloc and the lock
// calls for a whole process. Runs are bounded by a block count, never by time.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The exit code stays at -1 when the program could not be started, which matches none of the codes
// the tests expect.
struct Run
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

// Only a bound for a hung child; no result depends on it.
constexpr int childTimeoutMs = 10 * 60 * 1000;

Run runCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;
    Run run;
    if (! process.start (command))
        return run;

    // Read before waiting for the exit: a child that filled the pipe with nobody reading would
    // block on its output and not finish.
    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (childTimeoutMs))
        process.kill();
    run.exitCode = (int) process.getExitCode();
    return run;
}

// Takes the arguments by value because the program's path is put in front of them.
Run runSoak (juce::StringArray args)
{
    args.insert (0, QUORVEL_SOAK_PATH);
    return runCommand (args);
}

// The caller has to delete the folder; nothing here does so.
juce::File scratchFolder (const juce::String& name)
{
    const auto* base = std::getenv ("QUORVEL_TEST_TMP");
    const auto root = base != nullptr ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = root.getChildFile (name + "-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (SoakTool, bad_arguments_get_one_line_naming_the_problem_and_exit_code_2)
{
    struct Case
    {
        juce::StringArray args;
        const char* expected;
    };
    // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit number can hold. The last
    // two cases pair valid values that must be refused together.
    const Case cases[] {
        { { "--seconds", "abc" }, "bad --seconds 'abc'" },
        { { "--seconds", "0" }, "bad --seconds '0'" },
        { { "--seconds", "-5" }, "bad --seconds '-5'" },
        { { "--blocks", "0" }, "bad --blocks '0'" },
        { { "--blocks", "1.5" }, "bad --blocks '1.5'" },
        { { "--seed", "x" }, "bad --seed 'x'" },
        { { "--seed", "4294967296" }, "bad --seed '4294967296'" },
        { { "--seed" }, "option --seed needs a value" },
        { { "--inject", "fire" }, "bad --inject 'fire'" },
        { { "--frobnicate" }, "unknown option '--frobnicate'" },
        { { "--seconds", "5", "--blocks", "3" }, "give --seconds or --blocks, not both" },
        { { "--blocks", "3", "--blocks", "4" }, "option --blocks may be given only once" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runSoak (c.args);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.startsWith (juce::String ("quorvel-soak: ") + c.expected)) << run.output;
        // The output holds both streams, so this also rules out stray text on standard output.
        EXPECT_EQ (run.output.indexOfChar ('\n'), run.output.length() - 1) << "one line: " << run.output;
    }
}

TEST (SoakTool, help_lists_the_options_and_exits_0)
{
    const auto run = runSoak ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.startsWith ("usage: quorvel-soak"));
    for (auto* option : { "--seconds", "--blocks", "--seed", "--quiet", "--inject" })
        EXPECT_TRUE (run.output.contains (option)) << option;
}

TEST (SoakTool, a_run_of_a_fixed_number_of_blocks_is_clean_and_reports_what_it_did)
{
    const auto run = runSoak ({ "--blocks", "400", "--seed", "11" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("seed 11")) << run.output;
    EXPECT_TRUE (run.output.contains ("clean after")) << run.output;
    // The bracket after the number pins it whole: a count of 4000 would not match.
    EXPECT_TRUE (run.output.contains ("blocks              400 (")) << run.output;
    for (auto* line : { "prepares", "preset operations", "state round trips", "max |output|", "cpu check" })
        EXPECT_TRUE (run.output.contains (line)) << line;
}

TEST (SoakTool, quiet_prints_nothing_on_a_clean_run)
{
    const auto run = runSoak ({ "--blocks", "30", "--seed", "5", "--quiet" });
    EXPECT_EQ (run.exitCode, 0);
    // Compares both streams at once, so nothing may appear on standard error either.
    EXPECT_EQ (run.output, juce::String());
}

TEST (SoakTool, each_check_fires_on_its_planted_fault_and_names_itself_and_the_seed)
{
    // fault is the word given to --inject and check the name the report must use. They can differ:
    // nonfinite is caught by the output check and slow by the cpu check.
    struct Case
    {
        const char* fault;
        const char* check;
        const char* seen;
    };
    const Case cases[] {
        { "allocation", "allocation", "allocation on the audio thread: " },
        { "lock", "lock", "lock on the audio thread: 1 lock calls inside processBlock; the first was pthread_mutex_lock" },
        { "nonfinite", "output", "output not finite: channel 0, sample" },
        { "slow", "cpu", "x a fresh instance's, above 1.5x in all 3 attempts" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        // Even with --quiet a failure must be printed in full. Exit code 1 marks a failed check,
        // as opposed to 2 for bad arguments.
        const auto run = runSoak ({ "--blocks", "60", "--seed", "7", "--quiet", "--inject", c.fault });
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (juce::String ("FAILED ") + c.check + " check, seed 7: ")) << run.output;
        EXPECT_TRUE (run.output.contains (c.seen)) << run.output;
        // The report must also contain a command line with the same seed, so that the failing run
        // can be repeated.
        EXPECT_TRUE (run.output.contains ("quorvel-soak --seed 7 --blocks ")) << run.output;
    }
}

TEST (SoakTool, the_block_a_planted_fault_fires_in_is_described)
{
    // Runs without --quiet, and 60 blocks leave room for the fault expected at block 20.
    const auto run = runSoak ({ "--blocks", "60", "--seed", "7", "--inject", "nonfinite" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("  at block 20: ")) << run.output;
    EXPECT_TRUE (run.output.contains (" Hz ")) << run.output;
}

TEST (SoakTool, without_a_preset_folder_given_it_uses_a_temporary_one_and_removes_it)
{
    // Home and temporary folder are separate so that each can be checked on its own: the program
    // may use the second but must leave both empty.
    const auto scratch = scratchFolder ("soak-home");
    const auto home = scratch.getChildFile ("home");
    const auto temp = scratch.getChildFile ("tmp");
    home.createDirectory();
    temp.createDirectory();

    // As a user would run it: no QUORVEL_PRESET_DIR, a home of its own.
    const auto run = runCommand ({ "env", "-u", "QUORVEL_PRESET_DIR", "HOME=" + home.getFullPathName(),
                                   "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                                   "TMPDIR=" + temp.getFullPathName(), QUORVEL_SOAK_PATH, "--blocks", "30", "--seed", "3" });

    EXPECT_EQ (run.exitCode, 0) << run.output;
    // If the line is missing, this is an empty string, and the check that the folder lies inside
    // temp fails.
    const auto used = run.output.fromFirstOccurrenceOf ("presets and settings in ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (juce::File (used).isAChildOf (temp)) << run.output;
    EXPECT_FALSE (juce::File (used).exists());
    // Hidden entries are left out of this count, which is why .config gets a check of its own.
    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);
    EXPECT_FALSE (home.getChildFile (".config").exists());
    EXPECT_EQ (temp.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);

    // Reached even when a check above has failed, since EXPECT does not leave the test.
    scratch.deleteRecursively();
}
