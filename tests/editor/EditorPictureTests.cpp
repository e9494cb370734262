#include "editor/EditorFixture.h"

#include <gtest/gtest.h>

namespace
{
// Where a test's pictures go: a folder of its own under the run's temporary folder (never the
// source tree), emptied first, and left in place afterwards so the pictures can be looked at.
juce::File pictureFolder (const juce::String& name)
{
    const auto* base = std::getenv ("QUORVEL_TEST_TMP");
    const auto root = base != nullptr && *base != 0 ? juce::File (base) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = root.getChildFile ("editor-pictures").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run runProgram (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    Run run;
    if (! process.start (command))
        return run;

    run.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (timeoutMs))
        process.kill();
    run.exitCode = (int) process.getExitCode();
    return run;
}

// Share of the pixels that are exactly the theme's background colour.
double backgroundShare (const juce::Image& image, juce::Rectangle<int> region = {})
{
    if (region.isEmpty())
        region = image.getBounds();

    int64_t hits = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if ((image.getPixelAt (x, y).getARGB() & 0xffffff) == 0x111111)
                ++hits;
    return (double) hits / (double) (region.getWidth() * region.getHeight());
}

// Number of pixels in which two same-sized pictures differ.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}
} // namespace

TEST (EditorPictures, the_snapshot_tool_renders_each_page_at_100_and_150_percent)
{
    const auto folder = pictureFolder ("snapshots");
    const auto presets = folder.getChildFile ("presets");
    const juce::StringArray pageNames { "fx", "modulation", "presets", "settings" };

    for (const auto scale : { 100, 150 })
    {
        std::vector<juce::Image> images;
        for (const auto& page : pageNames)
        {
            const auto file = folder.getChildFile (page + "-" + juce::String (scale) + ".png");
            const auto run = runProgram ({ QUORVEL_SNAPSHOT_PATH, "--page", page, "--presets", presets.getFullPathName(),
                                           "--output", file.getFullPathName(), "--scale", juce::String (scale) },
                                         60000);
            ASSERT_EQ (run.exitCode, 0) << run.output;

            const auto image = juce::ImageFileFormat::loadFrom (file);
            ASSERT_TRUE (image.isValid()) << file.getFullPathName();
            EXPECT_EQ (image.getWidth(), 360 * scale / 100) << page;
            EXPECT_EQ (image.getHeight(), 488 * scale / 100) << page;
            // Mostly the ground colour, but with something drawn on it.
            const auto share = backgroundShare (image);
            EXPECT_GT (share, 0.6) << page;
            EXPECT_LT (share, 0.999) << page;
            images.push_back (image);
        }

        // The four pages differ from one another below their headers.
        for (size_t i = 0; i < images.size(); ++i)
            for (size_t j = i + 1; j < images.size(); ++j)
                EXPECT_GT (differingPixels (images[i], images[j]), 100) << pageNames[(int) i] << " " << pageNames[(int) j];
    }

    // The preset folder given was used, not the user's.
    EXPECT_TRUE (presets.getChildFile ("Init.quorvel").existsAsFile());
    std::cout << "[ snapshots ] " << folder.getFullPathName() << std::endl;
}

TEST (EditorPictures, the_snapshot_tool_refuses_bad_arguments_with_one_line)
{
    const auto folder = pictureFolder ("bad-arguments");
    const auto out = folder.getChildFile ("x.png").getFullPathName();
    const auto presets = folder.getChildFile ("presets").getFullPathName();

    const juce::StringArray cases[] = {
        {},
        { "--page", "mixer", "--presets", presets, "--output", out },
        { "--page", "fx", "--presets", presets, "--output", out, "--scale", "49" },
        { "--page", "fx", "--presets", presets, "--output", out, "--scale", "150%" },
        { "--page", "fx", "--presets", presets, "--output", out, "--scale" },
        { "--page", "fx", "--output", out },
        { "--page", "fx", "--presets", presets },
        { "--page", "fx", "--presets", presets, "--output", out, "--colour", "red" },
        { "--page", "fx", "--presets", presets, "--output", folder.getFullPathName() },
    };

    for (const auto& arguments : cases)
    {
        auto command = arguments;
        command.insert (0, QUORVEL_SNAPSHOT_PATH);
        const auto run = runProgram (command, 30000);
        SCOPED_TRACE (arguments.joinIntoString (" "));
        EXPECT_NE (run.exitCode, 0);
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trimEnd()).size(), 1) << run.output;
        EXPECT_TRUE (run.output.startsWith ("quorvel-snapshot: ")) << run.output;
    }
    EXPECT_FALSE (juce::File (out).exists());
    folder.deleteRecursively();
}

#if QUORVEL_HAS_STANDALONE
TEST (EditorPictures, the_standalone_application_shows_the_editor_in_its_window_on_a_virtual_display)
{
    for (const auto* tool : { "xvfb-run", "xwd", "convert" })
        if (runProgram ({ "/bin/sh", "-c", juce::String ("command -v ") + tool }, 10000).exitCode != 0)
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";

    const auto folder = pictureFolder ("standalone");
    const auto home = folder.getChildFile ("home");
    const auto presets = folder.getChildFile ("presets");
    const auto stop = folder.getChildFile ("stop");
    home.createDirectory();

    // Inside a private X server the shell starts the application, takes a screenshot every
    // second until told to stop (or for 40 s), then ends the application it started, and only it.
    const juce::String script = R"(
"$APP" >/dev/null 2>&1 &
app=$!
i=0
while [ $i -lt 40 ] && [ ! -e "$DIR/stop" ]; do
    sleep 1
    i=$((i + 1))
    xwd -root -silent > "$DIR/screen.xwd" && convert "xwd:$DIR/screen.xwd" "png:$DIR/next.png" && mv "$DIR/next.png" "$DIR/screen-$i.png"
done
kill $app 2>/dev/null
sleep 1
kill -9 $app 2>/dev/null
wait $app 2>/dev/null
exit 0
)";

    juce::ChildProcess shell;
    ASSERT_TRUE (shell.start (juce::StringArray { "/usr/bin/env", "HOME=" + home.getFullPathName(),
                                                  "QUORVEL_PRESET_DIR=" + presets.getFullPathName(),
                                                  "APP=" QUORVEL_STANDALONE_PATH, "DIR=" + folder.getFullPathName(),
                                                  "timeout", "-k", "5", "90",
                                                  "xvfb-run", "-a", "-s", "-screen 0 1024x768x24", "sh", "-c", script },
                              0));

    // The editor's 360 x 488 ground fills most of its window; a blank or black screen has none of it.
    const auto showsEditor = [] (const juce::Image& image)
    {
        return image.isValid() && backgroundShare (image) * image.getWidth() * image.getHeight() > 0.8 * 360 * 488;
    };

    juce::File shown;
    for (int next = 1; shown == juce::File() && shell.isRunning();)
    {
        const auto file = folder.getChildFile ("screen-" + juce::String (next) + ".png");
        if (! file.existsAsFile())
        {
            juce::Thread::sleep (100);
            continue;
        }
        if (showsEditor (juce::ImageFileFormat::loadFrom (file)))
            shown = file;
        ++next;
    }
    stop.create();

    EXPECT_TRUE (shell.waitForProcessToFinish (60000));
    if (shell.isRunning())
        shell.kill();

    ASSERT_NE (shown, juce::File()) << "no screenshot in " << folder.getFullPathName() << " shows the editor";
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (shown).getWidth(), 1024);

    // The preset folder given was used.
    EXPECT_TRUE (presets.getChildFile ("Init.quorvel").existsAsFile());
    std::cout << "[ standalone ] " << shown.getFullPathName() << std::endl;
}
#endif
